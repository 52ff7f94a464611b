// The network (linked with --js-library): the downloads of the page's HTTP client
// (platform/web/browser_http_client.cpp) through the browser's fetch, streamed into the
// module as they arrive.
'use strict';

mergeInto(LibraryManager.library, {
  $vlNetwork: '=null',
  $vlNetwork__deps: ['$vlMakeNetwork'],
  $vlNetwork__postset: 'vlNetwork = vlMakeNetwork();',
  $vlMakeNetwork__deps: ['$vlPage', 'malloc', 'free'],
  $vlMakeNetwork: function() {
    // Downloads for the page's HTTP client (browser_http_client.cpp).
    const transfers = new Map();  // id -> AbortController
    function fetchEnd(id, completed, status, overLimit, error) {
      transfers.delete(id);
      vlPage.withString(error, (text) => _vl_http_end(id, completed ? 1 : 0, status, overLimit ? 1 : 0, text));
      _vl_wake();
    }
    async function fetchRun(id, url, totalMs, maxBytes, controller) {
      let status = 0;
      let timedOut = false;
      const timer = setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, totalMs);
      try {
        const res = await fetch(url, { signal: controller.signal, cache: 'no-store' });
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
          const p = _malloc(part.value.length);
          HEAPU8.set(part.value, p);
          _vl_http_chunk(id, p, part.value.length);
          _free(p);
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
    };
  },

  vl_js_fetch_start__deps: ['$vlNetwork'],
  vl_js_fetch_start: function(
      id, url, totalMs, maxBytes) { vlNetwork.fetchStart(id, UTF8ToString(url), totalMs, maxBytes); },
  vl_js_fetch_cancel__deps: ['$vlNetwork'],
  vl_js_fetch_cancel: function(id) { vlNetwork.fetchCancel(id); },
});
