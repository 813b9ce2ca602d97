// A phone held sideways: the page's own layout for short screens (the LCD in the middle, the pad
// left of it, the rotate key right of it), at 844 x 390 and 667 x 375 CSS pixels. Prints each
// screen's smallest key and key caption in CSS pixels; pictures go to $PICTURES_OUT (default
// build-web/page-pictures) as sideways-WxH.page.png.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { phone, openGame, waitForState } from "./harness.mjs";
import { useServedPage } from "./served.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.env.PICTURES_OUT || path.resolve(here, "../../build-web/page-pictures");
const env = useServedPage();
const KEYS = ["reset", "sound", "pause", "options", "share", "up", "left", "right", "down", "rotate"];
const PAD = ["up", "left", "right", "down", "reset", "sound"];

// Each key's box and caption height in CSS pixels, from the canvas's pixels.
async function keys(page) {
  return page.evaluate((names) => {
    const c = Module.canvas, r = c.getBoundingClientRect(), k = r.width / c.width;
    const boxes = {};
    for (const n of names) {
      const b = JSON.parse(Module.UTF8ToString(Module.ccall("stackwell_key_box", "number", ["string"], [n])));
      if (b) boxes[n] = { x: b.x * k, y: b.y * k, w: b.w * k, h: b.h * k, caption: b.caption * k };
    }
    return { boxes, width: r.width };
  }, KEYS);
}

for (const [width, height] of [[844, 390], [667, 375]]) {
  test(`held sideways at ${width} x ${height}: LCD in the middle, pad left, rotate right, keys thumb-sized`, async () => {
    const context = await env.browser.newContext({ ...phone, viewport: { width, height }, deviceScaleFactor: 3 });
    const { page, problems } = await openGame(context, env.server.url);
    await waitForState(page, (x) => x.gameState === "Ready", "the idle screen", 30000);
    await page.waitForTimeout(500);
    mkdirSync(out, { recursive: true });
    await page.screenshot({ path: path.join(out, `sideways-${width}x${height}.page.png`) });
    const { boxes, width: cssWidth } = await keys(page);
    assert.deepEqual(Object.keys(boxes).sort(), [...KEYS].sort(), "every key on screen");
    const smallest = Math.min(...Object.values(boxes).map((b) => Math.min(b.w, b.h)));
    const caption = Math.min(...Object.values(boxes).map((b) => b.caption));
    console.log(`sideways ${width} x ${height}: smallest key ${smallest.toFixed(1)} CSS px, smallest caption ` +
      `${caption.toFixed(1)} CSS px; ` + KEYS.map((n) => `${n} ${Math.round(boxes[n].w)}x${Math.round(boxes[n].h)}`).join(", "));
    assert.ok(smallest >= 44, `keys at least 44 CSS px (${smallest.toFixed(1)})`);
    assert.ok(caption >= 9, `captions at least 9 CSS px tall (${caption.toFixed(1)})`);
    // The pad and its two small keys left of the middle, the rotate key and its three right of it.
    for (const n of KEYS) {
      const b = boxes[n], left = PAD.includes(n);
      assert.ok(left ? b.x + b.w < cssWidth / 2 : b.x > cssWidth / 2, `${n} on the ${left ? "left" : "right"}`);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
}
