// How the page loads the app: the chart's artwork it fetches with the module is what the chart's
// first frame draws, at the size it is drawn there (rasterised ahead, the frame only copies it),
// and the fonts cut down for the web measure and kern the characters they keep exactly as the
// whole fonts do.
import {test, describe, before, after} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {launch, phones} from "./lib/browser.mjs";
import {haveRealSite, nativeBuild, packageFixture, realSite, startSite, tempDir} from "./lib/site.mjs";
import {settle} from "./lib/app.mjs";

const vertaline = path.join(nativeBuild, "vertaline");

describe("the page's early downloads", { skip: !fs.existsSync(vertaline) && `no native app at ${vertaline}` }, () => {
  let root;
  before(() => {
    root = packageFixture(tempDir("site"), "A");
  });
  after(() => fs.rmSync(root, { recursive: true, force: true }));

  test(
      "the chart's artwork fetched with the module is every image of the chart's first frame, at its size there",
      () => {
        const page = fs.readFileSync(path.join(root, "index.html"), "utf8");
        const listed = JSON.parse(page.match(/const chartArtwork = (\[[^\]]*\]);/)[1]);
        const names = listed.map((art) => art.file).sort();
        for (const screen of ["844x390", "960x640", "915x412"]) {
          // A first start (the chart with its tour) and a later one, on the same documents.
          const work = tempDir("chart");
          fs.writeFileSync(path.join(work, "script.txt"), "wait 2200\ndump\n");
          const drawn = new Map();  // SVG name -> the sizes it is drawn at, "w x h" in content units
          for (const start of ["first", "later"]) {
            const out = execFileSync(
                vertaline,
                ["--headless", "--screen", screen, "--documents", work, "--script", path.join(work, "script.txt")],
                { encoding: "utf8" });
            const dump = JSON.parse(out.trim().split("\n").pop());
            assert.equal(dump.scene, "Spine", `${start} start at ${screen}`);
            const byId = new Map(dump.objects.map((o) => [o.id, o]));
            // Shown mirrored left to right: an odd number of negative x scales up its parents.
            const mirrored = (o) => (o ? (o.xScale < 0) !== mirrored(byId.get(o.parent)) : false);
            for (const o of dump.objects) {
              if (!o.asset || !o.visible || !(o.alpha > 0)) continue;
              const name = o.asset.replace(/\.png$/, ".svg");
              if (!drawn.has(name)) drawn.set(name, new Set());
              drawn.get(name).add(
                  `${o.bounds.w.toFixed(2)} x ${o.bounds.h.toFixed(2)}${mirrored(o) ? " mirrored" : ""}`);
            }
          }
          fs.rmSync(work, { recursive: true, force: true });
          assert.deepEqual(names, [...drawn.keys()].sort(), `chart's first frame at ${screen}`);
          // The page's guess of each size: the listed size, or for a background the listed size
          // scaled up to cover the visible screen (the content area, 480 x 320, fitted in it).
          const [width, height] = screen.split("x").map(Number);
          const scale = Math.min(width / 480, height / 320);
          for (const art of listed) {
            const cover = art.cover ? Math.max(1, width / scale / art.w, height / scale / art.h) : 1;
            const guess =
                `${(art.w * cover).toFixed(2)} x ${(art.h * cover).toFixed(2)}${art.mirror ? " mirrored" : ""}`;
            assert.deepEqual([...drawn.get(art.file)], [guess], `${art.file} at ${screen}`);
          }
        }
      });
});

// The pictures the chart's first frame draws are rasterised while the splash shows, at the sizes
// the frame then draws them: on the phone shapes people carry, the chart draws without making a
// bitmap of its own (a miss costs the chart's first frame the rasterising, 0.5 s with the CPU
// slowed 4x).
describe("the chart's pictures, rasterised ahead", { skip: !haveRealSite() && "no web build (make web)" }, () => {
  let browser, site;
  before(async () => {
    site = await startSite(realSite);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
  });
  // A first visit on the phone, until the chart shows with its artwork and has settled.
  async function chartShown(phone, initScript) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    if (initScript) await page.addInitScript(initScript);
    await page.goto(site.url);
    await page.waitForFunction(
        () => window.vertalineState?.().scene === "Spine" && window.vertalineImagesPending() === 0, null,
        { timeout: 60000, polling: 10 });
    await settle(page);
    return { context, page };
  }

  // A browser that will not rasterise an SVG image into a bitmap of its own (the third case)
  // has the pictures made through a canvas in idle moments instead.
  const refusesSvgBitmaps = () => {
    const made = window.createImageBitmap;
    window.createImageBitmap = (source, ...rest) => source instanceof HTMLImageElement ?
        Promise.reject(new DOMException("refused", "InvalidStateError")) :
        made(source, ...rest);
  };
  // A page that gets no idle moment before the chart (a first visit's module arriving late):
  // the mirrored pictures are not turned round yet, and the frames mirror the upright ones.
  const noIdleMoments = () => {
    window.requestIdleCallback = () => 0;
  };
  for (const [label, phone, initScript] of [
           ["844x390 at 3", phones.dpr3],
           [
             "915x412 at 2.625",
             { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true }
           ],
           ["844x390 at 3, no bitmaps of SVG images", phones.dpr3, refusesSvgBitmaps],
           ["844x390 at 3, no idle moments", phones.dpr3, noIdleMoments]]) {
    test(`the chart's first frames copy bitmaps made before them (${label})`, async () => {
      const { context, page } = await chartShown(phone, initScript);
      const counts = await page.evaluate(() => window.vertalineBench.rasters());
      await context.close();
      const listed = JSON.parse((await (await fetch(site.url)).text()).match(/const chartArtwork = (\[[^\]]*\]);/)[1]);
      if (initScript === noIdleMoments) {
        // The upright ones made, the mirrored ones drawn from them.
        assert.equal(counts.prepared, listed.filter((art) => !art.mirror).length, JSON.stringify(counts));
        assert.ok(counts.turned > 0, JSON.stringify(counts));
      } else {
        // The listed artwork.
        assert.equal(counts.prepared, listed.length, JSON.stringify(counts));
      }
      assert.deepEqual(counts.made, [], "bitmaps the frames had to make");
      assert.equal(counts.fromSvg, 0);
      assert.ok(counts.copied > 0, JSON.stringify(counts));
    });
  }

  test("a canvas given back blank is drawn again from fresh bitmaps", async () => {
    const { context, page } = await chartShown(phones.dpr3);
    const before = await page.evaluate(() => window.vertalineBench.rasters());
    // What the browser sends when it gives a lost 2D context back (it cannot be made to lose
    // one here).
    const drawn = await page.evaluate(() => {
      const frames = window.vertalineState().framesDrawn;
      document.querySelector("canvas").dispatchEvent(new Event("contextrestored"));
      return frames;
    });
    // The frame that redraws it.
    await page.waitForFunction((frames) => window.vertalineState().framesDrawn > frames, drawn, { timeout: 5000 });
    await settle(page);
    const after = await page.evaluate(() => window.vertalineBench.rasters());
    await context.close();
    // Every picture of the chart's frame made again by the frame that redrew it.
    assert.ok(after.madeByFrame - before.madeByFrame >= 10, JSON.stringify({ before, after }));
  });
});

describe("the web's fonts", () => {
  let browser, site, root;
  before(async () => {
    root = packageFixture(tempDir("site"), "A");
    fs.copyFileSync("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", path.join(root, "whole.ttf"));
    site = await startSite(root);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await site?.close();
    fs.rmSync(root, { recursive: true, force: true });
  });

  test("the cut font is much smaller and sets kept text exactly as the whole font", async () => {
    const cut = fs.statSync(path.join(root, "fonts/LiberationSans-Regular.ttf")).size;
    assert.ok(cut < 0.6 * fs.statSync(path.join(root, "whole.ttf")).size, `cut font ${cut} bytes`);
    const context = await browser.newContext(phones.dpr3);
    const page = await context.newPage();
    // The page's own script would start the app; only the fonts are wanted here.
    await page.route(
        /vertaline\.[0-9a-f]+\.js$/, (route) => route.fulfill({ body: "", contentType: "text/javascript" }));
    await page.goto(site.url);
    const widths = await page.evaluate(async () => {
      const faces = {};
      for (const [name, url] of [["Cut", "fonts/LiberationSans-Regular.ttf"], ["Whole", "whole.ttf"]]) {
        const face = new FontFace(name, await (await fetch(url)).arrayBuffer());
        document.fonts.add(face);
        await face.load();
      }
      const context = document.createElement("canvas").getContext("2d");
      // Kerning pairs, ligatures, accents, punctuation and digits a clinic's name and address use.
      const samples = [
        "AVATAR Wy To Ya LT P.", "office fluffy", "Zoë Müller-Łukasiewicz, Øresund Ærø",
        "Saint-Étienne Côte d'Ivoire Ñandú ŠŽčř", "“Quoted” — dash – ‘single’ … • № ™ € £ ¥",
        "1234 Main St., Suite #56 (TX) 75001"
      ];
      for (const sample of samples) {
        for (const size of [9, 13, 17.5, 40]) {
          const measure = (family) => {
            context.font = `${size}px ${family}`;
            return context.measureText(sample).width;
          };
          faces[`${sample} @${size}`] = [measure("Cut"), measure("Whole")];
        }
      }
      return faces;
    });
    await context.close();
    for (const [sample, [cutWidth, wholeWidth]] of Object.entries(widths)) {
      assert.equal(cutWidth, wholeWidth, sample);
    }
  });
});
