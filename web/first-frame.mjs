// Writes web/first-frame.funcs, the names of the functions the page runs up to its first frame
// and the two seconds after it, on a first visit and on coming back, in each language with a
// face or a layout of its own. The build
// keeps those in stackwell.wasm and puts the rest in stackwell.deferred.wasm (web/finish.py).
// Run it after a change to what the first frame does (`make web-first-frame`, then `make web`):
// it takes the built page, swaps in the whole program counting the functions it runs
// (wasm-split --instrument), opens it in chromium as a phone and reads the counts back.
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(here, "../build-web");
const work = mkdtempSync(path.join(tmpdir(), "stackwell-first-frame-"));
const page = path.join(work, "page");
process.env.STACKWELL_WEB_DIR = page;
const { launch, phone, serve } = await import("../tests/web/harness.mjs");

// The languages whose first frame runs code of its own: Latin, Cyrillic, Arabic (shaping, right
// to left), Thai, Korean, Japanese and Chinese faces.
const LOCALES = ["en-GB", "de", "ru", "ar", "th", "ko", "ja", "zh-CN"];
const IDLE_MS = 2000;
// What the title screen shows varies a little from visit to visit; each language is opened
// this many times and every function any visit ran is kept.
const VISITS = 2;

try {
  cpSync(path.join(build, "page"), page, { recursive: true });
  const primary = readdirSync(page).find((f) => /^stackwell\.[0-9a-f]{10}\.wasm$/.test(f));
  // The whole program runs here; the deferred part has nothing to join, so it is not served.
  for (const f of readdirSync(page)) {
    if (f.startsWith(primary + ".") || /^stackwell\.deferred\./.test(f)) rmSync(path.join(page, f));
  }
  execFileSync("wasm-split", ["--enable-mutable-globals", "--instrument", path.join(build, "stackwell.wasm.orig"),
    "-o", path.join(page, primary)]);

  const server = await serve();
  const browser = await launch();
  const profiles = [];
  try {
    for (const locale of LOCALES.flatMap((l) => Array(VISITS).fill(l))) {
      const context = await browser.newContext({ ...phone, deviceScaleFactor: 3, locale });
      const tab = await context.newPage();
      // A first visit, then a player coming back (a store and settings of their own).
      for (const visit of ["first", "again"]) {
        if (visit === "first") await tab.goto(server.url);
        else await tab.reload();
        await tab.waitForFunction(() => performance.getEntriesByName("stackwell:first-frame").length > 0, null, { timeout: 60000 });
        await tab.waitForTimeout(IDLE_MS);
        const bytes = await tab.evaluate(() => {
          const write = Module.asm.__write_profile, size = write(0, 0), at = Module._malloc(size);
          write(at, size);
          return Array.from(HEAPU8.subarray(at, at + size));
        });
        const file = path.join(work, `${profiles.length}-${locale}-${visit}.prof`);
        writeFileSync(file, Buffer.from(bytes));
        profiles.push(file);
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const merged = path.join(work, "all.prof");
  execFileSync("wasm-split", ["--merge-profiles", ...profiles, "-o", merged]);
  const log = execFileSync("wasm-split", ["--enable-mutable-globals", "--export-prefix=%",
    "--placeholder-namespace=placeholder", "--import-namespace=primary", "--profile=" + merged, "-v",
    path.join(build, "stackwell.wasm.orig"), "-o1", path.join(work, "p.wasm"), "-o2", path.join(work, "s.wasm")],
  { encoding: "utf8", maxBuffer: 64 << 20, stdio: ["ignore", "pipe", "pipe"] });
  const line = log.split("\n").find((l) => l.startsWith("Keeping functions: "));
  if (!line) throw new Error("wasm-split listed no functions to keep");
  // Commas inside a name are escaped (\2c), so ", " only separates.
  const names = line.slice("Keeping functions: ".length).split(", ");
  writeFileSync(path.join(here, "first-frame.funcs"), names.join("\n") + "\n");
  console.log(`first-frame: ${names.length} functions in ${LOCALES.length} languages, ${VISITS} visits each -> web/first-frame.funcs`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
