// Frame cost in Chromium: the app's renderer (wasm walking the display tree, Canvas 2D calls
// through EM_JS) against plain JavaScript replaying the same frame's drawing calls (the same
// images, transforms, opacities and texts, recorded from the app) on the same canvas in the same
// page. The chart after the tour, 844x390 at device pixel ratio 3, with touch.
//
//   node bench/web/frame.mjs [--frames N] [--runs N]
//
// Prints the milliseconds per frame of each (median and range over the runs) and their ratio.
import { launch, phones } from "../../tests/web/lib/browser.mjs";
import { realSite, startSite } from "../../tests/web/lib/site.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const frames = option("--frames", 100);
const runs = option("--runs", 7);

const site = await startSite(realSite, "node");
const browser = await launch();
const context = await browser.newContext(phones.dpr3);
const page = await context.newPage();
await page.goto(site.url);
await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });
await page.waitForTimeout(4000);
for (let i = 0; i < 8; ++i) {
  await page.touchscreen.tap(422, 195);
  await page.waitForTimeout(350);
}
await page.waitForTimeout(1500);
const calls = await page.evaluate(() => window.vertalineBench.recordFrame());
const app = [], plain = [];
for (let r = 0; r < runs; ++r) {
  // Alternately, so a spell of other work on the machine slows both alike.
  app.push((await page.evaluate((n) => window.vertalineBench.draw(n), frames)) / frames);
  plain.push((await page.evaluate((n) => window.vertalineBench.replayFrame(n), frames)) / frames);
}
await browser.close();
await site.close();

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const range = (v) => `${Math.min(...v).toFixed(3)} .. ${Math.max(...v).toFixed(3)}`;
console.log(`chart after the tour, 844x390 at 3 (drawing calls a frame: ${JSON.stringify(calls)}), ${frames} frames x ${runs} runs`);
console.log(`  app renderer  ${median(app).toFixed(3)} ms a frame (${range(app)})`);
console.log(`  plain JS      ${median(plain).toFixed(3)} ms a frame (${range(plain)})`);
console.log(`  ratio         ${(median(app) / median(plain)).toFixed(2)}x (goal <= 1.5x)`);
