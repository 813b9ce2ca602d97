#!/usr/bin/env bash
# Start-up cost of the whole process: `stackwell --headless --frames 1` from exec to exit, and its
# peak resident memory. Prints the median of RUNS runs (after one run that creates the store).
# Usage: bench/startup.sh [path/to/stackwell] [RUNS]
set -euo pipefail
STACKWELL="${1:-$(dirname "$0")/../build/stackwell}"
RUNS="${2:-9}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# One run: prints "SECONDS KILOBYTES". GNU time gives the peak RSS; without it, wait4's rusage
# through Python.
measure() {
  if [ -x /usr/bin/time ]; then
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; return 1; }
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(tail -n 1 "$WORK/rss")"
  else
    python3 - "$@" <<'PY'
import os, sys, time
t = time.perf_counter()
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY); os.dup2(fd, 1); os.dup2(fd, 2)
    os.execv(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
if status != 0: sys.exit(1)
print(int((time.perf_counter() - t) * 1e6), usage.ru_maxrss)
PY
  fi
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_case() {
  local label="$1"; shift
  measure "$@" >/dev/null  # the first start creates the store
  : > "$WORK/times"; : > "$WORK/rsses"
  for _ in $(seq "$RUNS"); do
    read -r us kb < <(measure "$@")
    echo "$us" >> "$WORK/times"
    echo "$kb" >> "$WORK/rsses"
  done
  local t m tmin tmax
  t=$(median < "$WORK/times"); m=$(median < "$WORK/rsses")
  tmin=$(sort -n "$WORK/times" | head -n 1); tmax=$(sort -n "$WORK/times" | tail -n 1)
  awk -v l="$label" -v t="$t" -v a="$tmin" -v b="$tmax" -v m="$m" \
    'BEGIN { printf "%-44s %9.1f ms %9.1f ms %9.1f ms %9.1f MB\n", l, t / 1000, a / 1000, b / 1000, m / 1024 }'
}

printf '%-44s %12s %12s %12s %12s\n' "start to exit (median of $RUNS)" "median" "min" "max" "peak RSS"
run_case "--headless --frames 1" "$STACKWELL" --headless --data-dir "$WORK/d" --frames 1
run_case "--headless --frames 1 --screenshot (drawn)" "$STACKWELL" --headless --data-dir "$WORK/d" --frames 1 \
  --screenshot "$WORK/shot.png"
