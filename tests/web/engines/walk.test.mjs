// One patient's walk through the whole app in one browser engine ($VL_ENGINE: chromium, webkit
// or firefox), on a phone's landscape viewport (844 x 390 at 2 device pixels to the CSS pixel),
// using every service the page takes from the browser: pointer input (touch where the engine's
// automation makes it, else the mouse), the history's back step and Escape, storage, fetch,
// the overlay, the alert, the service worker and an offline start. The in-page scripted run
// gives the native dumps byte for byte, and each scene's picture is kept: Chromium's become the
// reference ($VL_ENGINE_SHOTS/chromium), and the other engines' are compared with them.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import {execFile} from "node:child_process";
import {promisify} from "node:util";
import fs from "node:fs";
import path from "node:path";
import {startEngine, engineMissing, sleep} from "../lib/engines.mjs";
import {launch, haveChrome} from "../lib/browser.mjs";
import {startSite, realSite, haveRealSite, nativeBuild, repo, tempDir} from "../lib/site.mjs";
import {comparePicturesInPage} from "../lib/images.mjs";

const engine = process.env.VL_ENGINE || "chromium";
const vertaline = path.join(nativeBuild, "vertaline");
const shotsRoot = path.resolve(process.env.VL_ENGINE_SHOTS || path.join(nativeBuild, "web-engines"));
const viewport = {
  width: 844,
  height: 390,
  dpr: 2
};

const skip = engineMissing(engine) || (!haveRealSite() && "no web build (make web)") ||
    (!fs.existsSync(vertaline) && `no native app at ${vertaline}`) ||
    (engine !== "chromium" && !haveChrome() && "no chromium to compare the pictures with");

// How far another engine's picture of a scene may lie from Chromium's. Both draw the same frames
// through the same canvas calls; what differs is each engine's own rasterisation: the
// anti-aliased edges of paths and glyphs, the canvas texts' glyph advances (WebKit's a little
// wider), the artwork's SVG (the background's fine dotted arcs; its texts are outlines, the same
// shapes in every engine) and the page's DOM texts (the alert). Measured over the walk's twelve
// scenes at 844 x 390 x 2, the largest of them over several runs: Firefox ESR 153 a mean
// difference of 2.9 to 3.1 (of 255, per channel) with 3.5 to 3.7 % of the pixels off by more
// than 48 (the panel out); WebKitGTK 2.50 a mean of 4.7 (the clinic list) and 4.3 % (the panel
// out), down from 5.1 and 4.6 % while each engine laid out the artwork's texts itself. The
// limits lie a little above those. They catch a scene wrong as a whole: a
// blank or undrawn canvas, another scene, the panel or a list missing or left open (measured
// between Chromium's own pictures: the panel out against in, a mean of 55 and 42 %; the body
// parts' list open against closed, 47 and 67 %). Finer faults (which vertebra is selected is a
// mean of 1.7) lie within what the engines differ by; the dumps and the semantics layer's
// names check those.
export const ENGINE_LIMITS = {
  firefox: {meanAbs: 4.0, farFraction: 0.045},
  webkit: {meanAbs: 5.5, farFraction: 0.05},
};

async function nativeRun(script, base) {
  const work = tempDir("native");
  fs.writeFileSync(path.join(work, "script.txt"), script);
  const { stdout } = await promisify(execFile)(
      vertaline,
      [
        "--headless", "--screen", `${viewport.width}x${viewport.height}`, "--documents", work, "--feed-server", base,
        "--website", base, "--script", path.join(work, "script.txt")
      ],
      { cwd: work, encoding: "utf8", maxBuffer: 256 * 1024 * 1024 });
  fs.rmSync(work, { recursive: true, force: true });
  return stdout;
}

// The files the build's worker keeps (its list, as paths).
function precacheFiles() {
  const list = fs.readFileSync(path.join(realSite, "sw.js"), "utf8").match(/const FILES = (\[.*?\]);/s)[1];
  return JSON.parse(list).map((f) => new URL(f.url, "http://x/").pathname);
}
// In the page: the paths in the worker's caches.
async function cachedFiles() {
  const out = [];
  for (const name of await caches.keys()) {
    for (const request of await (await caches.open(name)).keys()) out.push(new URL(request.url).pathname);
  }
  return out;
}

// In the page: what the app shows and what its semantics layer lists.
const state = () => window.vertalineState();
const named =
    (name) => [...document.querySelectorAll("#vl-semantics [data-name]")].some((e) => e.dataset.name === name);

describe(`the app walked through in ${engine}`, { skip }, () => {
  let site, driver, shots;
  const pictures = [];  // scene names in the order shot

  // Taps the centre of the object whose accessible name is `name` (or starts with it, for a
  // prefix ending in "*"), as a finger does, where the semantics layer shows it.
  async function tapNamed(name) {
    if (!name.endsWith("*")) await waitForName(name).catch(() => {});  // the assertion below says what there is
    const centre = await driver.evaluate((want) => {
      const match = (n) => (want.endsWith("*") ? n.startsWith(want.slice(0, -1)) : n === want);
      const el = [...document.querySelectorAll("#vl-semantics [data-name]")].find((e) => match(e.dataset.name));
      if (!el) return { names: [...document.querySelectorAll("#vl-semantics [data-name]")].map((e) => e.dataset.name) };
      const r = el.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }, name);
    assert.ok(
        Array.isArray(centre),
        `${engine}: nothing on screen is called "${name}"; there are ${JSON.stringify(centre?.names)}`);
    await driver.tap(centre[0], centre[1]);
  }
  async function tapContent(x, y) {
    const [px, py] = await driver.evaluate((p) => window.vertalineContentPoint(p[0], p[1]), [x, y]);
    await driver.tap(px, py);
  }
  const waitFor = (fn, arg, what, ms = 10000) => driver.waitFor(fn, arg, ms, what);
  // The page's address without its fragment, which follows what the app shows.
  const pageUrl = async () => (await driver.url()).split("#")[0];
  const waitForName = (name) => waitFor(named, name, `"${name}" on screen`);
  const waitForScene = (scene) => waitFor((s) => window.vertalineState().scene === s, scene, `scene ${scene}`);

  // The picture at rest: no image still loading and no frame drawn for 400 ms.
  async function settle() {
    let last = -1;
    const end = Date.now() + 15000;
    for (;;) {
      const now = await driver.evaluate(
          () => (window.vertalineImagesPending() === 0 ? window.vertalineState().framesDrawn : -2));
      if (now === last && now >= 0) return;
      if (Date.now() > end) throw new Error(`${engine}: the picture did not come to rest`);
      last = now;
      await sleep(400);
    }
  }
  async function shoot(name) {
    await settle();
    fs.writeFileSync(path.join(shots, `${name}.png`), await driver.screenshot());
    pictures.push(name);
  }

  // The page back in view, as a phone shows it again after another app or tab (its
  // visibilitychange; under automation the page never leaves view, so the event is sent as the
  // phone's would be), and the worker's cache whole again after it.
  async function backIntoView() {
    await driver.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await waitFor(async (want) => {
      const have = [];
      for (const name of await caches.keys()) {
        for (const request of await (await caches.open(name)).keys()) have.push(new URL(request.url).pathname);
      }
      return want.every((f) => have.includes(f));
    }, precacheFiles(), "every file of the build in the worker's cache", 30000);
  }

  // Waits for the app's start without a network; when it does not come, says what the worker's
  // cache held and which of the build's files the page could not have.
  async function offlineStart(what) {
    try {
      await waitFor(
          () => document.getElementById("splash")?.hidden === true && typeof window.vertalineState === "function", null,
          what, 30000);
    } catch (error) {
      const found = await driver
                        .evaluate(
                            async (files) => {
                              const cached = [];
                              for (const name of await caches.keys()) {
                                for (const request of await (await caches.open(name)).keys())
                                  cached.push(new URL(request.url).pathname);
                              }
                              const unfetched = [];
                              for (const file of files) await fetch(file).catch(() => unfetched.push(file));
                              return {
                                caches: await caches.keys(),
                                cached: cached.length,
                                unfetched,
                                controlled: Boolean(navigator.serviceWorker?.controller),
                                splash: document.getElementById("splash")?.hidden ?? "none",
                                app: typeof window.vertalineState
                              };
                            },
                            precacheFiles())
                        .catch((e) => e.message);
      throw new Error(`${error.message}; the page: ${JSON.stringify(found)}`);
    }
  }

  before(async () => {
    site = await startSite(realSite, "node");
    shots = path.join(shotsRoot, engine);
    fs.rmSync(shots, { recursive: true, force: true });
    fs.mkdirSync(shots, { recursive: true });
    driver = await startEngine(engine, viewport);
    console.log(`${engine} ${driver.version}: taps by ${driver.pointer}`);
  });
  after(async () => {
    await driver?.close();
    await site?.close();
  });

  test("the page starts, fills the phone's screen at its pixel ratio and keeps its settings", async () => {
    await driver.goto(site.url);
    await waitFor(() => document.getElementById("splash").hidden, null, "the page's splash handed over", 30000);
    await driver.evaluate(() => {
      window.vlErrors = [];
      window.addEventListener("error", (e) => window.vlErrors.push(String(e.message)));
      window.addEventListener("unhandledrejection", (e) => window.vlErrors.push(String(e.reason)));
    });
    const screen = await driver.evaluate(
        () =>
            [window.innerWidth, window.innerHeight, window.devicePixelRatio, document.querySelector("canvas").width,
             document.querySelector("canvas").height]);
    assert.deepEqual(screen, [844, 390, 2, 1688, 780]);
    await waitForName("Guided tour");
    await waitFor(() => /FirstPlay=1/.test(localStorage.getItem("vertaline:data.txt") || ""), null, "FirstPlay saved");
    await shoot("tour-welcome");
  });

  // The walk's dumps: the same script run in the page on its virtual clock and by the native
  // binary against the same server give the same output.
  test("a script run in the page gives the native headless dumps byte for byte", async () => {
    const text = fs.readFileSync(path.join(repo, "tests/scenarios/walkthrough.txt"), "utf8")
                     .split("\n")
                     .filter((l) => !/^\s*shot\s/.test(l))
                     .flatMap((l) => (/^\s*(wait|tap|down|move|up|cancel|key|app|alert)\s/.test(l) ? [l, "dump"] : [l]))
                     .join("\n");
    const base = site.url.replace(/\/$/, "");
    const native = await nativeRun(text, base);
    const inPage = await driver.evaluate(
        (t) => window.vertalineRunScript(t[0], t[1], t[2]), [text, viewport.width, viewport.height]);
    assert.ok(native.split("\n").length > 20);
    assert.equal(inPage, native);
  });

  test("the tour moves on with each tap and ends on the chart", async () => {
    const step = () => driver.evaluate(() => localStorage.getItem("vertaline:data.txt"));
    for (let i = 0; i < 7; i++) {
      const before = await step();
      await tapContent(240, 160);
      await waitFor(
          (b) => localStorage.getItem("vertaline:data.txt") !== b, before, `the tour's step after tap ${i + 1}`);
      await settle();
    }
    await waitFor(
        (n) => ![...document.querySelectorAll("#vl-semantics [data-name]")].some((e) => e.dataset.name === n),
        "Guided tour", "the tour closed");
    await shoot("chart-C1");
  });

  test("a vertebra, the zoom and the effect panel answer taps", async () => {
    await tapNamed("T6, stomach");
    await waitFor(
        () => document.getElementById("vl-announcements").textContent.includes("T6 selected"), null, "T6 announced");
    await shoot("chart-T6");
    await tapNamed("Zoom in");
    await waitForName("Zoom out");
    await shoot("zoomed");
    await tapNamed("Zoom out");
    await waitForName("Zoom in");
    await settle();
    await tapNamed("Show the explanation");
    await waitForName("Hide the explanation");
    await shoot("panel-out");
    await tapNamed("Hide the explanation");
    await waitForName("Show the explanation");
    await settle();
  });

  test("the menu's body-part list and a row chosen from it", async () => {
    const rows = () => document.querySelectorAll("#vl-semantics [data-role=listitem]").length;
    await tapNamed("Menu");
    await waitForName("Search by body part");
    await settle();
    await tapNamed("Search by body part");
    await waitFor(rows, null, "the body parts listed");
    await shoot("menu-body-parts");
    const row = await driver.evaluate(() => document.querySelector("#vl-semantics [data-role=listitem]").dataset.name);
    await tapNamed(row);
    await waitFor(
        () => document.querySelectorAll("#vl-semantics [data-role=listitem]").length === 0, null, "the list closed");
    await shoot("row-chosen");
  });

  test("the history's back step and Escape take the state picker back to the chart, the page staying", async () => {
    const url = await pageUrl();
    for (const back of ["history", "Escape"]) {
      await tapNamed("Clinic Finder");
      await waitFor(() => window.vertalineState().scene.endsWith("_PickLocation"), null, "the state picker");
      if (back === "history") await shoot("state-picker");
      else await settle();
      if (back === "history") await driver.evaluate(() => history.back());
      else await driver.key("Escape");
      await waitForScene("Spine");
      assert.equal(await pageUrl(), url, `${back}: the page stays`);
      await settle();
    }
  });

  test("the logo shows the maker's web site over the chart", async () => {
    await tapNamed("Meridell Wellness web site");
    await waitFor(() => window.vertalineState().web !== null, null, "the web site");
    await waitFor(() => document.querySelector("iframe[title='Web page']") !== null, null, "its frame");
    await settle();
    await tapNamed("Close the web site");
    await waitFor(() => window.vertalineState().web === null, null, "the web site closed");
    await settle();
  });

  test(
      "a canvas the browser blanked is drawn again on its return (pageshow, visibilitychange, a restored context)",
      async () => {
        const events = ["pageshow", "visibilitychange"];
        if (await driver.evaluate(() => "oncontextrestored" in document.querySelector("canvas")))
          events.push("contextrestored");
        for (const event of events) {
          const redrawn = await driver.evaluate(async (kind) => {
            const canvas = document.querySelector("canvas");
            const magenta = () => {
              const d = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
              let n = 0;
              for (let i = 0; i < d.length; i += 4)
                if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 255) n++;
              return n;
            };
            const ctx = canvas.getContext("2d");
            ctx.save();
            ctx.setTransform(1, 0, 0, 1, 0, 0);
            ctx.globalAlpha = 1;
            ctx.fillStyle = "#ff00ff";
            ctx.fillRect(0, 0, canvas.width, canvas.height);
            ctx.restore();
            const blank = magenta();
            const target = kind === "visibilitychange" ? document : kind === "pageshow" ? window : canvas;
            const e =
                kind === "pageshow" ? new window.PageTransitionEvent("pageshow", { persisted: true }) : new Event(kind);
            target.dispatchEvent(e);
            const end = performance.now() + 5000;
            while (magenta() > 0 && performance.now() < end) await new Promise((r) => setTimeout(r, 50));
            return { blank, after: magenta() };
          }, event);
          assert.deepEqual(redrawn, { blank: 1688 * 780, after: 0 }, `${event}: ${JSON.stringify(redrawn)}`);
        }
        assert.equal((await driver.evaluate(state)).scene, "Spine");
      });

  test("the service worker keeps every file of the build", async () => {
    await waitFor(
        () => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, "the worker", 30000);
    const cached = await driver.evaluate(cachedFiles);
    assert.deepEqual(
        precacheFiles().filter((f) => !cached.includes(f)), [], `${engine}: ${cached.length} files cached`);
  });

  // A browser may take the entries out of the worker's cache and leave the cache there (WebKit
  // was seen to, after the map's window): the page's return into view has the worker put back
  // every file, checked, while the network is there. The offline start below then starts from it.
  test("a cache emptied under the open page is filled again when the page comes back into view", async () => {
    const emptied = await driver.evaluate(async () => {
      let taken = 0;
      for (const name of await caches.keys()) {
        const cache = await caches.open(name);
        for (const request of await cache.keys()) taken += (await cache.delete(request)) ? 1 : 0;
      }
      return { taken, caches: (await caches.keys()).length };
    });
    assert.deepEqual(emptied, { taken: precacheFiles().length, caches: 1 });
    assert.deepEqual(await driver.evaluate(cachedFiles), []);
    await backIntoView();
  });

  test("offline: the app starts from the worker's cache, and the clinic finder says it cannot connect", async () => {
    await site.close();
    await driver.reload();
    await offlineStart("an offline start");
    await waitForScene("Spine");
    await driver.evaluate(() => {
      window.vlErrors = [];
      window.addEventListener("error", (e) => window.vlErrors.push(String(e.message)));
      window.addEventListener("unhandledrejection", (e) => window.vlErrors.push(String(e.reason)));
    });
    await shoot("offline-chart");
    await tapNamed("Clinic Finder");
    await waitFor(() => window.vertalineState().scene.endsWith("_PickLocation"), null, "the state picker");
    await settle();
    await tapNamed("Kentucky");
    await waitFor(() => document.querySelector("[role=alertdialog] button") !== null, null, "the app's alert");
    assert.equal((await driver.evaluate(state)).alert, "We're Sorry.");
    await shoot("offline-alert");
    const button = await driver.evaluate(() => {
      const r = document.querySelector("[role=alertdialog] button").getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await driver.tap(button[0], button[1]);
    await waitFor(
        () => window.vertalineState().alert === null && !document.querySelector("[role=alertdialog]"), null,
        "the alert closed");
    // Back online for the rest of the walk: the server again on the same address.
    site = await startSite(realSite, "node", Number(new URL(site.url).port));
  });

  test("Kentucky's clinics come from the server through fetch, and a clinic's detail opens", async () => {
    await tapNamed("Clinic Finder");
    await waitFor(() => window.vertalineState().scene.endsWith("_PickLocation"), null, "the state picker");
    await settle();
    await tapNamed("Kentucky");
    await waitForScene("RuduZUzodo-KY");
    await waitFor(
        () => document.querySelectorAll("#vl-semantics [data-role=listitem]").length > 0, null, "the clinic rows");
    const s = await driver.evaluate(state);
    assert.equal(s.alert, null);
    await shoot("clinic-list-KY");
    const first =
        await driver.evaluate(() => document.querySelector("#vl-semantics [data-role=listitem]").dataset.name);
    await tapNamed(first);
    await waitForName("Call the clinic");
    await shoot("clinic-detail");
  });

  test("Book online and Website show their pages in the overlay, closed by the app's button", async () => {
    for (const action of ["Book online", "Website"]) {
      await tapNamed(action);
      await waitFor(
          () => window.vertalineState().web !== null && document.querySelector("iframe[title='Web page']") !== null,
          null, `${action}: the overlay`);
      const frame = await driver.evaluate(() => {
        const f = document.querySelector("iframe[title='Web page']");
        const r = f && f.getBoundingClientRect();
        return f && { src: f.src, url: window.vertalineState().web, big: r.width > 100 && r.height > 100 };
      });
      assert.ok(frame && frame.src === frame.url && frame.big, `${action}: ${JSON.stringify(frame)}`);
      await settle();
      await tapNamed("Close the web site");
      await waitFor(
          () => window.vertalineState().web === null && !document.querySelector("iframe[title='Web page']"), null,
          `${action}: the overlay closed`);
      await settle();
    }
  });

  test("Map hands its address on to a browsing context of its own, and the app's page stays", async () => {
    const url = await pageUrl();
    const windows = await driver.windows();
    await tapNamed("Map");
    await waitFor(() => window.vertalineState().opened.length === 1, null, "the map handed on");
    assert.match((await driver.evaluate(state)).opened[0], /^https?:\/\/.*map/i);
    for (const end = Date.now() + 5000; (await driver.windows()) === windows && Date.now() < end;) await sleep(100);
    assert.equal(await driver.windows(), windows + 1, "the map opens in a browsing context of its own");
    assert.equal(await pageUrl(), url, "Map left the page");
  });

  // A window of another origin opened from the app (the map) must leave the next start without
  // a network working. WebKit empties the worker's cache as the map's window opens (the cache
  // left there, with none of its entries; seen in its automation session, whose storage lasts as
  // long as the session), and that cache keeps nothing put into it after: the worker replaces it
  // with a new one when the page comes back into view from the map, as on a phone.
  test("after the map's window and the page's return into view, the app still starts offline", async () => {
    const port = Number(new URL(site.url).port);
    const left = (await driver.evaluate(cachedFiles)).length;
    console.log(`${engine}: the map's window left ${left} of the build's ${
        precacheFiles().length} files in the worker's cache`);
    await backIntoView();
    await site.close();
    try {
      await driver.goto(site.url);  // the app's own address, not the place in it that shows now
      await offlineStart("an offline start after the map");
      await waitForScene("Spine");
    } finally {
      site = await startSite(realSite, "node", port);
    }
  });

  // Call comes last of the walk's taps: Chromium under automation leaves the browser's own
  // question (whether to open the system's handler of tel:) unanswered, and takes no input after.
  test("Call hands its address on and the app's page stays where it is", async () => {
    // Online again, back to a clinic's detail.
    await driver.goto(site.url);
    await waitFor(
        () => document.getElementById("splash")?.hidden === true && typeof window.vertalineState === "function", null,
        "the app started", 30000);
    await waitForScene("Spine");
    await settle();
    await driver.evaluate(() => {
      window.vlErrors = [];
      window.addEventListener("error", (e) => window.vlErrors.push(String(e.message)));
    });
    await tapNamed("Clinic Finder");
    await waitFor(() => window.vertalineState().scene.endsWith("_PickLocation"), null, "the state picker");
    await settle();
    await tapNamed("Kentucky");
    await waitFor(
        () => document.querySelectorAll("#vl-semantics [data-role=listitem]").length > 0, null, "the clinic rows");
    await settle();
    await tapNamed(
        await driver.evaluate(() => document.querySelector("#vl-semantics [data-role=listitem]").dataset.name));
    await waitForName("Call the clinic");
    await settle();
    const url = await pageUrl();
    await tapNamed("Call the clinic");
    await waitFor(() => window.vertalineState().opened.some((a) => a.startsWith("tel:")), null, "the call handed on");
    await sleep(1000);  // long enough for a navigation away to have begun
    assert.equal(await pageUrl(), url, "Call left the page");
    const call = await driver.evaluate(() => {
      const tel = window.vertalineState().opened.find((a) => a.startsWith("tel:"));
      const frame = [...document.querySelectorAll("iframe")].find((f) => f.src === tel);
      return { tel, framed: Boolean(frame), hidden: frame ? frame.getBoundingClientRect().width === 0 : null };
    });
    assert.deepEqual(call, { tel: call.tel, framed: true, hidden: true }, "the call goes to a hidden frame of its own");
    assert.equal((await driver.evaluate(state)).scene, "RuduZUzodo-KY");
    assert.deepEqual(await driver.evaluate(() => window.vlErrors), []);
  });

  test(
      "each scene's picture is Chromium's within the engines' tolerance",
      { skip: engine === "chromium" && "the reference" }, async () => {
        const reference = path.join(shotsRoot, "chromium");
        const missing = pictures.filter((name) => !fs.existsSync(path.join(reference, `${name}.png`)));
        assert.deepEqual(missing, [], `no Chromium picture of these in ${reference} (the chromium walk makes them)`);
        const browser = await launch();
        const page = await browser.newPage();
        const results = {};
        try {
          await page.goto("about:blank");
          for (const name of pictures) {
            const url = (dir) =>
                "data:image/png;base64," + fs.readFileSync(path.join(dir, `${name}.png`)).toString("base64");
            results[name] = await page.evaluate(comparePicturesInPage, {
              a: url(shots),
              b: url(reference),
              width: viewport.width * viewport.dpr,
              height: viewport.height * viewport.dpr
            });
          }
        } finally {
          await browser.close();
        }
        for (const [name, r] of Object.entries(results)) {
          console.log(`${engine} vs chromium, ${name}: mean ${r.meanAbs?.toFixed(3)}, far ${
              ((r.farFraction ?? 1) * 100).toFixed(3)} %`);
        }
        const limits = ENGINE_LIMITS[engine];
        const off = Object.entries(results).filter(
            ([, r]) => r.error || !(r.meanAbs < limits.meanAbs && r.farFraction < limits.farFraction));
        assert.deepEqual(off.map(([name]) => name), [], JSON.stringify(Object.fromEntries(off)));
      });
});
