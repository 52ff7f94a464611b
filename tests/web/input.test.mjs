// Input at the time it happens, in Chromium: taps of a finger's length after the page's loop has
// gone to sleep, and taps, Escape and back steps that come before the module runs.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite} from "./lib/site.mjs";
import {fingerTap} from "./lib/finger.mjs";

const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)");

// The tour already seen: the chart opens at once after the splash.
const TOUR_SEEN = "FirstPlay=1~AppResumes=SplashScreen~DirectionStep=Step0~";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function newPage(browser) {
  const context = await browser.newContext(phones.dpr3);
  await context.addInitScript((settings) => {
    if (!localStorage.getItem("vertaline:data.txt")) localStorage.setItem("vertaline:data.txt", settings);
  }, TOUR_SEEN);
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  return { context, page, lines };
}

const scene = (page) => page.evaluate(() => window.vertalineState().scene);

async function waitForScene(page, test) { await page.waitForFunction(test, null, { timeout: 10000 }); }

// The CSS pixel point of a content point.
async function pagePoint(page, x, y) {
  return page.evaluate(([cx, cy]) => window.vertalineContentPoint(cx, cy), [x, y]);
}

// The effect panel's tab, as the page's semantics layer names it.
function tabName(page) {
  return page.evaluate(() => {
    for (const el of document.querySelectorAll("#vl-semantics [role=button]"))
      if (/ the explanation$/.test(el.textContent)) return el.textContent;
    return null;
  });
}

describe("input at the time it happens", { skip }, () => {
  let browser, site;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test("ten finger taps on the panel's tab after rests alternate it out and in", async () => {
    const { context, page, lines } = await newPage(browser);
    await page.goto(site.url);
    await waitForScene(page, () => window.vertalineState && window.vertalineState().scene === "Spine");
    await page.waitForFunction(() => document.querySelector("#vl-semantics [role=button]"), null, { timeout: 5000 });
    // On the tab, left of its right edge and low, near its arrow.
    const [x, y] = await page.evaluate(() => {
      for (const el of document.querySelectorAll("#vl-semantics [role=button]"))
        if (el.textContent === "Show the explanation") {
          const r = el.getBoundingClientRect();
          return [r.right - 45, r.top + r.height * 0.7];
        }
      return null;
    });
    assert.equal(await tabName(page), "Show the explanation");
    for (let i = 1; i <= 10; ++i) {
      // A rest long enough for the page's loop to stop (nothing moves, no timer is near).
      await sleep(1200);
      await fingerTap(page, x, y, 100);
      const want = i % 2 ? "Hide the explanation" : "Show the explanation";
      // The panel's move and its state change take 600 ms; then it stays as it is.
      await sleep(900);
      assert.equal(await tabName(page), want, `after tap ${i}\n${lines.join("\n")}`);
    }
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
    await context.close();
  });

  test("taps, Escape and back steps before the module runs are dropped and keep the app's history entry", async () => {
    const { context, page, lines } = await newPage(browser);
    // The module's download is held back until the page has had its early input.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route(/\.wasm$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(site.url);
    // The page's code has come and set up its input; the module has not.
    await page.waitForFunction(() => typeof createVertaline === "function", null, { timeout: 10000 });
    await sleep(300);
    await fingerTap(page, 422, 195, 80);
    await fingerTap(page, 60, 300, 120);
    await page.keyboard.press("Escape");
    // The browser's back step over the app's own entry; it is put back.
    const entries = await page.evaluate(() => history.length);
    await page.evaluate(() => new Promise((resolve) => {
                          window.addEventListener("popstate", () => setTimeout(resolve, 0), { once: true });
                          history.back();
                        }));
    assert.equal(await page.evaluate(() => history.length), entries);
    release();
    await waitForScene(page, () => window.vertalineState && window.vertalineState().scene === "Spine");
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));

    // Later, back from the state picker returns to the chart, not out of the page.
    // The page stays; its address's fragment follows the scene (the chart names its C1).
    const url = page.url().split("#")[0] + "#C1";
    await page.waitForFunction(() => !document.getElementById("splash") || document.getElementById("splash").hidden);
    const [bx, by] = await pagePoint(page, 64, 19);
    await sleep(800);
    await fingerTap(page, bx, by);
    await waitForScene(page, () => window.vertalineState().scene.endsWith("_PickLocation"));
    await page.evaluate(() => history.back());
    await waitForScene(page, () => window.vertalineState().scene === "Spine");
    await page.waitForFunction((u) => location.href === u, url, { timeout: 5000 });
    assert.equal(await scene(page), "Spine");
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
    await context.close();
  });
});
