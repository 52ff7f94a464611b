// The installable, offline app: manifest and installability, the offline start after a first
// visit, feeds never kept, and a new build taking over from an old cache. Runs on the stand-in
// app packaged by the real packaging step, and on the real web build where it exists.
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {execFileSync} from "node:child_process";
import {launch, launchPersistent, phones, waitForWorker} from "./lib/browser.mjs";
import {haveRealSite, nativeBuild, packageFixture, realSite, serverKind, startSite, tempDir} from "./lib/site.mjs";
import {fingerTap} from "./lib/finger.mjs";
import {pollPage, settle, waitForScene} from "./lib/app.mjs";

const started = {
  fixture: () => window.fixtureApp !== undefined,
  // The real module hides the splash once it has drawn its first frame.
  real: () => document.getElementById("splash").hidden ||
      getComputedStyle(document.getElementById("splash")).display === "none",
};

// A first visit in a new page of `context`: the page loaded, the app started (`startedCheck`) and
// the service worker in control with its cache filled. Resolves with the page and the worker's
// caches (waitForWorker's answer).
async function firstVisit(context, url, startedCheck) {
  const page = await context.newPage();
  await page.goto(url);
  await pollPage(page, startedCheck);
  return { page, worker: await waitForWorker(page) };
}

function siteFiles(root) {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push("/" + path.relative(root, full));
    }
  };
  walk(root);
  // Compressed copies are the server's business; launcher icons are fetched by the installer.
  return files.filter(
      (f) => !/\.(gz|br)$/.test(f) && f !== "/sw.js" && (!f.startsWith("/icons/") || f === "/icons/icon-32.png"));
}

async function checkInstallable(url) {
  const context = await launchPersistent(tempDir("profile"), phones.dpr3);
  try {
    const page = context.pages()[0] || (await context.newPage());
    await page.goto(url);
    await waitForWorker(page);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    assert.equal(manifest.url, new URL("manifest.webmanifest", url).href);
    const data = JSON.parse(manifest.data);
    assert.equal(data.display, "standalone");
    assert.equal(data.orientation, "landscape");
    assert.match(data.theme_color, /^#[0-9a-f]{6}$/);
    // Each icon is served as the size it claims.
    for (const icon of data.icons) {
      const size = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return `${image.naturalWidth}x${image.naturalHeight}`;
      }, icon.src);
      assert.equal(size, icon.sizes, icon.src);
    }
  } finally {
    await context.close();
  }
}

async function checkOffline(browser, url, root, kind) {
  const context = await browser.newContext(phones.dpr3);
  try {
    const { page, worker: { names, cached } } = await firstVisit(context, url, started[kind]);
    assert.equal(names.length, 1, `one cache, got ${names}`);
    for (const file of siteFiles(root)) assert.ok(cached.includes(file), `${file} is not cached`);

    const feedOnline = await page.evaluate(async () => {
      const response = await fetch("RSS_App/FindChiroList_KY.xml");
      const text = await response.text();
      const [entry] = performance.getEntriesByName(response.url);
      return { status: response.status, items: text.split("<item>").length - 1, source: entry.workerMatchedSourceType };
    });
    assert.equal(feedOnline.status, 200);
    assert.ok(feedOnline.items > 0);
    // Chromium routes feeds past the worker, straight to the network.
    assert.equal(feedOnline.source, "network");
    const after = await waitForWorker(page);
    assert.deepEqual(after.cached.filter((p) => p.includes("RSS_App")), [], "a feed was cached");

    await context.setOffline(true);
    await page.reload();
    await pollPage(page, started[kind], undefined, 15000);
    if (kind === "fixture") assert.equal(await page.evaluate(() => window.fixtureApp.answer), 42);
    // The page and every file of the app came from the build's cache by the browser's own
    // routing, which needs no start of the worker.
    const routed =
        await page.evaluate(() => ({
                              page: performance.getEntriesByType("navigation")[0].workerMatchedSourceType,
                              files: performance.getEntriesByType("resource")
                                         .map((e) => `${new URL(e.name).pathname} ${e.workerMatchedSourceType}`),
                            }));
    assert.equal(routed.page, "cache");
    assert.ok(routed.files.length > 0);
    assert.deepEqual(routed.files.filter((f) => !f.endsWith(" cache")), []);
    const feedOffline = await page.evaluate(async () => {
      try {
        await fetch("RSS_App/FindChiroList_KY.xml");
        return "fetched";
      } catch {
        return "failed";
      }
    });
    assert.equal(feedOffline, "failed", "offline, the feed must fail rather than come from a cache");
    // The canvas shows the app's picture (not an empty page).
    const shot = await page.locator("#canvas").screenshot();
    assert.ok(shot.length > 5000, `canvas screenshot of ${shot.length} bytes looks empty`);
  } finally {
    await context.close();
  }
}

describe(`stand-in app on the ${serverKind} server`, () => {
  let browser, site, root;
  before(async () => {
    root = packageFixture(tempDir("site"), "A");
    site = await startSite(root);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test("installable with no errors; the manifest parses with its icons", () => checkInstallable(site.url));

  test(
      "starts offline after a first visit; the feed is fetched online and never cached",
      () => checkOffline(browser, site.url, root, "fixture"));

  // Publishing build B over A, as a host would, and with the faults a host makes on the way.
  // The old build serves until the new one is whole; the new one takes over at the next start,
  // never under an open page.
  test(
      "a new build takes over at the next start, only once every file is its own; open pages are left alone",
      async () => {
        const updateRoot = packageFixture(tempDir("update"), "A");
        const updateSite = await startSite(updateRoot);
        const next = packageFixture(tempDir("next"), "B");
        const context = await browser.newContext(phones.dpr2);
        const publish = (files) => {
          for (const f of files) fs.cpSync(path.join(next, f), path.join(updateRoot, f), { recursive: true });
          updateSite.refresh();
        };
        // A file with the compressed copies a host serves in its place.
        const withCopies =
            (name) => [name, name + ".br", name + ".gz"].filter((f) => fs.existsSync(path.join(next, f)));
        const publishAllBut = (left) =>
            publish(fs.readdirSync(next).filter((f) => !left.some((l) => withCopies(l).includes(f))));
        try {
          const { page, worker: first } = await firstVisit(context, updateSite.url, started.fixture);
          const oldBuild = await buildOf(page);
          const second = await context.newPage();
          await second.goto(updateSite.url);
          await pollPage(second, started.fixture);
          // A mark that a reload would lose.
          for (const p of [page, second])
            await p.evaluate(() => {
              window.untouched = true;
            });

          // Faults on the way: B's worker with A's page (a half-copied publish); a host answering a
          // missing file with the page and a 200; a file missing (404). Each install fails, leaves
          // no cache of its own, and A keeps serving.
          const asset = "assets/" + fs.readdirSync(path.join(next, "assets")).find((n) => n.endsWith(".svg"));
          const faults = [
            ["B's worker beside A's page", () => publishAllBut(["index.html"])],
            [
              "the page in place of a file, with a 200",
              () => {
                publish(withCopies("index.html"));
                for (const f of withCopies(asset))
                  fs.copyFileSync(path.join(next, "index.html" + f.slice(asset.length)), path.join(updateRoot, f));
              }
            ],
            [
              "a file missing",
              () => {
                for (const f of withCopies(asset)) fs.rmSync(path.join(updateRoot, f));
                updateSite.refresh();
              }
            ],
          ];
          for (const [what, make] of faults) {
            make();
            assert.equal(await tryUpdate(page), "redundant", what);
            const caches = await page.evaluate(() => caches.keys());
            assert.deepEqual(caches, first.names, `${what}: only A's cache is left`);
          }
          // Offline meanwhile, a start gets A from its cache.
          await context.setOffline(true);
          const offline = await context.newPage();
          await offline.goto(updateSite.url);
          await pollPage(offline, started.fixture, undefined, 15000);
          assert.equal(await offline.evaluate(() => window.fixtureApp.variant), "A");
          await offline.close();
          await context.setOffline(false);
          for (const f of withCopies(asset)) fs.copyFileSync(path.join(next, f), path.join(updateRoot, f));
          updateSite.refresh();

          // B whole: it installs and waits; neither open page reloads, both still run A.
          assert.equal(await tryUpdate(page), "installed");
          for (const p of [page, second]) {
            assert.deepEqual(await p.evaluate(() => [window.untouched, window.fixtureApp.variant]), [true, "A"]);
            assert.equal(await buildOf(p), oldBuild);
          }
          // A reload while another page of A is open still gets A: the pages of one build never mix.
          await second.reload();
          await pollPage(second, started.fixture);
          assert.equal(await second.evaluate(() => window.fixtureApp.variant), "A");

          // The next start (every page of A closed): B, from its own cache, also offline.
          await page.close();
          await second.close();
          const third = await context.newPage();
          await third.goto(updateSite.url);
          await pollPage(third, () => window.fixtureApp && window.fixtureApp.variant === "B");
          const newBuild = await buildOf(third);
          assert.notEqual(newBuild, oldBuild);
          const after = await waitForWorker(third);
          assert.deepEqual(after.names, [`vertaline-${newBuild}`]);
          await context.setOffline(true);
          await third.reload();
          await pollPage(third, () => window.fixtureApp && window.fixtureApp.variant === "B", undefined, 15000);
        } finally {
          await context.close();
          await updateSite.close();
        }
      });

  // A browser may empty the worker's cache (it may drop a site's storage at any time): the
  // next start comes from the network, and the worker fills its cache again, checked, so the
  // start after that works offline.
  test("an emptied cache: the start comes from the network and the cache is filled again", async () => {
    const context = await browser.newContext(phones.dpr2);
    try {
      const { page, worker: first } = await firstVisit(context, site.url, started.fixture);
      await page.evaluate(async () => {
        for (const name of await caches.keys()) await caches.delete(name);
      });
      await page.reload();
      await pollPage(page, started.fixture);
      const refilled = await pollPage(page, async (whole) => {
        const names = await caches.keys();
        if (names.length !== 1) return null;
        const keys = await (await caches.open(names[0])).keys();
        return keys.length === whole ? names : null;
      }, first.cached.length);
      assert.deepEqual(refilled, first.names);
      await context.setOffline(true);
      await page.reload();
      await pollPage(page, started.fixture, undefined, 15000);
      assert.equal(await page.evaluate(() => window.fixtureApp.answer), 42);
    } finally {
      await context.close();
    }
  });
  // The same with the cache left there and its entries gone, under the open page, while the host
  // answers one file with other bytes (a half-copied publish): the page's return into view has
  // the worker put back every file but that one, which it keeps out until the host has it right.
  test("a cache emptied under an open page is filled again with the build's own bytes only", async () => {
    const context = await browser.newContext(phones.dpr2);
    const file = "assets/BG.svg";
    const copies = [file, file + ".br", file + ".gz"].filter((f) => fs.existsSync(path.join(root, f)));
    const kept = Object.fromEntries(copies.map((f) => [f, fs.readFileSync(path.join(root, f))]));
    const inCache = (page) => page.evaluate(async () => {
      const names = await caches.keys();
      const have = names.length ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) : [];
      return { names, have };
    });
    try {
      const { page, worker: first } = await firstVisit(context, site.url, started.fixture);
      await page.evaluate(async () => {
        for (const name of await caches.keys()) {
          const cache = await caches.open(name);
          for (const request of await cache.keys()) await cache.delete(request);
        }
      });
      assert.deepEqual(await inCache(page), { names: first.names, have: [] });
      for (const f of copies) fs.rmSync(path.join(root, f));
      fs.writeFileSync(path.join(root, file), Buffer.concat([kept[file], Buffer.from("<!-- half copied -->")]));
      const others = first.cached.filter((p) => p !== "/" + file);
      await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
      await pollPage(page, async (want) => {
        const names = await caches.keys();
        const have = (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname);
        return want.every((p) => have.includes(p));
      }, others, 15000);
      assert.ok(!(await inCache(page)).have.includes("/" + file), `${file} was kept with the host's wrong bytes`);
      for (const f of copies) fs.writeFileSync(path.join(root, f), kept[f]);
      await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
      await pollPage(page, async (want) => {
        const have = (await (await caches.open((await caches.keys())[0])).keys()).map((r) => new URL(r.url).pathname);
        return want.every((p) => have.includes(p));
      }, first.cached, 15000);
    } finally {
      for (const f of copies) fs.writeFileSync(path.join(root, f), kept[f]);
      await context.close();
    }
  });
});

// The build a page was loaded from.
function buildOf(page) { return page.evaluate(() => document.querySelector("meta[name=vertaline-build]").content); }

// Asks the browser to look for a new worker now and resolves with how its install ended:
// "installed" (waiting to take over) or "redundant" (the install failed).
function tryUpdate(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return new Promise((resolve) => {
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        worker.addEventListener("statechange", () => {
          if (worker.state === "installed" || worker.state === "redundant") resolve(worker.state);
        });
      }, { once: true });
      registration.update().then(() => {
        if (!registration.installing && !registration.waiting) resolve("no new worker");
      }, (error) => resolve("update failed: " + error.message));
    });
  });
}

describe(
    `the web build on the ${serverKind} server`, { skip: !haveRealSite() && `no web build at ${realSite}` }, () => {
      let browser, site;
      before(async () => {
        site = await startSite(realSite);
        browser = await launch();
      });
      after(async () => {
        await browser?.close();
        await site?.close();
      });

      test("installable with no errors; the manifest parses with its icons", () => checkInstallable(site.url));

      test(
          "starts offline after a first visit; the feed is fetched online and never cached",
          () => checkOffline(browser, site.url, realSite, "real"));

      // Offline, the app in the page plays a script that selects a vertebra after the tour and
      // gives the same dump as the desktop's headless run of that script at the same pixel size.
      test("offline, a vertebra is selected as in the desktop's headless run", async () => {
        const script = fs.readFileSync(new URL("./scripts/offline-select-vertebra.txt", import.meta.url), "utf8");
        const work = tempDir("native");
        fs.writeFileSync(path.join(work, "script.txt"), script);
        const native =
            execFileSync(
                path.join(nativeBuild, "vertaline"),
                ["--headless", "--screen", "2532x1170", "--documents", work, "--script", path.join(work, "script.txt")],
                { cwd: work, env: {...process.env, VL_ASSET_DIR: path.join(nativeBuild, "assets") } })
                .toString();
        fs.rmSync(work, { recursive: true, force: true });
        assert.match(native, /"T6"/);
        const context = await browser.newContext(phones.dpr3);
        try {
          const { page } = await firstVisit(context, site.url, started.real);
          await context.setOffline(true);
          await page.reload();
          await pollPage(page, () => typeof window.vertalineRunScript === "function", undefined, 15000);
          const inPage = await page.evaluate((text) => window.vertalineRunScript(text, 2532, 1170), script);
          assert.equal(inPage, native);
        } finally {
          await context.close();
        }
      });

      // Offline, by touch: through the tour, the menu and the state picker to Illinois; the clinic
      // list cannot be fetched and the app says so in its alert.
      test("offline, the clinic finder ends in the connection alert", async () => {
        const context = await browser.newContext(phones.dpr3);
        try {
          const { page } = await firstVisit(context, site.url, started.real);
          // The worker is registered once the chart is up, which ends a first run: the offline start
          // is made a first run again (its tour is what the taps below go through).
          await page.evaluate(() => window.localStorage.clear());
          await context.setOffline(true);
          await page.reload();
          await pollPage(page, started.real, undefined, 15000);
          // Content coordinates (480 x 320, centred, fitted inside the 844 x 390 window) to CSS pixels.
          const scale = Math.min(844 / 480, 390 / 320);
          const left = (480 - 844 / scale) / 2, top = (320 - 390 / scale) / 2;
          const tap = async (x, y) => {
            await fingerTap(page, (x - left) * scale, (y - top) * scale);
            await settle(page);
          };
          await waitForScene(page, "Spine");  // the chart follows the splash at 2.1 s
          await settle(page);
          for (let i = 0; i < 7; i++) await tap(240, 160);
          await tap(20, 19);
          await tap(170, 19);
          await tap(100, 160);
          const alert = page.locator('[role="alertdialog"]');
          await alert.waitFor({ timeout: 15000 });
          assert.match(await alert.textContent(), /problem connecting to the internet/);
        } finally {
          await context.close();
        }
      });
    });
