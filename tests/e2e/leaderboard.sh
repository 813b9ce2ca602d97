#!/usr/bin/env bash
# The leaderboard end to end, on tickets: a player signs in from the about page while the server
# is up and the game keeps three tickets; a game played on one with the server down waits in the
# store, and is verified and ranked once the server answers again. A game started with no ticket
# left stays in the local ranking only, and the LCD says so.
source "$(dirname "$0")/lib.sh"
API="$(dirname "$STACKWELL")/stackwell-api"
# Whatever the ticket's pieces: the fastest fall, no input, so the game tops out by itself.
fall() { echo "wait 8"; echo "click rotate"; echo "wait 1"; echo "state $1"; echo "wait 90"; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="http://127.0.0.1:$port/"
run() { "$STACKWELL" --headless --data-dir "$WORK/d" --api-base-url "$base" "$@"; }
api_pid=
start_api() {
  "$API" --port "$port" --database "$WORK/lb.db" >> "$WORK/api.log" 2>&1 &
  api_pid=$!
  for _ in $(seq 50); do curl -s "${base}stackwell" >/dev/null && break; sleep 0.1; done
}
stop_api() { kill "$api_pid"; wait "$api_pid" 2>/dev/null || true; }
trap 'kill $api_pid 2>/dev/null || true; rm -rf "$WORK"' EXIT
stored() { sqlite3 "$WORK/d/store.db" "SELECT value FROM prefs WHERE key='$1'"; }
count() { python3 -c 'import json,sys; print(len(json.loads(sys.stdin.read() or "[]")))'; }

# 1. Signed in with the server up: the game keeps three tickets for games to come.
start_api
{ echo "wait 8"; echo "click options"; echo "frames 5"; echo "widget aboutToggle click"; echo "frames 5"
  echo "widget leaderboardButton click"; echo "frames 5"; echo "widget leaderboardName value 千代"
  echo "widget leaderboardOk click"; settle 30; echo "state $WORK/signed.json"; } > "$WORK/signin.script"
run --script "$WORK/signin.script"
expect_eq "$(stored LeaderboardTickets | count)" "3" "three tickets kept"
expect_eq "$(json "$WORK/signed.json" 's["store"]["UserName"]')" "千代"
# The game below is played headless, faster than the clock: its tickets are made an hour old.
sqlite3 "$WORK/lb.db" "UPDATE tickets SET issued_at = issued_at - 3600"

# 2. The server is down: a game played on a kept ticket waits in the store.
stop_api
{ fall "$WORK/started.json"; echo "state $WORK/offline.json"; } > "$WORK/offline.script"
run --seed 2 --set LevelSpeed=20 --set Level=2 --script "$WORK/offline.script"
expect_eq "$(json "$WORK/started.json" 's["gameState"], s["visible"]["localOnly"]')" "Playing False" "a game on a ticket"
score=$(json "$WORK/offline.json" 's["hightScore"]')
expect_eq "$(json "$WORK/offline.json" 's["gameState"] != "Playing" and s["hightScore"] > 0')" "True" "the game ended"
expect_eq "$(stored LeaderboardQueue | count)" "1" "the game waits in the store"
expect_eq "$(stored LeaderboardTickets | count)" "2" "its ticket was spent"

# A game a build from before tickets left queued (a bare replay) goes first and is refused as such.
old=$(stored LeaderboardQueue | python3 -c 'import json,sys; q=json.load(sys.stdin); print(json.dumps([q[0]["replay"]] + q))')
sqlite3 "$WORK/d/store.db" "UPDATE prefs SET value = '$old' WHERE key = 'LeaderboardQueue'"

# 3. The server is back: at LEADERBOARD the waiting games go; the one on a ticket is replayed and
# ranked.
start_api
{ echo "wait 8"; echo "click options"; echo "frames 5"; echo "widget aboutToggle click"; echo "frames 5"
  echo "widget leaderboardButton click"; settle 30; echo "widget leaderboardAll click"; echo "frames 2"
  echo "state $WORK/ranked.json"; } > "$WORK/online.script"
run --script "$WORK/online.script"
for _ in $(seq 50); do
  board=$(curl -s "${base}v1/boards/all?top=10")
  case "$board" in *'"score"'*) break ;; esac
  sleep 0.1
done
top=$(python3 -c 'import json,sys; b=json.loads(sys.argv[1]); print(b["top"][0]["name"], b["top"][0]["score"]) if b["top"] else print("")' "$board")
expect_eq "$top" "千代 $score" "the offline game, verified by the server, under the chosen name"
grep -q "leaderboard: player 1 scored $score" "$WORK/api.log"
# The server's log is its own: the game logic that replayed the game wrote nothing there.
if grep -q -e "Ads:" -e "\] info:" "$WORK/api.log"; then
  echo "the game's log reached the server's" >&2
  exit 1
fi
grep -q "refused a replay of player 1 from 127.0.0.1: a game needs a ticket" "$WORK/api.log"
expect_eq "$(stored LeaderboardQueue | count)" "0" "nothing left waiting"
expect_eq "$(stored LeaderboardTickets | count)" "3" "the pool filled again"

# 4. No ticket left and the server down: the game is the local ranking's only, and says so,
# during the game and after it.
stop_api
sqlite3 "$WORK/d/store.db" "UPDATE prefs SET value = '[]' WHERE key = 'LeaderboardTickets'"
{ fall "$WORK/playing.json"; echo "state $WORK/local.json"; } > "$WORK/local.script"
run --seed 3 --set LevelSpeed=20 --set Level=2 --script "$WORK/local.script"
expect_eq "$(json "$WORK/playing.json" 's["gameState"], s["visible"]["localOnly"]')" "Playing True" "said while playing"
expect_eq "$(json "$WORK/local.json" 's["gameState"] != "Playing", s["visible"]["localOnly"]')" "True True" "and after"
expect_eq "$(stored LeaderboardQueue | count)" "0" "a game with no ticket is not queued"
expect_eq "$(json "$WORK/local.json" 's["hightScore"] > 0')" "True" "its score is kept here"

# The token never reaches a log or the state dump.
token=$(stored LeaderboardToken)
expect_eq "${#token}" "64" "the token is in the store"
if grep -q "$token" "$WORK/api.log" "$WORK/signed.json" "$WORK/ranked.json"; then
  echo "the player's token reached a log or the state dump" >&2
  exit 1
fi
expect_eq "$(json "$WORK/signed.json" '"LeaderboardToken" in s["store"]')" "False"
