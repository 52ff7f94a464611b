// The test build's hooks (linked with --js-library into that build only, beside
// page_test_hooks.cpp): what the browser tests, the benchmarks and outside tools drive the page
// with. The published page has none of them.
//
//   window.vertalineRunScript(text, width, height)  the output (the dumps) of a headless run of
//                                                   a script on the virtual clock
//   ?script=ADDRESS[&screen=WxH]                    runs one at start and leaves its output in
//                                                   window.vertalineScriptOutput
//   window.vertalineState()                         the live app's scene, alert, overlay,
//                                                   addresses handed on and frames drawn
//   window.vertalineImagesPending()                 images asked for and not yet in
//   window.vertalineContentPoint(x, y)              a content point in CSS pixels of the page
//   window.vertalineBench                           the frame-cost benchmark's (bench/web)
'use strict';

// Linked after the page's libraries: wherever the page is, the hooks come with it.
LibraryManager.library.$vlPage__deps.push('$vlTestHooks');

mergeInto(LibraryManager.library, {
  $vlTestHooks__deps: ['$vlPage', '$vlCanvas', 'free'],
  $vlTestHooks__postset: 'vlTestHooks.start();',
  $vlTestHooks: {
    start: function() {
      const before = Module.onRuntimeInitialized;
      Module.onRuntimeInitialized = () => {
        if (before) before();
        vlTestHooks.install();
      };
    },
    // A string the module returned, freed.
    taken: function(p) {
      const text = UTF8ToString(p);
      _free(p);
      return text;
    },
    install: function() {
      window.vertalineRunScript = (text, width, height) =>
          vlTestHooks.taken(vlPage.withString(text, (p) => _vl_run_script(p, width || 960, height || 640)));
      window.vertalineState = () => JSON.parse(vlTestHooks.taken(_vl_state()));
      window.vertalineImagesPending = () => vlCanvas.imagesPending();
      window.vertalineContentPoint = (x, y) => {
        const canvas = vlPage.canvas();
        const r = vlPage.view.box();
        return vlPage.view.toViewport(
            r.left + _vl_content_to_canvas(x, y, 0) * r.width / canvas.width,
            r.top + _vl_content_to_canvas(x, y, 1) * r.height / canvas.height);
      };
      // For the frame-cost benchmark (bench/web/frame.mjs): draw(n) draws the current picture n
      // times through the app's renderer and returns milliseconds (the canvas read back once at
      // the end, so the drawing has been carried out); recordFrame() draws it once and keeps
      // that frame's drawing calls in `frame` (images, transforms, opacities, texts, masks) for
      // the benchmark's plain JavaScript to replay on the same canvas, returning how many of
      // each.
      window.vertalineBench = {
        frame: null,
        rasters: () => JSON.parse(JSON.stringify(vlCanvas.rasterCounts)),
        recordFrame() {
          vlCanvas.record = [];
          _vl_bench_draw(1);
          this.frame = vlCanvas.record;
          vlCanvas.record = null;
          const counts = {};
          for (const call of this.frame) counts[call[0]] = (counts[call[0]] || 0) + 1;
          return counts;
        },
        draw(n) {
          const start = performance.now();
          _vl_bench_draw(n);
          vlPage.canvas().getContext('2d').getImageData(0, 0, 1, 1);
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
    },
  },
});
