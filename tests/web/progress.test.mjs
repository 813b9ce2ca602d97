// The loading bar says plainly, once and in the player's language, when the game cannot start (a
// browser without WebAssembly, a file of the game that does not arrive), and offers to try
// again; a download that stalls is tried again by itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, ready } from "./harness.mjs";

const env = useGameServer();

async function loaderAfter(context) {
  const page = await context.newPage();
  const asked = [], errors = [];
  page.on("request", (r) => asked.push(new URL(r.url()).pathname));
  page.on("console", (m) => { if (m.type() === "error" && !/^Failed to load resource/.test(m.text())) errors.push(m.text()); });
  await page.goto(env.server.url);
  await page.waitForFunction(() => document.getElementById("loader")?.classList.contains("failed"), null, { timeout: 20000 });
  await page.waitForTimeout(300);  // a second message would come now
  const text = await page.locator("#loader-text").textContent();
  const shown = await page.locator("#loader").isVisible();
  const retry = await page.locator("#loader-retry");
  return { page, text, shown, asked, errors, retry };
}

test("the loading bar explains why the game cannot start, and tries again when asked", async (t) => {
  const cases = [
    {
      what: "no WebAssembly",
      setup: (c) => c.addInitScript(() => { delete window.WebAssembly; }),
      text: /^This browser cannot run Stackwell\. Open it in an up-to-date browser\.$/,
      fetchesGame: false,
      button: null,
    },
    {
      what: "the program is not found",
      setup: (c) => c.route("**/stackwell.*.wasm", (r) => r.fulfill({ status: 404, body: "" })),
      text: /^The server did not send the game \(error 404\)\. Try again later\.$/,
      fetchesGame: true,
    },
    {
      what: "the network drops the data",
      setup: (c) => c.route("**/stackwell.*.data", (r) => r.abort("connectionreset")),
      text: /^No connection\. Check the network and try again\.$/,
      fetchesGame: true,
    },
    {
      what: "the program is not found, in French",
      locale: "fr-FR",
      setup: (c) => c.route("**/stackwell.*.wasm", (r) => r.fulfill({ status: 404, body: "" })),
      text: /^Le serveur n’a pas envoyé le jeu \(erreur 404\)\. Réessayez plus tard\.$/,
      button: "Réessayer",
      fetchesGame: true,
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const context = await env.browser.newContext({ ...phone, locale: c.locale || "en-US", serviceWorkers: "block" });
      await c.setup(context);
      const { page, text, shown, asked, errors, retry } = await loaderAfter(context);
      assert.match(text, c.text);
      assert.equal(shown, true);
      assert.equal(asked.some((p) => /^\/stackwell\.[0-9a-f]{10}\.wasm$/.test(p)), c.fetchesGame);
      assert.ok(errors.length <= 1, `logged once: ${errors.join(" | ")}`);
      assert.equal(await retry.isVisible(), c.button !== null);
      if (c.button !== null) assert.equal(await retry.textContent(), c.button || "Try again");
      if (c.fetchesGame) {
        // The cause is gone: trying again starts the game.
        await context.unrouteAll();
        await retry.click();
        await ready(page);
        await page.waitForFunction(() => !document.getElementById("loader"), null, { timeout: 30000 });
      }
      await context.close();
    });
  }
});

test("a stalled download says so and is tried again", async () => {
  const context = await env.browser.newContext({ ...phone, serviceWorkers: "block" });
  let tries = 0;
  // The first request for the program never answers; the next goes through.
  await context.route("**/stackwell.*.wasm", (r) => { if (++tries > 1) r.continue(); });
  const page = await context.newPage();
  const texts = [];
  await page.exposeFunction("seen", (t) => texts.push(t));
  await page.addInitScript(() => {
    addEventListener("DOMContentLoaded", () => {
      const text = document.getElementById("loader-text");
      new MutationObserver(() => window.seen(text.textContent)).observe(text, { childList: true, characterData: true, subtree: true });
    });
  });
  const started = Date.now();
  await page.goto(env.server.url);
  await ready(page);
  const took = Date.now() - started;
  console.log(`stalled program: tried ${tries} times, the game ran after ${took} ms; the bar said ${JSON.stringify([...new Set(texts)].filter((t) => !/MB$/.test(t)))}`);
  assert.equal(tries, 2);
  assert.ok(texts.includes("The download has stalled. Trying again…"), texts.join(" | "));
  assert.ok(took >= 10000 && took < 40000, `${took} ms`);
  await context.close();
});
