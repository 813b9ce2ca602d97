// A game played in the browser build (WebAssembly, libc++) verifies on the API server built with
// g++ (libstdc++): the page signs in, plays to game over, and the server replays the game to the
// same score before it ranks it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { useGameServer, phone, openGame, tap, waitForState } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const apiExe = process.env.STACKWELL_API || path.resolve(here, "../../build/stackwell-api");
const env = useGameServer();
let api, apiLog = "", base, folder;

before(async () => {
  if (!existsSync(apiExe)) return;
  folder = mkdtempSync(path.join(tmpdir(), "stackwell-lb-"));
  api = spawn(apiExe, ["--port", "0", "--database", path.join(folder, "lb.db")]);
  api.stdout.on("data", (d) => { apiLog += d; });
  api.stderr.on("data", (d) => { apiLog += d; });
  const end = Date.now() + 10000;
  while (!/listening on (http:\/\/[^ ]+\/)/.test(apiLog) && Date.now() < end) await new Promise((ok) => setTimeout(ok, 50));
  base = /listening on (http:\/\/[^ ]+\/)/.exec(apiLog)?.[1];
});

after(() => {
  api?.kill("SIGTERM");
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test("a game played in the page is verified by the g++ server and ranked under the chosen name",
  { skip: existsSync(apiExe) ? false : `no ${apiExe} (build the desktop tree first)` }, async () => {
    assert.ok(base, `the API server did not start: ${apiLog}`);
    const context = await env.browser.newContext(phone);
    const { page, problems } = await openGame(context, `${env.server.url}?api=${encodeURIComponent(base)}`);
    await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);

    // Sign in from the about page. A panel takes no press in its first 0.35 s.
    await tap(page, "options");
    await page.waitForTimeout(600);
    await tap(page, "aboutToggle");
    await page.waitForTimeout(300);
    await tap(page, "leaderboardButton");
    await page.waitForTimeout(600);
    await tap(page, "leaderboardName");
    await page.keyboard.type("Wasm");
    await tap(page, "leaderboardOk");
    const deadline = Date.now() + 10000;
    while (!/player 1 created/.test(apiLog) && Date.now() < deadline) await page.waitForTimeout(100);
    assert.match(apiLog, /player 1 created/);
    await page.waitForTimeout(500);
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
    assert.equal(board.top.length, 1, `nothing ranked; server log:\n${apiLog}`);
    assert.equal(board.top[0].name, "Wasm");
    assert.equal(board.top[0].score, score);
    assert.match(apiLog, new RegExp(`leaderboard: player 1 scored ${score} `));
    assert.doesNotMatch(apiLog, /refused/);
    assert.deepEqual(problems, []);
    await context.close();
  });
