// The page's folder as the documented servers serve it (web/serve.py, and nginx with
// web/nginx-site.conf where nginx is installed): the page at /, the right types, Vary, a year
// for files named by their hash and no-cache for the rest, and nothing of the build around it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { served, webRoot } from "./harness.mjs";
import { servePage, serveNginx } from "./served.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");

async function get(base, p) {
  const r = await fetch(new URL(p, base), { headers: { "Accept-Encoding": "br, gzip" } });
  await r.arrayBuffer();
  return r;
}

const year = "public, max-age=31536000, immutable";
async function checks(base) {
  const cases = [
    ["/", 200, "text/html", "no-cache", "br"],
    ["/stackwell.html", 200, "text/html", "no-cache", "br"],
    ["/manifest.webmanifest", 200, "application/manifest+json", "no-cache", "br"],
    ["/sw.js", 200, "javascript", "no-cache", "br"],
    [served("stackwell.wasm"), 200, "application/wasm", year, "br"],
    [served("stackwell.data"), 200, null, year, "br"],
    [served("stackwell.js"), 200, "javascript", year, "br"],
    [served("fonts/NanumGothic.ttf"), 200, null, year, "br"],
    ["/icon-maskable-512.png", 200, "image/png", "no-cache", null],
  ];
  for (const [p, status, type, cache, encoding] of cases) {
    const r = await get(base, p);
    assert.equal(r.status, status, p);
    if (type) assert.ok((r.headers.get("content-type") || "").includes(type), `${p}: ${r.headers.get("content-type")}`);
    assert.equal(r.headers.get("cache-control"), cache, p);
    assert.equal(r.headers.get("content-encoding"), encoding, p);
    if (encoding) assert.match(r.headers.get("vary") || "", /Accept-Encoding/, p);
  }
  // The build folder around the page, and old unhashed names: none of it is there.
  for (const p of ["/CMakeCache.txt", "/deps/src/sqlite3.configure.log", "/../CMakeCache.txt", "/stackwell.wasm",
    "/fonts/", "/page/stackwell.html", "/font-pack/stamp", "/%2e%2e/CMakeCache.txt"]) {
    const r = await get(base, p);
    assert.equal(r.status, 404, p);
  }
}

test("web/serve.py serves the page's folder and nothing else", async () => {
  assert.ok(statSync(path.join(root, "web/serve.py")).mode & 0o100, "web/serve.py can be run as the README says");
  assert.ok(existsSync(path.join(webRoot, "..", "CMakeCache.txt")), "the build folder is beside the page's");
  const s = await servePage();
  try {
    await checks(s.url);
  } finally {
    await s.close();
  }
});

test("nginx with web/nginx-site.conf serves the same", async (t) => {
  const site = await serveNginx();
  if (!site) { t.skip("no nginx with its brotli module"); return; }
  try {
    await checks(site.base);
  } finally {
    await site.close();
  }
});
