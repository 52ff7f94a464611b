// Links into the app ("#T6", "#clinics/KY"), as a clinic sends them by text message: each
// opens where it says on a later and on a first visit (after the tour) and offline, an unknown
// one opens the chart as usual, and the page's address follows what shows without adding
// history entries.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import {launch, phones, haveChrome, waitForWorker} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite} from "./lib/site.mjs";
import {fingerTap} from "./lib/finger.mjs";

const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)");
const LATER_VISIT = "FirstPlay=1~DirectionStep=Step8~";

const lastAnnouncement = (page) =>
    page.evaluate(() => document.getElementById("vl-announcements")?.lastElementChild?.textContent);
const sceneIs = (page, name, timeout = 15000) =>
    page.waitForFunction((n) => window.vertalineState && window.vertalineState().scene === n, name, { timeout });
const hashIs = (page, hash, timeout = 5000) => page.waitForFunction((h) => location.hash === h, hash, { timeout });

async function openPage(browser, address, settings) {
  const context = await browser.newContext(phones.dpr3);
  if (settings) {
    await context.addInitScript((data) => {
      if (localStorage.getItem("vertaline:data.txt") === null) localStorage.setItem("vertaline:data.txt", data);
    }, settings);
  }
  const page = await context.newPage();
  await page.goto(address);
  return { context, page };
}

// A finger on the control of that name, where the semantics layer keeps its element.
async function tapControl(page, name) {
  const box = await page.locator(`[data-name="${name}"]`).first().boundingBox();
  assert.ok(box, `no control named ${name}`);
  await fingerTap(page, box.x + box.width / 2, box.y + box.height / 2);
}

describe("links into the app", { skip }, () => {
  let browser, site;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test("#T6 on a later visit selects T6; the address follows the chart and the clinic finder", async () => {
    const { context, page } = await openPage(browser, site.url + "#T6", LATER_VISIT);
    await sceneIs(page, "Spine");
    await page.waitForFunction(
        () => document.getElementById("vl-announcements")?.textContent.includes("T6 selected"), null,
        { timeout: 10000 });
    assert.equal(new URL(page.url()).hash, "#T6");
    const entries = await page.evaluate(() => history.length);
    await tapControl(page, "L4, prostate, sciatic nerve, lower back");
    await hashIs(page, "#L4");
    await tapControl(page, "Clinic Finder");
    await sceneIs(page, "RuduZUzodo_PickLocation");
    await hashIs(page, "#clinics");
    assert.equal(await page.evaluate(() => history.length), entries, "the address added history entries");
    await context.close();
  });

  test("#T6 on a first visit opens when the tour ends", async () => {
    const { context, page } = await openPage(browser, site.url + "#T6");
    await sceneIs(page, "Spine");
    await page.waitForSelector('[data-name="Guided tour"]', { timeout: 10000 });
    assert.equal(new URL(page.url()).hash, "#T6", "the tour keeps the link in the address");
    for (let tap = 0; tap < 7; tap++) {
      const before = await page.evaluate(() => localStorage.getItem("vertaline:data.txt"));
      await fingerTap(page, 422, 195);
      await page.waitForFunction((b) => localStorage.getItem("vertaline:data.txt") !== b, before, { timeout: 5000 });
    }
    await page.waitForFunction(
        () => document.getElementById("vl-announcements")?.textContent.includes("T6 selected"), null,
        { timeout: 5000 });
    assert.equal(await lastAnnouncement(page), "T6 selected: stomach");
    assert.equal(new URL(page.url()).hash, "#T6");
    await context.close();
  });

  test("#clinics/KY opens Kentucky's list; back returns to the chart; an unknown link opens the chart", async () => {
    const { context, page } = await openPage(browser, site.url + "#clinics/KY", LATER_VISIT);
    await sceneIs(page, "RuduZUzodo-KY");
    await page.waitForSelector('[data-role="listitem"]', { timeout: 15000 });
    assert.equal(new URL(page.url()).hash, "#clinics/KY");
    await page.goBack();
    await sceneIs(page, "Spine");
    await hashIs(page, "#C1");

    // A link followed while the app runs (a same-page change of the fragment): the chart opens
    // at it; an unknown one leaves it as it is.
    await page.evaluate(() => {
      location.hash = "#T6";
    });
    await page.waitForFunction(
        () => document.getElementById("vl-announcements")?.textContent.includes("T6 selected"), null,
        { timeout: 10000 });
    await hashIs(page, "#T6");
    await page.evaluate(() => {
      location.hash = "#T99";
    });
    await sceneIs(page, "Spine");
    await hashIs(page, "#T6");  // the address names again what shows
    assert.equal(await lastAnnouncement(page), "T6 selected: stomach");
    // A new page of the unknown link opens the chart as usual.
    const fresh = await context.newPage();
    await fresh.goto(site.url + "#T99");
    await sceneIs(fresh, "Spine");
    await hashIs(fresh, "#C1", 15000);
    await context.close();
  });

  test("offline after a first visit, #T6 still opens at T6", async () => {
    const { context, page } = await openPage(browser, site.url, LATER_VISIT);
    await sceneIs(page, "Spine");
    await waitForWorker(page);
    await context.setOffline(true);
    // The link opened in a new page, as from a message.
    const linked = await context.newPage();
    await linked.goto(site.url + "#T6");
    await sceneIs(linked, "Spine");
    await linked.waitForFunction(
        () => document.getElementById("vl-announcements")?.textContent.includes("T6 selected"), null,
        { timeout: 10000 });
    const source = await linked.evaluate(() => performance.getEntriesByType("navigation")[0].workerMatchedSourceType);
    assert.equal(source, "cache");
    await context.close();
  });
});
