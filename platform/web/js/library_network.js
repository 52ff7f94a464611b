// The network (linked with --js-library): the downloads of the page's HTTP clients
// (platform/web/browser_http_client.cpp): the app's through the browser's fetch, streamed into
// the module as they arrive, and the scripted runs' synchronous one.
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
    // The app's transfer policy (platform/services/http_client.h), as far as a page's fetch lets
    // it be kept: the whole transfer within totalMs; abandoned when fewer than stallRate x
    // stallMs / 1000 body bytes arrived over the last stallMs (the StallWatch rule, checked every
    // second); the body counted as it arrives; failures in the policy's own words. Redirects: a
    // page's fetch shows no hop of a chain, so the browser's own limit (20) holds and only "a
    // redirect was refused" can be told: the first request does not follow, and when it meets a
    // redirect the second one does; if that fails, the redirect was refused.
    function stallWatch(rate, windowMs) {
      const need = rate * Math.floor(windowMs / 1000);
      const samples = [];
      return (now, bytes) => {
        if (!samples.length || now - samples[samples.length - 1].ms >= 1000) samples.push({ ms: now, bytes });
        let old = 0;
        while (old + 1 < samples.length && now - samples[old + 1].ms >= windowMs) ++old;
        samples.splice(0, old);
        return now - samples[0].ms >= windowMs && bytes - samples[0].bytes < need;
      };
    }
    async function fetchRun(id, url, totalMs, maxBytes, stallRate, stallMs, controller) {
      let status = 0;
      let total = 0;
      let why = '';
      let redirected = false;
      const began = performance.now();
      const stalled = stallWatch(stallRate, stallMs);
      stalled(0, 0);
      const stop = (reason) => {
        if (!why) why = reason;
        controller.abort();
      };
      const timer = setTimeout(() => stop('timed out'), totalMs);
      const ticker = setInterval(() => {
        if (stalled(performance.now() - began, total)) stop('stalled');
      }, 1000);
      try {
        const options = { signal: controller.signal, cache: 'no-store', credentials: 'same-origin' };
        let res = await fetch(url, Object.assign({ redirect: 'manual' }, options));
        if (res.type === 'opaqueredirect') {
          redirected = true;
          res = await fetch(url, options);
        }
        status = res.status;
        const reader = res.body.getReader();
        for (;;) {
          const part = await reader.read();
          if (part.done) break;
          total += part.value.length;
          if (total > maxBytes) {
            controller.abort();
            return fetchEnd(id, false, status, true, 'body over the size limit');
          }
          const p = _malloc(part.value.length);
          HEAPU8.set(part.value, p);
          _vl_http_chunk(id, p, part.value.length);
          _free(p);
        }
        fetchEnd(id, true, status, false, '');
      } catch (e) {
        if (!transfers.has(id)) return;  // cancelled
        fetchEnd(
            id, false, status, false,
            why ||
                (status         ? 'cut short' :
                     redirected ? 'redirect refused' :
                                  'no response'));
      } finally {
        clearTimeout(timer);
        clearInterval(ticker);
      }
    }

    return {
      fetchStart(id, url, totalMs, maxBytes, stallRate, stallMs) {
        const controller = new AbortController();
        transfers.set(id, controller);
        fetchRun(id, url, totalMs, maxBytes, stallRate, stallMs, controller);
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
      id, url, totalMs, maxBytes, stallRate,
      stallMs) { vlNetwork.fetchStart(id, UTF8ToString(url), totalMs, maxBytes, stallRate, stallMs); },
  vl_js_fetch_cancel__deps: ['$vlNetwork'],
  vl_js_fetch_cancel: function(id) { vlNetwork.fetchCancel(id); },

  // The scripted runs' GET (only the test build's module links it): a synchronous request (the
  // page's script run is headless, its clock stands still, and each step must see the transfer
  // ended). Bytes come through as x-user-defined text, the one way a synchronous request on the
  // page's thread gives them. The result is left for vl_js_take_http_result
  // (library_http_result.js).
  vl_js_fetch_now__deps: ['$vlHttpResult'],
  vl_js_fetch_now: function(url, maxBytes) {
    let status = 0;
    let body = new Uint8Array(0);
    let error = '';
    let completed = false;
    try {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', UTF8ToString(url), false);
      xhr.overrideMimeType('text/plain; charset=x-user-defined');
      xhr.send(null);
      status = xhr.status;
      const text = xhr.responseText;
      if (text.length > maxBytes) {
        error = 'body over the size limit';
      } else {
        body = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) body[i] = text.charCodeAt(i) & 255;
        completed = true;
      }
    } catch (e) {
      error = 'no response';
    }
    vlHttpResult.leave({ status, completed, error, body });
  },
});
