#!/usr/bin/env bash
# The leaderboard end to end: a game played with the server down waits in the store; the player
# signs in from the about page once the server is up, the waiting game goes, the server replays
# it and ranks it, and the board shows the chosen name with the game's score.
source "$(dirname "$0")/lib.sh"
API="$(dirname "$STACKWELL")/stackwell-api"
topout="$(dirname "$0")/topout.script"

# A port that is free now; the server is started on it only later.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="http://127.0.0.1:$port/"
run() { "$STACKWELL" --headless --data-dir "$WORK/d" --api-base-url "$base" "$@"; }

# 1. No server: the finished game is queued.
{ cat "$topout"; echo "wait 1"; echo "state $WORK/offline.json"; } > "$WORK/offline.script"
run --seed 2 --set QuickDown=1 --set Level=2 --script "$WORK/offline.script"
score=$(json "$WORK/offline.json" 's["hightScore"]')
expect_eq "$(json "$WORK/offline.json" 's["gameState"] != "Playing" and s["hightScore"] > 0')" "True" "the game ended"
expect_eq "$(sqlite3 "$WORK/d/store.db" "SELECT length(value) > 10 FROM prefs WHERE key='LeaderboardQueue'")" "1" "the game waits in the store"

# 2. The server is up: sign in from the about page with a name of another script.
"$API" --port "$port" --database "$WORK/lb.db" > "$WORK/api.log" 2>&1 &
api_pid=$!
trap 'kill $api_pid 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do curl -s "${base}stackwell" >/dev/null && break; sleep 0.1; done
cat > "$WORK/signin.script" <<SCRIPT
wait 8
click options
frames 5
widget aboutToggle click
frames 5
widget leaderboardButton click
frames 5
widget leaderboardName value 千代
widget leaderboardOk click
$(for _ in $(seq 20); do echo "sleep 0.1"; echo "frames 2"; done)
widget leaderboardAll click
frames 2
state $WORK/signed.json
SCRIPT
run --script "$WORK/signin.script"

# The answers come in real time, the frames faster: the board is read until the game is on it.
for _ in $(seq 50); do
  board=$(curl -s "${base}v1/boards/all?top=10")
  case "$board" in *'"score"'*) break ;; esac
  sleep 0.1
done
name=$(python3 -c 'import json,sys; b=json.loads(sys.argv[1]); print(b["top"][0]["name"] if b["top"] else "")' "$board")
ranked=$(python3 -c 'import json,sys; b=json.loads(sys.argv[1]); print(b["top"][0]["score"] if b["top"] else "")' "$board")
expect_eq "$name" "千代" "the chosen name on the board"
expect_eq "$ranked" "$score" "the queued game's score, verified by the server"
grep -q "leaderboard: player 1 scored $score" "$WORK/api.log"
# The server's log is its own: the game logic that replayed the game wrote nothing there.
if grep -q -e "Ads:" -e "\] info:" "$WORK/api.log"; then
  echo "the game's log reached the server's" >&2
  exit 1
fi
# The token never reaches a log or the state dump.
token=$(sqlite3 "$WORK/d/store.db" "SELECT value FROM prefs WHERE key='LeaderboardToken'")
expect_eq "${#token}" "64" "the token is in the store"
if grep -q "$token" "$WORK/api.log" "$WORK/signed.json"; then
  echo "the player's token reached a log or the state dump" >&2
  exit 1
fi
expect_eq "$(json "$WORK/signed.json" '"LeaderboardToken" in s["store"]')" "False"
expect_eq "$(json "$WORK/signed.json" 's["store"]["UserName"]')" "千代"
