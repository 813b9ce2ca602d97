// Writes docs/web-*.png: the game in a phone-sized browser (idle, in play, back paused after a
// reload; with a throw-away leaderboard server from the desktop build, a game watched from the
// boards and the day's challenge raced against a first player's ghost). Run from tests/web
// after `make web`: node screenshots.mjs
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch, phone, openGame, ready, state, tap, waitForState, hide, syncs, startApi, noApi, signIn,
  startChallenge, playAsLeader, softDrop } from "./harness.mjs";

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

  if (noApi) console.log(`screenshots: ${noApi}: no watch or challenge pictures`);
  else {
    const api = await startApi();
    try {
      const url = `${server.url}?api=${encodeURIComponent(api.base)}`;
      await playAsLeader(browser, url, "ADA");
      const second = await browser.newContext(phone);
      const { page: watcher } = await openGame(second, url);
      await waitForState(watcher, (x) => x.gameState === "Ready", "the idle screen", 30000);
      await signIn(watcher, "Zoë");
      await tap(watcher, "leaderboardAll");
      await waitForState(watcher, (x) => x.leaderboard.names.join() === "ADA", "the all-time board");
      await watcher.waitForTimeout(300);
      await tap(watcher, "BoardRow0");
      await waitForState(watcher, (x) => x.watch?.frame >= 150, "the leader's game half played back", 30000);
      await watcher.waitForTimeout(100);
      await watcher.screenshot({ path: path.join(docs, "web-watch.png") });
      await tap(watcher, "leaderboardClose");
      await waitForState(watcher, (x) => x.leaderboard.page === "boards", "back to the boards");
      await startChallenge(watcher, ["ADA"]);
      for (let i = 0; i < 3; i++) await softDrop(watcher);
      await waitForState(watcher, (x) => x.challenge.followed && x.score > 0, "the ghost raced");
      await watcher.screenshot({ path: path.join(docs, "web-challenge.png") });
      await second.close();
    } finally {
      await api.stop();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
