#!/usr/bin/env bash
# A fresh start: two frames in, the game is in its start-up state with an empty board.
source "$(dirname "$0")/lib.sh"
"$STACKWELL" --headless --data-dir "$WORK/data" --frames 2 --state "$WORK/s.json"
expect_eq "$(json "$WORK/s.json" 's["gameState"]')" "None"
expect_eq "$(json "$WORK/s.json" 'len(s["filled"])')" "25"
expect_eq "$(json "$WORK/s.json" 'all(r == ".........." for r in s["filled"])')" "True"
expect_eq "$(json "$WORK/s.json" 's["frame"]')" "2"
test -f "$WORK/data/store.db"
