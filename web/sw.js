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
// Should the browser empty the cache while this worker is active (WebKit does so after a window
// of another origin), the requests go to the network meanwhile, and the worker fills its cache
// again, checked as at install, when the page next tells it that it has started.

const BUILD_ID = "%BUILD_ID%";
const CACHE = "vertaline-" + BUILD_ID;
const FILES = ["%PRECACHE%"];

// Feeds and anything else that must come from the network every time.
const NEVER_CACHED = [/\/RSS_App\//];

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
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
    if (!response.ok) {
      why = `${entry.url}: status ${response.status}`;
      continue;
    }
    const body = await response.arrayBuffer();
    const digest = hex(await self.crypto.subtle.digest("SHA-256", body));
    if (body.byteLength === entry.size && digest === entry.sha256) {
      const type = response.headers.get("Content-Type");
      return new Response(body, { status: 200, headers: type ? { "Content-Type": type } : {} });
    }
    why = `${entry.url}: ${body.byteLength} bytes with SHA-256 ${digest}, not this build's ${entry.size} bytes`;
  }
  throw new Error(why);
}

// Fetches and checks every listed file, then stores them all: the cache is written only once
// the whole build has arrived.
async function fillCache() {
  const responses = await Promise.all(FILES.map(fetchChecked));
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map((entry, i) => cache.put(new URL(entry.url, self.registration.scope).href, responses[i])));
}

async function cacheIsWhole() {
  if (!(await caches.has(CACHE))) return false;
  const cache = await caches.open(CACHE);
  const stored = new Set((await cache.keys()).map((request) => request.url));
  return FILES.every((entry) => stored.has(new URL(entry.url, self.registration.scope).href));
}

let refilling = null;
function refillIfEmptied() {
  refilling ??= (async () => {
    try {
      if (!(await cacheIsWhole())) await fillCache();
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
    fillCache().catch(async (error) => {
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
  const inScope = (pathname) => new URLPattern({ protocol: scope.protocol.slice(0, -1), hostname: scope.hostname,
                                                 port: scope.port, pathname, search: "" });
  const escape = (text) => text.replace(/[\\:*?+(){}]/g, "\\$&");
  event.addRoutes([
    { condition: { urlPattern: inScope(escape(scope.pathname) + "*/RSS_App/*") }, source: "network" },
    { condition: { urlPattern: inScope(escape(scope.pathname) + "RSS_App/*") }, source: "network" },
    { condition: { urlPattern: inScope(escape(scope.pathname) + "*"), requestMethod: "GET" }, source: { cacheName: CACHE } },
  ]).catch((error) => console.warn("service worker routes:", error));
}

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name !== CACHE && name.startsWith("vertaline-")) await caches.delete(name);
      }
    })(),
  );
});

// The page's word that it has started: the cache is checked (and filled again if a browser
// emptied it), and a page of this very build that no worker controls yet (a first visit) is
// taken over, so its later requests come from the cache. A page of another build is left to
// the network: it never gets this build's files. (The page says so to the active worker only.)
self.addEventListener("message", (event) => {
  const message = event.data || {};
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
      const hit = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
      if (hit) return hit;
      return fetch(request);
    })(),
  );
});
