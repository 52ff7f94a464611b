// The Node runner's downloads (linked with --js-library into the runner only): the HTTP client
// of platform/web/node_http_client.cpp. wasm cannot wait for a promise without Asyncify, so
// each GET runs in a child Node process (node_fetch_child.js, copied beside the runner, applies
// the app's transfer policy while the body streams) and the runner waits for it with
// execFileSync.
'use strict';

mergeInto(LibraryManager.library, {
  // Runs the GET and leaves its result for vl_js_take_http_result (library_http_result.js).
  vl_js_node_get__deps: ['$vlHttpResult'],
  vl_js_node_get: function(url, totalMs, maxBytes, maxRedirects, stallRate, stallMs) {
    const child = require('child_process');
    const script = require('path').join(__dirname, 'node_fetch_child.js');
    const args = [script, UTF8ToString(url), totalMs, maxBytes, maxRedirects, stallRate, stallMs].map(String);
    let output;
    try {
      output = child.execFileSync(
          process.execPath, args, { maxBuffer: maxBytes + (1 << 20), stdio: ['ignore', 'pipe', 'ignore'] });
    } catch (e) {
      output = Buffer.from(JSON.stringify({ status: 0, completed: false, error: 'fetch process failed' }) + '\n');
    }
    // One line of JSON ({status, completed, error}), then the body's bytes.
    const nl = output.indexOf(10);
    const head = JSON.parse(output.subarray(0, nl).toString());
    vlHttpResult.leave(
        { status: head.status, completed: head.completed, error: head.error, body: output.subarray(nl + 1) });
  },
});
