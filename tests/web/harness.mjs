// Shared by the browser tests: a static server for build-web/ on loopback, and Debian's chromium
// (found on PATH, or CHROMIUM) driven by playwright-core as a phone with a touch screen.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { execFileSync, spawn } from "node:child_process";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { before, after } from "node:test";

const here = path.dirname(fileURLToPath(import.meta.url));
export const webRoot = process.env.STACKWELL_WEB_DIR || path.resolve(here, "../../build-web/page");

// The served name of a build file ("fonts/NanumGothic.ttf" -> "/fonts/NanumGothic.1a2b3c4d5e.ttf"):
// the build puts a hash of its bytes in the name.
export function served(name, root = webRoot) {
  const dir = path.dirname(name), ext = path.extname(name), stem = path.basename(name, ext);
  const pattern = new RegExp(`^${stem.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\.[0-9a-f]{10}\\${ext}$`);
  const found = readdirSync(path.join(root, dir)).filter((f) => pattern.test(f));
  if (found.length !== 1) throw new Error(`no single served file for ${name} in ${root}: ${found}`);
  return "/" + path.posix.join(dir === "." ? "" : dir, found[0]);
}

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
  ".png": "image/png", ".json": "application/json",
};

// Serves build-web/ on 127.0.0.1 at a free port; `offline` makes every request fail (a closed network).
export async function serve() {
  const state = { offline: false, requests: 0 };
  const server = createServer(async (req, res) => {
    state.requests++;
    if (state.offline) { req.socket.destroy(); return; }
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(webRoot, path.normalize(name === "/" ? "/stackwell.html" : name));
    if (!file.startsWith(webRoot)) { res.writeHead(403).end(); return; }
    try {
      if (!(await stat(file)).isFile()) throw new Error("not a file");
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const url = `http://127.0.0.1:${server.address().port}/stackwell.html`;
  return { url, state, close: () => new Promise((ok) => server.close(ok)) };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("which", [name], { encoding: "utf8" }).trim(); } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (apt-get install chromium), or set CHROMIUM");
}

// The closed network here refuses chromium's own background traffic; these keep it quiet.
const flags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"];

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: flags });
}

// A phone-sized portrait screen with touch.
export const phone = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
    "Chrome/156.0.0.0 Mobile Safari/537.36",
};

// Opens the game and waits until its main loop runs. Console errors and page errors are kept.
export async function openGame(context, url) {
  const page = await context.newPage();
  const problems = [];
  const origin = new URL(url).origin;
  page.on("console", (m) => {
    if (m.type() !== "error") return;
    // The remote configuration server is not part of these tests; its refusal is expected.
    const from = m.location().url || "";
    if (/^Failed to load resource/.test(m.text()) && from && !from.startsWith(origin)) return;
    problems.push(m.text());
  });
  page.on("pageerror", (e) => problems.push(String(e)));
  await page.goto(url);
  await ready(page);
  return { page, problems };
}

export async function ready(page) {
  await page.waitForFunction(() => window.Module && Module.stackwellReady === true, null, { timeout: 60000 });
}

// Taps the named button where it is drawn, with a finger.
export async function tap(page, name) {
  const at = await page.evaluate((n) => {
    const p = JSON.parse(Module.UTF8ToString(Module.ccall("stackwell_locate", "number", ["string"], [n])));
    if (!p) return null;
    const c = Module.canvas, r = c.getBoundingClientRect();
    return { x: r.left + (p.x * r.width) / c.width, y: r.top + (p.y * r.height) / c.height };
  }, name);
  if (!at) throw new Error(`no button ${name} on screen`);
  await page.touchscreen.tap(at.x, at.y);
}

// Completed copies of the store to IndexedDB so far.
export async function syncs(page) {
  return page.evaluate(() => Module.stackwellSyncs || 0);
}

// What a phone does when the player switches apps: the page becomes hidden.
export async function hide(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

export async function state(page) {
  return page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._stackwell_state())));
}

export async function waitForState(page, test, what, timeout = 20000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (test(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last).slice(0, 2000)}`);
}

// The page's server and a browser for the tests of one file: started before them, closed after.
export function useGameServer() {
  const env = {};
  before(async () => {
    env.server = await serve();
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}

// The desktop tree's leaderboard server, which the page tests that need one start.
export const apiExe = process.env.STACKWELL_API || path.resolve(here, "../../build/stackwell-api");
export const noApi = existsSync(apiExe) ? false : `no ${apiExe} (build the desktop tree first)`;

// A throw-away leaderboard server on a free port with a SQLite store of its own (`database`
// names another file, e.g. a copy): its address, what it logged, and stop() to end it.
export async function startApi(database) {
  const folder = mkdtempSync(path.join(tmpdir(), "stackwell-api-"));
  const api = { folder, database: database || path.join(folder, "lb.db"), output: "" };
  const proc = spawn(apiExe, ["--port", "0", "--database", api.database]);
  proc.stdout.on("data", (d) => { api.output += d; });
  proc.stderr.on("data", (d) => { api.output += d; });
  const exited = new Promise((ok) => proc.on("exit", ok));
  api.stop = async () => {
    if (proc.exitCode === null && proc.signalCode === null) proc.kill("SIGTERM");
    await exited;
    rmSync(folder, { recursive: true, force: true });
  };
  const end = Date.now() + 10000;
  while (!/listening on (http:\/\/[^ ]+\/)/.test(api.output) && Date.now() < end) await new Promise((ok) => setTimeout(ok, 50));
  api.base = /listening on (http:\/\/[^ ]+\/)/.exec(api.output)?.[1];
  if (!api.base) {
    await api.stop();
    throw new Error(`the API server did not start: ${api.output}`);
  }
  return api;
}

// The leaderboard from the about page, the options opened first unless they are. A panel takes
// no press in its first 0.35 s.
export async function openLeaderboard(page) {
  if (!(await state(page)).visible.option) {
    await tap(page, "options");
    await page.waitForTimeout(600);
  }
  await tap(page, "aboutToggle");
  await page.waitForTimeout(300);
  await tap(page, "leaderboardButton");
  await page.waitForTimeout(600);
}

// Signs in under `name`; the leaderboard stays open on its boards.
export async function signIn(page, name) {
  await openLeaderboard(page);
  await tap(page, "leaderboardName");
  await page.keyboard.type(name);
  await tap(page, "leaderboardOk");
  await waitForState(page, (x) => x.leaderboard?.page === "boards", "the boards after signing in", 10000);
  await page.waitForTimeout(500);
}

// Holds the down key through a piece's fall: a soft drop, as a thumb does.
export async function softDrop(page) {
  await page.keyboard.down("ArrowDown");
  await page.waitForTimeout(1200);
  await page.keyboard.up("ArrowDown");
  await page.waitForTimeout(300);
}

// Soft drops until the game is over; `each` sees every state in play. Returns the last state
// in play and the first after it.
export async function dropUntilOver(page, each = async () => {}) {
  let playing;
  for (let i = 0; i < 80; i++) {
    await softDrop(page);
    const s = await state(page);
    if (s.gameState !== "Playing") return { playing, over: s };
    playing = s;
    await each(s);
  }
  throw new Error("the game did not end");
}

async function shown(page, name) {
  return page.evaluate((n) => Module.UTF8ToString(Module.ccall("stackwell_locate", "number", ["string"], [n])) !== "null", name);
}

// After a game the house network may show its card: closed with its key once it may be.
export async function closeCard(page) {
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen after the game", 30000);
  for (const end = Date.now() + 3000; Date.now() < end; await page.waitForTimeout(100)) {
    if (!(await shown(page, "HouseAdClose"))) continue;
    await page.waitForTimeout(1200);
    await tap(page, "HouseAdClose");
    for (const gone = Date.now() + 5000; (await shown(page, "HouseAdClose")) && Date.now() < gone;) await page.waitForTimeout(100);
    return;
  }
}

// From the open leaderboard: the challenge's board, then PLAY, until the day's game is under way.
export async function startChallenge(page, leaders) {
  await tap(page, "leaderboardChallenge");
  await waitForState(page, (x) => x.targets.leaderboardPlayChallenge, "PLAY on the challenge's board");
  await waitForState(page, (x) => x.leaderboard.names.join() === leaders.join(), `the challenge's board: ${leaders}`);
  await page.waitForTimeout(400);
  await tap(page, "leaderboardPlayChallenge");
  return waitForState(page, (x) => x.gameState === "Playing" && x.challenge.armed, "the challenge's game", 10000);
}

// From the open leaderboard: closed with the options, and a game at the fastest speed, which
// tops the well out by itself. Returns the state at its game over.
export async function playToppedOut(page) {
  await tap(page, "leaderboardClose");
  await page.waitForTimeout(300);
  await tap(page, "okButton");
  await waitForState(page, (x) => x.gameState === "Ready" && !x.visible.option, "the idle screen again");
  for (let i = 0; i < 19; i++) await tap(page, "right");
  await waitForState(page, (x) => x.levelSpeed === 20, "speed 20", 5000);
  await tap(page, "rotate");
  await waitForState(page, (x) => x.gameState === "Playing", "a game in play");
  return waitForState(page, (x) => x.gameState === "Gameover", "game over", 60000);
}

// A first player's games on the server, played in a page of their own: an ordinary game at the
// fastest speed, ranked on the boards to be watched, and the day's challenge, to be raced.
export async function playAsLeader(browser, url, name) {
  const context = await browser.newContext(phone);
  const { page } = await openGame(context, url);
  await waitForState(page, (x) => x.gameState === "Ready", "the leader's idle screen", 30000);
  await signIn(page, name);
  const played = await playToppedOut(page);
  await closeCard(page);
  await openLeaderboard(page);
  await startChallenge(page, []);
  const { over } = await dropUntilOver(page);
  await context.close();
  return { played, challenge: over };
}
