#!/usr/bin/env bash
# The real windowed game under a virtual X display: it starts and draws, idles cheaply on the title
# screen, takes keys, moves a piece and pauses. Keys go in with xdotool, shots come out with xwd.
#   1. start: the window appears and draws a picture; after the intro, the CPU used over ten
#      seconds on the title screen (goal: under 5 % of one core).
#   2. Space starts a game, three Lefts and Up (quick drop) land a piece at the left; P pauses.
#      SIGTERM then quits: a paused game is not saved again, so the store holds no saved game.
#   3. again from that store: Space, three Lefts, Up, and SIGTERM while playing: the saved game
#      holds the piece that landed three columns left of where pieces enter.
# Usage: tests/window/window.sh [path/to/stackwell]   Shots are kept in $WINDOW_SHOTS if set.
set -euo pipefail
STACKWELL="$(cd "$(dirname "${1:-$(dirname "$0")/../../build/stackwell}")" && pwd)/$(basename "${1:-stackwell}")"
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
SHOTS="${WINDOW_SHOTS:-$WORK/shots}"
mkdir -p "$SHOTS"
source "$HERE/xvfb.sh"
need_tools window.sh Xvfb xdotool xwd sqlite3 python3
fail() { echo "window: $*" >&2; exit 1; }
start_xvfb "$WORK" 800x900x24 90 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"

DATA="$WORK/data"
WID=""
start_game() {
  "$STACKWELL" --data-dir "$DATA" --set QuickDown=1 >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  find_window "$GAME_PID" || fail "no game window within 10 s: $(cat "$WORK/game.log")"
}
shot() { xwd -id "$WID" -silent > "$SHOTS/$1.xwd"; }
changed() { python3 "$HERE/xwd.py" diff "$SHOTS/$1.xwd" "$SHOTS/$2.xwd" | cut -d' ' -f1; }
keys() { xdotool key --delay 120 "$@"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }
quit_game() {  # SIGTERM, as a desktop session ends the app; the game saves a game in play
  kill -TERM "$GAME_PID"
  local code=0
  timeout 10 tail --pid="$GAME_PID" -f /dev/null || fail "the game did not quit on SIGTERM"
  wait "$GAME_PID" || code=$?
  GAME_PID=""
  [ "$code" = 0 ] || fail "the game exited $code on SIGTERM: $(tail -n 5 "$WORK/game.log")"
}
saved_game() { sqlite3 "$DATA/store.db" "SELECT value FROM prefs WHERE key = 'TableData';" 2>/dev/null || true; }

# 1. Start, draw, idle.
start_game
sleep 1
shot start
colors=$(python3 "$HERE/xwd.py" colors "$SHOTS/start.xwd")
[ "$colors" -gt 8 ] || fail "the first picture has $colors colours: nothing drawn"
sleep 9  # the intro runs to the title screen
shot title
hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep 10
after=$(cpu_ticks)
idle=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / hz / 10 }')
echo "window: idle on the title screen: ${idle} % of one core over 10 s"
awk -v p="$idle" 'BEGIN { exit !(p < 5) }' || fail "idle CPU ${idle} % is over the 5 % goal"

# 2. Play, move, drop, pause; a paused game is not saved on quit.
keys space
sleep 0.6
shot playing
[ "$(changed title playing)" -gt 0 ] || fail "Space did not start a game"
keys Left Left Left
shot moved
[ "$(changed playing moved)" -gt 0 ] || fail "the picture did not change with Left"
keys Up
sleep 0.5
keys p
sleep 0.3
shot paused1
sleep 1.0
shot paused2
# For the log: paused, only the blinking signs change (the pause sign, the clock's colon).
echo "window: changed pixels over 1 s paused: $(changed paused1 paused2); between two shots in play: $(changed playing moved)"
quit_game
[ -z "$(saved_game)" ] || fail "a paused game was saved again on quit: was it paused? $(saved_game | head -c 200)"

# 3. Move and drop, then quit while playing: the saved game shows where the piece went.
start_game
sleep 10  # the intro
keys space
sleep 0.4
keys Left Left Left Up
sleep 0.4
quit_game
text=$(saved_game)
[ -n "$text" ] || fail "quitting mid-game saved nothing"
python3 - "$text" <<'PY' || fail "the landed piece is not where three Lefts put it: $text"
import json, sys
cells = json.loads(sys.argv[1])["locations"]
# Pieces enter with their origin in column 4 and no cell left of column 3; three steps left leave
# every cell in columns 0..3 and one in 0..1.
xs = [c["x"] for c in cells]
sys.exit(0 if cells and max(xs) <= 3 and min(xs) <= 1 else 1)
PY
echo "window: start, title idle, keys, a moved piece, pause: 5 passed, 0 failed"
