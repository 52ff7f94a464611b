// The repo's nginx site file on Debian's nginx: types, compression and cache headers of every
// kind of file the site and its feeds are made of. tests/web/run runs this file in its nginx pass
// (VL_WEB_SERVER=nginx), where the browser tests run against nginx too.
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import {feeds, haveRealSite, packageFixture, realSite, startSite, tempDir} from "./lib/site.mjs";

function get(url, encoding) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: encoding ? { "Accept-Encoding": encoding } : {} }, (res) => {
          const chunks = [];
          res.on("data", (c) => chunks.push(c));
          res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        }).on("error", reject);
  });
}

function decode(response) {
  const encoding = response.headers["content-encoding"];
  if (encoding === "br") return zlib.brotliDecompressSync(response.body);
  if (encoding === "gzip") return zlib.gunzipSync(response.body);
  return response.body;
}

const YEAR = /max-age=31536000/;

// What every response of the site carries, error pages included; the feeds' policy differs.
const SITE_POLICY = "frame-ancestors 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
const FEED_POLICY = "sandbox; default-src 'none'; frame-ancestors 'none'";
function checkSafetyHeaders(response, what, policy = SITE_POLICY) {
  const h = response.headers;
  assert.equal(h["content-security-policy"], policy, what);
  assert.equal(h["referrer-policy"], "no-referrer", what);
  assert.match(h["permissions-policy"] || "", /camera=\(\).*geolocation=\(\)/, what);
  assert.equal(h["cross-origin-opener-policy"], "same-origin-allow-popups", what);
  assert.equal(h["x-content-type-options"], "nosniff", what);
  // Plain http on loopback: no HSTS, which only an https answer may carry.
  assert.equal(h["strict-transport-security"], undefined, what);
  assert.equal(h.server, "nginx", `${what}: the server's version is not told`);
}

// Every file of the site, as the host serves it.
function siteFiles(root) {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push(path.relative(root, full));
    }
  };
  walk(root);
  return files.sort();
}

function checkSite(label, rootOf) {
  describe(label, { skip: !fs.existsSync("/usr/sbin/nginx") && "nginx is not installed" }, () => {
    let site, root;
    before(async () => {
      root = rootOf();
      site = await startSite(root, "nginx");
    });
    after(() => site?.close());

    test("each kind of file: its type, compressed as sent, cached as long as its name allows", async () => {
      const hashed = (ext) =>
          fs.readdirSync(root).find((n) => new RegExp(`^vertaline\\.[0-9a-f]{10}\\.${ext}$`).test(n));
      const svg = "assets/" + fs.readdirSync(path.join(root, "assets")).find((n) => n.endsWith(".svg"));
      const font = fs.readdirSync(path.join(root, "fonts"))[0];
      const cases = [
        { path: "", type: /^text\/html/, cache: /^no-cache$/, file: "index.html" },
        { path: hashed("js"), type: /^application\/javascript/, cache: YEAR },
        { path: hashed("wasm"), type: /^application\/wasm$/, cache: YEAR },
        { path: "sw.js", type: /^application\/javascript/, cache: /no-store/},
        { path: "manifest.webmanifest", type: /^application\/manifest\+json/, cache: /^no-cache$/},
        { path: svg, type: /^image\/svg\+xml/, cache: /^no-cache$/},
        { path: "fonts/" + font, type: /^font\//, cache: /^no-cache$/},
        { path: "icons/icon-192.png", type: /^image\/png$/, cache: /^no-cache$/, plain: true },
      ];
      for (const c of cases) {
        const url = site.url + c.path;
        const original = fs.readFileSync(path.join(root, c.file || c.path));
        for (const encoding of site.brotli ? ["br", "gzip"] : ["gzip"]) {
          const response = await get(url, encoding === "br" ? "br, gzip" : "gzip");
          assert.equal(response.status, 200, url);
          assert.match(response.headers["content-type"], c.type, url);
          assert.match(response.headers["cache-control"], c.cache, url);
          // Below 256 bytes compression gains nothing (the stand-in's wasm is 39 bytes).
          const expected = c.plain || original.length < 256 ? undefined : encoding;
          assert.equal(response.headers["content-encoding"], expected, `${url} (${encoding})`);
          assert.ok(decode(response).equals(original), `${url} (${encoding}) is not the file`);
        }
        const plain = await get(url);
        assert.equal(
            plain.headers["content-encoding"], undefined, `${url} compressed for a client that asked for none`);
        assert.ok(plain.body.equals(original), url);
      }
    });

    test("every response carries the site's safety headers; every text and wasm file has its .br and .gz", async () => {
      const files = siteFiles(root);
      for (const file of files) {
        const response = await get(site.url + file, "br, gzip");
        assert.equal(response.status, 200, file);
        checkSafetyHeaders(response, file);
      }
      for (const missing of ["no-such-file.js", "assets/none.svg"]) {
        const response = await get(site.url + missing);
        assert.equal(response.status, 404, missing);
        checkSafetyHeaders(response, missing);
      }
      checkSafetyHeaders(await get(site.url), "the root");
      // The packaging writes both copies of every compressible file larger than its copy.
      const compressible = files.filter((f) => /\.(html|js|wasm|svg|json|webmanifest|ttf)$/.test(f));
      assert.ok(compressible.length > 5);
      for (const file of compressible) {
        const size = fs.statSync(path.join(root, file)).size;
        if (size < 1024) continue;
        for (const copy of [".br", ".gz"]) assert.ok(files.includes(file + copy), `${file}${copy} is missing`);
      }
    });

    test("feeds: compressed, never stored, readable from other origins", async () => {
      for (const name of fs.readdirSync(feeds)) {
        const response = await get(`${site.url}RSS_App/${name}`, site.brotli ? "br, gzip" : "gzip");
        assert.equal(response.status, 200);
        assert.match(response.headers["content-type"], /xml/);
        assert.ok(["br", "gzip"].includes(response.headers["content-encoding"]), name);
        assert.ok(decode(response).equals(fs.readFileSync(path.join(feeds, name))), name);
        assert.equal(response.headers["cache-control"], "no-store", name);
        for (const header of ["expires", "etag"])
          assert.equal(response.headers[header], undefined, `${name}: ${header}`);
        assert.equal(response.headers["access-control-allow-origin"], "*");
        // A feed is data, never a page: opened as a document it is sandboxed and runs nothing.
        checkSafetyHeaders(response, name, FEED_POLICY);
      }
      const missing = await get(`${site.url}RSS_App/FindChiroList_ZZ.xml`);
      assert.equal(missing.status, 404);
      assert.equal(missing.headers["cache-control"], "no-store", "a missing feed is not remembered either");
      checkSafetyHeaders(missing, "a missing feed", FEED_POLICY);
      // The app's files do not say they may be read from anywhere.
      assert.equal((await get(site.url + "sw.js")).headers["access-control-allow-origin"], undefined);
    });
  });
}

checkSite("nginx with the stand-in app", () => packageFixture(tempDir("site"), "A"));
if (haveRealSite()) checkSite("nginx with the web build", () => realSite);
