#!/usr/bin/env python3
"""Finishes the page after each link of the browser build.

- the by-need fonts copied into fonts/;
- the byte sizes of the loaded files written into stackwell.html, for its progress bar;
- sw.js written with this build's version (a hash of the files) and its list of files;
- a .gz and a .br copy of every text and binary file, for a server to send as they are.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess

# The files the page itself loads, in the order its progress bar counts them.
LOADED = ["stackwell.wasm", "stackwell.data", "stackwell.js"]
# What the offline worker keeps from the start; fonts join it when first fetched.
PRECACHE = ["stackwell.html"] + LOADED + ["manifest.webmanifest", "icon-192.png", "icon-512.png"]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".ttf", ".json")


def compress(path, brotli, gzip):
    with open(path + ".gz", "wb") as out:
        subprocess.run([gzip, "-9", "-n", "-c", path], stdout=out, check=True)
    subprocess.run([brotli, "-q", "11", "-f", "-o", path + ".br", path], check=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--fonts", required=True)
    p.add_argument("--sw", required=True)
    p.add_argument("--brotli", required=True)
    p.add_argument("--gzip", required=True)
    a = p.parse_args()
    out = a.out

    fonts_out = os.path.join(out, "fonts")
    shutil.rmtree(fonts_out, ignore_errors=True)
    shutil.copytree(a.fonts, fonts_out)
    fonts = sorted("fonts/" + f for f in os.listdir(fonts_out) if f.endswith(".ttf"))

    sizes = {name: os.path.getsize(os.path.join(out, name)) for name in LOADED}
    html_path = os.path.join(out, "stackwell.html")
    with open(html_path, encoding="utf-8") as f:
        html = f.read()
    marker = "/*STACKWELL_FILES*/{}"
    if marker not in html:
        raise SystemExit("finish: stackwell.html has no " + marker)
    html = html.replace(marker, json.dumps(sizes, separators=(",", ":")))
    with open(html_path, "w", encoding="utf-8") as f:
        f.write(html)

    version = hashlib.sha256()
    for name in PRECACHE + fonts:
        with open(os.path.join(out, name), "rb") as f:
            version.update(name.encode() + b"\0" + f.read())
    with open(a.sw, encoding="utf-8") as f:
        sw = f.read()
    sw = sw.replace('"@VERSION@"', json.dumps(version.hexdigest()[:16]))
    sw = sw.replace('["@FILES@"]', json.dumps(PRECACHE))
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(sw)

    for name in PRECACHE + fonts + ["sw.js"]:
        if name.endswith(COMPRESSED) or name == "sw.js":
            compress(os.path.join(out, name), a.brotli, a.gzip)

    def br(name):
        return os.path.getsize(os.path.join(out, name + ".br"))
    print("finish: first load " + ", ".join(f"{n} {sizes[n]} ({br(n)} brotli)" for n in LOADED) +
          f"; {len(fonts)} fonts by need")


if __name__ == "__main__":
    main()
