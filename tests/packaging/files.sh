#!/usr/bin/env bash
# The files the packages ship beside the programs are what their checkers and scripts want: the
# AppStream entry validates, the menu entry validates and carries the table's translations, the
# man pages format without a warning, and the committed icons are what packaging/icons.sh draws.
# Usage: files.sh SOURCE_DIR
set -euo pipefail
cd "$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
appstreamcli validate --no-net packaging/*.metainfo.xml
desktop-file-validate packaging/stackwell.desktop
packaging/desktop-translations.py --check
for page in packaging/man/stackwell.6 packaging/man/stackwell-api.8; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || { echo "man -l $page: $warnings" >&2; exit 1; }
done
packaging/icons.sh "$WORK"
pairs=()
for f in "$WORK"/*.png; do pairs+=("$f" "packaging/icons/$(basename "$f")"); done
/usr/bin/python3 tests/docs/same_pixels.py "${pairs[@]}"
echo "packaging: metainfo, menu entry, man pages and $(( ${#pairs[@]} / 2 )) icons as they should be"
