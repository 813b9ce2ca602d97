#!/usr/bin/env python3
"""Finishes the page after each link of the browser build: writes OUT/page/, the folder a server
serves, holding the page's files and nothing else.

- the program in two parts: what the first frame runs (stackwell.wasm, split from the link's
  stackwell.wasm.orig by the names in web/first-frame.funcs) and the rest
  (stackwell.deferred.wasm), which the page fetches right after its first frame;
- the program, its data, its glue and the by-need fonts under names that carry a hash of their
  bytes (stackwell.1a2b3c4d5e.wasm), so a server may let browsers keep them for a year;
- the glue and the page's own scripts minified (Debian's terser: emscripten's own minifier needs
  a newer closure compiler than Debian's);
- stackwell.html with those names, their byte sizes (for its progress bar) and the API server;
- sw.js written with this build's version (a hash of the files) and its list of files;
- the manifest, the icons and the licences (the game's, and each face's in fonts/);
- a .gz and a .br copy of every text and binary file, for a server to send as they are.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess

# The files the page itself loads, in the order its progress bar counts them.
LOADED = ["stackwell.wasm", "stackwell.data", "stackwell.js"]
# Fetched after the first frame, and kept by the offline worker like the rest.
DEFERRED = ["stackwell.deferred.wasm"]
# Kept under their own names: the page's address, and what a browser asks for by name.
PLAIN = ["manifest.webmanifest", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".ttf", ".json")


def compress(path, brotli, gzip):
    with open(path + ".gz", "wb") as out:
        subprocess.run([gzip, "-9", "-n", "-c", path], stdout=out, check=True)
    subprocess.run([brotli, "-q", "11", "-f", "-o", path + ".br", path], check=True)


def split(out, web, wasm_split, wasm_opt):
    """Splits the linked program by the list of what the first frame runs; a function missing
    from the list (new since it was made) goes to the deferred part, which still works, only
    later: its first call before that part is here fetches it on the spot."""
    orig = os.path.join(out, "stackwell.wasm.orig")
    parts = [os.path.join(out, "stackwell.wasm.named"), os.path.join(out, "stackwell.deferred.wasm.named")]
    subprocess.run([wasm_split, "--enable-mutable-globals", "--export-prefix=%",
                    "--placeholder-namespace=placeholder", "--import-namespace=primary",
                    "--keep-funcs=@" + os.path.join(web, "first-frame.funcs"),
                    orig, "-o1", parts[0], "-o2", parts[1]], check=True)
    # The names were only for the split.
    for named, name in zip(parts, ("stackwell.wasm", "stackwell.deferred.wasm")):
        subprocess.run([wasm_opt, "--enable-mutable-globals", "--strip-debug", named,
                        "-o", os.path.join(out, name)], check=True)
        os.remove(named)


def minified(code, terser):
    """Script with its local names shortened and its code compressed; the names the page, the
    program and the library functions reach it by are global or quoted, and stay."""
    # Debian's terser finds its own modules there; a node other than Debian's does not look.
    env = dict(os.environ, NODE_PATH=os.pathsep.join(filter(None, [os.environ.get("NODE_PATH"), "/usr/share/nodejs"])))
    return subprocess.run([terser, "--compress", "--mangle"], input=code, check=True,
                          stdout=subprocess.PIPE, env=env).stdout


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
    p.add_argument("--wasm-split", required=True)
    p.add_argument("--wasm-opt", required=True)
    p.add_argument("--terser", required=True)
    a = p.parse_args()
    out = a.out
    split(out, a.web, a.wasm_split, a.wasm_opt)
    page = os.path.join(out, "page")
    shutil.rmtree(page, ignore_errors=True)
    os.makedirs(os.path.join(page, "fonts"))

    def put(name, data):
        with open(os.path.join(page, name), "wb") as f:
            f.write(data)

    files = {}
    for name in LOADED + DEFERRED:
        with open(os.path.join(out, name), "rb") as f:
            data = f.read()
        if name.endswith(".js"):
            data = minified(data, a.terser)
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
    for marker, value in (("/*STACKWELL_FILES*/{}", json.dumps({"files": {n: files[n] for n in LOADED}, "deferred": files[DEFERRED[0]], "fonts": fonts}, separators=(",", ":"))),
                          ("@STACKWELL_API@", a.api)):
        if marker not in html:
            raise SystemExit("finish: stackwell.html has no " + marker)
        html = html.replace(marker, value)
    # The page's own scripts too, as they come before anything else.
    html = re.sub(r"(?s)<script>(.*?)</script>",
                  lambda m: "<script>" + minified(m.group(1).encode("utf-8"), a.terser).decode("utf-8") + "</script>", html)
    put("stackwell.html", html.encode("utf-8"))

    precache = ["stackwell.html"] + [files[n]["url"] for n in LOADED + DEFERRED] + PLAIN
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
          f", page {br('stackwell.html')} brotli; {first} bytes brotli in all; after the first frame "
          f"stackwell.deferred.wasm {files[DEFERRED[0]]['size']} ({br(files[DEFERRED[0]]['url'])} brotli); "
          f"{len(fonts)} fonts by need")


if __name__ == "__main__":
    main()
