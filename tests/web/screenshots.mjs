// Writes docs/web-*.png: the game in a phone-sized browser (idle, in play, back paused after a
// reload). Run from tests/web after `make web`: node screenshots.mjs
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch, phone, openGame, ready, state, tap, waitForState, hide, syncs } from "./harness.mjs";

const docs = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../docs");
const server = await serve();
const browser = await launch();
try {
  const context = await browser.newContext(phone);
  const { page } = await openGame(context, server.url);
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(docs, "web-idle.png") });
  await tap(page, "rotate");
  await waitForState(page, (x) => x.gameState === "Playing" && x.current, "a game in play");
  for (let i = 0; i < 60 && !(await state(page)).filled.join("").includes("#"); i++) await tap(page, "down");
  await tap(page, "right");
  await page.waitForTimeout(1200);
  await page.screenshot({ path: path.join(docs, "web-playing.png") });
  const copies = await syncs(page);
  await hide(page);
  await page.waitForFunction((n) => (Module.stackwellSyncs || 0) > n, copies);
  await page.reload();
  await ready(page);
  await waitForState(page, (x) => x.gameState === "Pause", "the game back, paused", 30000);
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(docs, "web-paused.png") });
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
