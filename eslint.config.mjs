// The JavaScript's lint rules (scripts/check-js runs ESLint, pinned in tests/web/package.json):
// ESLint's recommended rules, written out here so that this file needs no package of its own,
// and the globals of each kind of file.
const recommended = {
  "constructor-super": "error", "for-direction": "error", "getter-return": "error", "no-async-promise-executor": "error",
  "no-case-declarations": "error", "no-class-assign": "error", "no-compare-neg-zero": "error",
  "no-cond-assign": "error", "no-const-assign": "error", "no-constant-binary-expression": "error",
  "no-constant-condition": ["error", { checkLoops: false }], "no-control-regex": "error", "no-debugger": "error",
  "no-delete-var": "error", "no-dupe-args": "error", "no-dupe-class-members": "error", "no-dupe-else-if": "error",
  "no-dupe-keys": "error", "no-duplicate-case": "error", "no-empty": ["error", { allowEmptyCatch: true }],
  "no-empty-character-class": "error", "no-empty-pattern": "error", "no-ex-assign": "error",
  "no-fallthrough": "error", "no-func-assign": "error", "no-global-assign": "error", "no-import-assign": "error",
  "no-invalid-regexp": "error", "no-irregular-whitespace": "error", "no-loss-of-precision": "error",
  "no-misleading-character-class": "error", "no-new-native-nonconstructor": "error", "no-obj-calls": "error",
  "no-octal": "error", "no-prototype-builtins": "error", "no-redeclare": "error", "no-regex-spaces": "error",
  "no-self-assign": "error", "no-setter-return": "error", "no-shadow-restricted-names": "error",
  "no-sparse-arrays": "error", "no-this-before-super": "error", "no-undef": "error", "no-unexpected-multiline": "error",
  "no-unreachable": "error", "no-unsafe-finally": "error", "no-unsafe-negation": "error",
  "no-unsafe-optional-chaining": "error", "no-unused-labels": "error", "no-unused-private-class-members": "error",
  "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }], "no-useless-backreference": "error",
  "no-useless-catch": "error", "no-useless-escape": "error", "no-with": "error", "require-yield": "error",
  "use-isnan": "error", "valid-typeof": "error",
};

const browser = Object.fromEntries(
  ["window", "document", "navigator", "location", "history", "performance", "console", "fetch", "URL",
   "URLSearchParams", "Image", "FontFace", "AbortController", "TextEncoder", "TextDecoder", "DataView", "Event",
   "CustomEvent", "MutationObserver", "PerformanceObserver", "OffscreenCanvas", "HTMLAnchorElement", "WebAssembly",
   "XMLHttpRequest", "createImageBitmap", "requestAnimationFrame", "requestIdleCallback", "setTimeout",
   "clearTimeout", "setInterval", "clearInterval", "devicePixelRatio", "visualViewport", "caches", "self",
   "Response", "Request", "Headers", "Blob", "getComputedStyle", "localStorage", "DOMException", "addEventListener",
   "HTMLImageElement", "URLPattern"].map((name) => [name, "readonly"]));
const node = Object.fromEntries(
  ["process", "Buffer", "require", "module", "__dirname", "console", "setTimeout", "clearTimeout", "setInterval",
   "clearInterval", "URL", "URLSearchParams", "fetch", "AbortController", "TextEncoder", "TextDecoder",
   "performance", "WebAssembly", "Response", "AbortSignal"].map((name) => [name, "readonly"]));
// What emscripten gives a --js-library or --pre-js file: its compiler's and its runtime's
// names, the module's exports (_vl_*) and our libraries' objects.
const emscripten = Object.fromEntries(
  ["mergeInto", "LibraryManager", "Module", "UTF8ToString", "stringToNewUTF8", "HEAPU8", "FS", "ENV",
   "addRunDependency", "removeRunDependency", "_malloc", "_free", "vlPage", "vlCanvas", "vlInput", "vlDialogs",
   "vlStorage", "vlNetwork", "vlSemantics", "vlHttpResult", "vlTestHooks", "vlMakeCanvas", "vlMakeInput", "vlMakeDialogs",
   "vlMakeNetwork", "vlMakeSemantics", "_vl_wake", "_vl_input_at", "_vl_pointer", "_vl_key", "_vl_lifecycle",
   "_vl_alert_closed", "_vl_http_chunk", "_vl_http_end", "_vl_semantics_activate", "_vl_run_script", "_vl_state",
   "_vl_bench_draw", "_vl_content_to_canvas", "_vl_open_link"].map((name) => [name, "readonly"]));

export default [
  { ignores: ["**/node_modules/**", "build*/**"] },
  { files: ["**/*.js", "**/*.mjs"], rules: recommended, languageOptions: { ecmaVersion: 2022 } },
  {
    files: ["platform/web/js/*.js", "app/web/*.js"],
    ignores: ["platform/web/js/library_node_http.js"],
    languageOptions: { sourceType: "script", globals: { ...browser, ...emscripten } },
  },
  // The Node runner's own: its set-up and its downloads.
  {
    files: ["platform/web/node_pre.js", "platform/web/js/library_node_http.js"],
    languageOptions: { sourceType: "script", globals: { ...node, ...emscripten } },
  },
  { files: ["platform/web/node_fetch_child.js"], languageOptions: { sourceType: "commonjs", globals: node } },
  { files: ["web/sw.js", "tests/web/fixture/*.js"], languageOptions: { sourceType: "script", globals: browser } },
  { files: ["tests/web/**/*.mjs", "bench/web/*.mjs"], languageOptions: { sourceType: "module", globals: { ...node, ...browser } } },
];
