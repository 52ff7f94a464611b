// The three browser engines of the phones, each behind the same small driver: Chromium through
// playwright-core (as the other suites), WebKitGTK through its WebDriver server
// (WebKitWebDriver and MiniBrowser, Debian's webkit2gtk-driver) with selenium-webdriver, and
// Firefox ESR through WebDriver BiDi with puppeteer-core. Every browser is Debian's; nothing is
// downloaded.
//
// A driver works in CSS pixels of the page: goto(url), evaluate(fn, arg) (fn runs in the page,
// a returned promise is awaited), waitFor(fn, arg, ms, what), tap(x, y) as a finger taps (down,
// a pause of 100 ms, up), key(name), screenshot() (a PNG of the viewport at device pixels),
// url(), windows() (how many top-level browsing contexts are open) and close(). `pointer` says
// which pointer the taps use: "touch" where the engine's automation can make touch input,
// "mouse" where it cannot (WebKitWebDriver turns touch actions into mouse events).
import {spawn} from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import {chromium} from "playwright-core";
import {chromePath, chromeArgs} from "./browser.mjs";
import {fingerTap, FINGER_MS} from "./finger.mjs";

export const engineNames = ["chromium", "webkit", "firefox"];

const webkitDriver = process.env.WEBKIT_WEBDRIVER || "/usr/bin/WebKitWebDriver";
const miniBrowser = process.env.WEBKIT_MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const firefoxPath = process.env.FIREFOX_PATH || "/usr/bin/firefox-esr";

// Why an engine cannot run here, or null when it can.
export function engineMissing(name) {
  const need = { chromium: [chromePath],
                 webkit: [webkitDriver, miniBrowser, "/usr/bin/Xvfb"],
                 firefox: [firefoxPath] }[name];
  if (!need) return `no engine called ${name}`;
  const absent = need.filter((file) => !fs.existsSync(file));
  return absent.length ? `${name}: ${absent.join(", ")} not installed (tests/web/install)` : null;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a finger rests on the glass in a tap (the Chromium suites' finger).
export const TAP_MS = FINGER_MS;

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function waitForPort(port, ms, child, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`${what} ended (${child.exitCode})`);
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (up) return;
    await sleep(50);
  }
  throw new Error(`${what} did not listen on ${port} within ${ms} ms`);
}

// A virtual X screen of its own (the display number chosen by the server), for the one engine
// that needs a display; large enough for a phone's viewport at twice its CSS size.
async function startXvfb() {
  const xvfb = spawn("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", "2400x1400x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let errors = "";
  xvfb.stderr.on("data", (d) => {
    errors += d;
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
  return { display, close: () => stop(xvfb) };
}

function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    child.on("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

// Polls fn(arg) in the page until it gives a true value, which it returns.
async function poll(driver, fn, arg, ms, what) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await driver.evaluate(fn, arg);
      if (last) return last;
    } catch (e) {
      last = e.message;  // a page between two documents
    }
    if (Date.now() > end)
      throw new Error(`${driver.name}: waited ${ms} ms for ${what || fn.toString()}; last: ${last}`);
    await sleep(50);
  }
}

async function chromiumDriver({ width, height, dpr }) {
  const browser = await chromium.launch({ executablePath: chromePath, args: chromeArgs });
  const context =
      await browser.newContext({ viewport: { width, height }, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const driver = {
    name: "chromium",
    version: browser.version(),
    pointer: "touch",
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    tap: (x, y) => fingerTap(page, x, y, TAP_MS),
    key: (name) => page.keyboard.press(name),
    screenshot: () => page.screenshot({ scale: "device" }),
    url: () => page.url(),
    windows: async () => context.pages().length,
    close: () => browser.close(),
  };
  driver.waitFor = (fn, arg, ms, what) => poll(driver, fn, arg, ms, what);
  return driver;
}

async function webkitDriverFor({ width, height, dpr }) {
  const { Builder, Origin } = await import("selenium-webdriver");
  const xvfb = await startXvfb();
  const port = await freePort();
  // MiniBrowser takes the device pixel ratio from GTK's whole-number window scale.
  const env = {...process.env, DISPLAY: xvfb.display, GDK_SCALE: String(dpr), GDK_DPI_SCALE: "1" };
  const server =
      spawn(webkitDriver, [`--port=${port}`, "--host=local"], { env, stdio: ["ignore", "ignore", "inherit"] });
  try {
    await waitForPort(port, 10000, server, "WebKitWebDriver");
  } catch (e) {
    await xvfb.close();
    throw e;
  }
  const session = await new Builder()
                      .usingServer(`http://127.0.0.1:${port}`)
                      .withCapabilities({
                        browserName: "MiniBrowser",
                        "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
                      })
                      .build();
  const version = (await session.getCapabilities()).get("browserVersion");
  // The window's frame and toolbar take part of its height: sized so the viewport is the phone's.
  await session.manage().window().setRect({ x: 0, y: 0, width, height });
  const [innerW, innerH] = await session.executeScript("return [innerWidth, innerHeight]");
  await session.manage().window().setRect({ width: 2 * width - innerW, height: 2 * height - innerH });
  const home = await session.getWindowHandle();
  const driver = {
    name: "webkit",
    version,
    pointer: "mouse",
    goto: (url) => session.get(url),
    reload: () => session.navigate().refresh(),
    evaluate: (fn, arg) =>
        session.executeScript(`return (${fn}).apply(null, arguments)`, arg === undefined ? null : arg),
    async tap(x, y) {
      await session.actions({ async: false })
          .move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT })
          .press()
          .pause(TAP_MS)
          .release()
          .perform();
    },
    async key(name) {
      const { Key } = await import("selenium-webdriver");
      await session.actions().keyDown(Key[name.toUpperCase()]).keyUp(Key[name.toUpperCase()]).perform();
    },
    screenshot: async () => Buffer.from(await session.takeScreenshot(), "base64"),
    url: () => session.getCurrentUrl(),
    async windows() {
      const handles = await session.getAllWindowHandles();
      await session.switchTo().window(home);
      return handles.length;
    },
    async close() {
      try {
        await session.quit();
      } catch { /* the browser is gone already */
      }
      await stop(server);
      await xvfb.close();
    },
  };
  driver.waitFor = (fn, arg, ms, what) => poll(driver, fn, arg, ms, what);
  return driver;
}

async function firefoxDriver({ width, height, dpr }) {
  const { default: puppeteer } = await import("puppeteer-core");
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: firefoxPath,
    headless: true,
    protocol: "webDriverBiDi",
    // Pages opened by the app (a map) stay in the background, as a phone's new tab does.
    extraPrefsFirefox: { "browser.tabs.loadDivertedInBackground": true, "dom.w3c_touch_events.enabled": 1 },
  });
  const page = (await browser.pages())[0] || (await browser.newPage());
  await page.setViewport({ width, height, deviceScaleFactor: dpr });
  const driver = {
    name: "firefox",
    version: (await browser.version()).replace(/^firefox\//, ""),
    pointer: "touch",
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    async tap(x, y) {
      const touch = await page.touchscreen.touchStart(x, y);
      await sleep(TAP_MS);
      await (touch?.end ? touch.end() : page.touchscreen.touchEnd());
    },
    key: (name) => page.keyboard.press(name),
    screenshot: () => page.screenshot(),
    url: () => page.url(),
    windows: async () => (await browser.pages()).length,
    close: () => browser.close(),
  };
  driver.waitFor = (fn, arg, ms, what) => poll(driver, fn, arg, ms, what);
  return driver;
}

// Starts `name` showing a phone's viewport of width x height CSS pixels at ratio dpr.
export async function startEngine(name, viewport) {
  const make = { chromium: chromiumDriver, webkit: webkitDriverFor, firefox: firefoxDriver }[name];
  if (!make) throw new Error(`no engine called ${name}`);
  return make(viewport);
}
