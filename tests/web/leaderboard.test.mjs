// A game played in the browser build (WebAssembly, libc++) verifies on the API server built with
// g++ (libstdc++): the page signs in, plays to game over, and the server replays the game to the
// same score before it ranks it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, tap, waitForState, startApi, noApi, signIn } from "./harness.mjs";

const env = useGameServer();
let api;
before(async () => { if (!noApi) api = await startApi(); });
after(async () => { await api?.stop(); });

test("a game played in the page is verified by the g++ server and ranked under the chosen name",
  { skip: noApi }, async () => {
    const { base } = api;
    const context = await env.browser.newContext(phone);
    const { page, problems } = await openGame(context, `${env.server.url}?api=${encodeURIComponent(base)}`);
    await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);

    await signIn(page, "Wasm");
    assert.match(api.output, /player 1 created/);
    await tap(page, "leaderboardClose");
    await page.waitForTimeout(300);
    await tap(page, "okButton");
    await waitForState(page, (x) => x.gameState === "Ready" || x.gameState === "None", "the idle screen again", 30000);

    // The fastest speed, then a game left to fall until it tops out.
    for (let i = 0; i < 19; i++) await tap(page, "right");
    await waitForState(page, (x) => x.levelSpeed === 20, "speed 20", 5000);
    await tap(page, "rotate");
    await waitForState(page, (x) => x.gameState === "Playing", "a game in play");
    const over = await waitForState(page, (x) => x.gameState === "Gameover" || x.gameState === "Ready", "game over", 60000);
    const score = over.hightScore;

    const until = Date.now() + 20000;
    let board;
    while (Date.now() < until) {
      board = await (await fetch(`${base}v1/boards/all`)).json();
      if (board.top.length) break;
      await page.waitForTimeout(200);
    }
    assert.equal(board.top.length, 1, `nothing ranked; server log:\n${api.output}`);
    assert.equal(board.top[0].name, "Wasm");
    assert.equal(board.top[0].score, score);
    assert.match(api.output, new RegExp(`leaderboard: player 1 scored ${score} `));
    assert.doesNotMatch(api.output, /refused/);
    assert.deepEqual(problems, []);
    await context.close();
  });
