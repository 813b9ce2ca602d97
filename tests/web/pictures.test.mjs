// What the phone player sees, checked where they see it: the page's canvas in chromium, driven
// by touch taps on the buttons, picture by picture against the native headless runner's picture
// of the same moment. The page records its input (?record=1: fixed 1/60 s frames) and holds its
// picture still while it is taken; the runner replays the recording with the same seed, size,
// clock and network and draws each held frame. Pictures go to $PICTURES_OUT (default
// build-web/page-pictures): NAME.page.png, NAME.headless.png and NAME.diff.png for a mismatch.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { useGameServer, phone, openGame, tap, waitForState, startApi, noApi, signIn, startChallenge,
  playAsLeader, softDrop } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const game = process.env.STACKWELL_BINARY || path.join(root, "build/stackwell");
const out = process.env.PICTURES_OUT || path.join(root, "build-web/page-pictures");
const diffTool = path.join(root, "tests/window/picturediff.py");
// The page draws through WebGL: scaled sprites and curve edges land a pixel aside, a few per
// cent of the picture; a frozen, black or missing screen is far more.
const shareTolerance = 0.04;
const seed = 5, clock = "10:08";

const env = useGameServer();

async function canvasSize(page) {
  return page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height }));
}

// Holds the picture, takes the canvas as the player sees it, lets the game go on.
async function picture(page, shots, moment) {
  const mark = await page.evaluate(() => Module._stackwell_hold());
  assert.ok(mark > 0, "the page is not recording");
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  await page.screenshot({ path: path.join(out, `${moment}.page.png`), clip: box });
  await page.evaluate(() => Module._stackwell_resume());
  shots.push({ moment, mark, size: await canvasSize(page) });
}

function replay(script, size, work, extra = []) {
  const data = path.join(work, "replay.data");
  rmSync(data, { recursive: true, force: true });
  execFileSync(game, ["--headless", "--ads", "house", "--data-dir", data, "--script", script, "--seed", String(seed),
    "--size", `${size.w}x${size.h}`, "--clock", clock, "--network", "on", ...extra], { cwd: work, stdio: "pipe" });
}

// Each held picture against the runner's of the same mark; prints the shares and returns the
// moments that differ.
function compareShots(shots, start, work) {
  const failed = [];
  for (const { moment, mark, size } of shots) {
    assert.deepEqual(size, start, `${moment}: the canvas size`);
    const headless = path.join(out, `${moment}.headless.png`);
    renameSync(path.join(work, `shot-${mark}.png`), headless);
    let share, ok = true;
    try {
      share = execFileSync("/usr/bin/python3", [diffTool, path.join(out, `${moment}.page.png`), headless,
        path.join(out, `${moment}.diff.png`), String(shareTolerance)], { encoding: "utf8" }).trim();
    } catch (e) {
      share = String(e.stdout).trim();
      ok = false;
      failed.push(moment);
    }
    console.log(`pictures: ${moment.padEnd(18)} ${(100 * Number(share)).toFixed(3)} % of pixels differ${ok ? "" : "  MISMATCH"}`);
  }
  console.log(`pictures: the page against the headless runner: ${shots.length - failed.length} passed, ` +
    `${failed.length} failed (pictures in ${out})`);
  return failed;
}

test("the page's canvas shows what the headless runner draws, through options and a turn of the phone", async () => {
  mkdirSync(out, { recursive: true });
  for (const f of readdirSync(out)) if (f.endsWith(".png")) rmSync(path.join(out, f));
  const context = await env.browser.newContext(phone);
  const { page, problems } = await openGame(context, `${env.server.url}?record=1&seed=${seed}&clock=${clock}&network=on`);
  const shots = [];
  const start = await canvasSize(page);
  const record = () => page.evaluate(() => Module.UTF8ToString(Module._stackwell_record()));
  try {
  await page.waitForTimeout(1500);
  await picture(page, shots, "intro");
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await page.waitForTimeout(1000);
  await picture(page, shots, "idle");
  await tap(page, "rotate");
  await waitForState(page, (x) => x.gameState === "Playing" && x.current, "a game in play");
  await picture(page, shots, "play");
  await tap(page, "pause");
  await waitForState(page, (x) => x.gameState === "Pause", "the pause");
  await picture(page, shots, "pause");
  await tap(page, "options");
  await waitForState(page, (x) => x.visible.option, "the options panel");
  await page.waitForTimeout(300);
  await picture(page, shots, "options-settings");
  for (const [tab, moment] of [["scoreToggle", "options-ranking"], ["aboutToggle", "options-about"]]) {
    await tap(page, tab);
    await page.waitForTimeout(300);
    await picture(page, shots, moment);
  }
  await tap(page, "optionToggle");
  await tap(page, "okButton");
  // OK closes the panel and the game goes on.
  await waitForState(page, (x) => !x.visible.option && x.gameState === "Playing", "the options panel to close");
  await page.waitForTimeout(300);
  await picture(page, shots, "options-closed");

  // Turned to landscape and back: the page must come back drawing, not black or frozen.
  await page.setViewportSize({ width: phone.viewport.height, height: phone.viewport.width });
  await page.waitForTimeout(600);
  const turned = await page.screenshot();
  await page.setViewportSize(phone.viewport);
  await page.waitForTimeout(600);
  assert.deepEqual(await canvasSize(page), start, "the canvas is back to its portrait size");
  const back = await waitForState(page, (x) => x.gameState === "Playing" && x.current, "the game after the turn");
  await picture(page, shots, "turned-back");
  await waitForState(page, (x) => x.current && x.current.y < back.current.y, "the piece to fall after the turn");
  await picture(page, shots, "turned-back-play");
  await tap(page, "pause");
  await waitForState(page, (x) => x.gameState === "Pause", "the pause after the turn", 5000);
  await page.waitForTimeout(300);
  await picture(page, shots, "turned-back-paused");
  writeFileSync(path.join(out, "landscape.page.png"), turned);
  } finally {
    writeFileSync(path.join(out, "page.script"), await record());  // to replay by hand
  }

  const script = await record();
  assert.deepEqual(problems, []);
  await context.close();

  const work = mkdtempSync(path.join(os.tmpdir(), "stackwell-page-pictures-"));
  // The turn's frames ran at another size; the runner stays at the portrait one, which the
  // game's layout follows again once the page is back.
  writeFileSync(path.join(work, "page.script"), script);
  replay(path.join(work, "page.script"), start, work);
  const failed = compareShots(shots, start, work);
  rmSync(work, { recursive: true, force: true });
  assert.deepEqual(failed, []);
});

// Watching and racing, on a leaderboard server whose store a first player filled: a game ranked
// on the all-time board, and the day's challenge. The page signs in, watches that game to its
// end and races the challenge's ghost; the runner replays it on a copy of the same store, so
// the same name is free, the same boards and the same ghost are read.
test("the page's watch screen and the challenge's ghost show what the headless runner draws", { skip: noApi }, async () => {
  mkdirSync(out, { recursive: true });
  const work = mkdtempSync(path.join(os.tmpdir(), "stackwell-page-watch-"));
  const store = path.join(work, "lb.db"), copy = path.join(work, "copy.db");
  let api = await startApi(store);
  try {
    await playAsLeader(env.browser, `${env.server.url}?api=${encodeURIComponent(api.base)}`, "ADA");
    for (const end = Date.now() + 20000; !/in the challenge of/.test(api.output) && Date.now() < end;)
      await new Promise((ok) => setTimeout(ok, 200));
    assert.match(api.output, /player 1 scored \d+ \(\d+ frames\) in the challenge of/);
    // The store as the recorded page finds it, kept for the runner.
    await api.stop();
    copyFileSync(store, copy);
    api = await startApi(store);

    const context = await env.browser.newContext(phone);
    const { page, problems } = await openGame(context,
      `${env.server.url}?record=1&seed=${seed}&clock=${clock}&network=on&api=${encodeURIComponent(api.base)}`);
    const shots = [];
    const size = await canvasSize(page);
    await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
    await signIn(page, "CAT");
    await tap(page, "leaderboardAll");
    await waitForState(page, (x) => x.leaderboard.names.join() === "ADA", "the all-time board");
    await page.waitForTimeout(300);
    await tap(page, "BoardRow0");
    await waitForState(page, (x) => x.watch?.frame > 0, "the leader's game playing back");
    for (let i = 0; i < 3; i++) await tap(page, "watchFaster");
    // The end is the same whenever the game's read came.
    await waitForState(page, (x) => x.watch.finished, "the playback's end", 60000);
    await page.waitForTimeout(300);
    await picture(page, shots, "watch-end");
    await tap(page, "leaderboardClose");
    await waitForState(page, (x) => x.leaderboard.page === "boards", "back to the boards");
    await startChallenge(page, ["ADA"]);
    // Three pieces soft-dropped, as the leader did: both scores have moved.
    for (let i = 0; i < 3; i++) await softDrop(page);
    const raced = await waitForState(page, (x) => x.challenge.followed && x.score > 0, "the ghost raced");
    await picture(page, shots, "challenge");
    assert.ok(raced.challenge.ghost > 0, JSON.stringify(raced.challenge));
    const script = await page.evaluate(() => Module.UTF8ToString(Module._stackwell_record()));
    writeFileSync(path.join(out, "watch.script"), script);  // to replay by hand
    assert.deepEqual(problems, []);
    await context.close();
    await api.stop();

    api = await startApi(copy);
    // The runner would step the recorded frames far faster than the server answers: at the
    // page's pace, one a 60th of a second, each answer lands on about the frame it did in the page.
    writeFileSync(path.join(work, "page.script"),
      script.replace(/^frames (\d+)$/gm, (_, n) => Array(Number(n)).fill("frames 1\nsleep 0.016").join("\n")));
    replay(path.join(work, "page.script"), size, work, ["--api-base-url", api.base]);
    assert.deepEqual(compareShots(shots, size, work), []);
  } finally {
    await api.stop();
    rmSync(work, { recursive: true, force: true });
  }
});

// Mixed-direction text is laid out by the same FriBidi on both: an Arabic phone's strip at the
// foot of the screen reads "Stackwell · <Arabic>" from right to left, so the Latin word stands at
// the left end. A page that ordered it left to right would put the same glyphs elsewhere, which
// the whole picture's tolerance could hide: the strip alone is compared, and more strictly.
const stripShare = 0.02;
test("an Arabic phone's mixed-direction strip is ordered as the headless runner orders it", async () => {
  mkdirSync(out, { recursive: true });
  const context = await env.browser.newContext({ ...phone, locale: "ar-EG" });
  const { page, problems } = await openGame(context, `${env.server.url}?record=1&seed=${seed}&clock=${clock}&network=on`);
  await waitForState(page, (x) => x.gameState === "Ready" && x.store.LanguageId === 8, "the Arabic idle screen", 30000);
  await page.waitForFunction(() => !Object.values(Module.stackwellFonts || {}).includes("arriving"));
  await page.waitForTimeout(1000);
  const shots = [];
  await picture(page, shots, "arabic-strip");
  const size = await canvasSize(page);
  const script = await page.evaluate(() => Module.UTF8ToString(Module._stackwell_record()));
  assert.deepEqual(problems, []);
  await context.close();

  const work = mkdtempSync(path.join(os.tmpdir(), "stackwell-page-bidi-"));
  writeFileSync(path.join(work, "page.script"), script);
  replay(path.join(work, "page.script"), size, work, ["--device-language", "ar"]);
  const headless = path.join(out, "arabic-strip.headless.png");
  renameSync(path.join(work, `shot-${shots[0].mark}.png`), headless);
  // The strip is the screen's bottom band, under the console (its top 7 % of the height up).
  const crop = (from, to) => execFileSync("/usr/bin/python3", ["-c",
    "import sys; from PIL import Image; i = Image.open(sys.argv[1]); w, h = i.size; " +
    "i.crop((0, round(h * 0.93), w, h)).save(sys.argv[2])", from, to]);
  const seenStrip = path.join(out, "arabic-strip.page-strip.png"), headlessStrip = path.join(out, "arabic-strip.headless-strip.png");
  crop(path.join(out, "arabic-strip.page.png"), seenStrip);
  crop(headless, headlessStrip);
  rmSync(work, { recursive: true, force: true });
  let share, ok = true;
  try {
    share = execFileSync("/usr/bin/python3", [diffTool, seenStrip, headlessStrip,
      path.join(out, "arabic-strip.diff.png"), String(stripShare)], { encoding: "utf8" }).trim();
  } catch (e) {
    share = String(e.stdout).trim();
    ok = false;
  }
  console.log(`pictures: arabic strip       ${(100 * Number(share)).toFixed(3)} % of pixels differ${ok ? "" : "  MISMATCH"}`);
  assert.ok(ok, `the Arabic strip differs from the headless runner's in ${share} of its pixels (pictures in ${out})`);
});
