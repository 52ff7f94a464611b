// Lighthouse 12.2.3 (pinned in tests/web/package-lock.json) on the published site served by
// Debian's nginx with the repo's site file, in its default mobile profile (Moto G power, 4x CPU
// slowdown, simulated 150 ms / 1.6 Mbps network), with Debian's chromium through CHROME_PATH.
//
//   node bench/web/lighthouse.mjs [--site DIR] [--runs N] [--keep DIR]
//
// Prints the performance, accessibility and best-practices scores (median and range over the
// runs) and the largest-contentful-paint, speed-index and total-blocking-time figures.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {chromeArgs, chromePath} from "../../tests/web/lib/browser.mjs";
import {publishedSite, repo, startSite} from "../../tests/web/lib/site.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const siteDir = path.resolve(option("--site", publishedSite));
const runs = Number(option("--runs", 3));
const keep = option("--keep", null);
const cli = path.join(repo, "tests/web/node_modules/.bin/lighthouse");

const site = await startSite(siteDir, "nginx");
const results = [];
try {
  for (let run = 0; run < runs; run++) {
    const out = execFileSync(
        cli,
        [
          site.url, "--output=json", "--output-path=stdout", "--quiet",
          "--only-categories=performance,accessibility,best-practices",
          `--chrome-flags=--headless=new ${chromeArgs.join(" ")}`
        ],
        {
          env: {...process.env, CHROME_PATH: chromePath },
          maxBuffer: 256 << 20,
        });
    const report = JSON.parse(out);
    if (keep) fs.writeFileSync(path.join(keep, `lighthouse-${run}.json`), out);
    results.push(report);
  }
} finally {
  await site.close();
}

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[Math.floor(sorted.length / 2)]} (${sorted[0]}..${sorted[sorted.length - 1]}, ${runs} runs)`;
};
console.log(
    `lighthouse ${results[0].lighthouseVersion}, ${results[0].environment.hostUserAgent.match(/Chrome\/[\d.]+/)}`);
for (const category of ["performance", "accessibility", "best-practices"]) {
  console.log(`${category}: ${summary(results.map((r) => Math.round(r.categories[category].score * 100)))}`);
}
for (const audit
         of ["first-contentful-paint", "largest-contentful-paint", "speed-index", "total-blocking-time",
             "interactive"]) {
  console.log(`${audit}: ${summary(results.map((r) => Math.round(r.audits[audit].numericValue)))} ms`);
}
for (const category of ["accessibility", "best-practices", "performance"]) {
  const failing = results[0]
                      .categories[category]
                      .auditRefs.map((ref) => results[0].audits[ref.id])
                      .filter(
                          (a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== "informative" &&
                              a.scoreDisplayMode !== "manual");
  if (failing.length) console.log(`${category} below 0.9 (first run): ${failing.map((a) => a.id).join(", ")}`);
}
