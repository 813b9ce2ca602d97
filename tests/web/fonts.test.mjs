// Fonts by need: a phone set to Japanese fetches the Chinese/Japanese face once, the options
// panel shows Japanese with it, and does again from the offline copy with no network at all.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, phone, openGame, tap, waitForState, state } from "./harness.mjs";
import { servePage } from "./served.mjs";

let server, browser;
before(async () => {
  server = await servePage();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const cjk = "/fonts/DroidSansFallbackFull.ttf";
// The options panel's box, in the phone's CSS pixels.
const panel = { x: 40, y: 105, width: 310, height: 515 };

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
  const context = await browser.newContext({ ...phone, locale: "ja-JP" });
  const fetched = [];
  context.on("response", async (r) => {
    if (new URL(r.url()).pathname.startsWith("/fonts/")) {
      const h = await r.allHeaders();
      fetched.push(`${new URL(r.url()).pathname} ${r.status()}, ${h["content-length"]} bytes ${h["content-encoding"] || "unencoded"}`);
    }
  });
  const first = await openGame(context, server.url);
  const online = await optionsPicture(first.page);
  const s = await state(first.page);
  assert.equal(s.store.LanguageId, 14);  // the JP column
  assert.equal(await first.page.evaluate((p) => Module.stackwellFonts[p], cjk), "ready");
  assert.deepEqual(s.log.filter((l) => l.startsWith("error")), []);
  // Only the face Japanese is drawn in; Korean, Thai and Arabic stay on the server.
  assert.deepEqual(server.log.filter((l) => l.path.startsWith("/fonts/")).map((l) => [l.path, l.status]), [[cjk, 200]]);

  // The offline copy took the font the page fetched before the worker ran.
  const end = Date.now() + 20000;
  while (!(await first.page.evaluate((p) => caches.match(p.slice(1)).then((r) => !!r), cjk))) {
    assert.ok(Date.now() < end, "the font never reached the offline copy");
    await first.page.waitForTimeout(100);
  }
  await first.page.close();

  await context.setOffline(true);
  const again = await openGame(context, server.url);
  const offline = await optionsPicture(again.page);
  console.log(`fonts by need, a phone set to Japanese: ${fetched[0]}; ${server.asked(cjk).length} request at the ` +
    `server over two visits (the second offline)`);
  assert.ok(online.equals(offline), "the panel looks the same offline");
  assert.equal(server.asked(cjk).length, 1);
  assert.deepEqual(first.problems.concat(again.problems), []);
  await context.close();

  // Without its font the panel is not the same picture: what draws the Japanese is that font.
  const blocked = await browser.newContext({ ...phone, locale: "ja-JP", serviceWorkers: "block" });
  await blocked.route("**/fonts/**", (route) => route.abort());
  const without = await openGame(blocked, server.url);
  const missing = await optionsPicture(without.page);
  assert.ok(!online.equals(missing));
  assert.ok(without.problems.some((p) => /cannot fetch fonts\/DroidSansFallbackFull\.ttf/.test(p)), without.problems.join("\n"));
  await blocked.close();
});
