// Heard as well as seen: the canvas has a name, and the page's polite live region says in the
// player's language what the LCD shows when it matters (a game starts, rows clear, it ends).
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, tap, waitForState } from "./harness.mjs";

const env = useGameServer();

// Every text the region held, in order.
function listen() {
  window.__told = [];
  addEventListener("DOMContentLoaded", () => {
    const region = document.getElementById("announce");
    new MutationObserver(() => { if (region.textContent) window.__told.push(region.textContent); })
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
}

const languages = [
  { locale: "en-US", lang: "en", name: "Stackwell, a falling-block puzzle game", start: "Game started.",
    over: /^Game over\. Score (\d+)\. New best: \1!$/, rows: "Rows cleared: 2. Score 410." },
  { locale: "ko-KR", lang: "ko", name: "Stackwell, 떨어지는 블록 퍼즐 게임", start: "게임 시작.",
    over: /^게임 오버\. 점수 (\d+)\. 새 최고 점수: \1!$/, rows: "2줄 제거. 점수 410." },
];

for (const l of languages) {
  test(`the live region speaks ${l.lang}: a game's start and end, rows cleared`, async () => {
    const context = await env.browser.newContext({ ...phone, locale: l.locale });
    await context.addInitScript(listen);
    const { page, problems } = await openGame(context, env.server.url);
    await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
    const a11y = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      name: Module.canvas.getAttribute("aria-label"),
      role: Module.canvas.getAttribute("role"),
      live: document.getElementById("announce").getAttribute("aria-live"),
    }));
    assert.deepEqual(a11y, { lang: l.lang, name: l.name, role: "application", live: "polite" });

    await tap(page, "rotate");
    await waitForState(page, (x) => x.gameState === "Playing", "a game in play");
    // Pushed down where they come, the pieces soon top out.
    const end = Date.now() + 60000;
    while (Date.now() < end &&
      (await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._stackwell_state())).gameState)) === "Playing") {
      for (let i = 0; i < 10; i++) { await page.keyboard.press("ArrowDown"); await page.waitForTimeout(20); }
    }
    await waitForState(page, (x) => x.gameState !== "Playing", "the game's end", 5000);
    await page.waitForFunction((n) => window.__told.length >= n, 2, { timeout: 5000 });
    const told = await page.evaluate(() => window.__told);
    console.log(`live region, ${l.locale}: ${JSON.stringify(told)}`);
    assert.equal(told[0], l.start);
    assert.match(told.at(-1), l.over);
    // The rows' words, as the game sends them when rows clear (the clearing itself is the
    // announcer's own test, frame by frame).
    await page.evaluate(() => Module.stackwellAnnounce("rows", 2, 410));
    await page.waitForFunction((t) => document.getElementById("announce").textContent === t, l.rows, { timeout: 2000 });
    assert.deepEqual(problems, []);
    await context.close();
  });
}
