#!/usr/bin/env bash
# The committed pictures are what their scripts draw today: docs/pictures.sh's, the README's
# own runner command for docs/idle.png (the block after the build, run as it is written) and,
# given the server, docs/leaderboard.sh's.
# Usage: pictures.sh SOURCE_DIR path/to/stackwell [path/to/stackwell-api]
set -euo pipefail
SOURCE="$1" GAME="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")" API="${3:-}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$SOURCE"
docs/pictures.sh "$GAME" "$WORK"
pairs=()
for f in "$WORK"/*.png; do pairs+=("$f" "docs/$(basename "$f")"); done
[ "${#pairs[@]}" -ge 18 ] || { echo "docs/pictures.sh drew ${#pairs[@]} files" >&2; exit 1; }

# The README's block that draws idle.png, with this build's binary and a picture of our own.
python3 - README.md > "$WORK/readme.sh" <<'PY'
import re, sys
blocks = re.findall(r"^```\n(.*?)^```$", open(sys.argv[1], encoding="utf-8").read(), re.S | re.M)
block = next(b for b in blocks if "--screenshot idle.png" in b)
print(block.replace("build/stackwell", '"$GAME"').replace("--screenshot idle.png", '--screenshot "$WORK/idle.png"'))
PY
GAME="$GAME" WORK="$WORK" bash -e "$WORK/readme.sh" > /dev/null 2>&1
pairs+=("$WORK/idle.png" docs/idle.png)
if [ -n "$API" ]; then
  mkdir -p "$WORK/leaderboard"
  docs/leaderboard.sh "$GAME" "$API" "$WORK/leaderboard" > /dev/null
  for f in leaderboard-name leaderboard leaderboard-rename; do pairs+=("$WORK/leaderboard/$f.png" "docs/$f.png"); done
fi
/usr/bin/python3 "$SOURCE/tests/docs/same_pixels.py" "${pairs[@]}"
echo "docs: $(( ${#pairs[@]} / 2 )) pictures drawn as committed"
