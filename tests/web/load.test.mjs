// How the page comes up on a phone's 4G link (9 Mbit/s, 150 ms round trip, chromium's own
// throttling): the bytes on the wire, the loading bar, the first game frame and the idle screen,
// then the second visit from the offline copy, online and offline. The figures are printed.
// STACKWELL_WEB_DIR=<an older build-web> prints an older build's figures (its goals then fail).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, phone, state } from "./harness.mjs";
import { servePage, throttle, mb, sec } from "./served.mjs";

let server, browser;
before(async () => {
  server = await servePage();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Timing marks kept by the page under test: the loading bar's steps, and (for a build without
// its own first-frame mark) when its main loop started.
function marks() {
  window.__bar = [];
  new MutationObserver(() => {
    const bar = document.getElementById("loader");
    const text = document.getElementById("loader-text");
    if (bar) window.__bar.push({ t: performance.now(), value: Number(bar.getAttribute("aria-valuenow")), text: text?.textContent });
  }).observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
  const tick = () => {
    if (window.Module && Module.stackwellReady) { window.__readyAt = performance.now(); return; }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// One visit in a fresh page of `context`; the times are from the request of the page.
async function visit(context, { link = true, idle = true } = {}) {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e)));
  page.on("console", (m) => {
    // The remote configuration server is not part of this test; its refusal is expected.
    const from = m.location().url || "";
    if (m.type() !== "error" || (/^Failed to load resource/.test(m.text()) && from && !from.startsWith(new URL(server.url).origin))) return;
    problems.push(m.text());
  });
  if (link) await throttle(context, page);
  const startBytes = server.meter.bytes;
  await page.goto(server.url, { waitUntil: "commit" });
  await page.waitForFunction(() => window.Module && (Module.stackwellFirstFrame !== undefined || window.__readyAt !== undefined),
    null, { timeout: 120000, polling: 50 });
  const frameBytes = server.meter.bytes - startBytes;
  let idleAt;
  if (idle) {
    const end = Date.now() + 60000;
    while (Date.now() < end && idleAt === undefined) {
      const s = await state(page);
      if (s.gameState === "Ready") idleAt = await page.evaluate(() => performance.now());
      else await page.waitForTimeout(50);
    }
  }
  const t = await page.evaluate(() => ({
    paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime,
    frame: Module.stackwellFirstFrame ?? window.__readyAt,
    bar: window.__bar,
    loaderLeft: !!document.getElementById("loader"),
  }));
  return { page, problems, ...t, idle: idleAt, frameBytes, bytes: () => server.meter.bytes - startBytes };
}

test("on a 4G link: under 3 MB, the bar at once, the game within 4 s; again from the offline copy within 1 s", async () => {
  const context = await browser.newContext({ ...phone, serviceWorkers: "allow" });
  await context.addInitScript(marks);
  const first = await visit(context);
  // The offline copy is fetched once the game runs; it belongs to the first visit's bytes.
  await first.page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
  await first.page.waitForFunction(() => !navigator.serviceWorker || navigator.serviceWorker.controller, null, { timeout: 30000 });
  const firstBytes = first.bytes();
  const byPath = new Map();
  for (const l of server.log) byPath.set(l.path, (byPath.get(l.path) || []).concat(l.status));

  const second = await visit(context, { idle: false });
  const secondBytes = second.bytes();
  await context.setOffline(true);
  const offline = await visit(context, { link: false, idle: false });
  await context.setOffline(false);

  const steps = first.bar.filter((b) => Number.isFinite(b.value));
  console.log([
    "page load, a 390 x 844 touch phone in chromium, 4G link (9 Mbit/s, 150 ms round trip):",
    `  first visit: ${mb(first.frameBytes)} on the wire to the first frame, ${mb(firstBytes)} with the offline copy;`,
    `    first paint (the loading bar) ${sec(first.paint)}, first game frame ${sec(first.frame)}, ` +
      `idle screen ${sec(first.idle)} (intro ${sec(first.idle - first.frame)})`,
    `    requests: ${[...byPath].map(([p, s]) => `${p} ${s.join("/")}`).join(", ")}`,
    `    loading bar: ${steps.length} steps, last "${steps.at(-1)?.text ?? "none"}"`,
    `  second visit: first game frame ${sec(second.frame)}, ${mb(secondBytes)} on the wire`,
    `  second visit offline: first game frame ${sec(offline.frame)}`,
  ].join("\n"));

  assert.ok(first.frameBytes <= 3e6, `first load ${mb(first.frameBytes)}`);
  assert.ok(firstBytes <= 3e6, `first load with the offline copy ${mb(firstBytes)}`);
  assert.ok(first.paint <= 500, `first paint at ${first.paint} ms`);
  assert.ok(first.frame <= 4000, `first frame at ${first.frame} ms`);
  // The bar counted up, in bytes of the total, and was gone with the first frame.
  assert.ok(steps.length >= 3, JSON.stringify(first.bar));
  assert.deepEqual(steps.map((s) => s.value), steps.map((s) => s.value).sort((a, b) => a - b));
  assert.match(steps.at(-1).text, /^\d+\.\d MB of \d+\.\d MB$/);
  assert.equal(first.loaderLeft, false);
  assert.ok(second.frame <= 1000, `second visit first frame at ${second.frame} ms`);
  assert.ok(offline.frame <= 1000, `offline first frame at ${offline.frame} ms`);
  for (const v of [first, second, offline]) assert.deepEqual(v.problems, []);
  await context.close();
});
