#!/usr/bin/env bash
# Under the exit dialog, the rate prompt or the house interstitial, the console's keys do
# nothing to the game; only the layer's own keys act. Escape closes the interstitial once its
# close button is there, and not before.
source "$(dirname "$0")/lib.sh"
cat > "$WORK/modal.script" <<SCRIPT
wait 9
click rotate
wait 0.5
key Escape
frames 2
key P
key Space
key Left
frames 30
state $WORK/under-exit.json
widget ExitNo click
wait 1
state $WORK/after-exit.json
key Up
wait 0.7
key R
wait 0.3
key Escape
key Space
frames 10
state $WORK/card-early.json
wait 1
key Escape
wait 0.2
state $WORK/card-closed.json
wait 6
click rotate
wait 0.3
SCRIPT
# Eleven drops top the well out (seed 3): a finished game brings the rate prompt once its
# interstitial is closed, never under it.
for _ in $(seq 11); do printf 'key Up\nwait 0.6\n' >> "$WORK/modal.script"; done
cat >> "$WORK/modal.script" <<SCRIPT
wait 5
state $WORK/over-card.json
key Escape
wait 0.3
state $WORK/rate.json
key Space
key P
frames 20
state $WORK/under-rate.json
SCRIPT
"$STACKWELL" --headless --ads house --network on --data-dir "$WORK/d" --seed 3 --set QuickDown=1 \
  --set LAUGH_APP_COUNT_KEY_SAVE=5 --script "$WORK/modal.script"
s="$WORK/under-exit.json"
expect_eq "$(json "$s" 's["gameState"], s["timeScale"], s["visible"]["exitGame"]')" "Playing 0.0 True" "keys under the exit dialog"
expect_eq "$(json "$WORK/after-exit.json" 's["gameState"], s["timeScale"], s["isPause"]')" "Playing 1.0 False" "No goes back to the game"
s="$WORK/card-early.json"
expect_eq "$(json "$s" 's["gameState"]')" "Playing" "Escape and Space before the card's close button"
expect_eq "$(json "$WORK/card-closed.json" 's["gameState"]')" "Gameover" "Escape closed the card and the reset went on"
expect_eq "$(json "$WORK/over-card.json" 's["visible"]["ratePrompt"]')" "False" "no rate prompt under the card"
expect_eq "$(json "$WORK/rate.json" 's["gameState"], s["visible"]["ratePrompt"]')" "Ready True"
expect_eq "$(json "$WORK/under-rate.json" 's["gameState"], s["visible"]["ratePrompt"]')" "Ready True" "Space and P under the rate prompt"
