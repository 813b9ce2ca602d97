// Fonts: a phone set to Japanese fetches the Chinese/Japanese face once, with the program, the
// options panel shows Japanese with it, and does again from the offline copy with no network.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { phone, openGame, openLeaderboard, tap, waitForState, state, webRoot, served } from "./harness.mjs";
import { servePage, useServedPage } from "./served.mjs";

const env = useServedPage();

// Where the game looks for the face, and the file the server has it in.
const cjkPath = "/fonts/DroidSansFallbackFull.ttf";
const cjk = served("fonts/DroidSansFallbackFull.ttf");
// The options panel's box, in the phone's CSS pixels.
const panel = { x: 40, y: 105, width: 310, height: 515 };

// Waits until the offline copy holds `file`.
async function kept(page, file) {
  const end = Date.now() + 20000;
  while (!(await page.evaluate((p) => caches.match(p).then((r) => !!r), file))) {
    assert.ok(Date.now() < end, `${file} never reached the offline copy`);
    await page.waitForTimeout(100);
  }
}

// The options panel, once no font is still on its way.
async function optionsPicture(page) {
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await tap(page, "options");
  await waitForState(page, (x) => x.visible.option, "the options panel");
  await page.waitForFunction(() => !Object.values(Module.stackwellFonts || {}).includes("arriving"));
  await page.waitForTimeout(300);
  return page.screenshot({ clip: panel });
}

test("Japanese: its font is fetched once and the options panel shows Japanese, offline too", async () => {
  const context = await env.browser.newContext({ ...phone, locale: "ja-JP" });
  const fetched = [];
  context.on("response", async (r) => {
    if (new URL(r.url()).pathname.startsWith("/fonts/")) {
      const h = await r.allHeaders();
      fetched.push(`${new URL(r.url()).pathname} ${r.status()}, ${h["content-length"]} bytes ${h["content-encoding"] || "unencoded"}`);
    }
  });
  const first = await openGame(context, env.server.url);
  const online = await optionsPicture(first.page);
  const s = await state(first.page);
  assert.equal(s.store.LanguageId, 14);  // the JP column
  assert.equal(await first.page.evaluate((p) => Module.stackwellFonts[p], cjkPath), "ready");
  assert.deepEqual(s.log.filter((l) => l.startsWith("error")), []);
  // Only the face Japanese is drawn in; Korean, Thai and Arabic stay on the server.
  assert.deepEqual(env.server.log.filter((l) => l.path.startsWith("/fonts/")).map((l) => [l.path, l.status]), [[cjk, 200]]);

  // The offline copy took the font the page fetched before the worker ran.
  await kept(first.page, cjk.slice(1));
  await first.page.close();

  await context.setOffline(true);
  const again = await openGame(context, env.server.url);
  const offline = await optionsPicture(again.page);
  console.log(`fonts, a phone set to Japanese: ${fetched[0]}; ${env.server.asked(cjk).length} request at the ` +
    `server over two visits (the second offline)`);
  assert.ok(online.equals(offline), "the panel looks the same offline");
  assert.equal(env.server.asked(cjk).length, 1);
  assert.deepEqual(first.problems.concat(again.problems), []);
  await context.close();

  // Without its font the panel is not the same picture: what draws the Japanese is that font.
  const blocked = await env.browser.newContext({ ...phone, locale: "ja-JP", serviceWorkers: "block" });
  await blocked.route("**/fonts/**", (route) => route.abort());
  const without = await openGame(blocked, env.server.url);
  const missing = await optionsPicture(without.page);
  assert.ok(!online.equals(missing));
  assert.ok(without.problems.some((p) => /cannot fetch fonts\/DroidSansFallbackFull\.[0-9a-f]{10}\.ttf/.test(p)), without.problems.join("\n"));
  await blocked.close();
});

test("a new build on the server replaces the offline copy, and a Japanese player keeps the font offline", async () => {
  // A copy of the build, so its worker can be changed as a new build would change it.
  const root = mkdtempSync(path.join(os.tmpdir(), "stackwell-web-"));
  cpSync(webRoot, root, { recursive: true, filter: (f) => !/[/\\](deps|CMakeFiles|font-pack)$/.test(f) });
  const copy = await servePage(root);
  try {
    const context = await env.browser.newContext({ ...phone, locale: "ja-JP" });
    const first = await openGame(context, copy.url);
    const before = await optionsPicture(first.page);
    await kept(first.page, cjk.slice(1));
    const oldCaches = await first.page.evaluate(() => caches.keys());
    await first.page.close();

    const sw = path.join(root, "sw.js");
    writeFileSync(sw, readFileSync(sw, "utf8").replace(/const VERSION = "([0-9a-f]+)"/, 'const VERSION = "$1-next"'));
    rmSync(`${sw}.br`, { force: true });
    rmSync(`${sw}.gz`, { force: true });
    const updated = await openGame(context, copy.url);
    await updated.page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && !old.includes(k[0])),
      oldCaches, { timeout: 20000, polling: 200 });
    await kept(updated.page, cjk.slice(1));
    await updated.page.close();

    await context.setOffline(true);
    const offline = await openGame(context, copy.url);
    assert.ok(before.equals(await optionsPicture(offline.page)), "the panel in Japanese, offline, after the update");
    assert.deepEqual(first.problems.concat(updated.problems, offline.problems), []);
    await context.close();
  } finally {
    await copy.close();
    rmSync(root, { recursive: true, force: true });
  }
});

// The name box while a name is typed, in the phone's CSS pixels.
const nameBox = { x: 20, y: 150, width: 350, height: 300 };

// Types `name` into the leaderboard's name box and gives its picture once no face is on its way.
async function typedName(page, name) {
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await openLeaderboard(page);
  await tap(page, "leaderboardName");
  // Typed as a phone's keyboard sends letters that no US key has (playwright's own typing of
  // those sends no key events, which the page's text input listens to).
  const cdp = await page.context().newCDPSession(page);
  for (const ch of name) {
    await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", text: ch, unmodifiedText: ch, key: ch });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: ch });
  }
  await page.waitForTimeout(300);
  await page.waitForFunction(() => !Object.values(Module.stackwellWholeFaces || {}).includes("arriving"));
  await page.waitForTimeout(300);
  return page.screenshot({ clip: nameBox });
}

test("a name with a letter the first load's label face lacks fetches the whole face and is drawn with it", async () => {
  const context = await env.browser.newContext({ ...phone, serviceWorkers: "block" });
  const from = env.server.log.length;
  const { page, problems } = await openGame(context, env.server.url);
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  // The first load's cut faces draw every label: nothing more is fetched for an English player.
  assert.deepEqual(env.server.log.slice(from).filter((l) => l.path.startsWith("/fonts/")), []);
  const whole = await typedName(page, "Łukasz Øre");
  const asked = env.server.log.slice(from).filter((l) => l.path.startsWith("/fonts/")).map((l) => [l.path, l.status]);
  // The name box draws in the bold face: that face alone comes whole.
  assert.deepEqual(asked, [[served("fonts/DejaVuSans-Bold.ttf"), 200]]);
  assert.deepEqual(await page.evaluate(() => Module.stackwellWholeFaces), { "DejaVuSans-Bold": "ready" });
  assert.deepEqual(problems, []);
  await context.close();

  // Without the whole face the name's two letters are the cut face's empty boxes.
  const blocked = await env.browser.newContext({ ...phone, serviceWorkers: "block" });
  await blocked.route("**/fonts/**", (route) => route.abort());
  const without = await openGame(blocked, env.server.url);
  const cut = await typedName(without.page, "Łukasz Øre");
  assert.ok(!whole.equals(cut), "the name is drawn with the whole face");
  assert.ok(without.problems.some((p) => /cannot fetch fonts\/DejaVuSans-Bold\.[0-9a-f]{10}\.ttf/.test(p)), without.problems.join("\n"));
  await blocked.close();
});
