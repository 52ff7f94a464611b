// Frame cost in Chromium, pose by pose: the app's renderer (wasm walking the display tree,
// Canvas 2D calls through the page's canvas library) against plain JavaScript drawing the same
// frame (the same images, transforms, opacities, texts and masks, recorded from the app) on the
// same canvas in the same page. 844x390 at device pixel ratio 3, with touch; the poses are
// reached by touch through the semantics layer's elements (where the app draws each control),
// as a user would. It runs against the test build of the site (make web-test), whose page has
// the benchmark's hooks.
//
//   node bench/web/frame.mjs [--frames N] [--runs N] [--pose NAME]...
//
// Prints, per pose, the milliseconds a frame of each (median and range over the runs, app and
// plain alternately) and the ratio of the medians with the range of the runs' own ratios; the
// slowest pose of the app last.
import {launch, phones} from "../../tests/web/lib/browser.mjs";
import {realSite, startSite} from "../../tests/web/lib/site.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const frames = option("--frames", 20);
const runs = option("--runs", 7);
const only = args.flatMap((a, i) => (args[i - 1] === "--pose" ? [a] : []));

// The plain page's drawing: one recorded frame replayed n times, as a page of its own would
// draw it (masked groups in an offscreen layer cut by the mask's picture). Runs in the page.
function replayFrame(n) {
  const calls = window.vertalineBench.frame;
  const canvas = document.querySelector("canvas");
  const main = canvas.getContext("2d");
  const layers = [];
  const start = performance.now();
  for (let i = 0; i < n; ++i) {
    let c = main;
    let depth = 0;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalAlpha = 1;
    c.fillStyle = "#000";
    c.fillRect(0, 0, canvas.width, canvas.height);
    for (const call of calls) {
      switch (call[0]) {
        case "image": {
          const [, img, m, alpha, w, h] = call;
          c.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
          c.globalAlpha = alpha;
          c.drawImage(img, -w / 2, -h / 2, w, h);
          break;
        }
        case "rect": {
          const [, m, alpha, w, h, colour] = call;
          c.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
          c.globalAlpha = alpha;
          c.fillStyle = colour;
          c.fillRect(0, 0, w, h);
          break;
        }
        case "text": {
          const [, text, font, m, alpha, baseline, colour] = call;
          c.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
          c.globalAlpha = alpha;
          c.fillStyle = colour;
          c.font = font;
          c.fillText(text, 0, baseline);
          break;
        }
        case "pushMask": {
          if (depth === layers.length) {
            const layer = document.createElement("canvas");
            layer.width = canvas.width;
            layer.height = canvas.height;
            layers.push(layer);
          }
          c = layers[depth++].getContext("2d");
          c.setTransform(1, 0, 0, 1, 0, 0);
          c.clearRect(0, 0, canvas.width, canvas.height);
          break;
        }
        case "popMask": {
          const [, img, m, x, y, w, h] = call;
          const layer = layers[--depth];
          c.globalCompositeOperation = "destination-in";
          c.globalAlpha = 1;
          c.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
          if (img) c.drawImage(img, x - w / 2, y - h / 2, w, h);
          c.globalCompositeOperation = "source-over";
          c = depth > 0 ? layers[depth - 1].getContext("2d") : main;
          c.setTransform(1, 0, 0, 1, 0, 0);
          c.globalAlpha = 1;
          c.drawImage(layer, 0, 0);
          break;
        }
      }
    }
  }
  main.getImageData(0, 0, 1, 1);
  return performance.now() - start;
}

const site = await startSite(realSite, "node");
const browser = await launch();
const context = await browser.newContext(phones.dpr3);
const page = await context.newPage();
const lines = [];
page.on("console", (m) => lines.push(m.text()));
await page.goto(site.url);
await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });

const wait = (ms) => page.waitForTimeout(ms);
// Taps the control the app names `name` (or whose name starts with it, or the first row of the
// list named so with `row`), where the semantics layer has put its element over the canvas.
async function tapNamed(name, { prefix = false, row = false } = {}) {
  const point = await page.evaluate(([name, prefix, row]) => {
    const all = Array.from(document.querySelectorAll("#vl-semantics [data-name]"));
    let el = all.find((e) => (prefix ? e.dataset.name.startsWith(name) : e.dataset.name === name));
    if (el && row) el = el.querySelector("[data-role=listitem]");
    if (!el) return all.map((e) => e.dataset.name).join(" | ");
    const r = el.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, [name, prefix, row]);
  if (typeof point === "string") throw new Error(`nothing named "${name}" on screen; there are: ${point}`);
  await page.touchscreen.tap(point[0], point[1]);
}
async function untilLine(line, ms = 10000) {
  const end = Date.now() + ms;
  while (!lines.includes(line)) {
    if (Date.now() > end) throw new Error(`no console line "${line}"`);
    await wait(50);
  }
}

// Each step leads from the pose before to its own; the measured picture is the one at rest.
const steps = [
  [
    "tour welcome",
    async () => {
      await untilLine("Directions Step 0");
      await wait(2500);
    }
  ],
  [
    "chart after the tour (C1)",
    async () => {
      for (let i = 0; i < 7; ++i) {
        await page.touchscreen.tap(422, 195);
        await wait(350);
      }
      await wait(1500);
    }
  ],
  [
    "zoomed",
    async () => {
      await tapNamed("Zoom in");
      await wait(1500);
    }
  ],
  [
    "panel out",
    async () => {
      await tapNamed("Zoom out");
      await wait(1500);
      await tapNamed("Show the explanation");
      await wait(1500);
    }
  ],
  [
    "symptom picture enlarged",
    async () => {
      await tapNamed("Hide the explanation");
      await wait(1500);
      await tapNamed("Symptom picture for", { prefix: true });
      await wait(1500);
    }
  ],
  [
    "menu open",
    async () => {
      await tapNamed("Symptom picture for", { prefix: true });
      await wait(1500);
      await tapNamed("Menu");
      await wait(800);
    }
  ],
  [
    "body-part list",
    async () => {
      await tapNamed("Search by body part");
      await wait(800);
    }
  ],
  [
    "symptom list",
    async () => {
      await tapNamed("Search by symptom");
      await wait(800);
    }
  ],
  [
    "website overlay (canvas under the frame)",
    async () => {
      await tapNamed("Symptoms", { row: true });
      await wait(1500);
      await tapNamed("Meridell Wellness web site");
      await wait(1500);
    }
  ],
  [
    "state picker",
    async () => {
      await tapNamed("Close the web site");
      await wait(800);
      await tapNamed("Clinic Finder");
      await wait(1500);
    }
  ],
  [
    "clinic list",
    async () => {
      await tapNamed("Illinois");
      await page.waitForFunction(
          () => document.querySelector('#vl-semantics [data-name="Clinics"] [data-role=listitem]'), null,
          { timeout: 15000 });
      await wait(1500);
    }
  ],
  [
    "clinic detail",
    async () => {
      await tapNamed("Clinics", { row: true });
      await wait(1500);
    }
  ],
];

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const range = (v) => `${Math.min(...v).toFixed(2)}-${Math.max(...v).toFixed(2)}`;
const results = [];
for (const [pose, reach] of steps) {
  await reach();
  if (only.length && !only.includes(pose)) continue;
  const calls = await page.evaluate(() => window.vertalineBench.recordFrame());
  const app = [], plain = [];
  for (let r = 0; r < runs; ++r) {
    // Alternately, so a spell of other work on the machine slows both alike.
    app.push((await page.evaluate((n) => window.vertalineBench.draw(n), frames)) / frames);
    plain.push((await page.evaluate(replayFrame, frames)) / frames);
  }
  const ratios = app.map((a, i) => a / plain[i]);
  const result = { pose, calls, app, plain, ratio: median(app) / median(plain), ratios };
  results.push(result);
  console.log(`${pose} (${JSON.stringify(calls)}):`);
  console.log(
      `  app ${median(app).toFixed(2)} ms (${range(app)}), plain ${median(plain).toFixed(2)} ms ` +
      `(${range(plain)}), ratio ${result.ratio.toFixed(2)}x (runs ${range(ratios)})`);
}
await browser.close();
await site.close();

const slowest = results.reduce((a, b) => (median(b.app) > median(a.app) ? b : a));
const worst = results.reduce((a, b) => (b.ratio > a.ratio ? b : a));
console.log(`${frames} frames x ${runs} runs a pose, 844x390 at 3`);
console.log(
    `slowest pose: ${slowest.pose}, app ${median(slowest.app).toFixed(2)} ms (${range(slowest.app)}), ` +
    `plain ${median(slowest.plain).toFixed(2)} ms (${range(slowest.plain)}), ratio ${
        slowest.ratio.toFixed(2)}x (goal <= 1.5x)`);
console.log(`highest ratio: ${worst.pose}, ${worst.ratio.toFixed(2)}x (runs ${range(worst.ratios)})`);
