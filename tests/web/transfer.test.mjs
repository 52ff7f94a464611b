// The page's downloads under the app's transfer policy: the fault table of tests/transfer/
// faults.json played in Chromium through the page's own fetch client, against the demo feed
// server misbehaving so (the site's files are served whole whatever the fault), with the same
// outcome and the same console lines as the native app's run against that very server; and the
// back step giving up a stalled download at once. Runs once, in the tests' own server pass.
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import {execFile, spawn} from "node:child_process";
import {promisify} from "node:util";
import fs from "node:fs";
import path from "node:path";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {haveRealSite, nativeBuild, realSite, repo, serverKind, tempDir} from "./lib/site.mjs";
import {fingerTap} from "./lib/finger.mjs";

const vertaline = path.join(nativeBuild, "vertaline");
const feedServer = path.join(nativeBuild, "tools/feedserver/vl-feedserver");
const skip = (!haveChrome() && "no chromium") || (!haveRealSite() && "no web build (make web)") ||
    (!fs.existsSync(feedServer) && `no feed server at ${feedServer}`) ||
    (serverKind === "nginx" && "runs in the tests' own server pass");
const table = JSON.parse(fs.readFileSync(path.join(repo, "tests/transfer/faults.json"), "utf8")).rows;
const TOUR_DONE = "FirstPlay=1~DirectionStep=Step8~";

function startFeedServer(row) {
  const args = ["--root", path.join(repo, "demo"), "--site", realSite, "--port", "0", "--fault", row.fault];
  if (row.hops !== undefined) args.push("--hops", String(row.hops));
  if (row.drip !== undefined) args.push("--drip-ms", String(row.drip));
  const server = spawn(feedServer, args, { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const base = out.match(/http:\/\/127\.0\.0\.1:\d+/);
      if (base)
        resolve({
          base: base[0],
          close: () => new Promise((r) => {
            server.on("exit", r);
            server.kill("SIGTERM");
          })
        });
    });
    server.on("exit", (code) => reject(new Error(`vl-feedserver ended (${code}): ${out}`)));
  });
}

// The native app's run to the Illinois list against `base`: its download lines and outcome.
async function nativeOutcome(base) {
  const work = tempDir("native");
  fs.writeFileSync(path.join(work, "data.txt"), TOUR_DONE);
  fs.writeFileSync(
      path.join(work, "script.txt"),
      "wait 2600\nactivate Clinic Finder\nwait 500\nactivate Illinois\nwait 500\ndump\n");
  const { stdout } = await promisify(execFile)(
      vertaline,
      [
        "--headless", "--documents", work, "--feed-server", base, "--website", base, "--script",
        path.join(work, "script.txt")
      ],
      { env: {...process.env, VL_ASSET_DIR: path.join(nativeBuild, "assets") }, maxBuffer: 64 * 1024 * 1024 });
  fs.rmSync(work, { recursive: true, force: true });
  const state = JSON.parse(stdout.trim().split("\n").pop());
  return {
    alert: state.alert && state.alert.title,
    lines: state.console.filter((l) => l.startsWith("displayFeed: download"))
  };
}

// A finger's tap on the control a screen reader finds by that name (the page's element lies
// where the app draws it).
async function tapNamed(page, name) {
  const box = await page.getByRole("button", { name, exact: true }).boundingBox();
  await fingerTap(page, box.x + box.width / 2, box.y + box.height / 2);
}

// The page at `base`, the tour taken, on the chart; then the state picker and Illinois by touch.
async function openIllinois(browser, base) {
  const context = await browser.newContext(phones.dpr2);
  await context.addInitScript((saved) => localStorage.setItem("vertaline:data.txt", saved), TOUR_DONE);
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  await page.goto(base + "/");
  await page.waitForFunction(
      () => window.vertalineState && window.vertalineState().scene === "Spine", null, { timeout: 20000 });
  await page.waitForTimeout(600);
  await tapNamed(page, "Clinic Finder");
  await page.waitForFunction(() => window.vertalineState().scene.endsWith("_PickLocation"), null, { timeout: 5000 });
  await page.waitForTimeout(600);
  await tapNamed(page, "Illinois");
  return { context, page, lines };
}

describe("the page's downloads under the app's transfer policy", { skip }, () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  test("every fault of the table ends as natively: the same outcome, the same console lines", async () => {
    for (const row of table) {
      const name = row.fault + (row.hops !== undefined ? ` (${row.hops} hops)` : "");
      const expected = {...row, ...(row.page || {}) };
      const server = await startFeedServer(row);
      try {
        const [native, { context, page, lines }] =
            await Promise.all([nativeOutcome(server.base), openIllinois(browser, server.base)]);
        // The scene is handed over once its download has ended, with the alert or the list.
        await page.waitForFunction(() => window.vertalineState().scene === "RuduZUzodo", null, { timeout: 40000 });
        const alert = (await page.evaluate(() => window.vertalineState())).alert;
        const shown = lines.filter((l) => l.startsWith("displayFeed: download"));
        await context.close();
        assert.equal(alert, expected.outcome === "alert" ? "We're Sorry." : null, name);
        if (expected.reason === null || expected.reason === undefined) assert.deepEqual(shown, [], name);
        else assert.ok(shown.length === 1 && shown[0].endsWith(expected.reason), `${name}: ${shown}`);
        if (!row.page) {
          assert.equal(alert, native.alert, `${name}: the native app's outcome`);
          assert.deepEqual(shown, native.lines, `${name}: the native app's lines`);
        }
      } finally {
        await server.close();
      }
    }
  });

  test(
      "back during a stalled download: the back control, Escape and the back gesture return to the chart at once",
      async () => {
        const server = await startFeedServer({ fault: "stall" });
        try {
          for (const [how, step] of [
                   ["the back control", (page) => tapNamed(page, "Back to Spine")],
                   ["Escape", (page) => page.keyboard.press("Escape")],
                   ["the back gesture", (page) => page.evaluate(() => history.back())],
          ]) {
            const { context, page, lines } = await openIllinois(browser, server.base);
            // Held: the download runs and the indicator turns; the chart's picker is gone.
            await page.waitForFunction(
                () => window.vertalineState().scene.endsWith("_PickLocation"), null, { timeout: 5000 });
            await page.waitForTimeout(1000);
            const began = Date.now();
            await step(page);
            await page.waitForFunction(() => window.vertalineState().scene === "Spine", null, { timeout: 5000 });
            const took = Date.now() - began;
            assert.ok(took < 500, `${how}: the chart after ${took} ms`);
            assert.equal((await page.evaluate(() => window.vertalineState())).alert, null, how);
            assert.ok(lines.includes("displayFeed: download given up by a back step"), `${how}: ${lines.join("\n")}`);
            await context.close();
          }
        } finally {
          await server.close();
        }
      });
});
