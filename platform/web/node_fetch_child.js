// One GET for the headless runner under Node (platform/web/node_http_client.cpp), run as a
// child process:
//   node node_fetch_child.js URL TOTAL_MS MAX_BYTES MAX_REDIRECTS STALL_BYTES_PER_S STALL_MS
// Writes one line of JSON ({status, completed, error}) and then the body bytes that arrived.
// The transfer policy is the app's (platform/services/http_client.h): redirects followed here,
// one hop at a time, at most MAX_REDIRECTS and only to http or https; the whole transfer within
// TOTAL_MS; abandoned when fewer than STALL_BYTES_PER_S x STALL_MS / 1000 body bytes arrived
// over the last STALL_MS (checked every second, as the native client does); the body counted
// as it arrives; failures in the policy's own short words.
'use strict';
const [url, totalMs, maxBytes, maxRedirects, stallRate, stallMs] =
    process.argv.slice(2).map((a, i) => (i ? Number(a) : a));

function out(status, completed, error, chunks) {
  process.stdout.write(JSON.stringify({ status, completed, error }) + '\n');
  for (const c of chunks) process.stdout.write(c);
}

// The low-speed rule of StallWatch (http_client.cpp): samples at most one a second; stalled
// once a whole window has passed with fewer bytes than it needs.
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

(async () => {
  const chunks = [];
  let status = 0;
  let total = 0;
  let why = '';
  const began = Date.now();
  const controller = new AbortController();
  const stalled = stallWatch(stallRate, stallMs);
  const fail = (reason) => {
    if (!why) why = reason;
    controller.abort();
  };
  const timer = setTimeout(() => fail('timed out'), totalMs);
  const ticker = setInterval(() => {
    if (stalled(Date.now() - began, total)) fail('stalled');
  }, 1000);
  stalled(0, 0);
  let ended = false;
  const end = (completed, error) => {
    // Once: leaving the body's loop early can still throw into the catch below.
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    clearInterval(ticker);
    out(status, completed, error, completed || !error.startsWith('body over') ? chunks : []);
  };
  try {
    let address = url;
    let res;
    for (let hop = 0;; ++hop) {
      res = await fetch(address, { redirect: 'manual', signal: controller.signal });
      const location = res.headers.get('location');
      if (res.status >= 300 && res.status < 400 && location) {
        status = res.status;
        res.body?.cancel().catch(() => {});
        if (hop >= maxRedirects) return end(false, 'redirect refused');
        address = new URL(location, address).href;
        if (!/^https?:/.test(address)) return end(false, 'redirect refused');
        continue;
      }
      break;
    }
    status = res.status;
    for await (const c of res.body) {
      total += c.length;
      if (total > maxBytes) {
        controller.abort();
        return end(false, 'body over the size limit');
      }
      chunks.push(c);
    }
    end(true, '');
  } catch (e) {
    end(false, why || (status ? 'cut short' : 'no response'));
  }
})();
