// The result of a GET that JavaScript carried out while the C++ waited (linked with --js-library
// into the page and into the Node runner): the page's scripted runs' synchronous request
// (library_network.js) and the Node runner's child process (library_node_http.js) leave it
// here, and vl_js_take_http_result hands it to the C++ in the one block whose layout
// platform/web/http_result_block.h reads.
'use strict';

mergeInto(LibraryManager.library, {
  $vlHttpResult: {
    pending: null,
    // result: {status, completed, error, body} (a number, a boolean, a string, a Uint8Array).
    leave: function(result) { vlHttpResult.pending = result; },
  },

  // Packs the result left last into a block from malloc and forgets it.
  vl_js_take_http_result__deps: ['$vlHttpResult', 'malloc'],
  vl_js_take_http_result: function() {
    const result = vlHttpResult.pending;
    vlHttpResult.pending = null;
    const error = new TextEncoder().encode(result.error);
    const body = result.body;
    const size = 16 + error.length + body.length;
    const block = _malloc(size);
    const view = new DataView(HEAPU8.buffer, block, size);
    view.setInt32(0, result.status, true);
    view.setInt32(4, result.completed ? 1 : 0, true);
    view.setInt32(8, error.length, true);
    HEAPU8.set(error, block + 12);
    view.setInt32(12 + error.length, body.length, true);
    HEAPU8.set(body, block + 16 + error.length);
    return block;
  },
});
