// What the browser tests do with the app itself, through the test build's hooks
// (app/web/library_test_hooks.js): open it, touch a point of its content, wait until it rests
// or says a line, and run the native headless app on the same script for comparison. Each step
// waits for the event it expects, never for a fixed time.
import {execFile} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {promisify} from "node:util";
import {phones} from "./browser.mjs";
import {fingerTap} from "./finger.mjs";
import {nativeBuild, tempDir} from "./site.mjs";

export const vertaline = path.join(nativeBuild, "vertaline");

// Waits until check() gives a true value (polling every 50 ms) and returns it.
export async function waitFor(what, check, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Polls fn in the page until it returns a true value, across the page's own reloads.
export async function pollPage(page, fn, arg, timeout = 30000) {
  let last;
  try {
    return await waitFor(`${fn}`, async () => {
      try {
        last = await page.evaluate(fn, arg);
        return last;
      } catch (error) {
        last = error.message;  // the page navigated meanwhile
        return null;
      }
    }, timeout);
  } catch (error) {
    throw new Error(`${error.message}; last: ${last}`);
  }
}

// Waits for a console line: equal to `line`, or matching it when it is a RegExp.
export async function waitForLine(lines, line, timeout = 10000) {
  const seen = () => lines.some((l) => (line instanceof RegExp ? line.test(l) : l === line));
  try {
    await waitFor(`console line ${line}`, seen, timeout);
  } catch {
    throw new Error(`no console line ${line}; saw:\n${lines.join("\n")}`);
  }
}

// Opens the app; resolves once its first frame is drawn (the page's splash hidden). `context`:
// a context of the caller's (else one for `phone` is made); `route(page)` runs before the
// page loads. Console lines and page errors are collected in `lines`.
export async function openApp(browser, site, {phone = phones.dpr3, context, route} = {}) {
  context = context || (await browser.newContext(phone));
  const page = await context.newPage();
  if (route) await route(page);
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  await page.goto(site.url);
  await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 20000 });
  return { context, page, lines };
}

// Waits until the app is quiet: its picture holds still (no frame drawn over `frames` animation
// frames running, 100 ms at 60 Hz) and no timer of the app is due within `quietMs`, so that
// what a tap started (a tween, a scene's build, a pause before the next step) has ended. Input
// sent just before is taken first: the page handles input events ahead of its next frame. (A
// scene may keep a frame listener that draws nothing, so the frame loop itself may not sleep.)
export async function settle(page, {frames = 6, quietMs = 700, timeout = 10000} = {}) {
  await page.evaluate(
      ({ frames, quietMs, timeout }) => new Promise((resolve, reject) => {
        const end = performance.now() + timeout;
        let last = -1, still = 0;
        const step = () => {
          const state = window.vertalineState();
          const quiet = state.timerDueIn === null || state.timerDueIn >= quietMs;
          still = state.framesDrawn === last && quiet ? still + 1 : 0;
          last = state.framesDrawn;
          if (still >= frames) return resolve();
          if (performance.now() > end) return reject(new Error("the app did not come to rest"));
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
      { frames, quietMs, timeout });
}

// Waits until the app shows the scene `name`, or, given { endsWith }, one whose name ends so.
export async function waitForScene(page, name, timeout = 10000) {
  await page.waitForFunction((n) => {
    const scene = window.vertalineState().scene;
    return typeof n === "string" ? scene === n : scene.endsWith(n.endsWith);
  }, name, { timeout });
}

// A content point (480 x 320 is the design's area) in CSS pixels of the page.
export function contentPoint(page, x, y) {
  return page.evaluate(([cx, cy]) => window.vertalineContentPoint(cx, cy), [x, y]);
}

// A finger's tap at a content point.
export async function tapContent(page, x, y) {
  const [px, py] = await contentPoint(page, x, y);
  await fingerTap(page, px, py);
}

// The native headless app on `script` at width x height, its feeds and web site at `base`, in
// `dir` (a new folder unless given) with `settings` as its data.txt when given. Asynchronous:
// the site's server runs in this process and must go on answering meanwhile.
export async function nativeRun(script, {width, height, base, dir, settings}) {
  dir = dir || tempDir("native");
  fs.mkdirSync(dir, { recursive: true });
  if (settings !== undefined) fs.writeFileSync(path.join(dir, "data.txt"), settings);
  fs.writeFileSync(path.join(dir, "script.txt"), script);
  const { stdout } = await promisify(execFile)(
      vertaline,
      [
        "--headless", "--screen", `${width}x${height}`, "--documents", dir, "--feed-server", base, "--website", base,
        "--script", path.join(dir, "script.txt")
      ],
      { cwd: dir, encoding: "utf8", maxBuffer: 256 * 1024 * 1024 });
  return { out: stdout, work: dir };
}
