// A game played in the browser build (WebAssembly, libc++) verifies on the API server built with
// g++ (libstdc++): the page signs in, plays to game over, and the server replays the game to the
// same score before it ranks it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, tap, waitForState, startApi, noApi, signIn,
  playToppedOut } from "./harness.mjs";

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
    // The fastest speed, then a game left to fall until it tops out.
    const over = await playToppedOut(page);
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
