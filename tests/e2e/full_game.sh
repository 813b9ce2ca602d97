#!/usr/bin/env bash
# A seeded game from the intro to game over and back to the idle screen with the high score shown.
source "$(dirname "$0")/lib.sh"
"$STACKWELL" --headless --data-dir "$WORK/d" --seed 4 --set QuickDown=1 --set Level=2 \
  --script "$(dirname "$0")/full_game.script" --state "$WORK/end.json" --screenshot "$WORK/end.png"
s="$WORK/end.json"
expect_eq "$(json "$s" 's["gameState"]')" "Ready"
expect_eq "$(json "$s" '"Score" in s["audio"]["sfx"] and "GameOver" in s["audio"]["sfx"]')" "True" "rows cleared and the game ended"
expect_eq "$(json "$s" 's["hightScore"] > 100 and s["score"] == s["hightScore"]')" "True"
expect_eq "$(json "$s" 's["displays"]["score"].replace("_", "").strip() == str(s["hightScore"])')" "True"
expect_eq "$(json "$s" 's["labels"]["scoreLabel"]')" "HI-SCORE"
expect_eq "$(json "$s" 'max(p["score"] for p in json.loads(s["store"]["RankingData"])["players"]) == s["hightScore"]')" "True"
expect_eq "$(json "$s" 's["store"].get("TableData", "")')" ""
expect_eq "$(json "$s" 'all(r == ".........." for r in s["filled"])')" "True"
test -s "$WORK/end.png"
