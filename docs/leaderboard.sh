#!/usr/bin/env bash
# Makes docs/leaderboard-name.png, docs/leaderboard.png and docs/leaderboard-rename.png: a
# throw-away leaderboard server and five players of five scripts. The first is offered the name
# box after a first game and signs in there; the others sign in from the about page. Each then
# plays one game on a kept ticket to game over. Then the all-time board as the last of them sees
# it, and its CHANGE NAME box.
#   docs/leaderboard.sh build/stackwell build/stackwell-api [OUT_FOLDER]   (docs/ unless given)
set -euo pipefail
GAME="$1"; API="$2"; DOCS="$(cd "$(dirname "$0")" && pwd)"; OUT="${3:-$DOCS}"
WORK="$(mktemp -d)"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$API" --port "$port" --database "$WORK/lb.db" > "$WORK/api.log" 2>&1 &
api=$!
trap 'kill $api; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do curl -s "http://127.0.0.1:$port/stackwell" > /dev/null && break; sleep 0.1; done
about() { printf 'click options\nframes 5\nwidget aboutToggle click\nframes 5\nwidget leaderboardButton click\n'; }
settle() { for _ in $(seq 10); do printf 'sleep 0.1\nframes 2\n'; done; }
game() { sed -n '/^click rotate/,$p' "$DOCS/../tests/e2e/topout.script"; echo "wait 4.5"; settle; }  # the end: GAME OVER, then the idle screen
# A game on a ticket's pieces, whatever they are: the fall tops it out.
fall() { echo "click rotate"; echo "wait 60"; settle; }
run() {  # N SCRIPT [OPTIONS...]
  local n=$1 script=$2
  shift 2
  "$GAME" --headless --data-dir "$WORK/d$n" --seed "$((n * 7))" --clock 09:41 --network off \
    --api-base-url "http://127.0.0.1:$port/" --script "$script" "$@" > /dev/null 2>&1
}
n=0
for name in 千代 Ånna Борис สมชาย 민준; do
  n=$((n + 1))
  {
    echo "wait 8"
    if [ $n = 1 ]; then
      game; echo "wait 2"  # the box comes once the idle screen has been clear a moment
      echo "widget leaderboardName value $name"; echo "screenshot $OUT/leaderboard-name.png"
      echo "widget leaderboardOk click"; settle; echo "widget leaderboardClose click"; echo "frames 2"
    else
      about; echo "frames 5"; echo "widget leaderboardName value $name"
      echo "widget leaderboardOk click"; settle
      echo "widget leaderboardClose click"; echo "frames 2"; echo "widget okButton click"; echo "wait 2"
    fi
  } > "$WORK/s$n.script"
  run $n "$WORK/s$n.script" --set QuickDown=1 --set Level=$((n % 4))
  # Headless games run faster than the clock: the tickets are made an hour old.
  sqlite3 "$WORK/lb.db" "UPDATE tickets SET issued_at = issued_at - 3600"
  {
    echo "wait 8"; fall
    if [ "$name" = 민준 ]; then
      about; settle; echo "widget leaderboardAll click"; echo "frames 2"; echo "screenshot $OUT/leaderboard.png"
      echo "widget leaderboardRename click"; echo "frames 2"; echo "screenshot $OUT/leaderboard-rename.png"
    fi
  } > "$WORK/p$n.script"
  run $n "$WORK/p$n.script" --set LevelSpeed=$((10 + n * 2)) --set Level=$((n % 4))
done
grep "scored" "$WORK/api.log"
