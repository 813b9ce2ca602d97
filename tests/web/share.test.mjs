// Sharing from a phone's browser: the Web Share API with the picture attached where the browser
// has it, and a download of share.jpg where it has not.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useGameServer, phone, openGame, tap, waitForState } from "./harness.mjs";

const env = useGameServer();

test("with the Web Share API the text and the picture go to the share sheet", async () => {
  const context = await env.browser.newContext(phone);
  // A share sheet that records what it was given, as a phone's browser would present it.
  await context.addInitScript(() => {
    window.sharedWith = [];
    navigator.canShare = (data) => !!data;
    navigator.share = async (data) => {
      const files = await Promise.all((data.files || []).map(async (f) => ({
        name: f.name, type: f.type, head: Array.from(new Uint8Array(await f.slice(0, 3).arrayBuffer())) })));
      window.sharedWith.push({ text: data.text, files });
    };
  });
  const { page, problems } = await openGame(context, env.server.url);
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  await tap(page, "share");
  await page.waitForFunction(() => window.sharedWith.length > 0 && window.sharedWith[0].files.length > 0,
    null, { timeout: 10000 });
  const [shared] = await page.evaluate(() => window.sharedWith);
  assert.match(shared.text, /stackwell/i);
  assert.deepEqual(shared.files.map((f) => [f.name, f.type]), [["share.jpg", "image/jpeg"]]);
  assert.deepEqual(shared.files[0].head, [0xff, 0xd8, 0xff]);
  assert.deepEqual(problems, []);
  await context.close();
});

test("without it the picture is downloaded as share.jpg", async () => {
  const context = await env.browser.newContext({ ...phone, acceptDownloads: true });
  const { page, problems } = await openGame(context, env.server.url);
  await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
  assert.equal(await page.evaluate(() => typeof navigator.share), "undefined");
  const download = page.waitForEvent("download", { timeout: 10000 });
  await tap(page, "share");
  const file = await download;
  assert.equal(file.suggestedFilename(), "share.jpg");
  const { readFile } = await import("node:fs/promises");
  const bytes = await readFile(await file.path());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff]);
  assert.deepEqual(problems, []);
  await context.close();
});
