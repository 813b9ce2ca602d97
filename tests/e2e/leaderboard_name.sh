#!/usr/bin/env bash
# The name at the first finished game, and a new name later: with a leaderboard server up, a
# player never signed in is offered the name box once the idle screen is back; closing it is
# remembered (the next game over asks nothing); choosing a name signs in, and the games played on
# the tickets the game then keeps are ranked under it; the boards then change the name, or say
# why not (NAME TAKEN for another player's).
source "$(dirname "$0")/lib.sh"
API="$(dirname "$STACKWELL")/stackwell-api"
topout="$(dirname "$0")/topout.script"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="http://127.0.0.1:$port/"
"$API" --port "$port" --database "$WORK/lb.db" > "$WORK/api.log" 2>&1 &
api_pid=$!
trap 'kill $api_pid 2>/dev/null || true; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do curl -s "${base}stackwell" >/dev/null && break; sleep 0.1; done
run() {  # DATA-DIR SCRIPT
  "$STACKWELL" --headless --data-dir "$1" --seed 2 --set QuickDown=1 --set Level=2 --api-base-url "$base" --script "$2"
}
stored() { sqlite3 "$1/store.db" "SELECT value FROM prefs WHERE key='$2'"; }
said() { json "$1" "s['leaderboard']['$2']"; }

# 1. Not over the reset effect; then on the idle screen. Back closes it and that is remembered.
# The server's answer comes in real time, the frames faster: `sleep` gives it the time.
{ cat "$topout"; echo "state $WORK/effect.json"; echo "sleep 0.3"; echo "wait 6.5"; echo "state $WORK/asked.json"
  # A key of two words, as the window's recorder writes it.
  echo "keydown Left Shift"; echo "frames 1"; echo "keyup Left Shift"
  echo "key Escape"; echo "frames 2"; echo "state $WORK/closed.json"; } > "$WORK/dismiss.script"
run "$WORK/a" "$WORK/dismiss.script"
expect_eq "$(json "$WORK/effect.json" 's["gameState"], s["visible"]["leaderboard"]')" "Gameover False" "not over the effect"
expect_eq "$(json "$WORK/asked.json" 's["gameState"], s["leaderboard"]["page"]')" "Ready name" "asked on the idle screen"
expect_eq "$(json "$WORK/closed.json" 's["visible"]["leaderboard"], s["visible"]["exitGame"]')" "False False" "back closed it"
expect_eq "$(stored "$WORK/a" LeaderboardAsked)" "1" "closing it is remembered"
# The next run's game over asks nothing; the game waits as before.
{ cat "$topout"; echo "sleep 0.3"; echo "wait 6.5"; echo "state $WORK/again.json"; } > "$WORK/again.script"
run "$WORK/a" "$WORK/again.script"
expect_eq "$(json "$WORK/again.json" 's["gameState"], s["visible"]["leaderboard"]')" "Ready False" "asked once"
# Games of a player not signed in have no ticket: they are the local ranking's only.
expect_eq "$(stored "$WORK/a" LeaderboardQueue | python3 -c 'import json,sys; print(len(json.loads(sys.stdin.read() or "[]")))')" "0"

# 2. A name chosen in the box signs in; the game then keeps tickets, and a game played on one is
# ranked under the name.
printf 'a\xe2\x80\xaeb' > "$WORK/bad"  # a direction override: the server refuses the name
curl -s -X POST -d '{"name":"Taken"}' "${base}v1/players" > /dev/null  # another player's name
{ cat "$topout"; echo "sleep 0.3"; echo "wait 6.5"
  echo "widget leaderboardName value 千代"; echo "widget leaderboardOk click"; settle 20
  echo "state $WORK/signed.json"; } > "$WORK/signin.script"
run "$WORK/b" "$WORK/signin.script"
expect_eq "$(json "$WORK/signed.json" 's["store"]["UserName"]')" "千代" "signed in"
expect_eq "$(stored "$WORK/b" LeaderboardTickets | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')" "3"
# Headless games run faster than the clock: the tickets are made an hour old.
sqlite3 "$WORK/lb.db" "UPDATE tickets SET issued_at = issued_at - 3600"
{ echo "wait 8"; echo "click rotate"; echo "wait 90"; echo "click options"; echo "frames 5"; echo "widget aboutToggle click"
  echo "frames 5"; echo "widget leaderboardButton click"; settle 20
  echo "widget leaderboardAll click"; echo "frames 2"; echo "state $WORK/ranked.json"
  echo "widget leaderboardRename click"; echo "frames 2"; echo "state $WORK/rename.json"
  echo "widget leaderboardName value $(cat "$WORK/bad")"; echo "widget leaderboardOk click"; settle 10
  echo "state $WORK/refused.json"
  echo "widget leaderboardName value ＴＡＫＥＮ"; echo "widget leaderboardOk click"; settle 10
  echo "state $WORK/taken.json"
  echo "widget leaderboardName value 千代子"; echo "widget leaderboardOk click"; settle 15
  echo "state $WORK/renamed.json"; } > "$WORK/play.script"
"$STACKWELL" --headless --data-dir "$WORK/b" --seed 2 --set LevelSpeed=20 --set Level=2 --api-base-url "$base" \
  --script "$WORK/play.script"
score=$(json "$WORK/ranked.json" 's["hightScore"]')
expect_eq "$(json "$WORK/ranked.json" 's["leaderboard"]["page"], s["leaderboard"]["names"]')" "boards ['千代']" \
  "the game on the board"
grep -q "leaderboard: player 2 scored $score" "$WORK/api.log"
expect_eq "$(said "$WORK/rename.json" caption)" "CHANGE YOUR NAME"
expect_eq "$(json "$WORK/refused.json" 's["leaderboard"]["page"], s["leaderboard"]["status"], s["store"]["UserName"]')" \
  "name NAME NOT ALLOWED 千代" "a refused name"
# Another's name in full-width capitals is still theirs.
expect_eq "$(json "$WORK/taken.json" 's["leaderboard"]["page"], s["leaderboard"]["status"], s["store"]["UserName"]')" \
  "name NAME TAKEN 千代" "a taken name"
expect_eq "$(json "$WORK/renamed.json" 's["leaderboard"]["page"], s["leaderboard"]["names"], s["store"]["UserName"]')" \
  "boards ['千代子'] 千代子" "the new name on the boards"
board=$(curl -s "${base}v1/boards/all?top=10")
expect_eq "$(python3 -c 'import json,sys; b=json.loads(sys.argv[1]); print(b["top"][0]["name"], b["top"][0]["score"])' "$board")" \
  "千代子 $score" "the server keeps the new name"

# 3. With the server gone, a new name is refused as offline and the old one kept.
kill $api_pid
wait $api_pid 2>/dev/null || true
{ echo "wait 8"; echo "click options"; echo "frames 5"; echo "widget aboutToggle click"; echo "frames 5"
  echo "widget leaderboardButton click"; settle 5; echo "widget leaderboardRename click"; echo "frames 2"
  echo "widget leaderboardName value 千"; echo "widget leaderboardOk click"; settle 10
  echo "state $WORK/offline.json"; } > "$WORK/offline.script"
run "$WORK/b" "$WORK/offline.script"
expect_eq "$(json "$WORK/offline.json" 's["leaderboard"]["status"], s["store"]["UserName"]')" "NO CONNECTION 千代子" "offline"
