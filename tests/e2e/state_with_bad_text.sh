#!/usr/bin/env bash
# A store text that is not UTF-8 (a damaged or hand-edited store) is written into the state as
# U+FFFD, and a finished game enters the ranking under that name instead of ending the run.
source "$(dirname "$0")/lib.sh"
"$STACKWELL" --headless --data-dir "$WORK/d" --seed 13 --set QuickDown=1 --set Level=2 \
  --set "UserName=$(printf 'Ada\xff')" --script "$(dirname "$0")/full_game.script" --state "$WORK/end.json"
expect_eq "$(json "$WORK/end.json" 's["store"]["UserName"] == "Ada\ufffd"')" "True" "the name in the state"
expect_eq "$(json "$WORK/end.json" 'json.loads(s["store"]["RankingData"])["players"][0]["name"] == "Ada\ufffd"')" "True" \
  "the name in the ranking"
