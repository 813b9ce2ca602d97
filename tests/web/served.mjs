// The page as it is meant to be served: web/serve.py (pre-compressed files, 304s) behind a
// loopback proxy that counts every byte the browser receives, and a phone's 4G link for
// chromium's network throttling (DevTools protocol).
import { spawn } from "node:child_process";
import net from "node:net";
import path from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { launch, webRoot } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.resolve(here, "../../web/serve.py");

// 9 Mbit/s down and up, 150 ms round trip.
export const fourG = { offline: false, latency: 150, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 };

// Starts web/serve.py on `root` and a counting proxy in front of it. `meter.bytes` is what went to
// the browser (headers included); `log` holds "GET /path status" lines from the server.
export async function servePage(root = webRoot) {
  const child = spawn("python3", [serveScript, "--port", "0", root], { stdio: ["ignore", "pipe", "pipe"] });
  const log = [];
  let stderr = "";
  child.stderr.on("data", (d) => {
    stderr += d;
    for (const line of String(d).split("\n")) {
      const m = /"(GET|HEAD) (\S+) HTTP\/[\d.]+" (\d+)/.exec(line);
      if (m) log.push({ method: m[1], path: decodeURIComponent(m[2]), status: Number(m[3]) });
    }
  });
  const port = await new Promise((ok, fail) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /http:\/\/[\d.]+:(\d+)\//.exec(out);
      if (m) ok(Number(m[1]));
    });
    child.on("exit", (code) => fail(new Error(`serve.py ended (${code}): ${stderr}`)));
  });
  const meter = { bytes: 0, connections: 0 };
  const sockets = new Set();
  const proxy = net.createServer((client) => {
    meter.connections++;
    const upstream = net.connect(port, "127.0.0.1");
    sockets.add(client).add(upstream);
    upstream.on("data", (d) => { meter.bytes += d.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); sockets.delete(client); sockets.delete(upstream); };
    client.on("error", end).on("close", end);
    upstream.on("error", end).on("close", end);
  });
  await new Promise((ok) => proxy.listen(0, "127.0.0.1", ok));
  const url = `http://127.0.0.1:${proxy.address().port}/stackwell.html`;
  return {
    url, meter, log,
    // Requests the server answered for a path (any query).
    asked: (p) => log.filter((l) => l.path.split("?")[0] === p),
    close: async () => {
      for (const s of sockets) s.destroy();
      await new Promise((ok) => proxy.close(ok));
      child.kill();
    },
  };
}

// Throttles a page's network to `link` before it loads anything.
// The documented server for build-web/ and a browser for the tests of one file: started before
// them, closed after.
export function useServedPage() {
  const env = {};
  before(async () => {
    env.server = await servePage();
    env.browser = await launch();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}

export async function throttle(context, page, link = fourG) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", link);
  return cdp;
}

export const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
export const sec = (ms) => (ms === undefined || ms === null ? "n/a" : `${(ms / 1000).toFixed(2)} s`);

// Debian's nginx with the README's site (web/nginx-site.conf) on `root`, at a free loopback
// port; null where nginx or its brotli module is not installed.
export async function serveNginx(root = webRoot) {
  const { execFileSync } = await import("node:child_process");
  const { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } = await import("node:fs");
  const os = await import("node:os");
  const module = "/usr/share/nginx/modules/ngx_http_brotli_static_module.so";
  let nginx = "";
  try { nginx = execFileSync("which", ["nginx"], { encoding: "utf8" }).trim(); } catch { return null; }
  if (!nginx || !existsSync(module)) return null;
  const dir = mkdtempSync(path.join(os.tmpdir(), "stackwell-nginx-"));
  const port = await new Promise((ok) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => ok(p)); });
  });
  const site = readFileSync(path.resolve(here, "../../web/nginx-site.conf"), "utf8")
    .replace(/listen \[::\]:8080;\n/, "")
    .replace("listen 8080;", `listen 127.0.0.1:${port};`)
    .replace("root /path/to/build-web/page;", `root ${root};`);
  const temp = ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"].map((t) => `${t}_temp_path ${dir};`).join(" ");
  writeFileSync(path.join(dir, "nginx.conf"), [
    `load_module ${module};`,
    `daemon off; pid ${path.join(dir, "nginx.pid")}; error_log ${path.join(dir, "error.log")};`,
    "events {}",
    `http { access_log off; include /etc/nginx/mime.types; ${temp}`, site, "}"].join("\n"));
  const child = spawn(nginx, ["-p", dir, "-c", path.join(dir, "nginx.conf")], { stdio: ["ignore", "ignore", "pipe"] });
  let err = "";
  child.stderr.on("data", (d) => { err += d; });
  const base = `http://127.0.0.1:${port}/`;
  const end = Date.now() + 10000;
  for (;;) {
    try { await fetch(base); break; } catch {
      if (Date.now() > end) { child.kill(); throw new Error(`nginx did not start: ${err}`); }
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return {
    base,
    close: async () => {
      child.kill();
      await new Promise((ok) => child.once("exit", ok));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
