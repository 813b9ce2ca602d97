#!/usr/bin/env bash
# The options panel's OK with a new start level, pressed while a finished game's reset effect or
# its title animation is still running, resets once more. The first reset's leftovers must not
# bring the idle screen up under the second (a game started there would get the high score, the
# HI-SCORE caption and Ready in mid-game); the game started after it plays clean.
source "$(dirname "$0")/lib.sh"
topout="$(dirname "$0")/topout.script"

for moment in 0.3 1.4 4.0; do  # seconds after the end: in the effect, GAME OVER, the title animation
  dir="$WORK/$moment"
  mkdir -p "$dir"
  # 110 frames after the OK the second reset is still running; the first one's GAME OVER would
  # have ended by then. Rotate there must not start a game.
  { cat "$topout"; cat <<SCRIPT; } > "$dir/play.txt"
wait $moment
state $dir/before.json
click options
frames 1
widget levelSlider value 3
widget okButton click
frames 110
state $dir/mid.json
click rotate
wait 4
state $dir/ready.json
click rotate
wait 3
SCRIPT
  "$STACKWELL" --headless --data-dir "$dir/d" --seed 2 --set QuickDown=1 --set Level=2 --set HightScore=5 \
    --script "$dir/play.txt" --state "$dir/play.json"
  expect_eq "$(json "$dir/before.json" 's["gameState"]')" "Gameover" "$moment: the first reset still runs"
  score="$(json "$dir/before.json" 's["score"]')"
  expect_eq "$(json "$dir/mid.json" 's["gameState"]')" "Gameover" "$moment: the second reset still runs"

  ready="$dir/ready.json"
  expect_eq "$(json "$ready" 's["gameState"]')" "Ready" "$moment"
  expect_eq "$(json "$ready" 's["current"] is None and not s["tiles"]')" "True" "$moment: no game started under the reset"
  expect_eq "$(json "$ready" 's["hightScore"]')" "$score" "$moment: high score"
  expect_eq "$(json "$ready" '[p["score"] for p in json.loads(s["store"]["RankingData"])["players"]]')" "[$score]" \
    "$moment: one ranking entry"
  expect_eq "$(json "$ready" 's["labels"]["scoreLabel"]')" "HI-SCORE" "$moment"

  play="$dir/play.json"
  expect_eq "$(json "$play" 's["gameState"]')" "Playing" "$moment: the new game goes on"
  expect_eq "$(json "$play" 's["level"]')" "3" "$moment"
  expect_eq "$(json "$play" 's["score"]')" "0" "$moment: the new game's own score"
  expect_eq "$(json "$play" 's["labels"]["scoreLabel"]')" "SCORE" "$moment"
  expect_eq "$(json "$play" 's["visible"]["mainView"] or s["visible"]["mainViewGrid"]')" "False" "$moment: title hidden"
  expect_eq "$(json "$play" 's["current"] is not None and len(s["tiles"]) == 1')" "True" \
    "$moment: a piece and the pre-filled rows"
done
