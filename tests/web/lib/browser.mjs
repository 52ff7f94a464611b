// Debian's chromium driven by playwright-core: the browser every web test and measurement uses.
import {chromium} from "playwright-core";
import fs from "node:fs";

export const chromePath = process.env.CHROME_PATH || "/usr/bin/chromium";

// The sandbox needs user namespaces a root process does not get; only then is it turned off.
export const chromeArgs = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];

// The phones of the tests: landscape, touch, at their real device pixel ratios.
export const phones = {
  dpr3: {viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  dpr2: {viewport: {width: 844, height: 390}, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
};

export function haveChrome() { return fs.existsSync(chromePath); }

export async function launch(options = {}) {
  return chromium.launch({ executablePath: chromePath, args: chromeArgs, ...options });
}

// A profile on disk: what installability checks need (a normal context counts as incognito).
export async function launchPersistent(userDataDir, options = {}) {
  return chromium.launchPersistentContext(userDataDir, { executablePath: chromePath, args: chromeArgs, ...options });
}

// Waits until the page's service worker controls it and has filled its cache.
export async function waitForWorker(page) {
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null, {
    timeout: 30000,
  });
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cached = [];
    for (const name of names) {
      const cache = await caches.open(name);
      for (const request of await cache.keys()) cached.push(new URL(request.url).pathname);
    }
    return { names, cached };
  });
}
