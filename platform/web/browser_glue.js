// The page's half of the browser backend (platform/web/browser_main.cpp), linked in front of
// the module with --pre-js. The page calls createVertaline({canvas}); this sets up the canvas
// (filling the window at devicePixelRatio, redrawn on every resize), Pointer Events as the
// app's touches, Escape and the history's back step as "back", the DOM alert and the iframe
// overlay, localStorage for data.txt, and loads the fonts into the module's file system
// before main runs.
'use strict';

Module.vl = (function () {
  const canvas = Module.canvas || document.querySelector('canvas');
  const ctx = canvas.getContext('2d', {alpha: false});
  const images = new Map();  // asset name -> {img, ready}
  const maskLayers = [];     // offscreen canvases, one per level of nested masks
  let maskDepth = 0;
  let target = ctx;          // what is drawn into now
  const storageKey = 'vertaline:data.txt';
  let storageWarned = false;
  let overlay = null;
  let overlayTimer = 0;
  let alertBox = null;
  let indicator = null;      // the activity indicator's canvas, once it has shown

  // A new tab that cannot reach back into the app. (Opened with 'noopener', window.open
  // returns null whether or not the tab opened, so the link is cut afterwards instead.)
  function openTab(url) {
    const tab = window.open(url, '_blank');
    if (!tab) return false;
    try { tab.opener = null; } catch (e) { /* already gone */ }
    return true;
  }
  function openInstead(url, why) {
    const opened = openTab(url);
    console.warn('web overlay: ' + url + ' ' + why + '; ' +
                 (opened ? 'opened in a new tab' : 'the browser refused a new tab for it'));
  }

  function resize() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(window.innerWidth * dpr));
    const h = Math.max(1, Math.round(window.innerHeight * dpr));
    canvas.style.width = window.innerWidth + 'px';
    canvas.style.height = window.innerHeight + 'px';
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  }
  resize();
  // The app is told of what changed once it runs (images and resizes come earlier too).
  let running = false;
  function wake() { if (running) Module._vl_wake(); }
  window.addEventListener('resize', () => { resize(); wake(); });

  // The artwork: the SVG the artwork build writes for each PNG name, rasterised by the
  // browser when drawn. The page's own splash picture (an image element naming its asset in
  // data-asset) is already decoded and is drawn as it is.
  let pending = 0;  // images asked for and neither loaded nor failed
  let frameMissed = false, frameHadImage = false, started = false;
  function image(name) {
    let entry = images.get(name);
    if (!entry) {
      const img = new Image();
      entry = {img, ready: false};
      pending++;
      img.onload = () => {
        pending--;
        entry.ready = true;
        if (entry.prepare) prepare(entry.prepare);
        wake();
      };
      img.onerror = () => { pending--; entry.failed = true; console.warn('image ' + name + ' could not be loaded'); };
      img.src = 'assets/' + name.replace(/\.png$/, '.svg');
      images.set(name, entry);
    }
    if (entry.ready) frameHadImage = true;
    else if (!entry.failed) frameMissed = true;
    return entry.ready ? entry : null;
  }

  // Pictures as the frame draws them: Chromium draws an SVG image into a canvas by replaying its
  // paths on every drawImage (measured at 844x390 x3: 100 ms for the eight largest images of
  // the chart, against 3 ms for the same as bitmaps), so each image is rasterised once per size
  // and the frames copy the bitmap. Sizes go in steps of an eighth of an octave: a bitmap is at
  // most 9 % larger than drawn (see smoothing below), and a zoom makes a few bitmaps, not one a
  // frame. An image drawn larger than RASTER_MAX pixels (the zoomed spine) is
  // drawn from its SVG, which the browser clips to the screen. The bitmaps together stay within
  // RASTER_BUDGET pixels, the least recently drawn going first.
  const RASTER_MAX = 6e6, RASTER_BUDGET = 20e6;
  const rasters = new Map();  // "name|w|h[|mirrored]" -> canvas or ImageBitmap, least recently drawn first
  let rasterPixels = 0;
  // What the frames drew: bitmaps made (ahead for the chart, whole for a picture at rest, or by
  // a frame itself), copied, and upright ones mirrored as drawn.
  const rasterCounts = {prepared: 0, madeWhole: 0, madeByFrame: 0, copied: 0, turned: 0, fromSvg: 0, made: []};
  const sizeStep = (pixels) => Math.ceil(8 * Math.log2(Math.max(pixels, 1)) - 1e-9);
  // The bitmap size for an image drawn w x h through m, or null when it is drawn from its SVG.
  function rasterSize(m, w, h) {
    const pw = Math.abs(w) * Math.hypot(m[0], m[1]), ph = Math.abs(h) * Math.hypot(m[2], m[3]);
    const rw = Math.ceil(Math.pow(2, sizeStep(pw) / 8) - 1e-6), rh = Math.ceil(Math.pow(2, sizeStep(ph) / 8) - 1e-6);
    return rw * rh <= RASTER_MAX ? {rw, rh} : null;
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
  // software canvas copies such a bitmap nine times as fast as it scales one (measured with
  // the CPU slowed 4x at 844x390 x3: the chart's background 7 ms against 62 ms, scaled or
  // mirrored), and a frame of the chart draws about 7 million pixels of pictures. Such a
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
      if (bitmap) return {bitmap, x: Math.round(m[4] - bitmap.width / 2), y: Math.round(m[5] - bitmap.height / 2)};
    }
    const key = rasterKey(name, rw, rh, mirror);
    // A mirrored bitmap on its way: the upright one, mirrored as it is drawn (as slow as scaling,
    // but no rasterising in the frame).
    const upright = unturned.get(key);
    if (upright) {
      rasterCounts.turned++;
      return {bitmap: upright, x: Math.round(m[4] - rw / 2), y: Math.round(m[5] - rh / 2), turn: true};
    }
    if (entry.lastDrawn === key) makeWhole(name, entry, rw, rh, mirror, false);
    entry.lastDrawn = key;
    return null;
  }
  // The browser rasterises an SVG image into an ImageBitmap of the asked size off the page's
  // thread (the chart's background at 2532 x 1744 took 55 ms with the page's thread free,
  // against 160 to 320 ms of it through a canvas; the pixels are the canvas's, byte for byte);
  // a mirrored one is then turned round through a canvas in an idle moment. Where the browser
  // cannot (no resize option, or it refuses the SVG), the picture is rasterised through a
  // canvas in an idle moment instead.
  const making = new Set();  // keys of bitmaps on their way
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
    createImageBitmap(entry.img, {resizeWidth: rw, resizeHeight: rh, resizeQuality: 'high'}).then((made) => {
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
  // page) finds them ready to copy (measured with the CPU slowed 4x: the first frame of the
  // chart rasterising its own pictures took 0.5 s of a 0.85 s task). A guess that misses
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
    if (window.requestIdleCallback) requestIdleCallback(work, {timeout: 1000});
    else setTimeout(work, 0);
  }
  // A bitmap is drawn at 92 to 100 % of its size, where bilinear filtering looks as the
  // browser's best and costs half as much (measured: 7 ms against 14 ms for a whole-screen
  // picture at 844x390 x3 in Chromium's software raster); an SVG drawn as it is keeps the best.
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
  document.addEventListener('visibilitychange', () => { if (!document.hidden) returned(); });
  const pageSplash = document.getElementById('splash');
  if (pageSplash && pageSplash.dataset.asset && pageSplash.complete && pageSplash.naturalWidth > 0) {
    images.set(pageSplash.dataset.asset, {img: pageSplash, ready: true});
  }
  // The page's splash stays until the app has drawn a whole picture (every image of the frame
  // at hand), so the hand-over never shows an empty canvas.
  function handOver() {
    if (!started || !frameHadImage || frameMissed) return;
    started = false;
    if (pageSplash) pageSplash.hidden = true;
  }
  window.vertalineImagesPending = () => pending;

  (Module.chartArtwork || []).forEach((art) => {
    const name = art.file.replace(/\.svg$/, '.png');
    const entry = image(name);
    const item = {name, w: art.w, h: art.h, cover: art.cover, mirror: art.mirror};
    if (entry && entry.ready) prepare(item);
    else images.get(name).prepare = item;
  });

  function css(r, g, b, a) { return 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255) + ')'; }
  function fontFamily(name) { return name === 'Helvetica-Bold' ? 'bold' : 'normal'; }

  // When an input event happened, on the page's clock (performance.now()): the app's clock is
  // brought to that moment before the event reaches it. An engine whose stamps are on another
  // clock (an old one gave milliseconds since 1970) gets the time of dispatch instead.
  function inputAt(e) {
    const now = performance.now();
    const t = e && e.timeStamp;
    Module._vl_input_at(typeof t === 'number' && t > 0 && t <= now + 1 ? t : now);
  }

  // The page's input: pointers on the canvas in canvas pixels.
  function pointer(phase) {
    return (e) => {
      e.preventDefault();
      const r = canvas.getBoundingClientRect();
      const sx = canvas.width / r.width, sy = canvas.height / r.height;
      // Before the module runs there is no app to take it: a touch then is dropped.
      if (!running) return;
      if (phase === 0) canvas.setPointerCapture(e.pointerId);
      inputAt(e);
      Module._vl_pointer(e.pointerId, phase, (e.clientX - r.left) * sx, (e.clientY - r.top) * sy);
    };
  }
  canvas.style.touchAction = 'none';
  canvas.style.userSelect = 'none';
  canvas.style.webkitUserSelect = 'none';
  canvas.addEventListener('pointerdown', pointer(0));
  canvas.addEventListener('pointermove', pointer(1));
  canvas.addEventListener('pointerup', pointer(2));
  canvas.addEventListener('pointercancel', pointer(3));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Back: Escape, and the browser's back step over a history entry the app keeps for itself.
  // When no listener of the app takes it, the app is left as a browser would (one more step
  // back, past our own entry).
  // Before the module runs, a back step is dropped and the app's own entry is put back, so
  // that a later back step still comes to the app.
  function back(e) {
    if (!running) return true;
    inputAt(e);
    const taken = Module.ccall('vl_key', 'number', ['string', 'string'], ['back', 'down']) |
                  Module.ccall('vl_key', 'number', ['string', 'string'], ['back', 'up']);
    return taken !== 0;
  }
  history.pushState({vertaline: true}, '');
  window.addEventListener('popstate', (e) => {
    if (back(e)) history.pushState({vertaline: true}, '');
    else history.back();
  });
  window.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') { e.preventDefault(); back(e); }
  });
  document.addEventListener('visibilitychange', () => {
    if (Module._vl_lifecycle) Module._vl_lifecycle(document.hidden ? 0 : 1);
  });

  // Landscape: held upright, the phone is asked to be turned.
  const turn = document.createElement('div');
  turn.textContent = 'Please turn your phone to landscape.';
  turn.style.cssText = 'position:fixed;inset:0;display:none;align-items:center;justify-content:center;' +
      'background:#000;color:#fff;font:20px sans-serif;z-index:30;text-align:center;padding:2em';
  document.body.appendChild(turn);
  function orientation() {
    const coarse = window.matchMedia('(pointer: coarse)').matches;
    turn.style.display = coarse && window.innerHeight > window.innerWidth ? 'flex' : 'none';
  }
  window.addEventListener('resize', orientation);
  orientation();

  // Downloads for the page's HTTP client (browser_http_client.cpp).
  const transfers = new Map();  // id -> AbortController
  function fetchEnd(id, completed, status, overLimit, error) {
    transfers.delete(id);
    Module.ccall('vl_http_end', null, ['number', 'number', 'number', 'number', 'string'],
                 [id, completed ? 1 : 0, status, overLimit ? 1 : 0, error]);
    Module._vl_wake();
  }
  async function fetchRun(id, url, totalMs, maxBytes, controller) {
    let status = 0;
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; controller.abort(); }, totalMs);
    try {
      const res = await fetch(url, {signal: controller.signal, cache: 'no-store'});
      status = res.status;
      const reader = res.body.getReader();
      let total = 0;
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        total += part.value.length;
        if (total > maxBytes) {
          controller.abort();
          return fetchEnd(id, false, status, true, 'body over ' + maxBytes + ' bytes');
        }
        const p = Module._malloc(part.value.length);
        HEAPU8.set(part.value, p);
        Module._vl_http_chunk(id, p, part.value.length);
        Module._free(p);
      }
      fetchEnd(id, true, status, false, '');
    } catch (e) {
      if (!transfers.has(id)) return;  // cancelled
      fetchEnd(id, false, status, false, timedOut ? 'timed out after ' + totalMs + ' ms' : String(e.message || e));
    } finally {
      clearTimeout(timer);
    }
  }

  return {
    fetchStart(id, url, totalMs, maxBytes) {
      const controller = new AbortController();
      transfers.set(id, controller);
      fetchRun(id, url, totalMs, maxBytes, controller);
    },
    fetchCancel(id) {
      const controller = transfers.get(id);
      transfers.delete(id);
      if (controller) controller.abort();
    },
    pixelWidth: () => canvas.width,
    pixelHeight: () => canvas.height,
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
      const r = canvas.getBoundingClientRect();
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
    hideIndicator() { if (indicator) indicator.hidden = true; },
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
          this.record.push(['image', bitmap, [at[0], 0, 0, 1, at[4] + at[0] * bw / 2, at[5] + bh / 2], alpha, bw, bh]);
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
        this.record.push(['text', text, fontFamily(font) + ' ' + size + 'px "Liberation Sans"', m, alpha, baseline,
                          css(r, g, b, a)]);
      }
      // Drawn at the size it has on the screen, with the scale taken out of the transform: an
      // engine that lays glyphs out at the font's nominal size and then scales the result
      // (WebKit) rounds each advance to a whole pixel of the small content size, and the text
      // comes out wider and unevenly spaced. The app's own measures are of the final size too.
      const scale = Math.hypot(m[0], m[1]) || 1;
      target.setTransform(m[0] / scale, m[1] / scale, m[2] / scale, m[3] / scale, m[4], m[5]);
      target.globalAlpha = alpha;
      target.fillStyle = css(r, g, b, a);
      target.font = fontFamily(font) + ' ' + (size * scale) + 'px "Liberation Sans"';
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
    showAlert(title, message, buttons) {
      alertBox = document.createElement('div');
      alertBox.setAttribute('role', 'alertdialog');
      alertBox.style.cssText = 'position:fixed;inset:0;display:flex;align-items:center;justify-content:center;' +
          'background:rgba(0,0,0,.4);z-index:20;font:16px "Liberation Sans",sans-serif';
      const panel = document.createElement('div');
      panel.style.cssText = 'background:#fff;color:#000;border-radius:12px;padding:16px;max-width:80%;text-align:center';
      const t = document.createElement('h2');
      t.textContent = title;
      t.style.cssText = 'font-size:18px;margin:0 0 8px';
      const p = document.createElement('p');
      p.textContent = message;
      panel.append(t, p);
      buttons.forEach((label, i) => {
        const b = document.createElement('button');
        b.textContent = label;
        // In the app's own face and colours, not each engine's default button.
        b.style.cssText = 'margin:4px;padding:8px 16px;font:inherit;color:#fff;background:#1c6d8c;border:0;' +
            'border-radius:8px;-webkit-appearance:none;appearance:none';
        b.addEventListener('click', () => {
          alertBox.remove();
          alertBox = null;
          Module._vl_alert_closed(i + 1);
        });
        panel.appendChild(b);
      });
      alertBox.appendChild(panel);
      document.body.appendChild(alertBox);
    },
    // The overlay's rectangle comes in canvas pixels. A page that will not show in the frame is
    // opened in a new tab instead, with a console line, where that can be told: a page of the
    // app's own origin that refuses to be framed loads as an error page we may not read (its
    // document null); a page that has not loaded 10 s after it was asked for (no answer, or no
    // network). A page of another origin that refuses to be framed cannot be told from one that
    // shows: both are documents we may not read, and their headers are not ours to see; its frame
    // stays empty until the app's close button takes it away.
    showOverlay(url, x, y, w, h) {
      const r = canvas.getBoundingClientRect();
      const sx = r.width / canvas.width, sy = r.height / canvas.height;
      if (!overlay) {
        overlay = document.createElement('iframe');
        overlay.title = 'Web page';  // what a screen reader calls the frame
        overlay.style.cssText = 'position:fixed;border:0;background:#fff;z-index:10';
        overlay.addEventListener('load', () => {
          clearTimeout(overlayTimer);
          const shown = overlay.dataset.url;
          let sameOrigin = false;
          try { sameOrigin = new URL(shown, location.href).origin === location.origin; } catch (e) { /* no URL */ }
          let readable = false;
          try { readable = overlay.contentDocument !== null; } catch (e) { /* not ours to read */ }
          if (sameOrigin && !readable) openInstead(shown, 'refused to be framed');
        });
      }
      if (overlay.dataset.url !== url) {
        overlay.dataset.url = url;
        overlay.src = url;
        clearTimeout(overlayTimer);
        overlayTimer = setTimeout(() => openInstead(url, 'did not load in the frame within 10 s'), 10000);
      }
      // Put in the page once its address is set: an empty frame would load about:blank first.
      if (!overlay.isConnected) document.body.appendChild(overlay);
      overlay.style.left = (r.left + x * sx) + 'px';
      overlay.style.top = (r.top + y * sy) + 'px';
      overlay.style.width = (w * sx) + 'px';
      overlay.style.height = (h * sy) + 'px';
    },
    hideOverlay() {
      clearTimeout(overlayTimer);
      if (overlay) { overlay.remove(); overlay = null; }
    },
    // A telephone address goes to the phone's dialler through a hidden frame of the page's own,
    // never through the app's page itself: an engine with nothing to hand the address to takes
    // the page that follows it away (WebKit went to about:blank, and the app was gone). The
    // browser does not say whether anything took it, so it counts as handed on. A page or a map
    // goes to a new tab, refused when the browser gives no window (a pop-up blocker).
    openUrl(url) {
      if (url.startsWith('tel:')) {
        let dial = document.getElementById('vl-dial');
        if (!dial) {
          dial = document.createElement('iframe');
          dial.id = 'vl-dial';
          dial.title = 'Dialler';
          dial.setAttribute('aria-hidden', 'true');
          dial.tabIndex = -1;
          dial.style.display = 'none';
          document.body.appendChild(dial);
        }
        dial.src = url;  // set afresh on every call, so the same number can be called again
        return 1;
      }
      return openTab(url) ? 1 : 0;
    },
    vibrate() {
      if (navigator.vibrate) navigator.vibrate(50);
    },
    load() {
      try {
        return window.localStorage.getItem(storageKey);
      } catch (e) {
        console.warn('settings: the browser refuses storage (' + e.name + '); starting from the defaults');
        storageWarned = true;
        return null;
      }
    },
    save(text) {
      try {
        window.localStorage.setItem(storageKey, text);
        return 1;
      } catch (e) {
        if (!storageWarned) console.warn('settings: the browser refuses storage (' + e.name + '); kept for this visit only');
        storageWarned = true;
        return 0;
      }
    },
    runtimeReady() { running = true; },
    // Whether the module runs (input before that is dropped); the app's clock brought to the
    // moment an input event happened, before it is delivered.
    isRunning() { return running; },
    inputAt,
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
})();

// The fonts, for the measurer (into the module's file system) and for the canvas.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  ENV.VL_FONT_DIR = '/fonts';
  FS.mkdir('/fonts');
  // (No destructuring here: this emscripten's JavaScript optimiser mangles it.)
  const fonts = [{file: 'LiberationSans-Regular.ttf', weight: 'normal'}, {file: 'LiberationSans-Bold.ttf', weight: 'bold'}];
  fonts.forEach((font) => {
    const file = font.file, weight = font.weight;
    addRunDependency('font ' + file);
    fetch('fonts/' + file).then((r) => r.arrayBuffer()).then((data) => {
      FS.writeFile('/fonts/' + file, new Uint8Array(data));
      const face = new FontFace('Liberation Sans', data, {weight});
      document.fonts.add(face);
      return face.load();
    }).then(() => removeRunDependency('font ' + file), (e) => {
      console.warn('font ' + file + ' could not be loaded: ' + e);
      removeRunDependency('font ' + file);
    });
  });
});

// Scripts in the page: window.vertalineRunScript(text, width, height) returns the output
// (the dumps) of a headless run on the virtual clock; ?script=ADDRESS runs one at start and
// leaves its output in window.vertalineScriptOutput.
Module.onRuntimeInitialized = () => {
  Module.vl.runtimeReady();
  window.vertalineRunScript = (text, width, height) => {
    const p = Module.ccall('vl_run_script', 'number', ['string', 'number', 'number'],
                           [text, width || 960, height || 640]);
    const out = UTF8ToString(p);
    Module._free(p);
    return out;
  };
  // For tests: the live app's scene, alert, overlay and opened addresses; a content point in CSS
  // pixels of the page.
  window.vertalineState = () => {
    const p = Module._vl_state();
    const out = JSON.parse(UTF8ToString(p));
    Module._free(p);
    return out;
  };
  window.vertalineContentPoint = (x, y) => {
    const canvas = Module.canvas || document.querySelector('canvas');
    const r = canvas.getBoundingClientRect();
    return [r.left + Module._vl_content_to_canvas(x, y, 0) * r.width / canvas.width,
            r.top + Module._vl_content_to_canvas(x, y, 1) * r.height / canvas.height];
  };
  // For the frame-cost benchmark (bench/web/frame.mjs): draw(n) draws the current picture n
  // times through the app's renderer and returns milliseconds (the canvas read back once at the
  // end, so the drawing has been carried out); recordFrame() draws it once and keeps that
  // frame's drawing calls in `frame` (images, transforms, opacities, texts, masks) for the
  // benchmark's plain JavaScript to replay on the same canvas, returning how many of each.
  window.vertalineBench = {
    frame: null,
    rasters: () => JSON.parse(JSON.stringify(Module.vl.rasterCounts)),
    recordFrame() {
      Module.vl.record = [];
      Module._vl_bench_draw(1);
      this.frame = Module.vl.record;
      Module.vl.record = null;
      const counts = {};
      for (const call of this.frame) counts[call[0]] = (counts[call[0]] || 0) + 1;
      return counts;
    },
    draw(n) {
      const start = performance.now();
      Module._vl_bench_draw(n);
      (Module.canvas || document.querySelector('canvas')).getContext('2d').getImageData(0, 0, 1, 1);
      return performance.now() - start;
    },
  };
  const params = new URLSearchParams(location.search);
  const script = params.get('script');
  if (script) {
    const size = (params.get('screen') || '960x640').split('x').map(Number);
    const w = size[0], h = size[1];
    fetch(script).then((r) => r.text()).then((text) => {
      window.vertalineScriptOutput = window.vertalineRunScript(text, w, h);
    });
  }
};
