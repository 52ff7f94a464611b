// One GET for the headless runner under Node (platform/web/node_http_client.cpp), run as a
// child process: node node_fetch_child.js URL TOTAL_MS MAX_BYTES MAX_REDIRECTS. Writes one
// line of JSON ({status, completed, error}) and then the body bytes that arrived.
'use strict';
const [url, totalMs, maxBytes, maxRedirects] = process.argv.slice(2);

function out(status, completed, error, chunks) {
  process.stdout.write(JSON.stringify({status, completed, error}) + '\n');
  for (const c of chunks) process.stdout.write(c);
}

(async () => {
  const chunks = [];
  let status = 0;
  const signal = AbortSignal.timeout(Number(totalMs));
  try {
    let address = url;
    let res;
    for (let hop = 0; ; ++hop) {
      res = await fetch(address, {redirect: 'manual', signal});
      const location = res.headers.get('location');
      if (res.status >= 300 && res.status < 400 && location) {
        if (hop >= Number(maxRedirects)) return out(res.status, false, 'too many redirects', []);
        address = new URL(location, address).href;
        if (!/^https?:/.test(address)) return out(res.status, false, 'redirect to a non-http address', []);
        continue;
      }
      break;
    }
    status = res.status;
    let total = 0;
    for await (const c of res.body) {
      total += c.length;
      if (total > Number(maxBytes)) return out(status, false, 'body over the size limit', []);
      chunks.push(c);
    }
    out(status, true, '', chunks);
  } catch (e) {
    const why = e.name === 'TimeoutError' ? 'timed out' : String((e.cause && e.cause.message) || e.message);
    out(status, false, why, chunks);
  }
})();
