// Watching and racing in the page, against a real leaderboard server on another origin: a game
// played in the page and ranked is watched from the all-time board to its end, and the day's
// challenge is raced against the ghost of a first player's game.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, tap, state, waitForState, startApi, noApi, signIn, openLeaderboard,
  playToppedOut, startChallenge, dropUntilOver, closeCard } from "./harness.mjs";

const env = useGameServer();
let api;
before(async () => { if (!noApi) api = await startApi(); });
after(async () => { await api?.stop(); });

async function board(name, until) {
  const end = Date.now() + 20000;
  let read;
  while (Date.now() < end) {
    read = await (await fetch(`${api.base}v1/boards/${name}?top=10`)).json();
    if (until(read)) return read;
    await new Promise((ok) => setTimeout(ok, 200));
  }
  throw new Error(`the ${name} board never showed it: ${JSON.stringify(read)}\n${api.output}`);
}

async function openPage() {
  const context = await env.browser.newContext(phone);
  const opened = await openGame(context, `${env.server.url}?api=${encodeURIComponent(api.base)}`);
  await waitForState(opened.page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  return { context, ...opened };
}

// The player's rows the watching must leave alone: all but the leaderboard's own.
const kept = (s) => Object.fromEntries(Object.entries(s.store).filter(([k]) => !k.startsWith("Leaderboard")));

test("a game played and ranked in the page is watched from the all-time board to its end", { skip: noApi }, async () => {
  const { context, page, problems } = await openPage();
  const read = [];
  page.on("response", (r) => { if (r.url().startsWith(`${api.base}v1/games/`)) read.push(r); });
  await signIn(page, "Wasm");
  // The real game's end is noted.
  const played = await playToppedOut(page);
  const ranked = await board("all", (b) => b.top.length === 1);
  assert.equal(ranked.top[0].score, played.score, `the game was ranked; server log:\n${api.output}`);
  assert.ok(ranked.top[0].game > 0);
  await closeCard(page);

  // A game of the player's own is under way: the options pause it, and it waits as it was.
  await tap(page, "rotate");
  await waitForState(page, (x) => x.gameState === "Playing" && x.current, "the player's own game");
  await tap(page, "options");
  const mine = await waitForState(page, (x) => x.visible.option && x.gameState === "Pause", "the options over the game");
  await page.waitForTimeout(600);
  await openLeaderboard(page);
  await tap(page, "leaderboardAll");
  await waitForState(page, (x) => x.leaderboard.names.includes("Wasm"), "the all-time board");
  await tap(page, "BoardRow0");
  const watching = await waitForState(page, (x) => x.watch?.frame > 0, "the game playing back");
  assert.equal(watching.leaderboard.page, "watch");
  assert.equal(watching.watch.player, "Wasm");
  assert.match(watching.watch.caption, /Wasm/);

  await tap(page, "watchPause");
  const paused = await waitForState(page, (x) => x.watch.paused, "the pause");
  assert.equal(paused.watch.state, "PAUSE");
  await page.waitForTimeout(1000);
  assert.equal((await state(page)).watch.frame, paused.watch.frame, "the pause holds");
  await tap(page, "watchPause");
  for (let i = 0; i < 3; i++) await tap(page, "watchFaster");
  const fast = await waitForState(page, (x) => !x.watch.paused && x.watch.speed === 8, "x8");
  assert.equal(fast.watch.state, "X8");

  // The end of the playback is the end of the real game.
  const end = await waitForState(page, (x) => x.watch.finished, "the playback's end", 60000);
  assert.deepEqual([end.watch.filled, end.watch.score, end.watch.nextTileType],
    [played.filled, played.score, played.nextTileType]);
  assert.deepEqual([end.watch.frame, end.watch.displays.score, end.watch.state], [end.watch.frames, String(played.score), "GAME OVER"]);

  // The page read the game across origins: the server allows any page but never with credentials.
  assert.equal(read.length, 1);
  const headers = read[0].headers();
  assert.equal(headers["access-control-allow-origin"], "*");
  assert.equal(headers["access-control-allow-credentials"], undefined);
  assert.notEqual(new URL(env.server.url).origin, new URL(api.base).origin);

  await tap(page, "leaderboardClose");  // BACK while watching
  const back = await waitForState(page, (x) => x.leaderboard.page === "boards", "back to the boards");
  assert.equal(back.watch, undefined);
  await tap(page, "leaderboardClose");
  const closed = await waitForState(page, (x) => !x.visible.leaderboard, "the leaderboard closed");
  const own = (s) => [s.gameState, s.score, s.filled, s.current, s.nextTileType, s.hightScore];
  assert.deepEqual(own(closed), own(mine), "the player's game waits as it was");
  assert.equal(closed.hightScore, played.score);
  assert.deepEqual(kept(closed), kept(mine), "the player's store is as it was");
  assert.deepEqual(problems, []);
  await context.close();
});

test("the day's challenge in the page: PLAY races the ghost of the first player's game", { skip: noApi }, async () => {
  // Each player signs in, plays the challenge from its board with soft drops, and ends it.
  async function challenge(name, ownSpeed, lefts, leaders) {
    const { context, page, problems } = await openPage();
    for (let i = 1; i < ownSpeed; i++) await tap(page, "right");
    await waitForState(page, (x) => x.levelSpeed === ownSpeed, `speed ${ownSpeed}`, 5000);
    await signIn(page, name);
    const start = await startChallenge(page, leaders);
    assert.equal(start.levelSpeed, 1, "the day's options");
    for (let i = 0; i < lefts; i++) await tap(page, "left");
    const seen = [];
    const { over } = await dropUntilOver(page, async (s) => { seen.push(s.challenge); });
    await page.waitForTimeout(300);
    const end = await state(page);
    await closeCard(page);
    const after = await state(page);
    assert.deepEqual(problems, []);
    await context.close();
    return { seen, over, end, after };
  }

  const ada = await challenge("ADA", 1, 0, []);
  const first = await board("challenge", (b) => b.top.length === 1);
  assert.deepEqual([first.top[0].name, first.top[0].score], ["ADA", ada.over.score], `server log:\n${api.output}`);
  assert.equal(ada.end.challenge.followed, false, "nobody to race yet");

  const ghost = await (await fetch(`${api.base}v1/challenge/ghost`)).json();
  const bob = await challenge("BOB", 4, 3, ["ADA"]);
  const ghosts = bob.seen.map((c) => c.ghost);
  assert.ok(ghosts.every((g, i) => i === 0 || g >= ghosts[i - 1]) && ghosts.at(-1) > ghosts[0],
    `the ghost's score moves during play: ${ghosts}`);
  // At the end: the leader's score at the game's last frame, and the difference to it.
  const c = bob.end.challenge;
  const at = ghost.steps.filter(([frame]) => frame <= c.frame).at(-1)?.[1] ?? 0;
  assert.deepEqual([c.ghost, c.own], [at, bob.over.score]);
  assert.equal(c.difference, (c.own > c.ghost ? "+" : "") + String(c.own - c.ghost));
  assert.equal(bob.after.challenge.difference, c.difference, "the difference stays after the game");
  assert.equal(bob.after.levelSpeed, 4, "the player's own speed is back");
  const both = await board("challenge", (b) => b.top.length === 2);
  assert.deepEqual(both.top.map((t) => t.name).sort(), ["ADA", "BOB"]);
});
