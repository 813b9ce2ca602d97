// Writes docs/web-loading.png (the loading bar half way, on a throttled 4G link) and
// docs/web-options-ja.png (a phone set to Japanese, its font fetched by need).
// Run from tests/web after `make web`: node loading-shots.mjs
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launch, phone, openGame, tap, waitForState } from "./harness.mjs";
import { servePage, throttle } from "./served.mjs";

const docs = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../docs");
const server = await servePage();
const browser = await launch();
try {
  const context = await browser.newContext({ ...phone, serviceWorkers: "block" });
  const page = await context.newPage();
  await throttle(context, page);
  await page.goto(server.url, { waitUntil: "commit" });
  await page.waitForFunction(() => Number(document.getElementById("loader")?.getAttribute("aria-valuenow")) >= 50,
    null, { polling: 20, timeout: 30000 });
  await page.screenshot({ path: path.join(docs, "web-loading.png") });
  await context.close();

  const ja = await browser.newContext({ ...phone, locale: "ja-JP" });
  const { page: game } = await openGame(ja, server.url);
  await waitForState(game, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await tap(game, "options");
  await waitForState(game, (x) => x.visible.option, "the options panel");
  await game.waitForTimeout(500);
  await game.screenshot({ path: path.join(docs, "web-options-ja.png") });
  await ja.close();
} finally {
  await browser.close();
  await server.close();
}
