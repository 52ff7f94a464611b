// Service worker of the Vertaline site: keeps the app, its fonts and its artwork so the app starts
// without a network, and never keeps a clinic feed (each list is fetched fresh, and offline the
// app's own failure alert shows). scripts/package-web fills in the build id and the list of the
// build's files, each with its size and SHA-256.
//
// What this worker keeps is exactly its build: a file goes into the cache only when its bytes
// match the list, and nothing else is ever written there (a page, a feed, anything a framed
// page asks for is passed to the network and never stored). Installing fetches and checks every
// listed file first and stores them only then; when one is missing, answered with an error or
// with other bytes (a half-copied publish, a host answering a missing file with its index.html
// and a 200), the install fails, its cache is removed, and the build already installed keeps
// serving, online and offline. The browser tries again at a later start.
//
// Taking over: the new worker does not skip waiting and reloads nothing. It becomes active once
// no page of the old build is open, that is at the app's next start; until then every open page
// goes on with the build it was loaded with (the old worker and its cache). On activation it
// deletes the older caches.
//
// Should the browser empty the cache while this worker is active (it may drop a site's storage
// at any time; WebKit leaves the cache there without its entries after a window of another
// origin), the requests go to the network meanwhile, and the worker puts back what is missing,
// each file checked as at install: a file the page asks for and the network gives is put back
// at once, and the rest is fetched then, when the worker is activated, when the page has
// started and whenever the page comes back into view (while a network is likely there, before
// a start without one).

const BUILD_ID = "%BUILD_ID%";
const CACHE = "vertaline-" + BUILD_ID;
const FILES = ["%PRECACHE%"];

// Feeds and anything else that must come from the network every time.
const NEVER_CACHED = [/\/RSS_App\//];

function hex(buffer) { return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join(""); }

const addressOf = (entry) => new URL(entry.url, self.registration.scope).href;
// The listed files by their address (the page is listed as "./" and as "index.html").
const LISTED = new Map(FILES.map((entry) => [addressOf(entry), entry]));

// A network answer as this build's file `entry`: a response to store when its bytes are the
// listed ones, else the reason they are not.
async function checked(entry, response) {
  if (!response.ok) return { why: `${entry.url}: status ${response.status}` };
  const body = await response.arrayBuffer();
  const digest = hex(await self.crypto.subtle.digest("SHA-256", body));
  if (body.byteLength !== entry.size || digest !== entry.sha256) {
    return {
      why: `${entry.url}: ${body.byteLength} bytes with SHA-256 ${digest}, not this build's ${entry.size} bytes`
    };
  }
  const type = response.headers.get("Content-Type");
  return { response: new Response(body, { status: 200, headers: type ? { "Content-Type": type } : {} }) };
}

// A listed file fetched and checked against the list. First revalidated ("no-cache": what the
// browser's HTTP cache holds from the page's own load costs a 304), and should those bytes not
// match (an old wrong answer kept by the HTTP cache), once more past that cache.
async function fetchChecked(entry) {
  let why = "";
  for (const cache of ["no-cache", "reload"]) {
    let response;
    try {
      response = await fetch(new Request(entry.url, { cache }));
    } catch (error) {
      throw new Error(`${entry.url}: ${error.message}`);
    }
    const result = await checked(entry, response);
    if (result.response) return result.response;
    why = result.why;
  }
  throw new Error(why);
}

// Fetches and checks the listed files (`entries`) and stores them: at install (`whole`) only
// once every one has arrived, so a build is kept whole or not at all (else it throws the first
// failure); in a refill each file that arrived with its own bytes (one the host answers wrongly
// stays out, and a start takes it from the network until the next try). Returns how many it
// stored.
async function fillCache(entries, whole) {
  const results = await Promise.allSettled(entries.map(fetchChecked));
  const failed = results.find((result) => result.status === "rejected");
  if (failed && whole) throw failed.reason;
  if (failed) console.warn("service worker: not kept until the next try: " + failed.reason.message);
  const cache = await caches.open(CACHE);
  const arrived = entries.map((entry, i) => [entry, results[i]]).filter(([, result]) => result.status === "fulfilled");
  await Promise.all(arrived.map(([entry, result]) => cache.put(addressOf(entry), result.value)));
  return arrived.length;
}

// The listed files the cache lacks.
async function missingFiles() {
  if (!(await caches.has(CACHE))) return FILES;
  const stored = new Set((await (await caches.open(CACHE)).keys()).map((request) => request.url));
  return FILES.filter((entry) => !stored.has(addressOf(entry)));
}
const cacheIsWhole = async () => (await missingFiles()).length === 0;

// Puts back what a browser took from the cache: the missing files, each checked. The cache
// only ever holds this build's own bytes, so a start from it never mixes builds. A cache that
// keeps nothing put into it (WebKit's, once it has emptied it under an open page: each put
// resolves, and the cache stays empty) is replaced by a new one of the same name, filled
// anew; it held none of the build's files, so nothing is lost.
let refilling = null;
function refillIfEmptied() {
  refilling ??= (async () => {
    try {
      const missing = await missingFiles();
      if (!missing.length) return;
      const stored = await fillCache(missing, false);
      if (stored > 0 && missing.length === FILES.length && (await missingFiles()).length === FILES.length) {
        await caches.delete(CACHE);
        await fillCache(FILES, false);
      }
    } catch (error) {
      console.warn("service worker: the cache of build " + BUILD_ID + " could not be filled again: " + error.message);
    } finally {
      refilling = null;
    }
  })();
  return refilling;
}

self.addEventListener("install", (event) => {
  addStaticRoutes(event);
  event.waitUntil(
      fillCache(FILES, true).catch(async (error) => {
        await caches.delete(CACHE);
        console.warn("service worker: build " + BUILD_ID + " not installed: " + error.message);
        throw error;
      }),
  );
});

// Where the browser can route requests itself (Chromium's static routing), the app's files come
// straight from this build's cache and the feeds straight from the network, without starting
// this worker: a patient opening the app from the home screen otherwise waits for the worker's
// start (about 0.1 s on a phone) before the page's first byte. A file missing from the cache
// goes to the network, as the fetch handler below does. Requests with a query (the automation
// parameters of a test run) are left to the fetch handler, which looks pages up without it.
function addStaticRoutes(event) {
  if (typeof event.addRoutes !== "function" || typeof URLPattern !== "function") return;
  const scope = new URL(self.registration.scope);
  const inScope = (pathname) => new URLPattern(
      { protocol: scope.protocol.slice(0, -1), hostname: scope.hostname, port: scope.port, pathname, search: "" });
  const escape = (text) => text.replace(/[\\:*?+(){}]/g, "\\$&");
  event
      .addRoutes([
        { condition: { urlPattern: inScope(escape(scope.pathname) + "*/RSS_App/*") }, source: "network" },
        { condition: { urlPattern: inScope(escape(scope.pathname) + "RSS_App/*") }, source: "network" },
        {
          condition: { urlPattern: inScope(escape(scope.pathname) + "*"), requestMethod: "GET" },
          source: { cacheName: CACHE }
        },
      ])
      .catch((error) => console.warn("service worker routes:", error));
}

self.addEventListener("activate", (event) => {
  event.waitUntil(
      (async () => {
        for (const name of await caches.keys()) {
          if (name !== CACHE && name.startsWith("vertaline-")) await caches.delete(name);
        }
        await refillIfEmptied();
      })(),
  );
});

// The page's word that it has started: the cache is checked (and filled again if a browser
// emptied it), and a page of this very build that no worker controls yet (a first visit) is
// taken over, so its later requests come from the cache. A page of another build is left to
// the network: it never gets this build's files. (The page says so to the active worker only.)
// The page's word that it is in view again ("shown"): the cache is checked and filled again.
self.addEventListener("message", (event) => {
  const message = event.data || {};
  if (message.type === "shown") {
    event.waitUntil(refillIfEmptied());
    return;
  }
  if (message.type !== "started") return;
  event.waitUntil(
      (async () => {
        await refillIfEmptied();
        if (message.build === BUILD_ID && (await cacheIsWhole())) await self.clients.claim();
      })(),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (NEVER_CACHED.some((pattern) => pattern.test(url.pathname))) return;
  event.respondWith(
      (async () => {
        const cache = await caches.open(CACHE);
        // Pages are looked up without their query (the automation parameters of a test run).
        const page = request.mode === "navigate";
        const hit = await cache.match(request, { ignoreSearch: page });
        if (hit) return hit;
        const response = await fetch(request);
        // A listed file missing from the cache: the network's answer is put back when its bytes
        // are this build's, and whatever else is missing is fetched too.
        const entry = LISTED.get(page ? url.origin + url.pathname : url.href);
        if (entry && response.ok) {
          const copy = response.clone();
          event.waitUntil(
              (async () => {
                const { response: kept } = await checked(entry, copy);
                if (kept) await cache.put(addressOf(entry), kept);
                await refillIfEmptied();
              })()
                  .catch(
                      (error) => console.warn("service worker: " + entry.url + " not kept again: " + error.message)));
        }
        return response;
      })(),
  );
});
