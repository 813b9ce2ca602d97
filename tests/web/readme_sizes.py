#!/usr/bin/env python3
"""The README's download figures are those of the browser build at hand, each within 10 %:
the first visit's brotli bytes (the page, its program, data and script, manifest and icons, as
the offline worker keeps them), the WebAssembly, data and script before compression, each
script's face by need (brotli), and the same first visit served uncompressed.
The build's files carry a hash in their names (stackwell.1a2b3c4d5e.wasm); they are found by it.
Usage: tests/web/readme_sizes.py [PAGE [README]]   (defaults: build-web/page, README.md)"""
import os
import re
import sys

web = sys.argv[1] if len(sys.argv) > 1 else "build-web/page"
readme = " ".join(open(sys.argv[2] if len(sys.argv) > 2 else "README.md", encoding="utf-8").read().split())


def served(name):
    """The file of the build named `name` (fonts/NanumGothic.ttf), its hash in its name or not."""
    folder, base = os.path.split(name)
    stem, ext = os.path.splitext(base)
    pattern = re.compile(re.escape(stem) + r"(\.[0-9a-f]{10})?" + re.escape(ext) + "$")
    found = [f for f in os.listdir(os.path.join(web, folder)) if pattern.fullmatch(f)]
    if len(found) != 1:
        sys.exit(f"readme_sizes: no single file for {name} in {web}: {found}")
    return os.path.join(folder, found[0])


FIRST = [served(n) for n in ["stackwell.html", "stackwell.wasm", "stackwell.data", "stackwell.js",
                             "manifest.webmanifest", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]]
FACES = ["NotoSansThai-Regular.ttf", "NotoSansArabic-Regular.ttf", "NanumGothic.ttf",
         "DroidSansFallbackFull.ttf", "DroidSansFallbackFull.ttf"]  # Thai, Arabic, Korean, Chinese, Japanese


def size(name):
    return os.path.getsize(os.path.join(web, name))


def wire(name):  # what a browser that takes brotli gets
    return size(name + ".br") if os.path.exists(os.path.join(web, name + ".br")) else size(name)


def said(pattern):
    m = re.search(pattern, readme)
    if not m:
        sys.exit(f"readme_sizes: the README no longer says /{pattern}/")
    return [float(g) for g in m.groups()]


checks = []
(first,) = said(r"first visit is \*\*([\d.]+) MB\*\* on the wire")
checks.append(("first visit on the wire", first * 1e6, sum(wire(f) for f in FIRST)))
wasm, data, script = said(r"\(([\d.]+) MB of WebAssembly, ([\d.]+) MB of data, ([\d.]+) MB of script before compression\)")
checks += [("WebAssembly", wasm * 1e6, size(served("stackwell.wasm"))), ("data", data * 1e6, size(served("stackwell.data"))),
           ("script", script * 1e6, size(served("stackwell.js")))]
faces = said(r"labels: ([\d.]+) KB, ([\d.]+) KB, ([\d.]+) KB, ([\d.]+) KB and ([\d.]+) KB a face")
checks += [(f"the face {f}", kb * 1e3, wire(served("fonts/" + f))) for f, kb in zip(FACES, faces)]
(plain,) = said(r"sends every file uncompressed: ([\d.]+) MB")
checks.append(("first visit uncompressed", plain * 1e6, sum(size(f) for f in FIRST)))

bad = 0
for name, readme_bytes, measured in checks:
    ok = abs(readme_bytes - measured) <= 0.10 * measured
    print(f"readme_sizes: {name}: README {readme_bytes / 1e6:.3f} MB, built {measured / 1e6:.3f} MB"
          + ("" if ok else "  MORE THAN 10 % APART"))
    bad += not ok
sys.exit(1 if bad else 0)
