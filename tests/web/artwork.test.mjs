// The artwork as the browser draws it from the SVG files the site ships, against the desktop's
// PNGs of the same images (rsvg-convert at 1x, 2x and 4x of the content size), and the page's
// splash, painted before the code loads, against the app's own splash at full size. The browser
// runs with the fonts a phone has: none of Liberation Sans (fontconfig is told to reject it), so
// labels are drawn as on a phone, from the outlines the packaging sets the SVG files' texts in.
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {launch, phones} from "./lib/browser.mjs";
import {comparePicturesInPage, LIMITS} from "./lib/images.mjs";
import {haveRealSite, nativeBuild, packageFixture, realSite, repo, startSite, tempDir} from "./lib/site.mjs";

const svgRoot = path.join(nativeBuild, "assets_svg");

// A browser with the system's font set-up less Liberation Sans.
async function launchLikeAPhone() {
  const dir = tempDir("fonts");
  fs.writeFileSync(path.join(dir, "fonts.conf"), `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>/usr/share/fonts/truetype/liberation/*</glob></rejectfont></selectfont>
  <cachedir>${dir}/cache</cachedir>
</fontconfig>
`);
  return launch({ env: {...process.env, FONTCONFIG_FILE: path.join(dir, "fonts.conf") } });
}
const pngRoot = path.join(nativeBuild, "assets");

// Image name -> content size, from the artwork's own list.
function imageList() {
  return fs.readFileSync(path.join(repo, "assets/images.txt"), "utf8")
      .split("\n")
      .map((line) => line.replace(/#.*/, "").trim())
      .filter(Boolean)
      .map((line) => {
        const [name, width, height] = line.split(/\s+/);
        return { stem: name.replace(/\.png$/, ""), width: Number(width), height: Number(height) };
      });
}

describe("artwork drawn by the browser", { skip: !fs.existsSync(svgRoot) && `no artwork in ${svgRoot}` }, () => {
  let browser, site, shipped;
  before(async () => {
    // The site's artwork as packaged, beside the desktop's PNGs.
    shipped = tempDir("artwork");
    const packaged = packageFixture(tempDir("site"), "A");
    fs.cpSync(path.join(packaged, "assets"), path.join(shipped, "assets_svg"), { recursive: true });
    fs.symlinkSync(pngRoot, path.join(shipped, "assets"));
    site = await startSite(shipped, "node");
    browser = await launchLikeAPhone();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  test("every image at 1x, 2x and 4x matches the desktop's PNG of that variant", async () => {
    const page = await browser.newPage();
    await page.goto(site.url + "assets/BG.png");  // any page of the same origin
    const failures = [];
    let worst = { meanAbs: 0, farFraction: 0 };
    for (const { stem, width, height } of imageList()) {
      // Labels too keep to the window test's limits: the site's SVG files carry them in outlines
      // placed as the desktop's text layout places its glyphs (as texts, the browser's own layout
      // put the labels of a few buttons and logos up to 6 % of their pixels off).
      const limits = LIMITS;
      for (const [k, suffix] of [[1, ""], [2, "-@2"], [4, "-@4"]]) {
        const result = await page.evaluate(comparePicturesInPage, {
          a: `/assets_svg/${stem}.svg`,
          b: `/assets/${stem}${suffix}.png`,
          width: width * k,
          height: height * k,
        });
        if (result.error) failures.push(result.error);
        else {
          worst = {
            meanAbs: Math.max(worst.meanAbs, result.meanAbs),
            farFraction: Math.max(worst.farFraction, result.farFraction)
          };
          if (result.meanAbs >= limits.meanAbs || result.farFraction >= limits.farFraction)
            failures.push(`${stem}${suffix}: mean ${result.meanAbs.toFixed(2)}, far ${result.farFraction.toFixed(4)}`);
        }
      }
    }
    console.log(
        `browser vs rsvg-convert, worst image: mean ${worst.meanAbs.toFixed(2)}, far ${worst.farFraction.toFixed(4)}`);
    assert.deepEqual(failures, []);
  });
});

const vertaline = path.join(nativeBuild, "vertaline");

describe("the page's splash", { skip: !fs.existsSync(vertaline) && `no native app at ${vertaline}` }, () => {
  let browser, site, root;
  before(async () => {
    root = packageFixture(tempDir("site"), "A");
    site = await startSite(root);
    browser = await launchLikeAPhone();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });

  // The app's splash at full size (its zoom ends 400 ms after it opens; the chart follows at
  // 2.1 s), shot headless at the phone's pixel size, is what the page shows before the code runs.
  for (const [label, phone] of [["844x390 at 3", phones.dpr3], [
         "915x412 at 2.625",
         { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true }
       ]]) {
    test(`painted before the code, it is the app's splash picture (${label})`, async () => {
      const width = Math.round(phone.viewport.width * phone.deviceScaleFactor);
      const height = Math.round(phone.viewport.height * phone.deviceScaleFactor);
      const work = tempDir("splash");
      fs.writeFileSync(path.join(work, "script.txt"), "wait 1000\nshot app.png\n");
      execFileSync(
          vertaline,
          [
            "--headless", "--screen", `${width}x${height}`, "--documents", work, "--script",
            path.join(work, "script.txt")
          ],
          { cwd: work, stdio: "pipe", env: {...process.env, VL_ASSET_DIR: pngRoot } });

      const context = await browser.newContext(phone);
      const page = await context.newPage();
      // The module is held back (as on a slow network): the page shows its own splash only.
      await page.route(/vertaline\.[0-9a-f]+\.js$/, () => {});
      await page.goto(site.url, { waitUntil: "commit" });
      await page.waitForFunction(() => document.getElementById("splash")?.complete);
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

// From the page's splash to the app's: screenshots from the page's paint until 1.9 s after it
// (the app starts meanwhile) all show the page's picture, and so does the app's frame that the
// page hands over to (read from the canvas the moment the page's picture goes).
// The real app draws no splash of its own under the page's picture: the activity indicator
// comes up over it at 2 s in a canvas of its own, where the app draws it (centred, 52 content
// units a side), and the first frame the page hands over to is the chart's: the screenshots
// go on until then.
for (const [label, siteOf, real] of [
         ["stand-in app", () => packageFixture(tempDir("site"), "A"), false],
         ...(haveRealSite() ? [["web build", () => realSite, true]] : [])]) {
  test(`${label}: the hand-over from the page's splash to the app's shows no jump`, async () => {
    const browser = await launchLikeAPhone();
    const site = await startSite(siteOf());
    const work = tempDir("handover");
    try {
      const context = await browser.newContext(phones.dpr3);
      const page = await context.newPage();
      await page.addInitScript(() => {
        new MutationObserver((_, observer) => {
          const splash = document.getElementById("splash");
          const indicator = [...document.querySelectorAll("canvas")].find((c) => c.id !== "canvas");
          if (splash && !splash.hidden && indicator && !indicator.hidden && !window.indicatorOverSplash) {
            const canvas = document.getElementById("canvas").getBoundingClientRect();
            window.indicatorOverSplash = { box: indicator.getBoundingClientRect().toJSON(), canvas: canvas.toJSON() };
          }
          if (splash && splash.hidden) {
            observer.disconnect();
            window.handedOverFrame = document.getElementById("canvas").toDataURL("image/png");
            window.handedOverScene = window.vertalineState ? window.vertalineState().scene : null;
          }
        }).observe(document, { attributes: true, childList: true, subtree: true, attributeFilter: ["hidden"] });
      });
      await page.goto(site.url, { waitUntil: "commit" });
      await page.waitForFunction(() => document.getElementById("splash")?.complete);
      // CSS-pixel shots: quick enough for several a second, and a jump shows at any scale. A
      // shot is kept only where the page's picture still showed once it was taken.
      const shots = [await page.screenshot({ scale: "css" })];
      const firstInPixels = await page.screenshot({ scale: "device" });
      // When the page's splash picture was painted, as the page itself tells (element timing).
      const paintedAt = await page.evaluate(() => new Promise((resolve) => {
                                              new PerformanceObserver((list, observer) => {
                                                const entry = list.getEntries().find((e) => e.identifier === "splash");
                                                if (!entry) return;
                                                observer.disconnect();
                                                resolve(entry.renderTime || entry.loadTime);
                                              }).observe({ type: "element", buffered: true });
                                            }));
      // Until 1.9 s after the paint (the stand-in's own splash shows on), or for the real app
      // until its chart takes over.
      const keep = () => page.evaluate(
          ([isReal, painted]) =>
              (isReal ? !document.getElementById("splash").hidden : performance.now() < painted + 1900),
          [real, paintedAt]);
      while (await keep()) {
        const shot = await page.screenshot({ scale: "css" });
        if (!real || (await keep())) shots.push(shot);
      }
      const handedOver = await page.waitForFunction(() => window.handedOverFrame, null, { timeout: 60000 });
      const frame = Buffer.from((await handedOver.jsonValue()).replace(/^data:image\/png;base64,/, ""), "base64");
      const { scene, indicator } =
          await page.evaluate(() => ({ scene: window.handedOverScene, indicator: window.indicatorOverSplash }));
      await context.close();
      if (real) {
        assert.equal(scene, "Spine", "the first frame drawn is the chart's");
        assert.ok(indicator, "the indicator came up over the page's splash");
        const { box, canvas } = indicator;
        const unit = canvas.height / 320;  // content units to CSS pixels on a landscape phone
        assert.ok(
            Math.abs(box.x + box.width / 2 - (canvas.x + canvas.width / 2)) < 1 &&
                Math.abs(box.y + box.height / 2 - (canvas.y + canvas.height / 2)) < 1,
            JSON.stringify(indicator));
        assert.ok(box.width >= 52 * unit && box.width < 52 * unit + 2, JSON.stringify(indicator));
      }
      shots.forEach((shot, i) => fs.writeFileSync(path.join(work, `${i}.png`), shot));
      fs.writeFileSync(path.join(work, "first-pixels.png"), firstInPixels);
      fs.writeFileSync(path.join(work, "frame.png"), frame);
      const pictures = await startSite(work, "node");
      const compare = await browser.newPage();
      await compare.goto(pictures.url + "0.png");
      const results = [];
      for (let i = 1; i < shots.length; i++) {
        results.push(
            await compare.evaluate(comparePicturesInPage, { a: "/0.png", b: `/${i}.png`, width: 844, height: 390 }));
      }
      if (!real)
        results.push(await compare.evaluate(
            comparePicturesInPage, { a: "/first-pixels.png", b: "/frame.png", width: 2532, height: 1170 }));
      await pictures.close();
      const worst = results.reduce((w, r) => (r.meanAbs > w.meanAbs ? r : w), { meanAbs: 0 });
      console.log(`${label}: ${results.length} pictures after the page's paint${
          real ? "" : " (the last the frame handed over to)"}, worst ${JSON.stringify(worst)}`);
      assert.ok(results.length >= 3, "too few frames to see a hand-over");
      for (const [i, r] of results.entries()) {
        assert.ok(
            !r.error && r.meanAbs < LIMITS.meanAbs && r.farFraction < LIMITS.farFraction,
            `frame ${i + 1}: ${JSON.stringify(r)}`);
      }
    } finally {
      await site.close();
      await browser.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
}
