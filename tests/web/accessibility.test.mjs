// The app to assistive technology and the keyboard, in Chromium on a phone (844x390 at 3, touch):
// the page's elements over the canvas found by role and name, a screen reader's click on one
// doing what a finger's tap there does, axe-core on each screen, the live region, and a first
// run and a clinic call by keyboard alone.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {createRequire} from "node:module";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite, feeds} from "./lib/site.mjs";
import {fingerTap} from "./lib/finger.mjs";
import {openApp as openPage, settle, waitFor} from "./lib/app.mjs";

const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)");
const axeSource = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

const vertebrae = [..."1234567"]
                      .map((n) => "C" + n)
                      .concat(
                          [..."123456789"].map((n) => "T" + n), ["T10", "T11", "T12"], [..."12345"].map((n) => "L" + n),
                          ["Sacrum", "Coccyx"]);

// The clinics of a state's feed, as the list names its rows: name, address, telephone.
function clinicsOf(state) {
  const xml = fs.readFileSync(path.join(feeds, `FindChiroList_${state}.xml`), "utf8");
  const field = (item, tag) => ((item.match(new RegExp(`<${tag}>([^<]*)</${tag}>`)) || [])[1] || "")
                                   .replace(/\s+/g, " ")
                                   .trim()
                                   .replace(/&lt;/g, "<")
                                   .replace(/&gt;/g, ">")
                                   .replace(/&quot;/g, '"')
                                   .replace(/&apos;/g, "'")
                                   .replace(/&amp;/g, "&");
  return [...xml.matchAll(/<item>([\s\S]*?)<\/item>/g)].map((m) => ({
                                                              title: field(m[1], "title"),
                                                              address: field(m[1], "description"),
                                                              telephone: field(m[1], "link"),
                                                            }));
}

// Opens the app; the page's dialler and new tabs are recorded (a test browser has neither).
async function openApp(browser, site, { route } = {}) {
  const context = await browser.newContext(phones.dpr3);
  await context.addInitScript(() => {
    window.vlOpened = [];
    // A new tab: the window the page asked for, standing in (it is cut from the page after).
    window.open = (url) => (window.vlOpened.push(url), {});
    // The dialler: a tel: address given to the page's hidden dialler frame (kept from following
    // it: Chromium under automation leaves its question whether to open the system's handler
    // unanswered, and takes no input after).
    const src = Object.getOwnPropertyDescriptor(window.HTMLIFrameElement.prototype, "src");
    Object.defineProperty(window.HTMLIFrameElement.prototype, "src", {
      configurable: true,
      get() { return src.get.call(this); },
      set(url) {
        if (String(url).startsWith("tel:")) window.vlOpened.push(String(url));
        else src.set.call(this, url);
      },
    });
  });
  return openPage(browser, site, { context, route });
}

// What a screen reader does to activate an element: a click on it, no pointer involved.
async function activate(page, role, name) {
  await page.getByRole(role, { name, exact: true }).dispatchEvent("click");
  await settle(page);
}

async function axe(page, screen) {
  // Evaluated by the test's driver rather than added as a <script>: the page's policy allows no
  // inline script but its own, and stays in force for the check.
  if (!(await page.evaluate(() => typeof window.axe === "object")))
    await page.evaluate(fs.readFileSync(axeSource, "utf8"));
  const result = await page.evaluate(
      () =>
          // The page a frame shows is another site's: the frame itself is checked, not its content.
      window.axe.run(
          document,
          { iframes: false, runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } }));
  const found =
      result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join("; ")})`);
  assert.deepEqual(found, [], `${screen}: axe-core found WCAG 2.1 A/AA violations`);
  // The layer was there to be checked, not an empty page.
  assert.ok(result.passes.length > 5, `${screen}: axe-core checked almost nothing`);
}

const count = (page, role, name) => page.getByRole(role, name === undefined ? {} : { name, exact: true }).count();
const lastAnnouncement = (page) =>
    page.evaluate(() => document.getElementById("vl-announcements").lastElementChild?.textContent);
// The page's focus follows the app's on its next frame.
const focusedName = (page) => page.evaluate(async () => {
  for (let i = 0; i < 2; ++i) await new Promise((r) => requestAnimationFrame(r));
  return document.activeElement?.dataset?.name || "";
});
const pageScroll = (page) => page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);

// While the tour shows, its layer hides the chart: the page's buttons are the tour's.
const TOUR = '#vl-semantics [role=dialog][aria-label="Guided tour"]';
// A screen reader's click on the tour's control, in one task of the page: the tour may have
// ended since the caller looked, and the page's first button is then the chart's menu.
const clickTourControl = (page) => page.evaluate((tour) => {
  if (document.querySelector(tour)) document.querySelector("#vl-semantics [role=button]")?.click();
}, TOUR);

// The tour's last callout comes after a pause: `step` (a click or keys) while the tour shows
// a control, until the chart's controls are there.
async function takeRestOfTour(page, step) {
  const tour = page.getByRole("dialog", { name: "Guided tour" });
  const menu = page.getByRole("button", { name: "Menu", exact: true });
  for (let i = 0; i < 60 && !(await menu.count()); ++i) {
    if ((await tour.count()) && (await page.getByRole("button").count())) await step();
    await settle(page);
  }
  assert.equal(await tour.count(), 0, "the tour ended");
  assert.equal(await menu.count(), 1, "the chart shows");
}

describe("the app to a screen reader and the keyboard", { skip }, () => {
  let browser, site;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test(
      "a screen reader finds each control by role and name, its click does what a tap does, axe finds nothing",
      async () => {
        const { context, page, lines } = await openApp(browser, site);
        const tour = page.getByRole("dialog", { name: "Guided tour" });
        await tour.waitFor({ timeout: 10000 });
        assert.equal(await count(page, "heading", "Welcome to the Vertaline App."), 1);
        assert.equal(await count(page, "button", "Menu"), 0, "the tour's layer hides the chart");
        await axe(page, "the tour");
        for (let step = 1; step <= 7; ++step) {
          await page.getByRole("button").first().dispatchEvent("click");
          await waitFor(`tour step ${step}`, () => lines.includes(`Directions Step ${step}`));
          // The layer shows the step's control once the step's frame is drawn; until then the
          // first button can be the last step's, which is no longer reachable and takes no click.
          await settle(page);
        }
        await takeRestOfTour(page, () => clickTourControl(page));
        await waitFor("the chart", async () => (await count(page, "button", "Menu")) === 1);

        // The chart: the bar, every vertebra, the zoom button and the panel's tab.
        for (const name
                 of ["Menu", "Clinic Finder", "Meridell Wellness web site", "Help", "Zoom in", "Show the explanation"])
          assert.equal(await count(page, "button", name), 1, name);
        for (const id of vertebrae)
          assert.equal(await page.getByRole("button", { name: new RegExp(`^${id},`) }).count(), 1, id);
        await axe(page, "the chart");

        // Each element lies where its object is drawn: a finger at the centre of T6's element
        // selects T6; a screen reader's click on C1 selects C1. Both are announced.
        const t6 = await page.getByRole("button", { name: "T6, stomach" }).boundingBox();
        await fingerTap(page, t6.x + t6.width / 2, t6.y + t6.height / 2);
        await waitFor("T6 announced", async () => (await lastAnnouncement(page)) === "T6 selected: stomach");
        await activate(page, "button", "C1, head, brain, ears");
        await waitFor("C1 announced", async () => (await lastAnnouncement(page)) === "C1 selected: head, brain, ears");
        assert.equal(await page.getByRole("status").count(), 1);
        // Standing still, the layer is left alone: nothing is rebuilt frame after frame.
        await settle(page);
        const changes =
            await page.evaluate(() => new Promise((resolve) => {
                                  let n = 0;
                                  const watch = new MutationObserver((records) => {
                                    n += records.length;
                                  });
                                  watch.observe(
                                      document.getElementById("vl-semantics"),
                                      { subtree: true, childList: true, attributes: true, characterData: true });
                                  setTimeout(() => {
                                    watch.disconnect();
                                    resolve(n);
                                  }, 1500);
                                }));
        assert.equal(changes, 0, "the layer changed while the chart stood still");

        // The menu is modal: the chart beneath is gone while it is open.
        await activate(page, "button", "Menu");
        assert.equal(await count(page, "button", "Search by symptom"), 1);
        assert.equal(await count(page, "button", "Clinic Finder"), 0);
        assert.equal(await page.getByRole("button", { name: /^T6,/}).count(), 0);
        await activate(page, "button", "Search by body part");
        const rows = page.getByRole("list", { name: "Body parts" }).getByRole("listitem");
        assert.ok((await rows.count()) >= 5, "the body-part list shows its rows");
        const first = await rows.allInnerTexts();
        assert.deepEqual(first.slice(0, 3), ["Abdomen", "Adrenal Gland", "Ankles"]);
        await axe(page, "the open menu with a list");
        await activate(page, "listitem", "Abdomen");
        await waitFor("the menu closed", async () => (await count(page, "button", "Menu")) === 1);
        assert.equal(await count(page, "listitem", "Abdomen"), 0);

        // The web site over the chart: its close button, the chart beneath out of reach.
        await activate(page, "button", "Meridell Wellness web site");
        assert.equal(await count(page, "button", "Close the web site"), 1);
        assert.equal(await count(page, "button", "Help"), 0);
        await axe(page, "the web site over the chart");
        await activate(page, "button", "Close the web site");
        await waitFor("the chart", async () => (await count(page, "button", "Clinic Finder")) === 1);

        // The clinic finder: the state picker, a state's clinics, one clinic's detail.
        await activate(page, "button", "Clinic Finder");
        await page.getByRole("heading", { name: "Pick your state to find a location near you." }).waitFor();
        for (const state of ["Illinois", "Kentucky", "Texas", "Back to Spine"])
          assert.equal(await count(page, "button", state), 1, state);
        assert.equal(await count(page, "button", "Menu"), 0);
        await axe(page, "the state picker");
        await activate(page, "button", "Illinois");
        const clinics = clinicsOf("IL");
        const shown = page.getByRole("listitem");
        await waitFor("the clinic list", async () => (await shown.count()) >= 2);
        const names = await shown.evaluateAll((els) => els.map((e) => e.getAttribute("aria-label")));
        names.forEach((name, i) => {
          for (const part of [clinics[i].address, clinics[i].telephone])
            assert.ok(name.includes(part), `${name} lacks ${part}`);
        });
        await activate(page, "listitem", names[0]);
        for (const action of ["Call the clinic", "Book online", "Website", "Map"])
          assert.equal(await count(page, "button", action), 1, action);
        await axe(page, "a clinic list with the detail");
        await activate(page, "button", "Call the clinic");
        assert.deepEqual(
            await page.evaluate(() => window.vlOpened.filter((u) => u.startsWith("tel:"))).then((u) => u.length), 1);
        await activate(page, "button", "Back to Spine");
        await waitFor("the chart again", async () => (await count(page, "button", "Menu")) === 1);
        assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
        await context.close();
      });

  test("an alert is announced, named, takes the focus and hides the app; axe finds nothing", async () => {
    const { context, page, lines } = await openApp(browser, site, {
      route: (p) => p.route("**/RSS_App/FindChiroList_KY.xml", (r) => r.abort()),
    });
    await page.getByRole("dialog", { name: "Guided tour" }).waitFor({ timeout: 10000 });
    await takeRestOfTour(page, () => clickTourControl(page));
    await waitFor("the chart", async () => (await count(page, "button", "Clinic Finder")) === 1);
    await activate(page, "button", "Clinic Finder");
    await activate(page, "button", "Kentucky");
    const alert = page.getByRole("alertdialog");
    await alert.waitFor({ timeout: 10000 });
    const title = await alert.locator("h2").textContent();
    const message = await alert.locator("p").textContent();
    assert.ok(title.length > 0);
    assert.equal(await lastAnnouncement(page), message ? `${title}: ${message}` : title);
    assert.equal(await page.getByRole("alertdialog", { name: title }).count(), 1);
    // Nothing of the app is reachable beneath it; its own button has the focus.
    assert.equal(await page.locator("#vl-semantics [data-vl-id]").count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.closest("[role=alertdialog]") !== null), true);
    await axe(page, "the alert");
    await page.keyboard.press("Enter");
    await waitFor("the alert closed", async () => (await alert.count()) === 0);
    await waitFor(
        "the app reachable again", async () => (await page.locator("#vl-semantics [data-vl-id]").count()) > 0);
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
    await context.close();
  });

  test("the keyboard alone: the first run, every clinic of a list, a clinic called, the ring drawn", async () => {
    const { context, page, lines } = await openApp(browser, site);
    await page.getByRole("dialog", { name: "Guided tour" }).waitFor({ timeout: 10000 });
    for (let step = 1; step <= 7; ++step) {
      await page.keyboard.press("Tab");
      assert.notEqual(await focusedName(page), "", `tour step ${step}: something has the focus`);
      await page.keyboard.press("Enter");
      await waitFor(`tour step ${step}`, () => lines.includes(`Directions Step ${step}`));
    }
    await takeRestOfTour(page, async () => {
      await page.keyboard.press("Tab");
      // Enter only on a control of the tour: the tour may have ended since the caller looked,
      // and Tab then lands on the chart's first control (the menu).
      const inTour = await page.evaluate(async (tour) => {
        for (let i = 0; i < 2; ++i) await new Promise((r) => requestAnimationFrame(r));
        return Boolean(document.querySelector(tour) && document.activeElement?.dataset?.name);
      }, TOUR);
      if (inTour) await page.keyboard.press("Enter");
    });

    // Tab goes through the controls in reading order; the page's focus follows the app's.
    const ringPixels = async (name) => {
      const b = await page.getByRole("button", { name, exact: true }).boundingBox();
      const shot = await page.screenshot(
          { clip: { x: b.x - 4, y: b.y - 4, width: b.width + 8, height: b.height + 8 }, scale: "device" });
      // Counted in the app's page: another page in front would send the app to the background.
      return page.evaluate(async (data) => {
        const img = new Image();
        img.src = "data:image/png;base64," + data;
        await img.decode();
        const c = new OffscreenCanvas(img.width, img.height);
        const g = c.getContext("2d");
        g.drawImage(img, 0, 0);
        const px = g.getImageData(0, 0, img.width, img.height).data;
        let blue = 0;
        for (let i = 0; i < px.length; i += 4)
          if (Math.abs(px[i] - 0x00) < 24 && Math.abs(px[i + 1] - 0x66) < 24 && Math.abs(px[i + 2] - 0xdc) < 24) ++blue;
        return blue;
      }, shot.toString("base64"));
    };
    await waitFor("the chart", async () => (await count(page, "button", "Clinic Finder")) === 1);
    const noRing = await ringPixels("Clinic Finder");
    // The last Tab of the tour may already have come to the chart (its first control).
    const order = [await focusedName(page)].filter(Boolean);
    while (order.length < 5) {
      await page.keyboard.press("Tab");
      order.push(await focusedName(page));
    }
    assert.deepEqual(order, ["Menu", "Clinic Finder", "Meridell Wellness web site", "Help", "C1, head, brain, ears"]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focusedName(page), "Clinic Finder");
    await settle(page);
    const ring = await ringPixels("Clinic Finder");
    assert.ok(
        noRing < 20 && ring > 200,
        `the focus ring is drawn around the focused control (${noRing} -> ${ring} ring pixels)`);

    await page.keyboard.press("Space");
    await page.getByRole("heading", { name: "Pick your state to find a location near you." }).waitFor();
    const tabTo = async (wanted) => {
      for (let i = 0; i < 60; ++i) {
        await page.keyboard.press("Tab");
        const name = await focusedName(page);
        if (typeof wanted === "string" ? name === wanted : wanted(name)) return name;
      }
      throw new Error(`Tab never reached ${wanted}`);
    };
    await tabTo("Illinois");
    await page.keyboard.press("Enter");
    const clinics = clinicsOf("IL");
    await waitFor("the clinic list", async () => (await page.getByRole("listitem").count()) >= 2);

    // The arrows scroll the list: every clinic of the feed comes into reach in turn.
    const firstRow = await tabTo((name) => name.includes(clinics[0].address));
    const seen = new Set();
    for (let i = 0; i < 20 && seen.size < clinics.length; ++i) {
      for (const n of await page.getByRole("listitem")
               .evaluateAll((els) => els.map((e) => e.getAttribute("aria-label")))) {
        const c = clinics.findIndex((k) => n.includes(k.address) && n.includes(k.telephone));
        if (c >= 0) seen.add(c);
      }
      await page.keyboard.press("ArrowDown");
      await settle(page);
    }
    assert.equal(
        seen.size, clinics.length,
        `every clinic of the feed was reached; missing: ${JSON.stringify(clinics.filter((c, i) => !seen.has(i)))}`);
    for (let i = 0; i < 20; ++i) await page.keyboard.press("ArrowUp");
    assert.deepEqual(await pageScroll(page), [0, 0, 1], "the arrows do not scroll the page");
    await tabTo(firstRow);
    await page.keyboard.press("Enter");
    await settle(page);
    await tabTo("Call the clinic");
    await page.keyboard.press("Enter");
    const phone = clinics[0].telephone.replace(/[^0-9]/g, "");
    const called = await page.evaluate(() => window.vlOpened);
    assert.ok(called.some((u) => u.startsWith("tel:") && u.replace(/[^0-9]/g, "") === phone), JSON.stringify(called));

    // Escape is still the app's back.
    await page.keyboard.press("Escape");
    await waitFor("the chart again", async () => (await count(page, "button", "Menu")) === 1);
    assert.deepEqual(await pageScroll(page), [0, 0, 1]);
    assert.ok(!lines.some((l) => l.startsWith("pageerror")), lines.join("\n"));
    await context.close();
  });
});
