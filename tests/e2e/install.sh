#!/usr/bin/env bash
# `cmake --install --strip` (as `make install` runs it) into a fresh prefix: every file lands in
# its freedesktop place, the binaries carry no debug information, and the installed game, started
# from elsewhere, reads its data files from PREFIX/share/stackwell. Prints the installed size.
source "$(dirname "$0")/lib.sh"
BUILD="$(cd "$(dirname "$STACKWELL")" && pwd)"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
P="$WORK/prefix"
cmake --install "$BUILD" --prefix "$P" --strip > "$WORK/install.log"
for b in "$P"/bin/*; do
  if readelf -S "$b" | grep -qE '\.(debug_|symtab)'; then echo "not stripped: $b" >&2; exit 1; fi
done
echo "installed, stripped: $(du -sb "$P" | cut -f1) bytes in all ($(du -sb "$P/bin" | cut -f1) of them in bin/)"

for f in bin/stackwell share/applications/stackwell.desktop share/icons/hicolor/scalable/apps/stackwell.svg \
         share/doc/stackwell/settings.example.ini share/doc/stackwell/README.md; do
  test -f "$P/$f" || { echo "not installed: $f" >&2; exit 1; }
done
test -x "$P/bin/stackwell"
if [ -x "$BUILD/stackwell-api" ]; then test -x "$P/bin/stackwell-api"; fi
(cd "$SOURCE/assets" && find . -type f) | while read -r f; do
  cmp "$SOURCE/assets/$f" "$P/share/stackwell/$f"
done
grep -qx 'Exec=stackwell' "$P/share/applications/stackwell.desktop"
grep -qx 'Icon=stackwell' "$P/share/applications/stackwell.desktop"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$P/share/applications/stackwell.desktop"; fi

cd "$WORK"
expect_eq "$(env -u STACKWELL_ASSET_DIR "$P/bin/stackwell" --version)" "stackwell 0.1.0" "--version"
env -u STACKWELL_ASSET_DIR "$P/bin/stackwell" --headless --data-dir "$WORK/data" --frames 30 \
  --state "$WORK/s.json" --screenshot "$WORK/s.png" 2> "$WORK/err.txt"
expect_eq "$(json "$WORK/s.json" '[l for l in s["log"] if "data files in" in l]')" \
  "['info: Stackwell 0.1.0: data files in $P/share/stackwell, settings in $WORK/data/settings.ini']"
expect_eq "$(json "$WORK/s.json" '[l for l in s["log"] if l.startswith("error: Localization")]')" "[]" \
  "the localization table is read from the installed folder"
test -s "$WORK/s.png"
cmp "$WORK/data/settings.ini" "$P/share/doc/stackwell/settings.example.ini"
