// The website overlay in the browser: the logo opens the maker's web site (not the app's own
// page), as the demo server of `make web-demo` sets it up; the back step closes it; a page that
// will not show in the frame is opened in a new tab instead, where the page can tell.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import {spawn} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, haveRealSite, nativeBuild, repo} from "./lib/site.mjs";
import {settle, tapContent as tapAt, waitForLine} from "./lib/app.mjs";
import {fingerTap} from "./lib/finger.mjs";

const feedServer = path.join(nativeBuild, "tools/feedserver/vl-feedserver");
const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)") ||
    (!fs.existsSync(feedServer) && `no demo server at ${feedServer}`);

// The content points of the logo and of the overlay's close button on an 844 x 390 screen (its
// visible area reaches 106.25 units beyond the design's on the left and on the right).
const LOGO = [-61, 290];
const CLOSE = [536, 12];

// A phone whose app has had its tour: the chart at rest once it opens. Pages opened in new tabs
// are recorded (window.open), given a stand-in window or refused as `opens` says.
// `servedFrom`: the loopback address whose files the page's own (published) origin is given.
async function openChart(
    browser, url, { opens = true, serviceWorkers = "allow", option = null, servedFrom = null } = {}) {
  const context = await browser.newContext({...phones.dpr3, serviceWorkers: servedFrom ? "block" : serviceWorkers });
  if (servedFrom) {
    // A request still on its way when the test closes the context has nothing to answer: its
    // failure then is not the test's (a page that could not load fails the test by itself).
    await context.route((u) => u.origin == new URL(url).origin, async (route) => {
      const asked = new URL(route.request().url());
      try {
        await route.fulfill({ response: await route.fetch({ url: servedFrom + asked.pathname + asked.search }) });
      } catch (e) {
        if (!/disposed|closed/i.test(String(e.message))) throw e;
      }
    });
  }
  // The page's own call of createVertaline, given a `website` option as a publisher would write.
  if (option) {
    await context.addInitScript((website) => {
      let made;
      Object.defineProperty(window, "createVertaline", {
        configurable: true,
        set(f) { made = f; },
        get() { return made && ((options) => made({...options, website })); },
      });
    }, option);
  }
  await context.addInitScript((opens) => {
    try {
      if (!localStorage.getItem("vertaline:data.txt"))
        localStorage.setItem("vertaline:data.txt", "FirstPlay=1~DirectionStep=Step8~");
    } catch (e) { /* a frame without storage */
    }
    window.newTabs = [];
    window.open = (address) => {
      window.newTabs.push(address);
      return opens ? {} : null;
    };
  }, opens);
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  await page.goto(url);
  await page.waitForFunction(
      () => window.vertalineState && window.vertalineState().scene === "Spine", null, { timeout: 20000 });
  await settle(page);
  return { context, page, lines };
}

const tapContent = (page, [x, y]) => tapAt(page, x, y);

async function openOverlay(page) {
  await tapContent(page, LOGO);
  await page.waitForFunction(() => window.vertalineState().web !== null, null, { timeout: 5000 });
  return (await page.evaluate(() => window.vertalineState())).web;
}

// The demo server as `make web-demo` runs it, on a free port; resolves with the address it says
// to open.
function startDemoServer() {
  const server = spawn(
      feedServer, ["--root", path.join(repo, "demo"), "--site", realSite, "--port", "0"],
      { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const open = out.match(/open (http:\/\/\S+) in Chromium/);
      if (open) resolve({ url: open[1], close: () => server.kill("SIGTERM") });
    });
    server.on("exit", (code) => reject(new Error(`vl-feedserver ended (${code}): ${out}`)));
  });
}

describe("the website overlay in the browser", { skip }, () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  test("under the demo server the logo shows the maker's web site, and the back step closes it", async () => {
    const demo = await startDemoServer();
    try {
      const { context, page } = await openChart(browser, demo.url);
      const web = await openOverlay(page);
      assert.match(web, /^http:\/\/localhost:\d+$/);
      const frame = await page.waitForSelector("iframe", { timeout: 5000 });
      assert.equal(await frame.getAttribute("src"), web);
      // The frame shows the demo's home page, not another copy of the app.
      const shown = await frame.contentFrame();
      await shown.waitForSelector("header", { timeout: 10000 });
      assert.equal(await shown.textContent("header"), "Meridell Wellness");
      assert.equal(await shown.$("canvas"), null);
      // The phone's back step closes it and the app stays.
      const url = page.url();
      await page.evaluate(() => history.back());
      await page.waitForFunction(() => window.vertalineState().web === null, null, { timeout: 5000 });
      await page.waitForFunction(() => document.querySelector("iframe") === null, null, { timeout: 2000 });
      assert.equal(page.url(), url);
      assert.equal(await page.evaluate(() => window.vertalineState().scene), "Spine");
      // Escape does the same.
      await openOverlay(page);
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => window.vertalineState().web === null, null, { timeout: 5000 });
      await context.close();
    } finally {
      demo.close();
    }
  });

  test("the site's address is a setting of the page; a link's parameter counts on loopback only", async () => {
    const site = await startSite(realSite);
    // What the published page names (make web's WEBSITE).
    const own =
        fs.readFileSync(path.join(realSite, "index.html"), "utf8").match(/website: "([^"]*)"/)[1].replace(/\/$/, "");
    const published = "http://app.example";
    try {
      // [page's origin (the tests' loopback server unless given), address parameter, option
      // given to createVertaline in place of the page's own, the overlay's address]. On
      // loopback (the host read as an address: 127.0.0.0/8, [::1], exactly localhost) a link's
      // parameter counts; on any other host, names that merely begin like one included, only
      // the page's own option does.
      for (const [origin, query, option, expected] of [
               [null, "", null, own], [null, "?website=https://www.example.org/", null, "https://www.example.org"],
               [null, "", "www.example.org:8080", "http://www.example.org:8080"],
               [null, "?website=a.example", "b.example", "http://a.example"],
               [null, "?website=file:///etc/passwd", null, "http://127.0.0.1:8642"],
               [null, "?website=a.example:99999", null, "http://127.0.0.1:8642"],
               [published, "?website=a.example", null, own],
               [published, "?website=a.example", "b.example", "http://b.example"],
               ["http://127.0.0.1.nip.io", "?website=evil.example", null, own],
               ["http://127.clinic-chain.example", "?website=evil.example", null, own],
               ["http://127.0.0.1.evil.test", "?website=evil.example", null, own]]) {
        const url = (origin ? origin + "/" : site.url) + query;
        const servedFrom = origin ? site.url.replace(/\/$/, "") : null;
        const { context, page, lines } = await openChart(browser, url, { option, servedFrom });
        assert.equal(await openOverlay(page), expected, `${origin} ${query} ${option}`);
        if (query.includes("file:"))
          assert.ok(
              lines.some((l) => l.startsWith('website: "file:///etc/passwd" is not a host name')), lines.join("\n"));
        await context.close();
      }
    } finally {
      await site.close();
    }
  });

  test(
      "the frame is sandboxed: a framed page cannot take the app's window away; the app's own addresses are never framed",
      async () => {
        const site = await startSite(realSite);
        try {
          const website = "http://www.example.org";
          const { context, page, lines } = await openChart(browser, site.url, { option: website });
          // The maker's site, served by the test: after a tap inside it (a user activation), it
          // tries to navigate the top window to itself.
          await page.route(website + "/", (route) => route.fulfill({
            status: 200,
            contentType: "text/html",
            body:
                "<button id=go style='width:100%;height:100%' onclick=\"try { top.location = 'http://www.example.org/took-over'; } catch (e) { document.title = 'refused'; }\">go</button>"
          }));
          await openOverlay(page);
          const frameElement = await page.waitForSelector("iframe", { timeout: 5000 });
          assert.equal(
              await frameElement.getAttribute("sandbox"),
              "allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox allow-same-origin");
          const frame = await frameElement.contentFrame();
          await frame.waitForSelector("#go", { timeout: 5000 });
          const box = await frameElement.boundingBox();
          await fingerTap(page, box.x + box.width / 2, box.y + box.height / 2);
          await frame.waitForFunction(() => document.title === "refused", null, { timeout: 5000 });
          const stayed = new URL(page.url());
          assert.equal(stayed.origin + stayed.pathname, site.url, "the app's window stayed the app's");
          assert.equal(await page.evaluate(() => window.vertalineState().scene), "Spine");
          await context.close();

          // A feed whose booking address is a page of the app's own origin (the feed itself): the
          // overlay frames nothing of it.
          const { context: c2, page: p2, lines: l2 } = await openChart(browser, site.url, { option: website });
          const feedUrl = site.url + "RSS_App/FindChiroList_IL.xml";
          await p2.route(feedUrl, (route) => route.fulfill({
            status: 200,
            contentType: "application/rss+xml",
            body:
                `<?xml version="1.0"?><rss version="2.0"><channel><title>Clinics</title><item><title>Own Origin Clinic</title>` +
                `<description>1 First St, Alpha, IL</description><link>(312) 555-0101</link><guid>${
                    feedUrl}</guid></item></channel></rss>`
          }));
          const tapNamed = async (role, name) => {
            const box = await p2.getByRole(role, { name, exact: true }).boundingBox();
            await fingerTap(p2, box.x + box.width / 2, box.y + box.height / 2);
          };
          await tapNamed("button", "Clinic Finder");
          await p2.waitForFunction(
              () => window.vertalineState().scene.endsWith("_PickLocation"), null, { timeout: 5000 });
          await p2.waitForTimeout(600);
          await tapNamed("button", "Illinois");
          await p2.waitForFunction(() => window.vertalineState().scene === "RuduZUzodo", null, { timeout: 10000 });
          await p2.waitForTimeout(800);
          const row = await p2.getByRole("listitem").first().boundingBox();
          await fingerTap(p2, row.x + row.width / 2, row.y + row.height / 2);
          await p2.waitForTimeout(800);
          await tapNamed("button", "Book online");
          await p2.waitForFunction((u) => window.vertalineState().web === u, feedUrl, { timeout: 5000 });
          await waitForLine(l2, /is an address of the app itself; not shown/, 5000);
          const blank = await p2.waitForSelector("iframe", { timeout: 5000 });
          assert.equal(await blank.getAttribute("src"), "about:blank");
          await c2.close();
          void lines;
        } finally {
          await site.close();
        }
      });


  test("a page that will not show in the frame opens in a new tab, with a console line", async () => {
    const site = await startSite(realSite);
    try {
      // The maker's site on the app's own origin, so the page can tell a refusal; the service
      // worker is kept out, so the frame's request reaches the routes below.
      const website = site.url.replace(/\/$/, "");
      const { context, page, lines } =
          await openChart(browser, `${site.url}?website=${website}`, { serviceWorkers: "block" });
      const cases = [
        [
          "refuses to be framed", (route) => route.fulfill({
            status: 200,
            contentType: "text/html",
            headers: { "X-Frame-Options": "DENY" },
            body: "<p>not in a frame</p>"
          }),
          /refused to be framed; opened in a new tab/, 5000
        ],
        ["never answers", () => {}, /did not load in the frame within 10 s; opened in a new tab/, 15000],
      ];
      for (const [what, answer, line, timeout] of cases) {
        await page.route(website + "/", answer);
        await openOverlay(page);
        await waitForLine(lines, line, timeout);
        assert.deepEqual(await page.evaluate(() => window.newTabs.splice(0)), [website], what);
        // The app's overlay stays until its close button takes it.
        assert.notEqual(await page.evaluate(() => window.vertalineState().web), null, what);
        await tapContent(page, CLOSE);
        await page.waitForFunction(() => document.querySelector("iframe") === null, null, { timeout: 5000 });
        await page.unrouteAll({ behavior: "ignoreErrors" });
        lines.length = 0;
      }
      // A page that shows is left in its frame.
      await page.route(
          website + "/", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<p>shown</p>" }));
      await openOverlay(page);
      // Its frame has loaded: a refusal would have been told by now.
      const frame = await (await page.waitForSelector("iframe", { timeout: 5000 })).contentFrame();
      await frame.waitForSelector("p", { timeout: 5000 });
      await frame.waitForLoadState("load");
      await settle(page);
      assert.deepEqual(await page.evaluate(() => window.newTabs), []);
      assert.ok(!lines.some((l) => l.startsWith("web overlay:")), lines.join("\n"));
      await context.close();
    } finally {
      await site.close();
    }
  });
});
