// What a phone does to a page: it hides it, reloads it, takes the network away.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, ready, state, tap, waitForState, hide, syncs } from "./harness.mjs";

const env = useGameServer();

const settled = (s) => s.filled.join("\n");

test("a game in play survives the page being hidden and reloaded, paused where it was", async () => {
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, env.server.url);
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await tap(page, "rotate");
  await waitForState(page, (x) => x.gameState === "Playing" && x.current, "a game in play");
  // Bring the first piece down so the board holds something to come back to.
  for (let i = 0; i < 60 && !settled(await state(page)).includes("#"); i++) await tap(page, "down");
  await waitForState(page, (x) => x.gameState === "Playing" && x.current && !x.current.locked, "the next piece");
  await tap(page, "left");
  const was = await state(page);
  assert.ok(settled(was).includes("#"), "a piece has landed");

  const copies = await syncs(page);
  await hide(page);
  await page.waitForFunction((n) => (Module.stackwellSyncs || 0) > n, copies, { timeout: 10000 });
  await page.reload();
  await ready(page);
  const back = await waitForState(page, (x) => x.gameState === "Pause", "the game back, paused", 30000);
  assert.equal(back.isPause, true);
  assert.equal(settled(back), settled(was));
  assert.equal(back.score, was.score);
  assert.equal(back.current?.type, was.current.type);
  assert.equal(back.nextTileType, was.nextTileType);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the sound switch survives a reload", async () => {
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, env.server.url);
  const first = await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  assert.equal(first.isSound, true);
  const copies = await syncs(page);
  await tap(page, "sound");
  await waitForState(page, (x) => x.isSound === false, "the sound off");
  // The store reaches IndexedDB on its own after the write, without the page being hidden.
  await page.waitForFunction((n) => (Module.stackwellSyncs || 0) > n, copies, { timeout: 10000 });
  await page.reload();
  await ready(page);
  const back = await waitForState(page, (x) => x.frame > 1, "the game running again");
  assert.equal(back.isSound, false);
  assert.deepEqual(problems, []);
  await context.close();
});

test("once loaded, the page starts again with no network", async () => {
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, env.server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  // The worker takes the page over from the next load on.
  await page.reload();
  await ready(page);
  assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), true);
  env.server.state.offline = true;
  try {
    const seen = env.server.state.requests;
    await page.reload();
    await ready(page);
    await waitForState(page, (x) => x.gameState === "Ready", "the idle screen offline", 30000);
    assert.ok(env.server.state.requests > seen, "the network was tried first, and failed");
  } finally {
    env.server.state.offline = false;
  }
  assert.deepEqual(problems.filter((p) => !/^Failed to load resource/.test(p)), []);
  await context.close();
});
