// Canvas and bitmaps (linked with --js-library): the canvas filling the window at
// devicePixelRatio, the artwork's images and the bitmaps made from them, the drawing calls of
// the canvas renderer (platform/web/canvas_renderer.cpp), the activity indicator's own canvas,
// the page's splash picture until the app's first whole frame, and the fonts, loaded into the
// module's file system for the text measurer and into the page for the canvas.
'use strict';

mergeInto(LibraryManager.library, {
  $vlCanvas: '=null',
  $vlCanvas__deps: ['$vlMakeCanvas'],
  $vlCanvas__postset: 'vlCanvas = vlMakeCanvas();',
  $vlMakeCanvas__deps: ['$vlPage', '$ENV', '$FS'],
  $vlMakeCanvas: function() {
    const canvas = vlPage.canvas();
    const ctx = canvas.getContext('2d', { alpha: false });
    const images = new Map();  // asset name -> {img, ready}
    const maskLayers = [];     // offscreen canvases, one per level of nested masks
    let maskDepth = 0;
    let target = ctx;      // what is drawn into now
    let indicator = null;  // the activity indicator's canvas, once it has shown

    // The canvas has the landscape screen's size, turned with the body on a phone held upright
    // (vlPage.view).
    function resize() {
      const view = vlPage.view;
      view.layout();
      const dpr = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(view.cssWidth * dpr));
      const h = Math.max(1, Math.round(view.cssHeight * dpr));
      canvas.style.width = view.cssWidth + 'px';
      canvas.style.height = view.cssHeight + 'px';
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
    }
    resize();
    const wake = vlPage.wake;
    window.addEventListener('resize', () => {
      resize();
      wake();
    });

    // The artwork: the SVG the artwork build writes for each PNG name, rasterised by the
    // browser when drawn. The page's own splash picture (an image element naming its asset in
    // data-asset) is already decoded and is drawn as it is.
    let pending = 0;  // images asked for and neither loaded nor failed
    let frameMissed = false, frameHadImage = false, started = false;
    function image(name) {
      let entry = images.get(name);
      if (!entry) {
        const img = new Image();
        entry = { img, ready: false };
        pending++;
        img.onload = () => {
          pending--;
          entry.ready = true;
          if (entry.prepare) prepare(entry.prepare);
          wake();
        };
        img.onerror = () => {
          pending--;
          entry.failed = true;
          console.warn('image ' + name + ' could not be loaded');
        };
        img.src = 'assets/' + name.replace(/\.png$/, '.svg');
        images.set(name, entry);
      }
      if (entry.ready) frameHadImage = true;
      else if (!entry.failed) frameMissed = true;
      return entry.ready ? entry : null;
    }

    // Pictures as the frame draws them: Chromium draws an SVG image into a canvas by replaying its
    // paths on every drawImage, many times slower than copying a bitmap (docs/performance.md has
    // the figures of this file), so each image is rasterised once per size and the frames copy
    // the bitmap. Sizes go in steps of an eighth of an octave: a bitmap is at
    // most 9 % larger than drawn (see smoothing below), and a zoom makes a few bitmaps, not one a
    // frame. An image drawn larger than RASTER_MAX pixels (the zoomed spine) is
    // drawn from its SVG, which the browser clips to the screen. The bitmaps together stay within
    // RASTER_BUDGET pixels, the least recently drawn going first.
    const RASTER_MAX = 6e6, RASTER_BUDGET = 20e6;
    const rasters = new Map();  // "name|w|h[|mirrored]" -> canvas or ImageBitmap, least recently drawn first
    let rasterPixels = 0;
    // What the frames drew: bitmaps made (ahead for the chart, whole for a picture at rest, or by
    // a frame itself), copied, and upright ones mirrored as drawn.
    const rasterCounts = { prepared: 0, madeWhole: 0, madeByFrame: 0, copied: 0, turned: 0, fromSvg: 0, made: [] };
    const sizeStep = (pixels) => Math.ceil(8 * Math.log2(Math.max(pixels, 1)) - 1e-9);
    // The bitmap size for an image drawn w x h through m, or null when it is drawn from its SVG.
    function rasterSize(m, w, h) {
      const pw = Math.abs(w) * Math.hypot(m[0], m[1]), ph = Math.abs(h) * Math.hypot(m[2], m[3]);
      const rw = Math.ceil(Math.pow(2, sizeStep(pw) / 8) - 1e-6), rh = Math.ceil(Math.pow(2, sizeStep(ph) / 8) - 1e-6);
      return rw * rh <= RASTER_MAX ? { rw, rh } : null;
    }
    const rasterKey = (name, rw, rh, mirror) => name + '|' + rw + '|' + rh + (mirror ? '|mirrored' : '');
    // The bitmap under key, moved to the most recently drawn end; undefined when there is none.
    function copied(key) {
      const bitmap = rasters.get(key);
      if (!bitmap) return undefined;
      rasters.delete(key);
      rasters.set(key, bitmap);
      rasterCounts.copied++;
      return bitmap;
    }
    function keep(key, bitmap) {
      rasterPixels += bitmap.width * bitmap.height;
      while (rasterPixels > RASTER_BUDGET && rasters.size > 0) {
        const oldKey = rasters.keys().next().value;
        forget(rasters.get(oldKey));
        rasters.delete(oldKey);
      }
      rasters.set(key, bitmap);
    }
    function picture(name, entry, m, w, h) {
      const size = rasterSize(m, w, h);
      if (!size) {
        rasterCounts.fromSvg++;
        return entry.img;
      }
      const key = rasterKey(name, size.rw, size.rh, false);
      let bitmap = copied(key);
      if (bitmap) return bitmap;
      rasterCounts.madeByFrame++;
      if (rasterCounts.made.length < 100) rasterCounts.made.push(key);
      bitmap = throughCanvas(entry.img, size.rw, size.rh, false);
      keep(key, bitmap);
      return bitmap;
    }
    // A picture rasterised by the page's thread into a canvas of rw x rh (turned round where
    // mirrored).
    function throughCanvas(source, rw, rh, mirror) {
      const bitmap = document.createElement('canvas');
      bitmap.width = rw;
      bitmap.height = rh;
      const c = bitmap.getContext('2d');
      c.imageSmoothingEnabled = true;
      c.imageSmoothingQuality = 'high';
      if (mirror) c.setTransform(-1, 0, 0, 1, rw, 0);
      c.drawImage(source, 0, 0, rw, rh);
      return bitmap;
    }
    // A picture at rest is drawn from a bitmap of exactly its size on the screen, pixel for
    // pixel at whole pixels, with its left-right mirroring made in the bitmap: Chromium's
    // software canvas copies such a bitmap about nine times as fast as it scales or mirrors one,
    // and a frame of the chart draws about 7 million pixels of pictures. Such a
    // bitmap is made (off the page's thread) for a picture drawn upright at the same size in two
    // frames running (not while it zooms) and for the chart's first frame ahead; until it is
    // there, the frame draws the picture as above. It lands at most half a pixel from where the
    // scaled picture would, and a bitmap a pixel larger or smaller than the size drawn is taken
    // as it is.
    const NEAR = [[0, 0], [1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [-1, -1], [1, -1], [-1, 1]];
    function wholePixels(name, entry, m, w, h) {
      if (m[1] !== 0 || m[2] !== 0 || m[3] <= 0 || m[0] === 0) return null;
      const mirror = m[0] < 0;
      const pw = Math.abs(w * m[0]), ph = h * m[3];
      const rw = Math.round(pw), rh = Math.round(ph);
      if (rw < 1 || rh < 1 || rw * rh > RASTER_MAX) return null;
      // (Not destructured: emscripten's minifier mangles destructuring in a for...of.)
      for (const near of NEAR) {
        const bitmap = copied(rasterKey(name, rw + near[0], rh + near[1], mirror));
        if (bitmap) return { bitmap, x: Math.round(m[4] - bitmap.width / 2), y: Math.round(m[5] - bitmap.height / 2) };
      }
      const key = rasterKey(name, rw, rh, mirror);
      // A mirrored bitmap on its way: the upright one, mirrored as it is drawn (as slow as scaling,
      // but no rasterising in the frame).
      const upright = unturned.get(key);
      if (upright) {
        rasterCounts.turned++;
        return { bitmap: upright, x: Math.round(m[4] - rw / 2), y: Math.round(m[5] - rh / 2), turn: true };
      }
      if (entry.lastDrawn === key) makeWhole(name, entry, rw, rh, mirror, false);
      entry.lastDrawn = key;
      return null;
    }
    // The browser rasterises an SVG image into an ImageBitmap of the asked size off the page's
    // thread (the pixels are the canvas's, byte for byte), where a canvas would take the page's
    // thread several times as long; a mirrored one is then turned round through a canvas in an idle moment. Where the browser
    // cannot (no resize option, or it refuses the SVG), the picture is rasterised through a
    // canvas in an idle moment instead.
    const making = new Set();    // keys of bitmaps on their way
    const unturned = new Map();  // key of a mirrored bitmap on its way -> the upright one
    function makeWhole(name, entry, rw, rh, mirror, ahead) {
      const key = rasterKey(name, rw, rh, mirror);
      if (rasters.has(key) || making.has(key)) return;
      making.add(key);
      const done = (bitmap) => {
        making.delete(key);
        if (unturned.has(key)) {
          release(unturned.get(key));
          unturned.delete(key);
        }
        if (rasters.has(key)) return release(bitmap);
        rasterCounts[ahead ? 'prepared' : 'madeWhole']++;
        keep(key, bitmap);
      };
      // Through a canvas (turned round where mirrored), taken as an ImageBitmap where the browser
      // can: a canvas only records what is drawn into it and makes its pixels when first drawn
      // from, which would be in a frame after all.
      const throughCanvasWhole = (source) => idle(() => {
        const bitmap = throughCanvas(source, rw, rh, mirror);
        if (!window.createImageBitmap) return done(bitmap);
        createImageBitmap(bitmap).then((made) => {
          bitmap.width = bitmap.height = 0;
          done(made);
        }, () => done(bitmap));
      });
      if (!window.createImageBitmap) return throughCanvasWhole(entry.img);
      createImageBitmap(entry.img, { resizeWidth: rw, resizeHeight: rh, resizeQuality: 'high' }).then((made) => {
        if (made.width !== rw || made.height !== rh) {
          made.close();
          return throughCanvasWhole(entry.img);
        }
        if (!mirror) return done(made);
        unturned.set(key, made);
        throughCanvasWhole(made);
      }, () => throughCanvasWhole(entry.img));
    }
    // Pictures made ahead, before a frame asks for them: the artwork the page names for the
    // chart's first frame, with its size there in content units and whether the chart shows it
    // mirrored (asked for while the module downloads), so the chart's build (a busy time for the
    // page) finds them ready to copy instead of rasterising them in its first frame. A guess that misses
    // (another screen shape or pose) costs nothing more than the frame rasterising the picture
    // itself.
    function prepare(item) {
      const entry = images.get(item.name);
      // Held upright, the page asks for the phone to be turned; nothing is drawn yet.
      if (!entry || !entry.ready || canvas.width < canvas.height) return;
      const scale = Math.min(canvas.width / 480, canvas.height / 320);
      const cover = item.cover ? Math.max(1, canvas.width / scale / item.w, canvas.height / scale / item.h) : 1;
      const rw = Math.round(item.w * cover * scale), rh = Math.round(item.h * cover * scale);
      if (rw * rh <= RASTER_MAX) makeWhole(item.name, entry, rw, rh, !!item.mirror, true);
    }
    function idle(work) {
      if (window.requestIdleCallback) requestIdleCallback(work, { timeout: 1000 });
      else setTimeout(work, 0);
    }
    // A bitmap is drawn at 92 to 100 % of its size, where bilinear filtering looks as the
    // browser's best and costs half as much; an SVG drawn as it is keeps the best.
    function smoothing(entry, img) { return img === entry.img ? 'high' : 'low'; }
    function release(bitmap) {
      if (bitmap.close) bitmap.close();
      else bitmap.width = bitmap.height = 0;
    }
    function forget(bitmap) {
      rasterPixels -= bitmap.width * bitmap.height;
      release(bitmap);
    }
    // A phone's browser may drop a canvas's pixels (a lost context, as when the page sat in the
    // background) and gives it back blank: the bitmaps may be gone with it, so they are made
    // afresh and the app draws its picture again. An engine without the context events (WebKit
    // has no contextrestored) says nothing of it, so there the page's return into view (shown
    // again, or back from the back-forward cache) counts as a lost context; elsewhere the return
    // draws the picture again from the bitmaps, and a lost context says so itself.
    function drawAfresh() {
      for (const bitmap of rasters.values()) forget(bitmap);
      rasters.clear();
      wake();
    }
    const toldOfLoss = 'oncontextrestored' in canvas;
    canvas.addEventListener('contextrestored', drawAfresh);
    function returned() {
      if (toldOfLoss) wake();
      else drawAfresh();
    }
    window.addEventListener('pageshow', returned);
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) returned();
    });
    const pageSplash = document.getElementById('splash');
    if (pageSplash && pageSplash.dataset.asset && pageSplash.complete && pageSplash.naturalWidth > 0) {
      images.set(pageSplash.dataset.asset, { img: pageSplash, ready: true });
    }
    // The page's splash stays until the app has drawn a whole picture (every image of the frame
    // at hand), so the hand-over never shows an empty canvas.
    function handOver() {
      if (!started || !frameHadImage || frameMissed) return;
      started = false;
      if (pageSplash) pageSplash.hidden = true;
    }

    (Module.chartArtwork || []).forEach((art) => {
      const name = art.file.replace(/\.svg$/, '.png');
      const entry = image(name);
      const item = { name, w: art.w, h: art.h, cover: art.cover, mirror: art.mirror };
      if (entry && entry.ready) prepare(item);
      else images.get(name).prepare = item;
    });

    function css(r, g, b, a) { return 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255) + ')'; }
    function fontFamily(name) { return name === 'Helvetica-Bold' ? 'bold' : 'normal'; }

    Module.preRun = [].concat(Module.preRun || [], () => {
      ENV.VL_FONT_DIR = '/fonts';
      FS.mkdir('/fonts');
      // (No destructuring here: this emscripten's JavaScript optimiser mangles it.)
      const fonts = [
        { file: 'LiberationSans-Regular.ttf', weight: 'normal' }, { file: 'LiberationSans-Bold.ttf', weight: 'bold' }
      ];
      fonts.forEach((font) => {
        const file = font.file, weight = font.weight;
        addRunDependency('font ' + file);
        fetch('fonts/' + file)
            .then((r) => r.arrayBuffer())
            .then((data) => {
              FS.writeFile('/fonts/' + file, new Uint8Array(data));
              const face = new FontFace('Liberation Sans', data, { weight });
              document.fonts.add(face);
              return face.load();
            })
            .then(() => removeRunDependency('font ' + file), (e) => {
              console.warn('font ' + file + ' could not be loaded: ' + e);
              removeRunDependency('font ' + file);
            });
      });
    });

    return {
      pixelWidth: () => canvas.width,
      pixelHeight: () => canvas.height,
      imagesPending: () => pending,
      beginFrame(w, h) {
        frameMissed = false;
        frameHadImage = false;
        target = ctx;
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        ctx.globalCompositeOperation = 'source-over';
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, w, h);
        ctx.imageSmoothingEnabled = true;
        ctx.imageSmoothingQuality = 'high';
      },
      endFrame() { handOver(); },
      // The activity indicator's own small canvas over the page (the app's picture, the page's
      // splash, the overlay and the alert), at x, y, w x h pixels of the main canvas; it blocks
      // nothing and says nothing to a screen reader.
      beginIndicator(x, y, w, h) {
        if (!indicator) {
          indicator = document.createElement('canvas');
          indicator.setAttribute('aria-hidden', 'true');
          indicator.style.cssText = 'position:fixed;pointer-events:none;z-index:25';
          document.body.appendChild(indicator);
        }
        const r = vlPage.view.box();
        const sx = r.width / canvas.width, sy = r.height / canvas.height;
        if (indicator.width !== w) indicator.width = w;
        if (indicator.height !== h) indicator.height = h;
        indicator.style.left = (r.left + x * sx) + 'px';
        indicator.style.top = (r.top + y * sy) + 'px';
        indicator.style.width = (w * sx) + 'px';
        indicator.style.height = (h * sy) + 'px';
        indicator.hidden = false;
        target = indicator.getContext('2d');
        target.setTransform(1, 0, 0, 1, 0, 0);
        target.globalAlpha = 1;
        target.clearRect(0, 0, w, h);
      },
      endIndicator() { target = ctx; },
      hideIndicator() {
        if (indicator) indicator.hidden = true;
      },
      rasterCounts,
      record: null,  // the benchmark's list of one frame's drawing calls, while it records
      image(name, m, alpha, w, h) {
        const entry = image(name);
        if (!entry) return;
        const whole = wholePixels(name, entry, m, w, h);
        if (whole) {
          const bitmap = whole.bitmap, bw = bitmap.width, bh = bitmap.height;
          const at = whole.turn ? [-1, 0, 0, 1, whole.x + bw, whole.y] : [1, 0, 0, 1, whole.x, whole.y];
          if (this.record) {
            this.record.push(
                ['image', bitmap, [at[0], 0, 0, 1, at[4] + at[0] * bw / 2, at[5] + bh / 2], alpha, bw, bh]);
          }
          target.setTransform(at[0], 0, 0, 1, at[4], at[5]);
          target.globalAlpha = alpha;
          target.drawImage(bitmap, 0, 0);
          return;
        }
        const img = picture(name, entry, m, w, h);
        if (this.record) this.record.push(['image', img, m, alpha, w, h]);
        target.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        target.globalAlpha = alpha;
        target.imageSmoothingQuality = smoothing(entry, img);
        target.drawImage(img, -w / 2, -h / 2, w, h);
      },
      rect(m, alpha, w, h, r, g, b, a) {
        if (this.record) this.record.push(['rect', m, alpha, w, h, css(r, g, b, a)]);
        target.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        target.globalAlpha = alpha;
        target.fillStyle = css(r, g, b, a);
        target.fillRect(0, 0, w, h);
      },
      text(text, font, m, alpha, size, baseline, r, g, b, a) {
        if (this.record) {
          this.record.push([
            'text', text, fontFamily(font) + ' ' + size + 'px "Liberation Sans"', m, alpha, baseline, css(r, g, b, a)
          ]);
        }
        // Drawn at the size it has on the screen, with the scale taken out of the transform: an
        // engine that lays glyphs out at the font's nominal size and then scales the result
        // (WebKit) rounds each advance to a whole pixel of the small content size, and the text
        // comes out wider and unevenly spaced. The app's own measures are of the final size too.
        const scale = Math.hypot(m[0], m[1]) || 1;
        target.setTransform(m[0] / scale, m[1] / scale, m[2] / scale, m[3] / scale, m[4], m[5]);
        target.globalAlpha = alpha;
        target.fillStyle = css(r, g, b, a);
        target.font = fontFamily(font) + ' ' + size * scale + 'px "Liberation Sans"';
        target.textBaseline = 'alphabetic';
        target.fillText(text, 0, baseline * scale);
      },
      // A masked group is drawn into a layer of its own, cut by the mask's coverage, and laid
      // over what lies beneath.
      pushMask() {
        if (this.record) this.record.push(['pushMask']);
        if (maskDepth === maskLayers.length) maskLayers.push(document.createElement('canvas'));
        const layer = maskLayers[maskDepth++];
        layer.width = canvas.width;
        layer.height = canvas.height;
        target = layer.getContext('2d');
        target.setTransform(1, 0, 0, 1, 0, 0);
        target.clearRect(0, 0, layer.width, layer.height);
      },
      popMask(name, m, x, y, w, h) {
        const layer = maskLayers[--maskDepth];
        const lctx = layer.getContext('2d');
        const entry = image(name);
        const img = entry ? picture(name, entry, m, w, h) : null;
        if (this.record) this.record.push(['popMask', img, m, x, y, w, h]);
        lctx.globalCompositeOperation = 'destination-in';
        lctx.globalAlpha = 1;
        lctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        if (img) {
          lctx.imageSmoothingQuality = smoothing(entry, img);
          lctx.drawImage(img, x - w / 2, y - h / 2, w, h);
        }
        lctx.globalCompositeOperation = 'source-over';
        target = maskDepth > 0 ? maskLayers[maskDepth - 1].getContext('2d') : ctx;
        target.setTransform(1, 0, 0, 1, 0, 0);
        target.globalAlpha = 1;
        target.drawImage(layer, 0, 0);
      },
      firstFrameDrawn() {
        started = true;
        handOver();
      },
      // How long the page has shown its own splash picture (ms; 0 when it has not painted it):
      // the app's splash counts its time from that paint.
      splashShownMs() {
        const painted = typeof Module.splashPaintedAt === 'function' ? Module.splashPaintedAt() : null;
        if (painted == null || !pageSplash || pageSplash.hidden) return 0;
        return Math.max(1, performance.now() - painted);
      },
    };
  },

  // The canvas renderer's drawing calls: a frame of the main canvas, or of the indicator's own.
  // A transform m is [a, b, c, d, e, f] to canvas pixels.
  vl_js_begin_frame__deps: ['$vlCanvas'],
  vl_js_begin_frame: function(width, height) { vlCanvas.beginFrame(width, height); },
  vl_js_end_frame__deps: ['$vlCanvas'],
  vl_js_end_frame: function() { vlCanvas.endFrame(); },
  vl_js_begin_indicator__deps: ['$vlCanvas'],
  vl_js_begin_indicator: function(x, y, width, height) { vlCanvas.beginIndicator(x, y, width, height); },
  vl_js_end_indicator__deps: ['$vlCanvas'],
  vl_js_end_indicator: function() { vlCanvas.endIndicator(); },
  vl_js_hide_indicator__deps: ['$vlCanvas'],
  vl_js_hide_indicator: function() { vlCanvas.hideIndicator(); },
  vl_js_image__deps: ['$vlCanvas'],
  vl_js_image: function(asset, a, b, c, d, e, f, alpha, w, h) {
    vlCanvas.image(UTF8ToString(asset), [a, b, c, d, e, f], alpha, w, h);
  },
  vl_js_rect__deps: ['$vlCanvas'],
  vl_js_rect: function(a, b, c, d, e, f, alpha, w, h, red, green, blue, opacity) {
    vlCanvas.rect([a, b, c, d, e, f], alpha, w, h, red, green, blue, opacity);
  },
  vl_js_text__deps: ['$vlCanvas'],
  vl_js_text: function(text, font, a, b, c, d, e, f, alpha, size, baseline, red, green, blue, opacity) {
    vlCanvas.text(
        UTF8ToString(text), UTF8ToString(font), [a, b, c, d, e, f], alpha, size, baseline, red, green, blue, opacity);
  },
  vl_js_push_mask__deps: ['$vlCanvas'],
  vl_js_push_mask: function() { vlCanvas.pushMask(); },
  vl_js_pop_mask__deps: ['$vlCanvas'],
  vl_js_pop_mask: function(asset, a, b, c, d, e, f, x, y, w, h) {
    vlCanvas.popMask(UTF8ToString(asset), [a, b, c, d, e, f], x, y, w, h);
  },
  vl_js_canvas_width__deps: ['$vlCanvas'],
  vl_js_canvas_width: function() { return vlCanvas.pixelWidth(); },
  vl_js_canvas_height__deps: ['$vlCanvas'],
  vl_js_canvas_height: function() { return vlCanvas.pixelHeight(); },
  vl_js_images_pending__deps: ['$vlCanvas'],
  vl_js_images_pending: function() { return vlCanvas.imagesPending(); },
  vl_js_first_frame_drawn__deps: ['$vlCanvas'],
  vl_js_first_frame_drawn: function() { vlCanvas.firstFrameDrawn(); },
  vl_js_splash_shown_ms__deps: ['$vlCanvas'],
  vl_js_splash_shown_ms: function() { return vlCanvas.splashShownMs(); },
});
