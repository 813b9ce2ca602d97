// The browser benchmark (make web-bench): the page as phone players meet it, beside a floor page
// (one colour through the same SDL and emscripten, bench/web-floor/) built and measured in the
// same run, both served by nginx with the README's site (web/serve.py where nginx is missing).
// Debian's chromium as a 390 x 844 touch phone at DPR 3, throttled through the DevTools
// protocol. Prints the bytes of each file on the wire, the first frame on two links (min /
// median / max of RUNS, default 5) with the page's ratio to the floor, and while playing the GPU
// process's CPU (software GL) and the WebGL draw calls of each changed frame.
import { execFileSync } from "node:child_process";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { phone, webRoot } from "./harness.mjs";
import { servePage, serveNginx } from "./served.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const runs = Number(process.env.RUNS || 5);
const links = [
  { name: "9 Mbit/s 150 ms", net: { offline: false, latency: 150, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 }, cpu: 1, goal: 1.5 },
  { name: "1.6 Mbit/s 150 ms, CPU 4x", net: { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 }, cpu: 4, goal: 2.5 },
];
const device = { ...phone, deviceScaleFactor: 3 };

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync("which", ["chromium"], { encoding: "utf8" }).trim();
}

async function serve(folder) {
  const site = await serveNginx(folder);
  if (site) return { ...site, server: "nginx (brotli_static)" };
  const s = await servePage(folder);
  return { base: new URL("./", s.url).href, close: s.close, server: "web/serve.py" };
}

// One cold visit: bytes per file on the wire and the first frame, from the page's request.
async function visit(browser, url, link, { rest = false } = {}) {
  const context = await browser.newContext({ ...device, serviceWorkers: "block" });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  await cdp.send("Network.emulateNetworkConditions", link.net);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: link.cpu });
  const names = new Map(), bytes = new Map();
  cdp.on("Network.responseReceived", (e) => names.set(e.requestId, new URL(e.response.url).pathname));
  cdp.on("Network.loadingFinished", (e) => {
    const name = names.get(e.requestId);
    if (name) bytes.set(name, (bytes.get(name) || 0) + e.encodedDataLength);
  });
  await page.goto(url, { waitUntil: "commit" });
  await page.waitForFunction(() => window.Module && Module.stackwellFirstFrame !== undefined, null, { timeout: 120000, polling: 50 });
  const frame = await page.evaluate(() => performance.getEntriesByName("stackwell:first-frame")[0].startTime);
  // The first load is what came before the first frame; the program's second part follows it.
  const before = new Map(bytes);
  let joined = null;
  if (rest) {
    await page.waitForFunction(() => performance.getEntriesByName("stackwell:deferred").length > 0, null, { timeout: 120000, polling: 50 });
    joined = await page.evaluate(() => performance.getEntriesByName("stackwell:deferred")[0].startTime);
    await page.waitForTimeout(200);
  }
  await context.close();
  const after = new Map([...bytes].filter(([n]) => !before.has(n)));
  return { frame, bytes: before, after, joined };
}

const stats = (xs) => { const s = [...xs].sort((a, b) => a - b); return { min: s[0], median: s[Math.floor(s.length / 2)], max: s.at(-1) }; };
const ms = (x) => `${Math.round(x).toLocaleString("en")}`;
const bytesText = (m) => [...m].map(([n, b]) => `${n} ${b.toLocaleString("en")}`).join(", ");
const total = (m) => [...m.values()].reduce((a, b) => a + b, 0);

// Playing: a game started and pieces falling and moved for `seconds`; the GPU process's CPU
// time from the browser's process list, and the draw calls of each frame that drew anything.
async function playing(browser, url, { game = true, seconds = 10 } = {}) {
  const context = await browser.newContext(device);
  await context.addInitScript(() => {
    window.__draws = 0;
    window.__frames = [];
    for (const proto of [WebGLRenderingContext.prototype, window.WebGL2RenderingContext && WebGL2RenderingContext.prototype]) {
      if (!proto) continue;
      for (const name of ["drawArrays", "drawElements"]) {
        const real = proto[name];
        proto[name] = function (...args) { window.__draws++; return real.apply(this, args); };
      }
    }
    const tick = () => { window.__frames.push(window.__draws); window.__draws = 0; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.stackwellFirstFrame !== undefined, null, { timeout: 60000 });
  if (game) {
    await page.waitForFunction(() => JSON.parse(Module.UTF8ToString(Module._stackwell_state())).gameState === "Ready", null, { timeout: 60000 });
    await page.keyboard.press("Space");  // rotate starts a game
  }
  await page.waitForTimeout(1000);
  const browserCdp = await browser.newBrowserCDPSession();
  const gpu = async () => {
    const { processInfo } = await browserCdp.send("SystemInfo.getProcessInfo");
    return processInfo.filter((p) => /gpu/i.test(p.type)).reduce((a, p) => a + p.cpuTime, 0);
  };
  await page.evaluate(() => { window.__frames = []; });
  const cpu0 = await gpu(), t0 = Date.now();
  for (let i = 0; i < seconds * 2; i++) {
    await page.keyboard.press(i % 4 < 2 ? "ArrowLeft" : "ArrowRight");
    await page.waitForTimeout(500);
  }
  const cpu1 = await gpu(), t1 = Date.now();
  const frames = await page.evaluate(() => window.__frames);
  await context.close();
  const changed = frames.filter((d) => d > 0);
  return {
    gpuShare: (cpu1 - cpu0) / ((t1 - t0) / 1000),
    frames: frames.length / ((t1 - t0) / 1000),
    changed: changed.length / ((t1 - t0) / 1000),
    draws: changed.length ? stats(changed) : { min: 0, median: 0, max: 0 },
    perSecond: changed.reduce((a, b) => a + b, 0) / ((t1 - t0) / 1000),
  };
}

async function main() {
  execFileSync(path.join(root, "bench/web-floor/build.sh"), [path.join(root, "build-web/floor")], { stdio: "inherit" });
  const browser = await chromium.launch({
    executablePath: chromiumPath(), headless: true,
    // Software GL in the GPU process, as on a machine without a graphics card.
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const page = await serve(webRoot), floor = await serve(path.join(root, "build-web/floor"));
  const cpus = os.cpus();
  console.log(`browser benchmark: chromium ${browser.version()}, ${device.viewport.width} x ${device.viewport.height} at DPR ` +
    `${device.deviceScaleFactor} with touch; served by ${page.server}; ${cpus.length} x ${cpus[0]?.model}, load ${os.loadavg()[0].toFixed(1)}; ${runs} runs`);
  try {
    const first = await visit(browser, page.base, links[0], { rest: true });
    const floorFirst = await visit(browser, floor.base + "index.html", links[0]);
    console.log(`bytes on the wire, first visit (headers included): page ${total(first.bytes).toLocaleString("en")} B: ${bytesText(first.bytes)}`);
    console.log(`  after the first frame (${ms(first.frame)} ms): ${bytesText(first.after)}, joined at ${ms(first.joined)} ms`);
    console.log(`  floor ${total(floorFirst.bytes).toLocaleString("en")} B: ${bytesText(floorFirst.bytes)}; ratio ${(total(first.bytes) / total(floorFirst.bytes)).toFixed(1)}x` +
      ` (goal: at most 700,000 B for the page: ${total(first.bytes) <= 700000 ? "met" : "MISSED"})`);
    for (const link of links) {
      const p = [], f = [];
      for (let i = 0; i < runs; i++) {
        p.push((await visit(browser, page.base, link)).frame);
        f.push((await visit(browser, floor.base + "index.html", link)).frame);
      }
      const sp = stats(p), sf = stats(f), ratio = sp.median / sf.median;
      console.log(`first frame, ${link.name}: page ${ms(sp.min)} / ${ms(sp.median)} / ${ms(sp.max)} ms, floor ${ms(sf.min)} / ` +
        `${ms(sf.median)} / ${ms(sf.max)} ms (min / median / max); ratio ${ratio.toFixed(2)}x (goal at most ${link.goal}x: ${ratio <= link.goal ? "met" : "MISSED"})`);
    }
    const play = await playing(browser, page.base);
    const still = await playing(browser, floor.base + "index.html", { game: false });
    console.log(`playing at DPR ${device.deviceScaleFactor} (software GL): GPU process ${(play.gpuShare * 100).toFixed(1)} % of a core ` +
      `(the floor, drawing each frame: ${(still.gpuShare * 100).toFixed(1)} % at ${still.frames.toFixed(0)} frames/s) ` +
      `(goal under 30 %: ${play.gpuShare < 0.3 ? "met" : "MISSED"}); ${play.frames.toFixed(1)} frames/s, ${play.changed.toFixed(1)} changed; ` +
      `draw calls a changed frame ${play.draws.min} / ${play.draws.median} / ${play.draws.max} (goal at most 10: ` +
      `${play.draws.max <= 10 ? "met" : "MISSED"}), ${play.perSecond.toFixed(0)} a second`);
  } finally {
    await browser.close();
    await page.close();
    await floor.close();
  }
}

await main();
