#!/usr/bin/env bash
# The intro fill effect and title animation end on the idle screen; the store keeps what was set.
source "$(dirname "$0")/lib.sh"
cat > "$WORK/run.txt" <<'SCRIPT'
set HightScore=5000
wait 8
state WORK/ready.json
background
foreground
quit
SCRIPT
sed -i "s#WORK#$WORK#" "$WORK/run.txt"
"$STACKWELL" --headless --data-dir "$WORK/d" --seed 7 --script "$WORK/run.txt" --screenshot "$WORK/idle.png"
expect_eq "$(json "$WORK/ready.json" 's["gameState"]')" "Ready"
expect_eq "$(json "$WORK/ready.json" 's["store"]["HightScore"]')" "5000"
expect_eq "$(json "$WORK/ready.json" 's["store"]["LAUGH_APP_COUNT_KEY_SAVE"]')" "1"
expect_eq "$(json "$WORK/ready.json" 's["visible"]["mainViewGrid"]')" "True"
test -s "$WORK/idle.png"
