// The program comes in two parts: what the first frame runs, and the rest, fetched right after
// that frame and kept by the offline worker. When the rest cannot come, the game runs on until
// it needs it, and then says so with the way to try again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, ready } from "./harness.mjs";

const env = useGameServer();
const DEFERRED = /\/stackwell\.deferred\.[0-9a-f]{10}\.wasm$/;

test("the rest of the program is fetched after the first frame and kept for offline", async () => {
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, env.server.url);
  await page.waitForFunction(() => performance.getEntriesByName("stackwell:deferred").length > 0, null, { timeout: 30000 });
  const when = await page.evaluate(() => ({
    frame: performance.getEntriesByName("stackwell:first-frame")[0].startTime,
    fetched: performance.getEntriesByType("resource").filter((r) => /stackwell\.deferred\./.test(r.name)).map((r) => r.startTime),
  }));
  assert.equal(when.fetched.length, 1, "fetched once");
  assert.ok(when.fetched[0] >= when.frame, `asked for at ${when.fetched[0]} ms, before the first frame at ${when.frame} ms: the start runs code web/first-frame.funcs does not list (make web-first-frame)`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const kept = await page.evaluate(async () => {
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      if ((await cache.keys()).some((r) => /stackwell\.deferred\./.test(r.url))) return true;
    }
    return false;
  });
  assert.equal(kept, true, "the offline copy holds the rest of the program");
  assert.deepEqual(problems, []);
  await context.close();
});

test("when the rest of the program does not come, the game says so when it needs it", async () => {
  const context = await env.browser.newContext({ ...phone, serviceWorkers: "block" });
  await context.route(DEFERRED, (r) => r.fulfill({ status: 503, body: "" }));
  const page = await context.newPage();
  await page.goto(env.server.url);
  await page.waitForFunction(() => performance.getEntriesByName("stackwell:first-frame").length > 0, null, { timeout: 60000 });
  await page.waitForTimeout(1000);
  // The title screen runs on without it.
  assert.equal(await page.evaluate(() => document.getElementById("loader")), null);
  // Starting a game needs it.
  await page.locator("#canvas").focus();
  for (const key of ["Space", "ArrowUp", "Enter"]) await page.keyboard.press(key);
  await page.waitForFunction(() => document.getElementById("loader")?.classList.contains("failed"), null, { timeout: 20000 });
  assert.match(await page.locator("#loader-text").textContent(), /^The server did not send the game \(error 503\)\. Try again later\.$/);
  assert.equal(await page.locator("#loader-retry").isVisible(), true);
  // The cause gone, trying again starts the game afresh.
  await context.unrouteAll();
  await page.locator("#loader-retry").click();
  await ready(page);
  await page.waitForFunction(() => performance.getEntriesByName("stackwell:deferred").length > 0, null, { timeout: 30000 });
  await context.close();
});
