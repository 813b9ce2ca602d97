#!/bin/bash
# Redraws the screen-shape and language pictures in docs/ from the game itself: build/stackwell
# --headless, seed 3. The README's first pictures and the options panel's come from the real window
# (PICTURES_DOCS=docs tests/window/pictures.py).
# Usage: docs/pictures.sh [path/to/stackwell [OUT_FOLDER]]   (run from the source tree; OUT_FOLDER
# is docs/ unless given: tests/docs/pictures.sh draws them elsewhere and compares them with docs/)
set -euo pipefail
game=${1:-build/stackwell}
out=${2:-docs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Pictures of the console itself: ads off, so no banner room is kept.
shot() {  # name size script [--set ...]
  local name=$1 size=$2 script=$3
  shift 3
  local data="$work/$name"
  mkdir -p "$data"
  printf '[ads]\nenabled = false\n' > "$data/settings.ini"
  "$game" --headless --seed 3 --clock 11:13 --size "$size" --data-dir "$data" --script "$script" \
    --screenshot "$out/$name.png" "$@" >/dev/null 2>&1
}
shot screen-1280x720 1280x720 docs/idle.script
shot screen-844x390 844x390 docs/idle.script
shot screen-1080x2400 1080x2400 docs/idle.script
shot options-en 720x1280 docs/options.script --set LanguageId=0
shot options-ar 720x1280 docs/options.script --set LanguageId=8
shot options-th 720x1280 docs/options.script --set LanguageId=4
shot options-ja 720x1280 docs/options.script --set LanguageId=14
shot options-ru 720x1280 docs/options.script --set LanguageId=6
ranking='{"players":[{"score":1234567890,"name":"Alexandra-Margarethe Bergström-Lindqvist"},{"score":98000,"name":"김민준"},{"score":5400,"name":"Иван Петров"},{"score":2700,"name":"東京タワーの王者たち"},{"score":300,"name":"สมชาย"},{"score":270,"name":"日本"},{"score":120,"name":"محمد"},{"score":100,"name":"Zoë"}]}'
shot ranking-names 390x844 docs/ranking.script --set "RankingData=$ranking"
