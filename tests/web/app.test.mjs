// The app itself in Chromium, on phones at their real pixel ratios, used by touch: the tour
// and the chart by taps, scripts in the page giving the native headless dumps, the canvas
// against the native screenshot of the same moment, settings kept over a reload, Escape as
// the app's back.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite, repo} from "./lib/site.mjs";
import {comparePicturesInPage, LIMITS} from "./lib/images.mjs";
import {fingerTap} from "./lib/finger.mjs";
import {nativeRun, openApp, settle, tapContent, vertaline, waitForLine, waitForScene} from "./lib/app.mjs";
const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)") ||
    (!fs.existsSync(vertaline) && `no native app at ${vertaline}`);

const phone915 = {
  viewport: { width: 915, height: 412 },
  deviceScaleFactor: 2.625,
  isMobile: true,
  hasTouch: true
};

describe("the app in the browser", { skip }, () => {
  let browser, site;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test("a first run by touch: the tour moves on with each tap and ends on the chart", async () => {
    const { context, page, lines } = await openApp(browser, site);
    // The tour's welcome comes over the chart after the splash.
    await waitForLine(lines, "Directions Step 0", 10000);
    for (let step = 1; step <= 7; ++step) {
      await fingerTap(page, 422, 195);
      await waitForLine(lines, `Directions Step ${step}`, 3000);
    }
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
    // The page neither scrolls nor zooms under the finger.
    const scroll = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
    assert.deepEqual(scroll, [0, 0, 1]);
    await context.close();
  });

  test("the clinic finder downloads its list from the server through fetch", async () => {
    const { context, page, lines } = await openApp(browser, site);
    await openIllinoisList(page, lines);
    // The list is built from the feed: the download has ended.
    await waitForScene(page, "RuduZUzodo");
    await settle(page);
    const state = await page.evaluate(() => window.vertalineState());
    assert.equal(state.alert, null, lines.join("\n"));
    assert.ok(!lines.some((l) => l.includes("ended early") || l.includes("no readable feed")), lines.join("\n"));
    await context.close();
  });

  test(
      "a clinic's call and map addresses go to the browser; its booking page shows in the overlay and closes",
      async () => {
        const context = await browser.newContext(phones.dpr3);
        // What the page hands to the phone: the call's address given to the page's hidden dialler
        // frame (kept from following it here: Chromium under automation leaves its question whether
        // to open the system's handler of tel: unanswered, and takes no input after), pages and maps
        // opened.
        await context.addInitScript(() => {
          window.handedOn = [];
          const src = Object.getOwnPropertyDescriptor(window.HTMLIFrameElement.prototype, "src");
          Object.defineProperty(window.HTMLIFrameElement.prototype, "src", {
            configurable: true,
            get() { return src.get.call(this); },
            set(url) {
              if (String(url).startsWith("tel:")) window.handedOn.push(String(url));
              else src.set.call(this, url);
            },
          });
          window.open = (url) => {
            window.handedOn.push(url);
            return null;
          };
        });
        const { page, lines } = await openApp(browser, site, { context });
        await openIllinoisList(page, lines);
        await waitForScene(page, "RuduZUzodo");
        await settle(page);
        await tapContent(page, 140, 80);  // the first clinic of the list
        await settle(page);
        await tapContent(page, 314, 137);  // call
        await page.waitForFunction(() => window.handedOn.length === 1, null, { timeout: 5000 });
        await tapContent(page, 416, 183);  // map
        await page.waitForFunction(() => window.handedOn.length === 2, null, { timeout: 5000 });
        await waitForLine(lines, /^Map: the system could not open/);
        await settle(page);
        const handedOn = await page.evaluate(() => window.handedOn);
        assert.equal(handedOn.length, 2, JSON.stringify(handedOn));
        assert.match(handedOn[0], /^tel:/);
        assert.match(handedOn[1], /^https?:\/\/.*map/i);
        // The page stays, its address naming the list that shows.
        assert.equal(page.url(), site.url + "#clinics/IL");
        // The map's new tab was refused (window.open gave no window): the app hears so and says it.
        // A followed tel: link cannot be refused as far as the page can tell.
        assert.ok(lines.some((l) => l.startsWith("Map: the system could not open")), lines.join("\n"));
        assert.ok(!lines.some((l) => l.startsWith("CallClinic: the system could not open")), lines.join("\n"));

        await tapContent(page, 416, 137);  // book online: the overlay
        await page.waitForFunction(() => window.vertalineState().web !== null, null, { timeout: 5000 });
        const web = (await page.evaluate(() => window.vertalineState())).web;
        const frame = await page.waitForSelector("iframe[title='Web page']", { timeout: 5000 });
        assert.equal(await frame.getAttribute("src"), web);
        // The frame lies inside the canvas, under the app's close button (top right of the screen).
        const box = await frame.boundingBox();
        assert.ok(box.width > 100 && box.height > 100, JSON.stringify(box));
        await settle(page);
        await tapContent(page, 561, 11);  // the app's close button
        await page.waitForFunction(() => window.vertalineState().web === null, null, { timeout: 5000 });
        // The frame goes with the next animation frame.
        await page.waitForFunction(
            () => document.querySelector("iframe[title='Web page']") === null, null, { timeout: 2000 });
        await context.close();
      });

  test("with the feeds unreachable the download ends in the app's alert, closed by its button", async () => {
    const { context, page, lines } = await openApp(browser, site, { phone: phone915 });
    await page.route(/\/RSS_App\//, (route) => route.abort("connectionrefused"));
    await openIllinoisList(page, lines);
    await page.waitForSelector("[role=alertdialog] button", { timeout: 10000 });
    const state = await page.evaluate(() => window.vertalineState());
    assert.equal(state.alert, "We're Sorry.");
    assert.match(await page.textContent("[role=alertdialog]"), /problem connecting to the internet/);
    await page.click("[role=alertdialog] button");
    await page.waitForFunction(() => window.vertalineState().alert === null, null, { timeout: 5000 });
    assert.equal(await page.$("[role=alertdialog]"), null);
    await context.close();
  });

  test("while a clinic feed downloads, the indicator turns over the picture, which is not drawn again", async () => {
    const { context, page, lines } = await openApp(browser, site);
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    await page.route(/\/RSS_App\//, async (route) => {
      await held;
      await route.continue();
    });
    const indicator = () => {
      const c = [...document.querySelectorAll("canvas")].find((x) => x.id !== "canvas");
      return c && !c.hidden ? c.toDataURL() : null;
    };
    await openIllinoisList(page, lines);
    await page.waitForFunction(indicator, null, { timeout: 10000 });
    // (The frame of the tap that asked for the list may still come: the canvas is drawn last
    // when a frame passes without a drawing.)
    const drawn = await page.evaluate(() => new Promise((resolve) => {
                                        let last = window.vertalineState().framesDrawn;
                                        const next = () => requestAnimationFrame(() => {
                                          const now = window.vertalineState().framesDrawn;
                                          if (now === last) return resolve(now);
                                          last = now;
                                          next();
                                        });
                                        next();
                                      }));
    // Six pictures of the indicator, each after its next spoke has come (12 a second).
    const pictures = [await page.evaluate(indicator)];
    while (pictures.length < 6) {
      const turned = await page.waitForFunction((before) => {
        const c = [...document.querySelectorAll("canvas")].find((x) => x.id !== "canvas");
        const now = c && !c.hidden ? c.toDataURL() : null;
        return now !== before && now;
      }, pictures.at(-1), { timeout: 2000 });
      pictures.push(await turned.jsonValue());
    }
    assert.ok(!pictures.includes(null) && new Set(pictures).size > 1, "the indicator shows and turns");
    assert.equal(
        await page.evaluate(() => window.vertalineState().framesDrawn), drawn, "the canvas is not drawn again");
    // The feed arrives: the indicator goes and the list is drawn.
    release();
    await page.waitForFunction((drawn) => {
      const c = [...document.querySelectorAll("canvas")].find((x) => x.id !== "canvas");
      return c.hidden && window.vertalineState().framesDrawn > drawn;
    }, drawn, { timeout: 10000 });
    await context.close();
  });

  test("the back gesture and Escape are the app's back: the clinic picker returns to the chart", async () => {
    const { context, page, lines } = await openApp(browser, site);
    // The page stays; its address's fragment follows the scene (the chart names its C1).
    const url = page.url().split("#")[0] + "#C1";
    const scene = () => page.evaluate(() => window.vertalineState().scene);
    await openIllinoisListPicker(page, lines);
    await page.evaluate(() => history.back());  // what the phone's back button or gesture does
    await waitForScene(page, "Spine");
    await page.waitForFunction((u) => location.href === u, url, { timeout: 5000 });
    await settle(page);
    await tapContent(page, 64, 19);
    await waitForScene(page, { endsWith: "_PickLocation" });
    await settle(page);
    await page.keyboard.press("Escape");
    await waitForScene(page, "Spine");
    // The app's own history entry is back in place for the next back step.
    await settle(page);
    await tapContent(page, 64, 19);
    await waitForScene(page, { endsWith: "_PickLocation" });
    await settle(page);
    await page.evaluate(() => history.back());
    await waitForScene(page, "Spine");
    await page.waitForFunction((u) => location.href === u, url, { timeout: 5000 });
    assert.equal(await scene(), "Spine");
    await context.close();
  });

  test("held upright the app shows turned with a hint to turn the phone, and turned it shows as usual", async () => {
    const context = await browser.newContext({...phones.dpr3, viewport: { width: 390, height: 844 } });
    const page = await context.newPage();
    await page.goto(site.url);
    const hint = page.getByText("Turn your phone to landscape.");
    await hint.waitFor({ state: "visible", timeout: 20000 });
    // Upright, the canvas already has the landscape screen's pixels, turned to fill the screen.
    assert.equal(await page.evaluate(() => document.querySelector("canvas").width), 2532);
    await page.setViewportSize({ width: 844, height: 390 });
    await hint.waitFor({ state: "hidden", timeout: 5000 });
    await page.waitForFunction(() => document.body.style.transform === "", null, { timeout: 5000 });
    const box = await page.evaluate(() => {
      const r = document.querySelector("canvas").getBoundingClientRect();
      return [r.x, r.y, r.width, r.height];
    });
    assert.deepEqual(box, [0, 0, 844, 390]);
    assert.equal(await page.evaluate(() => document.querySelector("canvas").width), 2532);
    await context.close();
  });

  test("settings are kept over a reload: the tour does not come again", async () => {
    const { context, page, lines } = await openApp(browser, site, { phone: phone915 });
    await waitForLine(lines, "This is the first time opening the app and setting FirstPlay to 1", 10000);
    const stored = await page.evaluate(() => localStorage.getItem("vertaline:data.txt"));
    assert.match(stored, /FirstPlay=1/);
    const again = [];
    page.on("console", (m) => again.push(m.text()));
    await page.reload();
    await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });
    // The chart is built and at rest: a first run's tour would have begun, its line said.
    await waitForScene(page, "Spine");
    await settle(page);
    assert.ok(!again.includes("This is the first time opening the app and setting FirstPlay to 1"), again.join("\n"));
    assert.ok(!again.includes("No data to load yet."), again.join("\n"));
    await context.close();
  });

  test("storage refused: the app starts from its defaults and says so on the console", async () => {
    const context = await browser.newContext(phones.dpr3);
    await context.addInitScript(() => {
      Object.defineProperty(window, "localStorage", { get() { throw new DOMException("denied", "SecurityError"); } });
    });
    const { page, lines } = await openApp(browser, site, { context });
    await waitForLine(lines, "Directions Step 0", 10000);
    assert.ok(lines.some((l) => l.startsWith("settings: the browser refuses storage")), lines.join("\n"));
    await page.close();
    await context.close();
  });

  test(
      "stored settings too large to read are set aside in storage under a key of their own, as beside a file",
      async () => {
        const context = await browser.newContext(phones.dpr3);
        const damaged = "FirstPlay=1~".repeat(Math.ceil((1024 * 1024 + 1) / 12));
        await context.addInitScript((text) => {
          if (!window.sessionStorage.getItem("seeded")) {
            localStorage.setItem("vertaline:data.txt", text);
            window.sessionStorage.setItem("seeded", "1");
          }
        }, damaged);
        const { page, lines } = await openApp(browser, site, { context });
        await waitForLine(lines, "Directions Step 0", 10000);
        const stored = await page.evaluate(
            () => [localStorage.getItem("vertaline:data.txt"), localStorage.getItem("vertaline:data.txt.unreadable")]);
        assert.ok(stored[0].length < 200, "a new, small settings text");
        assert.equal(stored[1], damaged, "the unreadable text kept whole");
        assert.ok(
            lines.some((l) => l.includes("kept in this browser's storage as vertaline:data.txt.unreadable")),
            lines.join("\n"));
        await context.close();
      });

  // The walkthrough (every scene, the clinic list from the site's feeds) with a dump after each
  // step, run in the page on the virtual clock and by the native binary against the same server.
  test("a script run in the page gives the native headless dumps byte for byte", async () => {
    const text = fs.readFileSync(path.join(repo, "tests/scenarios/walkthrough.txt"), "utf8")
                     .split("\n")
                     .filter((l) => !/^\s*shot\s/.test(l))
                     .flatMap((l) => (/^\s*(wait|tap|down|move|up|cancel|key|app|alert)\s/.test(l) ? [l, "dump"] : [l]))
                     .join("\n");
    const base = site.url.replace(/\/$/, "");
    const native = await nativeRun(text, { width: 844, height: 390, base });
    const { context, page } = await openApp(browser, site);
    const inPage = await page.evaluate((t) => window.vertalineRunScript(t, 844, 390), text);
    assert.ok(native.out.split("\n").length > 20);
    assert.equal(inPage, native.out);
    await context.close();
  });

  test("the canvas shows what the native screenshot shows (the tour's welcome, 844x390 at 3)", async () => {
    const width = 2532, height = 1170;
    const { work } = await nativeRun("wait 6000\nshot app.png\n", { width, height, base: site.url });
    const { context, page, lines } = await openApp(browser, site);
    await waitForLine(lines, "Directions Step 0", 10000);
    await settle(page);
    fs.writeFileSync(path.join(work, "page.png"), await page.screenshot({ scale: "device" }));
    // What the canvas keeps showing is what drawing the same moment afresh gives (nothing of an
    // earlier frame left over, such as the indicator of the chart's build).
    await page.evaluate(() => new Promise((resolve) => {
                          window.dispatchEvent(new Event("resize"));
                          requestAnimationFrame(() => requestAnimationFrame(resolve));
                        }));
    fs.writeFileSync(path.join(work, "redrawn.png"), await page.screenshot({ scale: "device" }));
    await context.close();
    const pictures = await startSite(work, "node");
    const compare = await browser.newPage();
    await compare.goto(pictures.url + "app.png");
    const result = await compare.evaluate(comparePicturesInPage, { a: "/page.png", b: "/app.png", width, height });
    const redrawn = await compare.evaluate(comparePicturesInPage, { a: "/page.png", b: "/redrawn.png", width, height });
    await compare.close();
    await pictures.close();
    console.log(`canvas vs native shot: ${JSON.stringify(result)}; vs the canvas redrawn: ${JSON.stringify(redrawn)}`);
    assert.equal(result.error, undefined);
    assert.ok(result.meanAbs < LIMITS.meanAbs && result.farFraction < LIMITS.farFraction, JSON.stringify(result));
    assert.ok(redrawn.meanAbs < 0.05 && redrawn.farFraction === 0, JSON.stringify(redrawn));
  });
});

// Through the tour to the clinic finder's state picker.
async function openIllinoisListPicker(page, lines) {
  await waitForLine(lines, "Directions Step 0", 10000);
  for (let step = 1; step <= 8; ++step) {
    await tapContent(page, 240, 160);
    if (step < 8) await waitForLine(lines, `Directions Step ${step}`, 3000);
    await settle(page);
  }
  await tapContent(page, 64, 19);
  await settle(page);
  await tapContent(page, 64, 19);
  await waitForScene(page, { endsWith: "_PickLocation" });
  await settle(page);
}

// Through the tour, then the clinic finder's state picker and Illinois (the first tap on the bar
// after the tour closes the menus it left open; positions are those of an 844 or 915 wide phone).
async function openIllinoisList(page, lines) {
  await openIllinoisListPicker(page, lines);
  await tapContent(page, 100, 160);
}
