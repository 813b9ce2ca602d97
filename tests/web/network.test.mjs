// The game's request to its API server goes through the browser's fetch, and its answer lands.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { serve, launch, phone, openGame, waitForState } from "./harness.mjs";

let server, browser, api;
const asked = [];
before(async () => {
  server = await serve();
  browser = await launch();
  // A stand-in for the API server on its own origin, so the page's request crosses origins.
  api = createServer((req, res) => {
    asked.push({ method: req.method, path: req.url, origin: req.headers.origin });
    res.writeHead(req.url === "/stackwell" ? 200 : 404,
      { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*", "Cache-Control": "no-store" });
    res.end(req.url === "/stackwell" ? '{"code":0,"data":true}' : '{"code":404}');
  });
  await new Promise((ok) => api.listen(0, "127.0.0.1", ok));
});
after(async () => {
  await browser?.close();
  await server?.close();
  await new Promise((ok) => api?.close(ok));
});

test("the remote configuration is fetched by the browser and applied", async () => {
  const context = await browser.newContext(phone);
  const base = `http://127.0.0.1:${api.address().port}/`;
  const { page, problems } = await openGame(context, `${server.url}?api=${encodeURIComponent(base)}`);
  // The answer's flag is kept in the store ("A"), as on the desktop.
  const s = await waitForState(page, (x) => x.store && x.store.A === 1, "the configuration applied", 30000);
  assert.deepEqual(asked.map((a) => [a.method, a.path]), [["GET", "/stackwell"]]);
  assert.equal(asked[0].origin, new URL(server.url).origin);
  assert.ok(!s.log.some((l) => l.startsWith("error:")), s.log.join("\n"));
  assert.deepEqual(problems, []);
  await context.close();
});

test("without ?api= the page asks no address but its own, from its own address and the installed app's", async () => {
  const context = await browser.newContext(phone);
  const askedBefore = asked.length;
  const elsewhere = [];
  const origin = new URL(server.url).origin;
  context.on("request", (r) => { if (new URL(r.url()).origin !== origin) elsewhere.push(r.url()); });
  const manifest = await (await fetch(new URL("manifest.webmanifest", server.url))).json();
  const startUrl = new URL(manifest.start_url, new URL("manifest.webmanifest", server.url)).href;
  for (const url of [server.url, startUrl]) {
    const { page, problems } = await openGame(context, url);
    const s = await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
    await page.waitForTimeout(1000);
    assert.deepEqual(elsewhere, []);
    assert.ok(!s.log.some((l) => l.startsWith("error:")), s.log.join("\n"));
    assert.deepEqual(problems, []);
    await page.close();
  }
  assert.deepEqual(asked.slice(askedBefore), []);
  await context.close();
});
