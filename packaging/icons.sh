#!/bin/sh
# Renders the menu icons, packaging/icons/NxN.png, from assets/stackwell.svg with Debian's
# rsvg-convert (librsvg2-bin). The PNGs are committed; tests/packaging/icons.sh checks that
# they are what this draws.  Usage: packaging/icons.sh [OUT_FOLDER]   (from the source tree)
set -eu
out=${1:-packaging/icons}
mkdir -p "$out"
for size in 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$out/${size}x${size}.png" assets/stackwell.svg
done
