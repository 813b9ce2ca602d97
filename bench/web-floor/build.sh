#!/usr/bin/env bash
# Builds the benchmark's floor page into OUT (default build-web/floor/): floor.c with the page's
# own SDL (build-web/deps) and emscripten, for size, with a brotli and gzip copy of each file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
deps="$root/build-web/deps"
out="${1:-$root/build-web/floor}"
export EM_CACHE="${EM_CACHE:-$deps/emcache}" NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
mkdir -p "$out"
emcc -Oz -g0 -sASSERTIONS=0 -sENVIRONMENT=web -sMALLOC=emmalloc -sMINIFY_HTML=0 \
  -I"$deps/include/SDL2" "$here/floor.c" "$deps/lib/libSDL2.a" \
  --shell-file "$here/shell.html" -o "$out/index.html"
for f in "$out"/index.html "$out"/index.js "$out"/index.wasm; do
  gzip -9 -n -c "$f" >"$f.gz"
  brotli -q 11 -f -o "$f.br" "$f"
done
echo "floor: $out"
