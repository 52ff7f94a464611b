// A phone held upright with its rotation lock on (a portrait viewport, 390x844 at DPR 3,
// touch): the page draws the landscape app turned a quarter clockwise, filling the screen, and
// says so briefly; a finger's tap on a vertebra selects it, a drag scrolls a list the way the
// turned picture shows it, and the web overlay's frame turns with the app.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {launch, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite, tempDir} from "./lib/site.mjs";
import {fingerTap} from "./lib/finger.mjs";

const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)");
const UPRIGHT = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true
};
const SECOND_RUN = "FirstPlay=1~";

// The middle of the element the semantics layer keeps for a control, in viewport CSS px: the
// browser's own box of the turned element, so it does not rest on the page's arithmetic.
async function centreOf(page, name) {
  const box = await page.locator(`[data-name="${name}"]`).first().boundingBox();
  assert.ok(box, `no element for ${name}`);
  return [box.x + box.width / 2, box.y + box.height / 2, box];
}

describe("a phone held upright", { skip }, () => {
  let browser, site, work;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
    work = tempDir("portrait");
  });
  after(async () => {
    await browser?.close();
    await site?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test("shows the app turned, answers a tap on T6 and a drag of a list", async () => {
    const context = await browser.newContext(UPRIGHT);
    await context.addInitScript((data) => {
      if (localStorage.getItem("vertaline:data.txt") === null) localStorage.setItem("vertaline:data.txt", data);
    }, SECOND_RUN);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(site.url);
    // The hint shows over the turned app, then goes by itself.
    await page.waitForFunction(
        () => document.getElementById("turn-hint")?.style.display === "block", null, { timeout: 10000 });
    await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });
    await page.waitForFunction(() => window.vertalineState().scene === "Spine", null, { timeout: 10000 });
    await page.waitForFunction(
        () => document.getElementById("turn-hint").style.display === "none", null, { timeout: 10000 });

    // The canvas is the landscape app's, at the phone's pixels, turned to fill the screen.
    const canvas = await page.evaluate(() => {
      const c = document.querySelector("canvas");
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, box: [r.x, r.y, r.width, r.height] };
    });
    assert.deepEqual([canvas.w, canvas.h], [844 * 3, 390 * 3]);
    assert.deepEqual(canvas.box.map(Math.round), [0, 0, 390, 844]);
    // The app's top edge lies along the screen's right edge: the menu bar's Menu near the top
    // right, the zoom button at the bottom right, the logo at the top left.
    const [mx, my] = await centreOf(page, "Menu");
    assert.ok(mx > 340 && my < 140, `Menu at ${mx},${my}`);
    const [zx, zy] = await centreOf(page, "Zoom in");
    assert.ok(zx > 340 && zy > 780, `zoom at ${zx},${zy}`);
    const [lx, ly] = await centreOf(page, "Meridell Wellness web site");
    assert.ok(lx < 60 && ly < 140, `logo at ${lx},${ly}`);
    await page.waitForFunction(() => window.vertalineState().framesDrawn > 0);
    await page.screenshot({ path: path.join(work, "upright.png") });
    if (process.env.VL_KEEP_SHOTS) fs.copyFileSync(path.join(work, "upright.png"), process.env.VL_KEEP_SHOTS);

    // A finger on T6 selects it.
    const [tx, ty] = await centreOf(page, "T6, stomach");
    await fingerTap(page, tx, ty);
    await page.waitForFunction(
        () => document.querySelector('[role="status"]')?.textContent.includes("T6 selected"), null, { timeout: 5000 });

    // The body-part list, dragged up the turned picture (toward the screen's right edge): its
    // rows move that way by about what the finger moved.
    const [menuX, menuY] = await centreOf(page, "Menu");
    await fingerTap(page, menuX, menuY);
    await page.waitForSelector('[data-name="Search by body part"]');
    const [ex, ey] = await centreOf(page, "Search by body part");
    await fingerTap(page, ex, ey);
    await page.waitForSelector('[data-role="listitem"]');
    // A row in the middle of those shown, which stays in view.
    const rows = await page.locator('[data-role="listitem"]').evaluateAll((els) => els.map((e) => e.dataset.name));
    assert.ok(rows.length >= 6, `rows ${rows}`);
    const row = rows[4];
    const [, , before] = await centreOf(page, row);
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) =>
        cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
    const startX = before.x + before.width / 2, rowY = before.y + before.height / 2;
    await touch("touchStart", startX, rowY);
    for (let i = 1; i <= 6; i++) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      await touch("touchMove", startX + 8 * i, rowY);
    }
    await touch("touchEnd");
    await page.waitForFunction(({ name, x0 }) => {
      const el = document.querySelector(`[data-name="${name}"]`);
      return el && el.getBoundingClientRect().x > x0 + 30;
    }, { name: row, x0: before.x }, { timeout: 5000 });
    const after = await page.locator(`[data-name="${row}"]`).first().boundingBox();
    assert.ok(Math.abs(after.y - before.y) < 2, "the row moved across the list");
    assert.deepEqual(errors, []);
    await context.close();
  });

  test(
      "draws the splash turned at the landscape screen's size from the first paint; nothing moves as the app starts",
      async () => {
        const context = await browser.newContext(UPRIGHT);
        await context.addInitScript(() => {
          window.shifted = 0;
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) window.shifted += entry.value;
          }).observe({ type: "layout-shift", buffered: true });
        });
        const page = await context.newPage();
        // The app's script is held back: what shows until then is the page's markup and style.
        let release;
        const held = new Promise((resolve) => (release = resolve));
        await page.route(/vertaline[^/]*\.js$/, async (route) => {
          await held;
          await route.continue();
        });
        await page.goto(site.url);
        const splashBox = () => page.evaluate(() => {
          const r = document.getElementById("splash").getBoundingClientRect();
          return [r.x, r.y, r.width, r.height].map((v) => Math.round(v * 10) / 10);
        });
        await page.waitForFunction(() => document.getElementById("splash").complete);
        // The 844x390 landscape screen's splash (610x420 grown to cover it: 844x581.1), turned:
        // 581.1 across the upright screen and 844 down it, centred.
        const first = await splashBox();
        assert.deepEqual(first, [-95.6, 0, 581.1, 844]);
        release();
        await page.waitForFunction(() => typeof createVertaline === "function", null, { timeout: 10000 });
        await page.waitForFunction(() => document.body.style.transform !== "", null, { timeout: 10000 });
        assert.deepEqual(await splashBox(), first);
        await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });
        assert.equal(await page.evaluate(() => window.shifted), 0);
        await context.close();
      });

  test("turns the web overlay's frame with the app", async () => {
    const context = await browser.newContext(UPRIGHT);
    await context.addInitScript((data) => {
      if (localStorage.getItem("vertaline:data.txt") === null) localStorage.setItem("vertaline:data.txt", data);
    }, SECOND_RUN);
    const page = await context.newPage();
    await page.goto(site.url + "?website=" + new URL(site.url).host);
    await page.waitForFunction(
        () => window.vertalineState && window.vertalineState().scene === "Spine", null, { timeout: 20000 });
    await page.waitForFunction(() => window.vertalineState().framesDrawn > 0);
    const [lx, ly] = await centreOf(page, "Meridell Wellness web site");
    await fingerTap(page, lx, ly);
    await page.waitForFunction(() => window.vertalineState().web !== null, null, { timeout: 5000 });
    const frame = await page.locator("iframe").boundingBox();
    // The frame is the landscape overlay's rectangle turned: taller than wide on the upright
    // screen, its margins 25 units (30.5 CSS px) from the screen's sides and bottom of the app.
    assert.ok(frame.height > frame.width, `frame ${JSON.stringify(frame)}`);
    assert.ok(Math.abs(frame.y - 25 * 390 / 320) < 2, `frame top ${frame.y}`);
    // The close button's element is where the turned picture draws it: near the app's top
    // right, the screen's bottom right.
    const [cx, cy] = await centreOf(page, "Close the web site");
    assert.ok(cx > 340 && cy > 700, `close at ${cx},${cy}`);
    await fingerTap(page, cx, cy);
    await page.waitForFunction(() => window.vertalineState().web === null, null, { timeout: 5000 });
    await context.close();
  });
});
