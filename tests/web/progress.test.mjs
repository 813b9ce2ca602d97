// The loading bar says plainly when the game cannot start: a browser without WebAssembly, or a
// file of the game that does not arrive.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone } from "./harness.mjs";

const env = useGameServer();

async function loaderAfter(context) {
  const page = await context.newPage();
  const asked = [];
  page.on("request", (r) => asked.push(new URL(r.url()).pathname));
  await page.goto(env.server.url);
  await page.waitForFunction(() => document.getElementById("loader")?.classList.contains("failed"), null, { timeout: 20000 });
  const text = await page.locator("#loader-text").textContent();
  const shown = await page.locator("#loader").isVisible();
  return { page, text, shown, asked };
}

test("the loading bar explains why the game cannot start", async (t) => {
  const cases = [
    {
      what: "no WebAssembly",
      setup: (c) => c.addInitScript(() => { delete window.WebAssembly; }),
      text: /cannot run Stackwell: it has no WebAssembly/,
      fetchesGame: false,
    },
    {
      what: "the program is not found",
      setup: (c) => c.route("**/stackwell.wasm", (r) => r.fulfill({ status: 404, body: "" })),
      text: /could not be loaded \(stackwell\.wasm: HTTP 404\)\. Check the connection and reload the page\./,
      fetchesGame: true,
    },
    {
      what: "the network drops the data",
      setup: (c) => c.route("**/stackwell.data", (r) => r.abort("connectionreset")),
      text: /could not be loaded \(stackwell\.data: .+\)\. Check the connection/,
      fetchesGame: true,
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const context = await env.browser.newContext({ ...phone, serviceWorkers: "block" });
      await c.setup(context);
      const { text, shown, asked } = await loaderAfter(context);
      assert.match(text, c.text);
      assert.equal(shown, true);
      assert.equal(asked.includes("/stackwell.wasm"), c.fetchesGame);
      await context.close();
    });
  }
});
