#!/usr/bin/env bash
# A game in play survives SIGTERM: the next start comes back paused with the same board.
source "$(dirname "$0")/lib.sh"
cat > "$WORK/play.txt" <<SCRIPT
wait 8
click rotate
wait 2
click up
wait 1
click up
wait 0.5
state $WORK/playing.json
sleep 60
SCRIPT
"$STACKWELL" --headless --data-dir "$WORK/d" --seed 11 --set QuickDown=1 --script "$WORK/play.txt" &
pid=$!
# The script sleeps in real time mid-game; stop it there as a desktop would (a slow machine may
# take a while to get there).
for _ in $(seq 600); do [ -s "$WORK/playing.json" ] && break; sleep 0.1; done
sleep 0.2
kill -TERM "$pid"
set +e
wait "$pid"
code=$?
set -e
expect_eq "$code" "143" "exit status after SIGTERM"
"$STACKWELL" --headless --data-dir "$WORK/d" --frames 3 --state "$WORK/after.json"
expect_eq "$(json "$WORK/after.json" 's["gameState"]')" "Pause"
expect_eq "$(json "$WORK/after.json" 's["isPause"]')" "True"
expect_eq "$(json "$WORK/after.json" 'len(s["tiles"]) == 1 and len(s["tiles"][0]["cells"]) >= 8')" "True"
