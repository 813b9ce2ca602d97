#!/usr/bin/env bash
# A store that cannot be written is no reason to stop: the game starts on what it could read,
# says "not saving" on the LCD and once in the log, renames nothing, and writes the progress
# once it can. As root the data folder is a small tmpfs (full, then read-only); otherwise a
# folder without write permission, and the full disk is skipped.
source "$(dirname "$0")/lib.sh"
D="$WORK/data"
mkdir -p "$D"
if [ "$(id -u)" = 0 ]; then
  mount -t tmpfs -o size=256k tmpfs "$D"
  trap 'umount -l "$D" 2>/dev/null; rm -rf "$WORK"' EXIT
  root=1
else
  echo "store_unwritable: not root, so no tmpfs: the full disk is skipped, the read-only folder is a chmod"
  root=0
fi
"$STACKWELL" --headless --data-dir "$D" --set HightScore=4321 --frames 2 2>/dev/null

play() {  # play NAME: starts a game, raises the high score, waits for the test, quits in play
  cat > "$WORK/$1.script" <<'SCRIPT'
wait 6
click pause
wait 1
set HightScore=5000
state STATE
sleep 2
quit
SCRIPT
  sed -i "s|STATE|$WORK/$1.json|" "$WORK/$1.script"
  "$STACKWELL" --headless --data-dir "$D" --script "$WORK/$1.script" 2> "$WORK/$1.log" &
  pid=$!
}
finish() {  # finish NAME: the run ends well, said it once, moved nothing aside
  wait "$pid" || { cat "$WORK/$1.log" >&2; exit 1; }
  expect_eq "$(json "$WORK/$1.json" 's["visible"]["saveNotice"]')" "True" "$1: the LCD says not saving"
  expect_eq "$(grep -c 'progress is not being saved' "$WORK/$1.log")" "1" "$1: said once in the log"
  expect_eq "$(ls "$D" | grep -c corrupt || true)" "0" "$1: nothing moved aside"
}
check_after() {  # check_after NAME: a later start has what was played
  "$STACKWELL" --headless --data-dir "$D" --frames 3 --state "$WORK/$1-after.json" 2>/dev/null
  expect_eq "$(json "$WORK/$1-after.json" 's["hightScore"]')" "5000" "$1: the progress was written later"
  expect_eq "$(json "$WORK/$1-after.json" 's["gameState"]')" "Pause" "$1: the game in play was kept"
  expect_eq "$(json "$WORK/$1-after.json" 's["visible"]["saveNotice"]')" "False"
}

if [ $root = 1 ]; then
  # A full disk: space comes back while the game runs.
  dd if=/dev/zero of="$D/filler" bs=1k 2>/dev/null || true
  play full
  sleep 1
  expect_eq "$(json "$WORK/full.json" 's["hightScore"]')" "5000"
  rm -f "$D/filler"
  finish full
  check_after full
  "$STACKWELL" --headless --data-dir "$D" --set HightScore=4321 --set TableData= --frames 2 2>/dev/null
  mount -o remount,ro "$D"
else
  chmod 555 "$D"
fi

# A read-only folder: the game starts with the stored high score and keeps running.
cat > "$WORK/ro.script" <<SCRIPT
wait 6
click pause
wait 1
state $WORK/ro.json
SCRIPT
"$STACKWELL" --headless --data-dir "$D" --script "$WORK/ro.script" 2> "$WORK/ro.log" || { cat "$WORK/ro.log" >&2; exit 1; }
expect_eq "$(json "$WORK/ro.json" 's["hightScore"]')" "4321" "read-only: the stored high score"
expect_eq "$(json "$WORK/ro.json" 's["gameState"]')" "Playing"
expect_eq "$(json "$WORK/ro.json" 's["visible"]["saveNotice"]')" "True" "read-only: the LCD says not saving"
expect_eq "$(grep -c 'progress is not being saved' "$WORK/ro.log")" "1" "read-only: said once in the log"
expect_eq "$(ls "$D" | grep -c corrupt || true)" "0" "read-only: nothing moved aside"
[ $root = 1 ] && mount -o remount,rw "$D" || chmod 755 "$D"
