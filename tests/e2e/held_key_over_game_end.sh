#!/usr/bin/env bash
# Holding a key as a game ends: the system's auto-repeat is not a press, marked as a repeat or
# arriving as more key-downs that never came up. The idle screen's level changes must not run
# over and over (Up held into the idle screen would raise the start level to 20).
source "$(dirname "$0")/lib.sh"
for marked in "repeat" ""; do
  {
    echo "wait 9"; echo "click rotate"; echo "wait 0.3"
    for _ in $(seq 10); do echo "key Up"; echo "wait 0.6"; done
    # The eleventh drop tops the well out; the key stays down through the reset effect.
    echo "keydown Up"
    for _ in $(seq 90); do echo "frames 4"; echo "keydown Up $marked"; done
    echo "keyup Up"; echo "wait 1"
  } > "$WORK/held.script"
  "$STACKWELL" --headless --data-dir "$WORK/d$marked" --seed 5 --set QuickDown=1 \
    --script "$WORK/held.script" --state "$WORK/s.json"
  expect_eq "$(json "$WORK/s.json" 's["gameState"]')" "Ready" "the game ended (${marked:-unmarked})"
  expect_eq "$(json "$WORK/s.json" 's["level"], s["levelSpeed"]')" "0 1" "levels after a held key (${marked:-unmarked})"
done
