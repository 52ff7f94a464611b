// Measurements of the published site, served by Debian's nginx with the repo's site file on
// loopback, in Debian's chromium with phone emulation (844x390, landscape, touch):
//
//   transfer  bytes sent by nginx (headers and compressed bodies, as the access log counts them)
//             for a first visit at device pixel ratio 3 and 2, until the service worker has
//             cached the app (everything a first visit costs a phone's data plan)
//   paint     navigation to the first paint of the splash (element timing of #splash), to the
//             app's first frame (the module hides #splash) and to the interactive chart (the
//             spine chart's scene shows with all its artwork), and the chart after the splash's
//             paint (the app hands over to the chart 2.1 s after it), cold and from the service worker,
//             with the network throttled as Lighthouse's mobile profile does (150 ms round trip,
//             1.6 Mbps down, 750 kbps up) and the CPU slowed 4x
//
//   node bench/web/measure.mjs transfer|paint [--site DIR] [--runs N]
//
// Prints one line per figure (median and range over the runs).
import fs from "node:fs";
import path from "node:path";
import {launch, phones, waitForWorker} from "../../tests/web/lib/browser.mjs";
import {publishedSite, startSite} from "../../tests/web/lib/site.mjs";

const args = process.argv.slice(2);
const what = args[0];
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
// Absolute: nginx takes the folder as its root.
const siteDir = path.resolve(option("--site", publishedSite));
const runs = Number(option("--runs", what === "paint" ? 5 : 1));
if (!["transfer", "paint"].includes(what) || !fs.existsSync(`${siteDir}/index.html`)) {
  console.error("usage: node bench/web/measure.mjs transfer|paint [--site DIR] [--runs N] (needs a built site)");
  process.exit(2);
}

const appStarted = () => {
  const splash = document.getElementById("splash");
  return !splash || splash.hidden || getComputedStyle(splash).display === "none";
};

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
}

async function transfer(browser, site) {
  for (const [label, phone] of [["DPR 3", phones.dpr3], ["DPR 2", phones.dpr2]]) {
    const totals = [];
    let byKind;
    for (let run = 0; run < runs; run++) {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      fs.writeFileSync(site.accessLog, "");
      await page.goto(site.url);
      await page.waitForFunction(appStarted, null, { timeout: 60000 });
      await waitForWorker(page);
      await page.waitForLoadState("networkidle");
      await context.close();
      await new Promise((r) => setTimeout(r, 200));  // nginx writes its log line after the response
      byKind = {};
      let total = 0;
      for (const line of fs.readFileSync(site.accessLog, "utf8").split("\n").filter(Boolean)) {
        const [, bytes, , uri] = line.split(" ");
        const kind = /\.wasm/.test(uri) ? "wasm" :
            /\.js/.test(uri)            ? "js" :
            /^\/fonts\//.test(uri)      ? "fonts" :
            /^\/assets\//.test(uri)     ? "artwork" :
            /^\/icons\//.test(uri)      ? "icons" :
                                          "page, manifest, worker";
        byKind[kind] = (byKind[kind] || 0) + Number(bytes);
        total += Number(bytes);
      }
      totals.push(total);
    }
    const s = summary(totals);
    const parts = Object.entries(byKind).map(([k, v]) => `${k} ${(v / 1024).toFixed(1)} KiB`).join(", ");
    console.log(`first-visit transfer ${label}: ${(s.median / 1e6).toFixed(3)} MB (${s.min}..${s.max} bytes over ${
        runs} runs; ${parts})`);
  }
}

async function throttle(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", {
    offline: false,
    latency: 150,
    downloadThroughput: (1.6e6 / 8),
    uploadThroughput: (750e3 / 8),
  });
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
}

// Milliseconds from the navigation's start to the splash's paint and to the app's first frame.
async function timings(page) {
  await page.waitForFunction(appStarted, null, { timeout: 120000, polling: 10 });
  await page.waitForFunction(() => window.vertalineChartAt !== undefined, null, { timeout: 120000 });
  return page.evaluate(() => new Promise((resolve) => {
                         new PerformanceObserver((list, observer) => {
                           const entry = list.getEntries().find((e) => e.identifier === "splash");
                           if (entry) {
                             observer.disconnect();
                             resolve({
                               splash: entry.renderTime || entry.loadTime,
                               app: window.vertalineStarted ?? performance.now(),
                               chart: window.vertalineChartAt
                             });
                           }
                         }).observe({ type: "element", buffered: true });
                       }));
}

async function paint(browser, site) {
  const cold = { splash: [], app: [], chart: [], afterSplash: [] },
        warm = { splash: [], app: [], chart: [], afterSplash: [] };
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext(phones.dpr3);
    const page = await context.newPage();
    // The page's own note of the module's first frame: when #splash is hidden.
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        const splash = document.getElementById("splash");
        if (splash && (splash.hidden || splash.style.display === "none")) {
          window.vertalineStarted = performance.now();
          observer.disconnect();
        }
      }).observe(document, { attributes: true, subtree: true, attributeFilter: ["hidden", "style"] });
      // The chart: the module tells the page it shows with every image it asked for in
      // (createVertaline's appReady, which the page's own call gets too).
      let factory;
      Object.defineProperty(window, "createVertaline", {
        configurable: true,
        get: () => factory,
        set: (make) => {
          factory = (options) => make({
            ...options,
            appReady: () => {
              window.vertalineChartAt = performance.now();
              if (options.appReady) options.appReady();
            }
          });
        },
      });
    });
    await throttle(page);
    await page.goto(site.url);
    const first = await timings(page);
    cold.splash.push(first.splash);
    cold.app.push(first.app);
    cold.chart.push(first.chart);
    cold.afterSplash.push(first.chart - first.splash);
    await waitForWorker(page);
    await page.reload();
    const second = await timings(page);
    warm.splash.push(second.splash);
    warm.app.push(second.app);
    warm.chart.push(second.chart);
    warm.afterSplash.push(second.chart - second.splash);
    await context.close();
  }
  const line = (label, values) => {
    const s = summary(values);
    console.log(`${label}: ${Math.round(s.median)} ms (${Math.round(s.min)}..${Math.round(s.max)}, ${runs} runs)`);
  };
  line("cold: navigation to splash paint", cold.splash);
  line("cold: navigation to the app's first frame", cold.app);
  line("cold: navigation to the interactive chart", cold.chart);
  line("cold: the interactive chart after the splash's paint", cold.afterSplash);
  line("service worker: navigation to splash paint", warm.splash);
  line("service worker: navigation to the app's first frame", warm.app);
  line("service worker: navigation to the interactive chart", warm.chart);
  line("service worker: the interactive chart after the splash's paint", warm.afterSplash);
}

const site = await startSite(siteDir, "nginx");
const browser = await launch();
try {
  if (what === "transfer") await transfer(browser, site);
  else await paint(browser, site);
} finally {
  await browser.close();
  await site.close();
}
