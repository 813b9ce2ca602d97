#!/usr/bin/env bash
# The exit dialog's Yes ends a headless run as it ends the window: the quit handlers run once
# (the game in play is saved), status 0, the final state is written, and no later line runs.
source "$(dirname "$0")/lib.sh"
cat > "$WORK/exit.script" <<SCRIPT
wait 9
click rotate
wait 0.5
key Escape
frames 2
widget ExitYes click
state $WORK/after.json
key P
frames 30
SCRIPT
"$STACKWELL" --headless --data-dir "$WORK/d" --seed 3 --script "$WORK/exit.script" --state "$WORK/end.json"
test ! -e "$WORK/after.json" || { echo "a line after Yes ran" >&2; exit 1; }
expect_eq "$(json "$WORK/end.json" 's["gameState"]')" "Playing" "the run stopped at Yes, before the later P"
expect_eq "$(json "$WORK/end.json" '"locations" in s["store"].get("TableData", "")')" "True" "the game in play was saved"
expect_eq "$(json "$WORK/end.json" 'sum("Quit" in l or "quit" in l for l in s["log"]) <= 1')" "True"
