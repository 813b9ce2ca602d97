#!/usr/bin/env bash
# A game that has ended keeps its result, and never comes back, whatever stops the app during the
# reset effect: the background (then killed, as a phone does), quit, SIGTERM or SIGKILL.
source "$(dirname "$0")/lib.sh"
topout="$(dirname "$0")/topout.script"

for how in background quit TERM KILL; do
  dir="$WORK/$how"
  mkdir -p "$dir"
  case "$how" in
    quit) tail='quit\n' ;;
    background) tail='background\nsleep 60\n' ;;
    *) tail='sleep 60\n' ;;
  esac
  # The top-out game, then into its reset effect, the state there, and the way the run ends.
  { cat "$topout"; printf 'wait 0.3\nstate %s\n%b' "$dir/end.json" "$tail"; } > "$dir/play.txt"
  "$STACKWELL" --headless --data-dir "$dir/d" --seed 2 --set QuickDown=1 --set Level=2 --set HightScore=5 \
    --script "$dir/play.txt" &
  pid=$!
  if [ "$how" != quit ]; then
    # The run sleeps in real time once its state is written; stop it there.
    for _ in $(seq 1 300); do
      json "$dir/end.json" 1 >/dev/null 2>&1 && break
      sleep 0.05
    done
    if [ "$how" = background ]; then kill -KILL "$pid"; else kill "-$how" "$pid"; fi
  fi
  set +e
  wait "$pid"
  code=$?
  set -e
  case "$how" in quit) want=0 ;; TERM) want=143 ;; *) want=137 ;; esac
  expect_eq "$code" "$want" "$how: exit status"
  expect_eq "$(json "$dir/end.json" 's["gameState"]')" "Gameover" "$how: stopped during the reset effect"
  score="$(json "$dir/end.json" 's["score"]')"
  expect_eq "$(json "$dir/end.json" 's["score"] > 5')" "True" "$how: the finished game beats the old high score"

  # The next start plays the intro to the idle screen, with the result kept.
  printf 'frames 3\nstate %s\nwait 8\n' "$dir/start.json" > "$dir/next.txt"
  "$STACKWELL" --headless --data-dir "$dir/d" --seed 2 --script "$dir/next.txt" --state "$dir/after.json"
  expect_eq "$(json "$dir/start.json" 's["gameState"]')" "None" "$how: no saved game restored"
  after="$dir/after.json"
  expect_eq "$(json "$after" 's["gameState"]')" "Ready" "$how"
  expect_eq "$(json "$after" 's["hightScore"]')" "$score" "$how: high score"
  expect_eq "$(json "$after" 's["store"].get("TableData", "")')" "" "$how: saved game cleared"
  expect_eq "$(json "$after" '[p["score"] for p in json.loads(s["store"]["RankingData"])["players"]]')" "[$score]" \
    "$how: one ranking entry"
  expect_eq "$(json "$after" 'all(r == ".........." for r in s["filled"]) and not s["tiles"]')" "True" "$how: empty board"
done
