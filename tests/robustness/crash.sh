#!/usr/bin/env bash
# Kill the game at random moments while it saves, and check that nothing written is ever torn.
# Each round plays a scripted game that goes to the background (the game saves) and comes back
# over and over, and is killed with SIGKILL at a random moment. Then, on a copy of the files as
# the kill left them, SQLite's integrity check passes and "TableData" is empty, one of the saves
# the game reported, or a whole saved game (the one being written); and the game itself opens the
# store cleanly and finds that same saved game. Rounds share the data folder, so each starts from
# what the last kill left.
# Usage: tests/robustness/crash.sh [path/to/stackwell] [KILLS]   (KILLS also from CRASH_KILLS)
set -euo pipefail
STACKWELL="${1:-$(dirname "$0")/../../build/stackwell}"
KILLS="${2:-${CRASH_KILLS:-60}}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
command -v sqlite3 >/dev/null || { echo "crash.sh: the sqlite3 command is missing (apt-get install sqlite3)" >&2; exit 1; }

DATA="$WORK/data"
SCRIPT="$WORK/play.txt"
# A restored game starts paused and a fresh one at the idle screen: the pause button goes on from
# either. Rotate starts a new game after a game over; quick drops keep pieces landing, spread over
# the well (held 1, 10, 16, 22 or 28 frames a press moves 1 to 5 columns) so games last.
{
  echo "wait 8"
  echo "click pause"
  holds=(1 10 16 22 28)
  for i in $(seq 1 300); do
    side=$([ $((i % 2)) = 0 ] && echo left || echo right)
    printf 'press %s\nframes %s\nrelease %s\nclick rotate\nbackground\nforeground\nstate %s/states/%04d.json\nclick up\nframes 12\n' \
      "$side" "${holds[$(( (i / 2) % 5 ))]}" "$side" "$WORK" "$i"
  done
} > "$SCRIPT"

# How long a whole run takes here, so the kills spread over it.
mkdir -p "$WORK/states"
start=$(date +%s%N)
"$STACKWELL" --headless --data-dir "$WORK/timing" --seed 1 --set QuickDown=1 --script "$SCRIPT" >/dev/null 2>&1
RUN_US=$(( ($(date +%s%N) - start) / 1000 ))
rm -rf "$WORK/timing"

# check.py COPY_VALUE STATES_DIR PREVIOUS_VALUE: classifies the stored saved game; exit 1 when torn.
# A save the game reported is one of this round's, or the one the last round left (the store
# holds it until this round's first save); older rounds' saves can no longer be there.
cat > "$WORK/check.py" <<'PY'
import glob, json, sys
def read(path):
    return open(path, encoding="utf-8", errors="surrogateescape").read()
value = read(sys.argv[1])
known = {read(sys.argv[3])}
for f in glob.glob(sys.argv[2] + "/*.json"):
    try:
        known.add(json.load(open(f))["store"].get("TableData", ""))
    except (ValueError, OSError):
        pass  # the kill may cut a state file short; those are the runner's, not the game's
if value == "":
    print("empty"); sys.exit(0)
if value in known:
    print("reported"); sys.exit(0)
try:
    d = json.loads(value)
    fields = ["locations", "score", "nextTile", "curTile", "AutoLevelUp", "speedLevel", "curScoreLevelUp"]
    ok = isinstance(d, dict) and list(d.keys()) == fields and all(
        isinstance(c, dict) and set(c) == {"x", "y"} for c in d["locations"])
except ValueError:
    ok = False
print("new" if ok else "torn"); sys.exit(0 if ok else 1)
PY
: > "$WORK/previous"

survived=0; empty=0; reported=0; new=0
for round in $(seq 1 "$KILLS"); do
  rm -rf "$WORK/states" && mkdir -p "$WORK/states"
  "$STACKWELL" --headless --data-dir "$DATA" --seed "$round" --set QuickDown=1 --script "$SCRIPT" >/dev/null 2>&1 &
  pid=$!
  # Anywhere from the start-up to the end of the run.
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (RUN_US + 1) ))
  sleep "$(awk -v u="$delay_us" 'BEGIN { printf "%.6f", u / 1e6 }')"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  # The files exactly as the kill left them, checked on a copy.
  rm -rf "$WORK/copy" && mkdir -p "$WORK/copy"
  for f in store.db store.db-wal store.db-shm; do
    [ -f "$DATA/$f" ] && cp "$DATA/$f" "$WORK/copy/$f"
  done
  if [ -f "$WORK/copy/store.db" ]; then
    check=$(sqlite3 "$WORK/copy/store.db" "PRAGMA integrity_check;" 2>&1 || true)
    if [ "$check" != "ok" ]; then
      echo "round $round (kill after ${delay_us} us): integrity check: $check" >&2
      exit 1
    fi
    sqlite3 "$WORK/copy/store.db" "SELECT value FROM prefs WHERE key = 'TableData';" > "$WORK/value" 2>/dev/null || : > "$WORK/value"
    # sqlite3 ends the value with a newline.
    python3 -c 'import sys; p=sys.argv[1]; b=open(p,"rb").read(); open(p,"wb").write(b[:-1] if b.endswith(b"\n") else b)' "$WORK/value"
  else
    : > "$WORK/value"  # killed before the store was first made
  fi
  if ! kind=$(python3 "$WORK/check.py" "$WORK/value" "$WORK/states" "$WORK/previous"); then
    echo "round $round (kill after ${delay_us} us): TableData is torn: $(head -c 300 "$WORK/value")" >&2
    exit 1
  fi

  # The game opens what the kill left, with no damage found, and sees the same saved game.
  if ! "$STACKWELL" --headless --data-dir "$DATA" --frames 1 --state "$WORK/after.json" >/dev/null 2>"$WORK/err"; then
    echo "round $round (kill after ${delay_us} us): the game does not start:" >&2
    cat "$WORK/err" >&2
    exit 1
  fi
  python3 - "$WORK/after.json" "$WORK/value" "$round" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
value = open(sys.argv[2], encoding="utf-8", errors="surrogateescape").read()
bad = [l for l in s.get("log", []) if "damaged" in l or "rejected" in l or "could not be read" in l]
if bad:
    sys.exit("round %s: the store was not clean: %s" % (sys.argv[3], bad[:3]))
if s["store"].get("TableData", "") != value:
    sys.exit("round %s: the game read another saved game than the file holds" % sys.argv[3])
PY
  if ls "$DATA"/store.db.corrupt-* >/dev/null 2>&1; then
    echo "round $round: the store was moved aside as damaged" >&2
    exit 1
  fi
  cp "$WORK/value" "$WORK/previous"
  survived=$((survived + 1))
  case "$kind" in empty) empty=$((empty + 1)) ;; reported) reported=$((reported + 1)) ;; new) new=$((new + 1)) ;; esac
done
echo "crash: $survived kills survived (saved game after the kill: $reported a reported save, $new one being written, $empty none); a run lasts $((RUN_US / 1000)) ms"
echo "crash: $survived passed, 0 failed"
