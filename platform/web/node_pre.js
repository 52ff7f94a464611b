// Set-up of the headless runner under Node (linked before emscripten's start-up code).

// The process's environment, as the native binary sees it (VL_FONT_DIR, HOME, XDG_*, TMPDIR):
// emscripten otherwise gives the program an environment of its own, whose HOME of
// /home/web_user made the runner keep its caches there on the real file system.
Module['preRun'] = [].concat(Module['preRun'] || [], function() { Object.assign(ENV, process.env); });

// Each function is compiled on its first call instead of the whole module before main: most
// of the module (font loading, the scenes not played) runs once or never. Measured on the
// 100,000-event benchmark script: 0.47 s against 0.55 s (start-up 0.25 s against 0.30 s).
require('v8').setFlagsFromString('--wasm-lazy-compilation');
