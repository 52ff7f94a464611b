// The artwork as the browser draws it from the SVG sources the site ships, against the desktop's
// PNGs of the same images (rsvg-convert at 1x, 2x and 4x of the content size), and the page's
// splash, painted before the code loads, against the app's own splash at full size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launch, phones } from "./lib/browser.mjs";
import { comparePicturesInPage, LIMITS } from "./lib/images.mjs";
import { nativeBuild, packageFixture, repo, startSite, tempDir } from "./lib/site.mjs";

const svgRoot = path.join(nativeBuild, "assets_svg");
const TEXT_LIMITS = { meanAbs: 8.0, farFraction: 0.08 };
const pngRoot = path.join(nativeBuild, "assets");

// Image name -> content size, from the artwork's own list.
function imageList() {
  return fs.readFileSync(path.join(repo, "assets/images.txt"), "utf8").split("\n")
    .map((line) => line.replace(/#.*/, "").trim()).filter(Boolean)
    .map((line) => {
      const [name, width, height] = line.split(/\s+/);
      return { stem: name.replace(/\.png$/, ""), width: Number(width), height: Number(height) };
    });
}

describe("artwork drawn by the browser", { skip: !fs.existsSync(svgRoot) && `no artwork in ${svgRoot}` }, () => {
  let browser, site;
  before(async () => {
    site = await startSite(nativeBuild, "node");
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test("every image at 1x, 2x and 4x matches the desktop's PNG of that variant", async () => {
    const page = await browser.newPage();
    await page.goto(site.url + "assets_svg/SplashScreen.svg"); // any page of the same origin
    const failures = [];
    let worst = { meanAbs: 0, farFraction: 0 };
    for (const { stem, width, height } of imageList()) {
      // Skia and cairo place and hint glyph edges a fraction of a pixel apart, which on the small
      // labels of a few buttons and logos is a few percent of their pixels; shapes, gradients and
      // filters keep to the window test's limits.
      const hasText = fs.readFileSync(path.join(svgRoot, `${stem}.svg`), "utf8").includes("<text");
      const limits = hasText ? TEXT_LIMITS : LIMITS;
      for (const [k, suffix] of [[1, ""], [2, "-@2"], [4, "-@4"]]) {
        const result = await page.evaluate(comparePicturesInPage, {
          a: `/assets_svg/${stem}.svg`, b: `/assets/${stem}${suffix}.png`, width: width * k, height: height * k,
        });
        if (result.error) failures.push(result.error);
        else {
          worst = { meanAbs: Math.max(worst.meanAbs, result.meanAbs), farFraction: Math.max(worst.farFraction, result.farFraction) };
          if (result.meanAbs >= limits.meanAbs || result.farFraction >= limits.farFraction)
            failures.push(`${stem}${suffix}: mean ${result.meanAbs.toFixed(2)}, far ${result.farFraction.toFixed(4)}`);
        }
      }
    }
    console.log(`browser vs rsvg-convert, worst image: mean ${worst.meanAbs.toFixed(2)}, far ${worst.farFraction.toFixed(4)}`);
    assert.deepEqual(failures, []);
  });
});

const vertaline = path.join(nativeBuild, "vertaline");

describe("the page's splash", { skip: !fs.existsSync(vertaline) && `no native app at ${vertaline}` }, () => {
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

  // The app's splash at full size (its zoom ends 400 ms after it opens; the chart follows at
  // 2.1 s), shot headless at the phone's pixel size, is what the page shows before the code runs.
  for (const [label, phone] of [["844x390 at 3", phones.dpr3], ["915x412 at 2.625", {
    viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true }]]) {
    test(`painted before the code, it is the app's splash picture (${label})`, async () => {
      const width = Math.round(phone.viewport.width * phone.deviceScaleFactor);
      const height = Math.round(phone.viewport.height * phone.deviceScaleFactor);
      const work = tempDir("splash");
      fs.writeFileSync(path.join(work, "script.txt"), "wait 1000\nshot app.png\n");
      execFileSync(vertaline, ["--headless", "--screen", `${width}x${height}`, "--documents", work, "--script",
        path.join(work, "script.txt")], { cwd: work, stdio: "pipe", env: { ...process.env, VL_ASSET_DIR: pngRoot } });

      const context = await browser.newContext(phone);
      const page = await context.newPage();
      // The module never arrives: the page shows its own splash only.
      await page.route(/vertaline\.[0-9a-f]+\.js$/, (route) => route.abort());
      await page.goto(site.url);
      await page.waitForFunction(() => document.getElementById("splash").complete);
      fs.writeFileSync(path.join(work, "page.png"), await page.screenshot({ scale: "device" }));
      await context.close();

      const compare = await browser.newPage();
      const pictures = await startSite(work, "node");
      await compare.goto(pictures.url + "app.png");
      const result = await compare.evaluate(comparePicturesInPage, { a: "/page.png", b: "/app.png", width, height });
      await pictures.close();
      await compare.close();
      console.log(`page splash vs app splash (${label}): ${JSON.stringify(result)}`);
      assert.equal(result.error, undefined);
      assert.ok(result.meanAbs < LIMITS.meanAbs && result.farFraction < LIMITS.farFraction, JSON.stringify(result));
      fs.rmSync(work, { recursive: true, force: true });
    });
  }
});
