#!/usr/bin/env python3
"""Finishes the page after each link of the browser build: writes OUT/page/, the folder a server
serves, holding the page's files and nothing else.

- the program, its data, its glue and the by-need fonts under names that carry a hash of their
  bytes (stackwell.1a2b3c4d5e.wasm), so a server may let browsers keep them for a year;
- stackwell.html with those names, their byte sizes (for its progress bar) and the API server;
- sw.js written with this build's version (a hash of the files) and its list of files;
- the manifest, the icons and the licences (the game's, and each face's in fonts/);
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
# Kept under their own names: the page's address, and what a browser asks for by name.
PLAIN = ["manifest.webmanifest", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".ttf", ".json")


def compress(path, brotli, gzip):
    with open(path + ".gz", "wb") as out:
        subprocess.run([gzip, "-9", "-n", "-c", path], stdout=out, check=True)
    subprocess.run([brotli, "-q", "11", "-f", "-o", path + ".br", path], check=True)


def hashed(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:10]}{ext}"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True, help="the build folder (emcc's output)")
    p.add_argument("--fonts", required=True)
    p.add_argument("--web", required=True, help="web/ of the source (shell files, manifest, icons)")
    p.add_argument("--api", default="none", help='the API server: "none", "origin" or an address')
    p.add_argument("--brotli", required=True)
    p.add_argument("--gzip", required=True)
    a = p.parse_args()
    out = a.out
    page = os.path.join(out, "page")
    shutil.rmtree(page, ignore_errors=True)
    os.makedirs(os.path.join(page, "fonts"))

    def put(name, data):
        with open(os.path.join(page, name), "wb") as f:
            f.write(data)

    files = {}
    for name in LOADED:
        with open(os.path.join(out, name), "rb") as f:
            data = f.read()
        files[name] = {"url": hashed(name, data), "size": len(data)}
        put(files[name]["url"], data)
    fonts = {}
    for name in sorted(os.listdir(a.fonts)):
        if not name.endswith(".ttf"):
            continue
        with open(os.path.join(a.fonts, name), "rb") as f:
            data = f.read()
        fonts["fonts/" + name] = {"url": "fonts/" + hashed(name, data), "size": len(data)}
        put(fonts["fonts/" + name]["url"], data)
    for name in PLAIN:
        shutil.copyfile(os.path.join(a.web, name), os.path.join(page, name))
    # The licences: the game's, and each face's beside the faces.
    if os.path.isfile(os.path.join(out, "LICENSE.txt")):
        shutil.copyfile(os.path.join(out, "LICENSE.txt"), os.path.join(page, "LICENSE.txt"))
    for name in sorted(os.listdir(a.fonts)):
        if name.startswith("LICENSE") and name.endswith(".txt"):
            shutil.copyfile(os.path.join(a.fonts, name), os.path.join(page, "fonts", name))

    with open(os.path.join(out, "stackwell.html"), encoding="utf-8") as f:
        html = f.read()
    for marker, value in (("/*STACKWELL_FILES*/{}", json.dumps({"files": files, "fonts": fonts}, separators=(",", ":"))),
                          ("@STACKWELL_API@", a.api)):
        if marker not in html:
            raise SystemExit("finish: stackwell.html has no " + marker)
        html = html.replace(marker, value)
    put("stackwell.html", html.encode("utf-8"))

    precache = ["stackwell.html"] + [files[n]["url"] for n in LOADED] + PLAIN
    version = hashlib.sha256()
    for name in precache + sorted(f['url'] for f in fonts.values()):
        with open(os.path.join(page, name), "rb") as f:
            version.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(a.web, "sw.js"), encoding="utf-8") as f:
        sw = f.read()
    sw = sw.replace('"@VERSION@"', json.dumps(version.hexdigest()[:16]))
    sw = sw.replace('["@FILES@"]', json.dumps(precache))
    put("sw.js", sw.encode("utf-8"))

    for name in precache + sorted(f['url'] for f in fonts.values()) + ["sw.js"]:
        if name.endswith(COMPRESSED):
            compress(os.path.join(page, name), a.brotli, a.gzip)

    def br(name):
        return os.path.getsize(os.path.join(page, name + ".br"))
    first = sum(br(files[n]["url"]) for n in LOADED) + br("stackwell.html")
    print("finish: " + page + ": first load " +
          ", ".join(f"{n} {files[n]['size']} ({br(files[n]['url'])} brotli)" for n in LOADED) +
          f", page {br('stackwell.html')} brotli; {first} bytes brotli in all; {len(fonts)} fonts by need")


if __name__ == "__main__":
    main()
