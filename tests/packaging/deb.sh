#!/usr/bin/env bash
# The Debian packages as a distribution builds them: dpkg-buildpackage -us -uc -b on a copy of
# the tree (its release flags, one build), lintian with no error, both packages unpacked into a
# clean root (dpkg -x), and there: the game plays headless from its installed data and refuses
# to start without them in one line, stackwell-api --version answers, neither binary holds a
# path of the machine that built it, and the metainfo, the menu entry and the man pages pass
# their checkers. Prints each package's size and the server's dependencies.
# Usage: tests/packaging/deb.sh OUT_FOLDER   (from anywhere; the .debs are left in OUT_FOLDER)
set -euo pipefail
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$1"
OUT="$(cd "$1" && pwd)"
fail() { echo "deb: $*" >&2; exit 1; }

rm -rf "$OUT/src" "$OUT/root" "$OUT"/*.deb "$OUT"/*.changes "$OUT"/*.buildinfo
mkdir -p "$OUT/src/stackwell-0.1.0" "$OUT/root"
# The files git knows (committed or not, ignored ones left out): no build folder comes along.
if git -C "$SOURCE" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  (cd "$SOURCE" && git ls-files -z -co --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$OUT/src/stackwell-0.1.0"
else
  tar -c -C "$SOURCE" --exclude='./build' --exclude='./build-*' --exclude='./obj-*' -f - . | tar -x -C "$OUT/src/stackwell-0.1.0"
fi
start=$(date +%s)
(cd "$OUT/src/stackwell-0.1.0" &&
  DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)}" dpkg-buildpackage -us -uc -b > "$OUT/build.log" 2>&1) ||
  { tail -n 40 "$OUT/build.log" >&2; fail "dpkg-buildpackage failed (all of it in $OUT/build.log)"; }
echo "deb: built in $(( $(date +%s) - start )) s"
mv "$OUT"/src/*.deb "$OUT"/src/*.changes "$OUT"/src/*.buildinfo "$OUT/"
lintian --fail-on error --tag-display-limit 0 "$OUT"/*.changes > "$OUT/lintian.txt" 2>&1 ||
  { cat "$OUT/lintian.txt" >&2; fail "lintian found errors"; }
echo "deb: lintian: $(grep -c '^E:' "$OUT/lintian.txt" || true) errors, $(grep -c '^W:' "$OUT/lintian.txt" || true) warnings"
sed 's/^/  /' "$OUT/lintian.txt"

game="$(ls "$OUT"/stackwell_*.deb)" server="$(ls "$OUT"/stackwell-api_*.deb)"
for deb in "$game" "$server"; do
  dpkg -x "$deb" "$OUT/root"
  echo "deb: $(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
done
echo "deb: stackwell-api depends on: $(dpkg-deb -f "$server" Depends)"
R="$OUT/root"
test -x "$R/usr/games/stackwell" && test -x "$R/usr/bin/stackwell-api" || fail "a binary is not where Debian puts it"

# No path of the build machine: neither the tree nor the copy it was built in.
for b in "$R/usr/games/stackwell" "$R/usr/bin/stackwell-api"; do
  if strings -a "$b" | grep -E -m 3 "$SOURCE|$OUT"; then fail "$b holds a build path (above)"; fi
done

appstreamcli validate --no-net "$R"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$R/usr/share/applications/stackwell.desktop"
for page in "$R/usr/share/man/man6/stackwell.6.gz" "$R/usr/share/man/man8/stackwell-api.8.gz"; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
[ "$(env -u STACKWELL_ASSET_DIR "$R/usr/bin/stackwell-api" --version)" = "stackwell-api 0.1.0" ] || fail "stackwell-api --version"
env -u STACKWELL_ASSET_DIR "$R/usr/games/stackwell" --headless --data-dir "$WORK/data" --frames 30 \
  --state "$WORK/s.json" --screenshot "$WORK/s.png" 2> "$WORK/err.txt" || { cat "$WORK/err.txt" >&2; fail "the game did not run"; }
python3 - "$WORK/s.json" "$R/usr/share/stackwell" <<'PY' || fail "the installed game did not read its installed data"
import json, sys
log = json.load(open(sys.argv[1]))["log"]
assert any(f"data files in {sys.argv[2]}," in l for l in log), [l for l in log if "data files" in l]
assert not [l for l in log if l.startswith("error: Localization")], log
PY
test -s "$WORK/s.png"
# Without its data files: one line, status 1, nothing written.
mv "$R/usr/share/stackwell" "$R/usr/share/stackwell.away"
status=0
env -u STACKWELL_ASSET_DIR "$R/usr/games/stackwell" --headless --data-dir "$WORK/none" 2> "$WORK/err.txt" || status=$?
mv "$R/usr/share/stackwell.away" "$R/usr/share/stackwell"
[ "$status" = 1 ] && [ "$(wc -l < "$WORK/err.txt")" = 1 ] && [ ! -e "$WORK/none" ] ||
  fail "without data: status $status, stderr: $(cat "$WORK/err.txt")"
echo "deb: without its data: $(cat "$WORK/err.txt")"
echo "deb: both packages build, pass lintian, install and start"
