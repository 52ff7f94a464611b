// A drag of the zoomed spine by a real finger in Chromium (844x390 at scale 3, touch on): the
// canvas afterwards shows what the native headless run of the same down/move/up script shows,
// clearly not the picture before the drag, and the page itself neither scrolls nor zooms.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite, tempDir} from "./lib/site.mjs";
import {comparePicturesInPage, LIMITS} from "./lib/images.mjs";
import {fingerTap} from "./lib/finger.mjs";
import {contentPoint, nativeRun, settle, vertaline, waitForScene} from "./lib/app.mjs";
const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)") ||
    (!fs.existsSync(vertaline) && `no native app at ${vertaline}`);

// Settings of a second run: the tour was taken, so the chart opens without it (C1 selected).
const SECOND_RUN = "FirstPlay=1~";

// The finger's path in content units: down on the zoomed spine, up by 60 in six steps.
const DOWN = [400, 200];
const STEPS = [[400, 190], [400, 180], [400, 170], [400, 160], [400, 150], [400, 140]];
const ZOOM_BUTTON = [566, 19];  // at the right edge of an 844 x 390 screen

describe("a drag of the zoomed spine", { skip }, () => {
  let browser, site, work;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
    work = tempDir("drag");
  });
  after(async () => {
    await browser?.close();
    await site?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test("moves the spine as the same drag does headless, without scrolling or zooming the page", async () => {
    const width = 2532, height = 1170;
    const zoomed = `wait 6000\ntap ${ZOOM_BUTTON.join(" ")}\nwait 1500\n`;
    const drag = [
      `down ${DOWN.join(" ")}`, ...STEPS.map((p) => `wait 30\nmove ${p.join(" ")}`), "wait 30",
      `up ${STEPS.at(-1).join(" ")}`, "wait 1500", ""
    ].join("\n");
    const native = { width, height, base: site.url, settings: SECOND_RUN };
    await nativeRun(`${zoomed}shot before.png\n`, {...native, dir: path.join(work, "before") });
    await nativeRun(`${zoomed}${drag}shot after.png\n`, {...native, dir: path.join(work, "after") });

    const context = await browser.newContext(phones.dpr3);
    await context.addInitScript((data) => {
      if (localStorage.getItem("vertaline:data.txt") === null) localStorage.setItem("vertaline:data.txt", data);
    }, SECOND_RUN);
    const page = await context.newPage();
    const lines = [];
    page.on("console", (m) => lines.push(m.text()));
    page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
    // The pointers the page sees: a drag the browser took for itself would end in pointercancel.
    await page.addInitScript(() => {
      window.pointerPhases = [];
      addEventListener("pointerdown", (e) => window.pointerPhases.push(e.type), true);
      addEventListener("pointerup", (e) => window.pointerPhases.push(e.type), true);
      addEventListener("pointercancel", (e) => window.pointerPhases.push(e.type), true);
    });
    await page.goto(site.url);
    await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });
    await waitForScene(page, "Spine");
    await settle(page);
    const tap = await contentPoint(page, ...ZOOM_BUTTON);
    await fingerTap(page, tap[0], tap[1]);
    await settle(page);

    // The finger: raw touch events, as a phone's screen sends them.
    const cdp = await context.newCDPSession(page);
    const touch = async (type, point) => {
      await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: point ? [{ x: point[0], y: point[1] }] : [] });
    };
    // A finger's pace: a move every 30 ms, as the native script's waits.
    const pace = () => new Promise((resolve) => setTimeout(resolve, 30));
    await touch("touchStart", await contentPoint(page, ...DOWN));
    for (const step of STEPS) {
      await pace();
      await touch("touchMove", await contentPoint(page, ...step));
    }
    await pace();
    await touch("touchEnd");
    await settle(page);

    const view =
        await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale, visualViewport.offsetTop]);
    assert.deepEqual(view, [0, 0, 1, 0]);
    assert.deepEqual(await page.evaluate(() => window.pointerPhases.slice(-2)), ["pointerdown", "pointerup"]);
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
    fs.writeFileSync(path.join(work, "page.png"), await page.screenshot({ scale: "device" }));
    await context.close();

    fs.copyFileSync(path.join(work, "before", "before.png"), path.join(work, "before.png"));
    fs.copyFileSync(path.join(work, "after", "after.png"), path.join(work, "after.png"));
    const pictures = await startSite(work, "node");
    const compare = await browser.newPage();
    await compare.goto(pictures.url + "page.png");
    const against = (b) => compare.evaluate(comparePicturesInPage, { a: "/page.png", b, width, height });
    const same = await against("/after.png");
    const undragged = await against("/before.png");
    await compare.close();
    await pictures.close();
    console.log(`dragged canvas vs native drag: ${JSON.stringify(same)}; vs native without the drag: ${
        JSON.stringify(undragged)}`);
    assert.equal(same.error, undefined);
    assert.ok(same.meanAbs < LIMITS.meanAbs && same.farFraction < LIMITS.farFraction, JSON.stringify(same));
    // A drag that did nothing (or only part of the way) would leave the page near the undragged shot.
    assert.ok(
        undragged.farFraction > 4 * same.farFraction && undragged.farFraction > LIMITS.farFraction,
        JSON.stringify(undragged));
  });
});
