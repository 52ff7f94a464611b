// Service worker of the Vertaline site: keeps the app, its fonts and its artwork so the app starts
// without a network, and never keeps a clinic feed (each list is fetched fresh, and offline the
// app's own failure alert shows). scripts/package-web fills in the build id and the file list.
//
// Updates: the page registers this file on every start; the browser fetches it past any cache
// and, when a new build has been published, installs the new worker, which fills a cache of its
// own name. On activation it deletes every older cache and takes over the open pages, which
// reload once to show the new build.

const BUILD_ID = "%BUILD_ID%";
const CACHE = "vertaline-" + BUILD_ID;
const PRECACHE = ["%PRECACHE%"];

// Feeds and anything else that must come from the network every time.
const NEVER_CACHED = [/\/RSS_App\//];

self.addEventListener("install", (event) => {
  addStaticRoutes(event);
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // cache: "no-cache" asks the server whether what the browser's HTTP cache holds (the
      // files the page has just loaded) is this build's: unchanged files cost a 304, not a
      // second download of the app on the first visit.
      await cache.addAll(PRECACHE.map((url) => new Request(url, { cache: "no-cache" })));
      await self.skipWaiting();
    })(),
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
      await self.clients.claim();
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
