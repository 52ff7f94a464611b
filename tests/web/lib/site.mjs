// The site under test and the server that publishes it on loopback.
//
// The site is the real web build when it exists: its test build (make web-test:
// build-web/site-test, or $VL_SITE), whose page answers the tests' hooks (window.vertalineState,
// vertalineRunScript, ...), and for what only the published site shows, the site `make web`
// publishes (build-web/site, or $VL_PUBLISHED_SITE), which has none of them. Tests of the
// packaging and the service worker also build a small stand-in app of their own through the
// same packaging step (fixture/), so they run without the WebAssembly build.
//
// The server is a small static server of the tests (default) or Debian's nginx with the repo's
// site file ($VL_WEB_SERVER=nginx). Both serve the demo feeds under /RSS_App/.
import {spawn, execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import {fileURLToPath} from "node:url";

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const realSite = path.resolve(process.env.VL_SITE || path.join(repo, "build-web/site-test"));
export const publishedSite = path.resolve(process.env.VL_PUBLISHED_SITE || path.join(repo, "build-web/site"));
export const nativeBuild = path.resolve(process.env.VL_BUILD || path.join(repo, "build"));
export const feeds = path.join(repo, "demo/RSS_App");

function isSite(dir) { return fs.existsSync(path.join(dir, "index.html")) && fs.existsSync(path.join(dir, "sw.js")); }
export function haveRealSite() { return isSite(realSite); }
export function havePublishedSite() { return isSite(publishedSite); }

export function tempDir(label) { return fs.mkdtempSync(path.join(os.tmpdir(), `vertaline-${label}-`)); }

// A minimal WebAssembly module exporting answer() -> 42, so the stand-in app really
// instantiates a module fetched the way the real one is.
const ANSWER_WASM = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00,
  0x01, 0x7f, 0x03, 0x02, 0x01, 0x00, 0x07, 0x0a, 0x01, 0x06, 0x61, 0x6e, 0x73,
  0x77, 0x65, 0x72, 0x00, 0x00, 0x0a, 0x06, 0x01, 0x04, 0x00, 0x41, 0x2a, 0x0b,
]);

// Packages the stand-in app as `variant` into `out` (replacing what is there) with the repo's
// packaging step, page and service worker.
export function packageFixture(out, variant) {
  const svgs = path.join(nativeBuild, "assets_svg");
  if (!fs.existsSync(path.join(svgs, "SplashScreen.svg"))) {
    throw new Error(`${svgs} has no artwork: build the native app first (cmake --build build)`);
  }
  const raw = tempDir("raw");
  const js = fs.readFileSync(path.join(repo, "tests/web/fixture/vertaline.js"), "utf8");
  fs.writeFileSync(path.join(raw, "vertaline.js"), js.replace("%VARIANT%", variant));
  fs.writeFileSync(path.join(raw, "vertaline.wasm"), ANSWER_WASM);
  fs.cpSync(svgs, path.join(raw, "assets"), { recursive: true });
  fs.mkdirSync(path.join(raw, "fonts"));
  fs.copyFileSync(
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      path.join(raw, "fonts/LiberationSans-Regular.ttf"));
  execFileSync(
      path.join(repo, "scripts/package-web"), ["--app", raw, "--out", out, "--website", "http://localhost:8642"],
      { stdio: "pipe" });
  fs.rmSync(raw, { recursive: true, force: true });
  return out;
}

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

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "application/javascript",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ttf": "font/ttf",
  ".woff2": "font/woff2",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
  ".xml": "text/xml",
};

function startNodeServer(root, port) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    let pathname = decodeURIComponent(url.pathname);
    const base = pathname.startsWith("/RSS_App/") ? feeds : root;
    if (pathname.startsWith("/RSS_App/")) pathname = pathname.slice("/RSS_App".length);
    if (pathname.endsWith("/")) pathname += "index.html";
    const file = path.join(base, pathname);
    if (!file.startsWith(base) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
      "Cache-Control": base === feeds || file.endsWith("sw.js") ? "no-store" : "no-cache",
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

export const brotliModules = ["ngx_http_brotli_filter_module.so", "ngx_http_brotli_static_module.so"].map(
    (m) => path.join("/usr/lib/nginx/modules", m));

export function haveBrotliModule() { return brotliModules.every((m) => fs.existsSync(m)); }

// Debian's nginx in the foreground with a configuration of its own: the repo's site rules in a
// server block on loopback whose root holds the site and the demo feeds (linked, not copied).
async function startNginx(root, port) {
  const dir = tempDir("nginx");
  const served = path.join(dir, "root");
  const link = () => {
    fs.rmSync(served, { recursive: true, force: true });
    fs.mkdirSync(served);
    for (const name of fs.readdirSync(root)) fs.symlinkSync(path.join(root, name), path.join(served, name));
    fs.symlinkSync(feeds, path.join(served, "RSS_App"));
  };
  link();
  const brotli = haveBrotliModule();
  const conf = [
    // Workers of a root master run as nobody, who may not read the test's private folders.
    process.getuid() === 0 ? "user root;" : "",
    ...(brotli ? brotliModules.map((m) => `load_module ${m};`) : []),
    "daemon off;",
    "master_process on;",
    "worker_processes 1;",
    `pid ${dir}/nginx.pid;`,
    `error_log ${dir}/error.log warn;`,
    "events { worker_connections 256; }",
    "http {",
    "  include /etc/nginx/mime.types;",
    "  default_type application/octet-stream;",
    "  log_format transfer '$status $bytes_sent $sent_http_content_encoding $request_uri';",
    `  access_log ${dir}/access.log transfer;`,
    ...["client_body", "proxy", "fastcgi", "uwsgi", "scgi"].map((t) => `  ${t}_temp_path ${dir}/${t};`),
    "  sendfile on;",
    "  server {",
    `    listen 127.0.0.1:${port};`,
    `    root ${served};`,
    `    include ${path.join(repo, "web/nginx/vertaline-site.conf")};`,
    brotli ? `    include ${path.join(repo, "web/nginx/vertaline-brotli.conf")};` : "",
    "  }",
    "}",
  ].join("\n");
  fs.writeFileSync(path.join(dir, "nginx.conf"), conf + "\n");
  const nginx = spawn("/usr/sbin/nginx", ["-p", dir, "-c", path.join(dir, "nginx.conf")], {
    stdio: ["ignore", "inherit", "inherit"],
  });
  for (let i = 0; i < 100; i++) {
    if (nginx.exitCode !== null)
      throw new Error(`nginx ended (${nginx.exitCode}): ${fs.readFileSync(path.join(dir, "error.log"), "utf8")}`);
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (up) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    brotli,
    refresh: link,
    accessLog: path.join(dir, "access.log"),
    close: async () => {
      nginx.kill("SIGQUIT");
      await new Promise((r) => (nginx.exitCode !== null ? r() : nginx.on("exit", r)));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const serverKind = process.env.VL_WEB_SERVER === "nginx" ? "nginx" : "node";

// Serves `root` on a free loopback port; returns { url, kind, brotli, refresh(), close() }, where
// refresh() picks up files added to or removed from `root` since.
export async function startSite(root, kind = serverKind, fixedPort = 0) {
  const port = fixedPort || (await freePort());
  const url = `http://127.0.0.1:${port}/`;
  if (kind === "nginx") {
    const nginx = await startNginx(root, port);
    return { url, kind: "nginx", ...nginx };
  }
  const server = await startNodeServer(root, port);
  return { url, kind: "node", brotli: false, refresh: () => {}, close: () => new Promise((r) => server.close(r)) };
}
