// The site `make web` publishes against its test build (make web-test): only the test build
// answers the hooks the tests, the benchmarks and outside tools drive the page with. On the
// published site a link's ?script= runs nothing (a crafted link could otherwise hold the
// page's thread for as long as it liked) and the page has no window.vertaline* globals.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import {launch, phones, haveChrome} from "./lib/browser.mjs";
import {startSite, realSite, publishedSite, haveRealSite, havePublishedSite} from "./lib/site.mjs";

const skip = (!haveChrome() && "no chromium") || (!havePublishedSite() && "no published web build (make web)") ||
    (!haveRealSite() && "no test build of the web app (make web-test)");

describe("the published page against the test build", { skip }, () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  for (const [name, root, hooks] of [
           ["the published site", publishedSite, false], ["the test build", realSite, true]]) {
    test(
        `${name}: ?script= ${hooks ? "runs the script" : "does nothing"}, the test globals are ${
            hooks ? "there" : "absent"}`,
        async () => {
          const site = await startSite(root);
          const context = await browser.newContext(phones.dpr3);
          const page = await context.newPage();
          const asked = [];
          // The script's address on the page's own origin, answered by the test.
          await page.route("**/probe-script.txt", (route) => {
            asked.push(route.request().url());
            return route.fulfill({ status: 200, contentType: "text/plain", body: "wait 100\ndump\n" });
          });
          const errors = [];
          page.on("pageerror", (e) => errors.push(e.message));
          try {
            await page.goto(site.url + "?script=probe-script.txt&screen=844x390");
            // The app's first frame: a scripted run starts before it, when the module is ready.
            await page.waitForFunction(() => document.getElementById("splash").hidden, null, { timeout: 30000 });
            const globals =
                await page.evaluate(() => Object.keys(window).filter((k) => k.startsWith("vertaline")).sort());
            if (hooks) {
              await page.waitForFunction(
                  () => typeof window.vertalineScriptOutput === "string", null, { timeout: 10000 });
              assert.match(await page.evaluate(() => window.vertalineScriptOutput), /"scene"/);
              assert.equal(asked.length, 1);
              assert.ok(globals.includes("vertalineState") && globals.includes("vertalineRunScript"), globals.join());
            } else {
              assert.deepEqual(asked, [], "the script's address was fetched");
              assert.deepEqual(globals, []);
            }
            assert.deepEqual(errors, []);
          } finally {
            await context.close();
            await site.close();
          }
        });
  }
});
