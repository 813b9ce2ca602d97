#!/usr/bin/env bash
# Watching a game from the boards: a game is played on a ticket, verified and ranked; the player
# then chooses it on the all-time board and watches it to its end (pause, x2/x4/x8, back). The
# playback ends with the score the board shows, and the player's saved game, high score, ranking
# and options are the same rows afterwards.
source "$(dirname "$0")/lib.sh"
start_leaderboard_server
run() { "$STACKWELL" --headless --data-dir "$WORK/d" --api-base-url "$base" "$@"; }
about() { echo "click options"; echo "frames 5"; echo "widget aboutToggle click"; echo "frames 5"
          echo "widget leaderboardButton click"; }
# The player's rows: all but the leaderboard's, the launch count, and the saved game of the game
# started in the watching run (compared through the state dump instead).
kept() { sqlite3 "$WORK/d/store.db" "SELECT key, value FROM prefs WHERE key NOT LIKE 'Leaderboard%'
                                     AND key NOT IN ('LAUGH_APP_COUNT_KEY_SAVE', 'TableData') ORDER BY key"; }

{ echo "wait 8"; about; echo "frames 5"; echo "widget leaderboardName value Zoë"
  echo "widget leaderboardOk click"; settle 30; } > "$WORK/signin.script"
run --script "$WORK/signin.script"
sqlite3 "$WORK/lb.db" "UPDATE tickets SET issued_at = issued_at - 3600"
# A game on a ticket: the fastest fall tops it out by itself; it is sent and ranked.
{ echo "wait 8"; echo "click rotate"; echo "wait 90"; settle 30; echo "state $WORK/played.json"; } > "$WORK/play.script"
run --seed 2 --set LevelSpeed=20 --set Level=2 --script "$WORK/play.script"
for _ in $(seq 50); do
  board=$(curl -s "${base}v1/boards/all?top=10")
  case "$board" in *'"score"'*) break ;; esac
  sleep 0.1
done
score=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["top"][0]["score"])' "$board")
expect_eq "$(json "$WORK/played.json" 's["hightScore"]')" "$score" "the game was ranked"
before=$(kept)

# A game of the player's own is under way: the options pause it, and it stays paused, as it was.
{ echo "wait 8"; echo "click rotate"; echo "wait 2"; echo "click options"; echo "frames 5"; echo "state $WORK/mine.json"
  echo "widget aboutToggle click"; echo "frames 5"; echo "widget leaderboardButton click"
  settle 20; echo "widget leaderboardAll click"; echo "frames 2"
  echo "widget BoardRow0 click"; settle 20; echo "state $WORK/watching.json"; echo "screenshot $WORK/watching.png"
  echo "widget watchPause click"; echo "frames 2"; echo "state $WORK/paused1.json"; echo "wait 1"
  echo "state $WORK/paused2.json"; echo "widget watchPause click"
  echo "widget watchFaster click"; echo "widget watchFaster click"; echo "widget watchFaster click"
  echo "state $WORK/fast.json"; echo "wait 30"; echo "state $WORK/end.json"
  echo "screenshot $WORK/watch.png"; echo "key Escape"; echo "frames 2"; echo "state $WORK/back.json"
  echo "key Escape"; echo "frames 5"; echo "state $WORK/closed.json"
} > "$WORK/watch.script"
run --script "$WORK/watch.script"
# WATCH_SCREENSHOTS=DIR keeps the pictures of the playback and of its end.
if [ -n "${WATCH_SCREENSHOTS:-}" ]; then cp "$WORK/watching.png" "$WORK/watch.png" "$WATCH_SCREENSHOTS/"; fi
expect_eq "$(json "$WORK/watching.json" 's["leaderboard"]["page"], s["watch"]["player"], s["watch"]["frame"] > 0')" \
  "watch Zoë True" "the chosen game plays"
expect_eq "$(json "$WORK/paused1.json" 's["watch"]["paused"], s["watch"]["state"]')" "True PAUSE"
expect_eq "$(json "$WORK/paused1.json" 's["watch"]["frame"]')" "$(json "$WORK/paused2.json" 's["watch"]["frame"]')" "pause holds"
expect_eq "$(json "$WORK/fast.json" 's["watch"]["speed"], s["watch"]["state"]')" "8 X8"
expect_eq "$(json "$WORK/end.json" 's["watch"]["finished"], s["watch"]["score"], s["watch"]["displays"]["score"], s["watch"]["state"]')" \
  "True $score $score GAME OVER" "the playback ends with the ranked score"
expect_eq "$(json "$WORK/end.json" 's["watch"]["frame"] == s["watch"]["frames"]')" "True"
expect_eq "$(json "$WORK/back.json" 's["leaderboard"]["page"], "watch" in s')" "boards False" "back to the boards"
expect_eq "$(json "$WORK/back.json" 's["hightScore"]')" "$score"
expect_eq "$(kept)" "$before" "the player's store is as it was"
mine='s["gameState"], s["score"], s["filled"], s["current"], s["nextTileType"]'
expect_eq "$(json "$WORK/closed.json" "$mine")" "$(json "$WORK/mine.json" "$mine")" "the player's game waits as it was"
expect_eq "$(json "$WORK/closed.json" 's["gameState"], s["visible"]["leaderboard"]')" "Pause False"
