// How the page comes up on a phone's 4G link (9 Mbit/s, 150 ms round trip, chromium's own
// throttling): the bytes on the wire, the loading bar, the first game frame and the idle screen,
// then the second visit from the offline copy, online and offline. The figures are printed.
// STACKWELL_WEB_DIR=<an older build-web> prints an older build's figures (its goals then fail).
import { test } from "node:test";
import assert from "node:assert/strict";
import os from "node:os";
import { phone, state, webRoot } from "./harness.mjs";
import { useServedPage, throttle, mb, sec } from "./served.mjs";

const env = useServedPage();

// Timing marks kept by the page under test: the loading bar's steps, and (for a build without
// its own first-frame mark) when its main loop started.
function marks() {
  window.__bar = [];
  new MutationObserver(() => {
    const bar = document.querySelector("#loader [role=progressbar]");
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
    if (m.type() !== "error" || (/^Failed to load resource/.test(m.text()) && from && !from.startsWith(new URL(env.server.url).origin))) return;
    problems.push(m.text());
  });
  if (link) await throttle(context, page);
  const startBytes = env.server.meter.bytes;
  const response = await page.goto(env.server.url, { waitUntil: "commit" });
  const html = await response.text().catch(() => "");
  const loaderAtStart = /<div id="loader">\s*<div class="bezel" role="progressbar"/.test(html);
  await page.waitForFunction(() => window.Module && (Module.stackwellFirstFrame !== undefined || window.__readyAt !== undefined),
    null, { timeout: 120000, polling: 50 });
  const frameBytes = env.server.meter.bytes - startBytes;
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
    phases: Object.fromEntries(performance.getEntriesByType("mark")
      .filter((m) => m.name.startsWith("stackwell:")).map((m) => [m.name.slice(10), m.startTime])),
  }));
  return { page, problems, loaderAtStart, ...t, idle: idleAt, frameBytes, bytes: () => env.server.meter.bytes - startBytes };
}

// The goals are printed beside the figures, not asserted: times depend on the machine's load.
test("the page on a 4G link, first visit and again from the offline copy: figures", async () => {
  const context = await env.browser.newContext(phone);
  await context.addInitScript(marks);
  const first = await visit(context);
  // The offline copy is fetched once the game runs; it belongs to the first visit's bytes.
  await first.page.waitForFunction(() => !navigator.serviceWorker || navigator.serviceWorker.controller, null, { timeout: 30000 });
  await first.page.waitForTimeout(500);
  const firstBytes = first.bytes();
  const byPath = new Map();
  for (const l of env.server.log) byPath.set(l.path, (byPath.get(l.path) || []).concat(l.status));
  const asked = env.server.log.length;

  const second = await visit(context, { idle: false });
  const secondBytes = second.bytes();
  const secondAsked = env.server.log.slice(asked).map((l) => `${l.path} ${l.status}`);
  await context.setOffline(true);
  const offline = await visit(context, { link: false, idle: false });
  await context.setOffline(false);

  const steps = first.bar.filter((b) => Number.isFinite(b.value));
  const phases = (v) => Object.entries(v.phases).map(([k, t]) => `${k} ${sec(t)}`).join(", ") || "n/a";
  const goal = (ok) => (ok ? "met" : "MISSED");
  const cpus = os.cpus();
  console.log([
    `page load, ${webRoot}: a 390 x 844 touch phone in chromium ${env.browser.version()}, its network throttled to a 4G ` +
      `link (9 Mbit/s, 150 ms round trip); ${cpus.length} x ${cpus[0]?.model}, load ${os.loadavg()[0].toFixed(1)}`,
    `  first visit, on the wire: ${mb(first.frameBytes)} to the first frame, ${mb(firstBytes)} with the offline copy ` +
      `(goal at most 3 MB: ${goal(firstBytes <= 3e6)})`,
    `    loading bar painted ${sec(first.paint)} (goal 0.5 s: ${goal(first.loaderAtStart && first.paint <= 500)}), ` +
      `first game frame ${sec(first.frame)} (goal 4 s: ${goal(first.frame <= 4000)}), idle screen ${sec(first.idle)} ` +
      `(the intro ${sec(first.idle - first.frame)})`,
    `    steps: ${phases(first)}`,
    `    requests: ${[...byPath].map(([p, st]) => `${p} ${st.join("/")}`).join(", ")}`,
    `    loading bar: ${steps.length} steps, last "${steps.at(-1)?.text ?? "none"}"`,
    `  second visit: first game frame ${sec(second.frame)} (goal 1 s: ${goal(second.frame <= 1000)}), ` +
      `${mb(secondBytes)} on the wire (${secondAsked.join(", ") || "no request"})`,
    `  second visit offline: first game frame ${sec(offline.frame)} (goal 1 s: ${goal(offline.frame <= 1000)})`,
  ].join("\n"));

  // An English player gets no font by need.
  assert.deepEqual(env.server.log.filter((l) => l.path.startsWith("/fonts/")), []);
  assert.ok(firstBytes <= 3e6, `first load ${mb(firstBytes)}`);
  // The bar is in the page's first bytes, counted up in bytes of the total, and went with the
  // first frame.
  assert.equal(first.loaderAtStart, true);
  assert.ok(steps.length >= 3, JSON.stringify(first.bar));
  assert.deepEqual(steps.map((s) => s.value), steps.map((s) => s.value).sort((a, b) => a - b));
  assert.equal(steps.at(-1).value, 100);
  assert.match(steps.at(-1).text, /^\d+\.\d \/ \d+\.\d MB$/);
  assert.equal(first.loaderLeft, false);
  // The second visit comes from the offline copy: none of the game's files crosses the network.
  assert.deepEqual(secondAsked.filter((l) => /stackwell\.([0-9a-f]{10}\.)?(wasm|data|js)/.test(l)), []);
  assert.ok(offline.frame > 0);
  for (const v of [first, second, offline]) assert.deepEqual(v.problems, []);
  await context.close();
});
