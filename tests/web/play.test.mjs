// The page on a phone: it loads cleanly, the intro ends on the idle screen, and touch plays.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, state, tap, waitForState } from "./harness.mjs";

const env = useGameServer();

test("the page loads without errors and the intro ends on the idle screen", async () => {
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, env.server.url);
  const s = await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  assert.equal(s.current, null);
  assert.equal(s.visible.mainView, true);
  // The page fills the phone's screen in portrait, and offers itself for the home screen.
  const layout = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { w: r.width, h: r.height, vw: innerWidth, vh: innerHeight,
      manifest: document.querySelector('link[rel="manifest"]')?.getAttribute("href") };
  });
  assert.deepEqual([layout.w, layout.h], [layout.vw, layout.vh]);
  assert.equal(layout.manifest, "manifest.webmanifest");
  const manifest = await (await page.request.get(new URL("manifest.webmanifest", env.server.url).href)).json();
  // Installed, it turns with the phone: held sideways it has a layout of its own.
  assert.equal(manifest.orientation, "any");
  assert.ok(manifest.icons.some((i) => i.sizes === "512x512"));
  assert.deepEqual(problems, []);
  await context.close();
});

test("a tap on rotate starts a game; the piece falls and a tap on the pad moves it", async () => {
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, env.server.url);
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await tap(page, "rotate");
  const start = await waitForState(page, (x) => x.gameState === "Playing" && x.current, "a game in play");
  const fallen = await waitForState(page, (x) => x.current && x.current.y < start.current.y, "the piece to fall");
  assert.equal(fallen.current.type, start.current.type);

  for (const [button, dx] of [["left", -1], ["right", 1]]) {
    const before = await state(page);
    await tap(page, button);
    const moved = await waitForState(page, (x) => x.current && x.current.x === before.current.x + dx,
      `the piece to move ${button}`, 3000);
    assert.equal(moved.current.type, before.current.type);
  }
  assert.deepEqual(problems, []);
  await context.close();
});
