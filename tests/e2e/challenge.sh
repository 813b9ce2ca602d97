#!/usr/bin/env bash
# The day's challenge: two players play it from the challenge's board on a throw-away server. The
# first one's game is ranked on the challenge's board; the second races its ghost: the ghost's
# score moves during play, and the difference to it stands at the end. Each player's own options
# are back afterwards.
source "$(dirname "$0")/lib.sh"
start_leaderboard_server
# Signs in as $1, opens the challenge's board and plays it: the piece falls held down, and the
# game waits (real seconds) once started while its ticket is made older than the game.
script() {
  echo "wait 8"; echo "click options"; echo "frames 5"; echo "widget aboutToggle click"; echo "frames 5"
  echo "widget leaderboardButton click"; echo "frames 5"; echo "widget leaderboardName value $1"
  echo "widget leaderboardOk click"; settle 30; echo "widget leaderboardChallenge click"; settle 10
  echo "state $WORK/$1-board.json"; echo "widget leaderboardPlayChallenge click"; settle 10
  echo "sleep 3"; echo "state $WORK/$1-start.json"; echo "press down"
  # The second player's pieces land apart from the leader's: a game of its own, raced.
  if [ "$1" = BOB ]; then for _ in 1 2 3; do echo "click left"; echo "frames 1"; done; fi
  for i in $(seq 12); do echo "wait 5"; echo "state $WORK/$1-play$i.json"; done
  echo "screenshot $WORK/$1-racing.png"; echo "wait 100"; echo "state $WORK/$1-end.json"
  echo "screenshot $WORK/$1-end.png"; settle 20
}
# The game is longer than the run has been: its ticket, fetched at PLAY, is dated back meanwhile.
play() {
  script "$1" > "$WORK/$1.script"
  "$STACKWELL" --headless --data-dir "$WORK/$1" --api-base-url "$base" --set LevelSpeed=3 --set QuickDown=1 \
    --script "$WORK/$1.script" > "$WORK/$1.log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do grep -q "challenge .* starts" "$WORK/$1.log" && break; sleep 0.1; done
  sleep 0.5
  sqlite3 "$WORK/lb.db" "UPDATE tickets SET issued_at = issued_at - 3600"
  wait $pid
}

play ADA
for _ in $(seq 50); do
  board=$(curl -s "${base}v1/boards/challenge?top=10")
  case "$board" in *'"score"'*) break ;; esac
  sleep 0.1
done
first=$(python3 -c 'import json,sys; t=json.loads(sys.argv[1])["top"][0]; print(t["name"], t["score"])' "$board")
expect_eq "$first" "ADA $(json "$WORK/ADA-end.json" 's["hightScore"]')" "the first game is on the challenge's board"
expect_eq "$(json "$WORK/ADA-start.json" 's["challenge"]["armed"], s["gameState"]')" "True Playing" "PLAY starts the challenge"

play BOB
expect_eq "$(json "$WORK/BOB-board.json" 's["leaderboard"]["names"]')" "['ADA']" "the challenge's board shows the first player"
ghosts=$(for i in $(seq 12); do json "$WORK/BOB-play$i.json" 's["challenge"].get("ghost", -1)'; done | tr '\n' ' ')
expect_eq "$(python3 -c 'import sys; g=[int(x) for x in sys.argv[1:]]; print(g == sorted(g) and g[-1] > g[0] and g[0] >= 0)' $ghosts)" \
  "True" "the ghost's score moves during play: $ghosts"
expect_eq "$(json "$WORK/BOB-end.json" 's["challenge"]["difference"] == ("+" if s["challenge"]["own"] > s["challenge"]["ghost"] else "") + str(s["challenge"]["own"] - s["challenge"]["ghost"])')" \
  "True" "the difference at the end"
expect_eq "$(json "$WORK/BOB-end.json" 's["challenge"]["ghost"]')" "${first#ADA }" "the ghost ends on the leader's score"
# CHALLENGE_SCREENSHOTS=DIR keeps the racing LCD and its end.
if [ -n "${CHALLENGE_SCREENSHOTS:-}" ]; then cp "$WORK/BOB-racing.png" "$WORK/BOB-end.png" "$CHALLENGE_SCREENSHOTS/"; fi
# The player's own options are back after the challenge.
expect_eq "$(sqlite3 "$WORK/BOB/store.db" "SELECT value FROM prefs WHERE key IN ('LevelSpeed', 'QuickDown') ORDER BY key")" \
  "$(printf '3\n1')" "the player's options are back"
