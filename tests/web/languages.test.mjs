// Every language on the first frame: a Korean phone fetches its faces with the program, and the
// game's first picture already has its Korean labels: the captions under the keys are the same
// pixels then as on the idle screen, when nothing is still on its way.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { useGameServer, phone, waitForState } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.env.PICTURES_OUT || path.resolve(here, "../../build-web/page-pictures");
const env = useGameServer();

test("a Korean phone's first frame has its labels", async () => {
  mkdirSync(out, { recursive: true });
  const context = await env.browser.newContext({ ...phone, locale: "ko-KR", serviceWorkers: "block" });
  const page = await context.newPage();
  const fonts = [];
  page.on("request", (r) => { const p = new URL(r.url()).pathname; if (p.startsWith("/fonts/")) fonts.push(p); });
  await page.goto(env.server.url);
  await page.waitForFunction(() => window.Module && Module.stackwellFirstFrame !== undefined, null, { timeout: 60000, polling: 10 });
  // The keys and their captions, below the LCD.
  const clip = { x: 0, y: 470, width: 390, height: 290 };  // above the banner, which comes later
  const first = await page.screenshot({ path: path.join(out, "korean-first-frame.page.png"), clip });
  const when = await page.evaluate(() => ({
    fonts: Module.stackwellFonts,
    main: performance.getEntriesByName("stackwell:main")[0]?.startTime,
    frame: Module.stackwellFirstFrame,
  }));
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await page.waitForTimeout(300);
  const idle = await page.screenshot({ path: path.join(out, "korean-idle.page.png"), clip });
  console.log(`Korean first frame at ${Math.round(when.frame)} ms (main at ${Math.round(when.main)} ms); faces fetched with the program: ${fonts.join(", ")}`);
  assert.deepEqual(fonts.map((f) => f.replace(/\.[0-9a-f]{10}\.ttf$/, ".ttf")).sort(), ["/fonts/NanumGothic.ttf", "/fonts/NanumGothicBold.ttf"]);
  assert.deepEqual(Object.values(when.fonts).sort(), ["ready", "ready"]);
  assert.ok(first.equals(idle), "the captions at the first frame are the idle screen's");
  await context.close();
});
