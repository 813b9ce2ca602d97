#!/usr/bin/env bash
# `cmake --install --strip` (as `make install` runs it) into a fresh prefix: every file lands in
# its freedesktop place, the binaries carry no debug information and no path of the build
# machine, and the installed game, started from elsewhere, reads its data files from
# PREFIX/share/stackwell. Prints the installed sizes; in the default preset's build they must be
# within 10 % of the README's.
source "$(dirname "$0")/lib.sh"
BUILD="$(cd "$(dirname "$STACKWELL")" && pwd)"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
P="$WORK/prefix"
cmake --install "$BUILD" --prefix "$P" --strip > "$WORK/install.log"
for b in "$P"/bin/*; do
  if readelf -S "$b" | grep -qE '\.(debug_|symtab)'; then echo "not stripped: $b" >&2; exit 1; fi
done
total=$(du -sb "$P" | cut -f1)
game=$(stat -c %s "$P/bin/stackwell")
server=$(stat -c %s "$P/bin/stackwell-api" 2> /dev/null || echo 0)
unstripped=$(( total - game - server + $(stat -c %s "$BUILD/stackwell") + $( [ "$server" = 0 ] || stat -c %s "$BUILD/stackwell-api") ))
echo "installed, stripped: $total bytes in all (the game $game, the API server $server); unstripped: $unstripped"

for f in bin/stackwell share/applications/stackwell.desktop share/icons/hicolor/scalable/apps/stackwell.svg \
         share/metainfo/org.stackwell.Stackwell.metainfo.xml share/man/man6/stackwell.6 \
         share/doc/stackwell/settings.example.ini share/doc/stackwell/README.md share/doc/stackwell/LICENSE; do
  test -f "$P/$f" || { echo "not installed: $f" >&2; exit 1; }
done
for size in 48 64 128 256 512; do test -f "$P/share/icons/hicolor/${size}x${size}/apps/stackwell.png"; done
test -x "$P/bin/stackwell"
if [ -x "$BUILD/stackwell-api" ]; then test -x "$P/bin/stackwell-api" && test -f "$P/share/man/man8/stackwell-api.8"; fi
(cd "$SOURCE/assets" && find . -type f) | while read -r f; do
  cmp "$SOURCE/assets/$f" "$P/share/stackwell/$f"
done
grep -qx 'Exec=stackwell' "$P/share/applications/stackwell.desktop"
grep -qx 'Icon=stackwell' "$P/share/applications/stackwell.desktop"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$P/share/applications/stackwell.desktop"; fi

# No build machine's path in the binaries; a developer build keeps one: its fallback to the
# source tree's data files, and only in the game. (A sanitizer build names its sources in full.)
for b in $([ "${STACKWELL_SANITIZED:-0}" = 1 ] || echo "$P"/bin/*); do
  paths="$(strings -a "$b" | grep -E "$SOURCE|$BUILD" | sort -u || true)"
  if [ "${STACKWELL_SOURCE_ASSETS:-0}" = 1 ] && [ "$(basename "$b")" = stackwell ]; then
    # An optimiser may build the fallback's text in code, eight bytes at a time: its pieces show
    # as the source folder followed by an instruction's byte.
    paths="$(printf '%s\n' "$paths" | grep -vxE "$SOURCE(/assets)?.?" || true)"
  fi
  expect_eq "$paths" "" "build paths in $b"
done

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

# The README's figures, in MB of 10^6 bytes: within 10 % of today's.
if [ "${STACKWELL_README_SIZES:-0}" = 1 ] && [ "$server" != 0 ]; then
  python3 - "$SOURCE/README.md" "$total" "$game" "$server" "$unstripped" <<'PY'
import re, sys
text = " ".join(open(sys.argv[1], encoding="utf-8").read().split())
m = re.search(r"the whole installation is about ([\d.]+) MB \(the game ([\d.]+) MB, the API server ([\d.]+) MB; "
              r"without `--strip` it would be ([\d.]+) MB\)", text)
assert m, "the README's installed sizes are not where this test reads them"
for name, said, measured in zip(("in all", "the game", "the API server", "unstripped"), m.groups(), sys.argv[2:]):
    if abs(float(said) * 1e6 - int(measured)) > 0.10 * int(measured):
        sys.exit(f"README: {name} about {said} MB, measured {int(measured) / 1e6:.2f} MB: more than 10 % apart")
print("README's installed sizes within 10 % of the measured ones")
PY
fi
