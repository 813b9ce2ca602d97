#!/usr/bin/env bash
# A short fuzzing run of every harness: builds them (fuzz/build.sh), then runs each for
# FUZZ_SECONDS (default 45) from the seed corpus in fuzz/corpus/<name>/, FUZZ_JOBS at a time
# (default: the core count, at most 3). New inputs collect in build-fuzz/corpus/<name>/ (kept
# between runs, never written back to the repo); a crash leaves its input in
# build-fuzz/artifacts/<name>/ and fails the run.
# Usage: fuzz/run.sh [harness...]
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${STACKWELL_FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-45}"
CORES=$(nproc)
JOBS="${FUZZ_JOBS:-$(( CORES < 3 ? CORES : 3 ))}"
HARNESSES=(table_data ranking_data respond_checker localization_table script prefs replay verify)
[ $# -gt 0 ] && HARNESSES=("$@")

"$ROOT/fuzz/build.sh" "${HARNESSES[@]}" || exit 1

max_len() { case "$1" in prefs) echo 65536 ;; localization_table) echo 16384 ;; verify) echo 32768 ;; *) echo 4096 ;; esac; }

run_one() {
  local h="$1" corpus="$OUT/corpus/$1" artifacts="$OUT/artifacts/$1"
  mkdir -p "$corpus" "$artifacts"
  # A hung input gets 10 s; the whole run gets its seconds plus a margin for the last input.
  timeout $(( SECONDS_EACH + 60 )) "$OUT/fuzz_$h" -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$h")" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$ROOT/fuzz/corpus/$h" > "$OUT/$h.log" 2>&1
  local code=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$h.log" | grep -o '[0-9]*$')
  if [ $code -eq 0 ]; then
    printf 'fuzz %-20s ok      %9s runs in %ss\n' "$h" "${runs:-?}" "$SECONDS_EACH"
  else
    printf 'fuzz %-20s FAILED  (exit %s) see %s\n' "$h" "$code" "$OUT/$h.log"
    grep -m1 -E 'ERROR|property failed|what\(\)' "$OUT/$h.log"
    ls "$artifacts"
  fi
  return $code
}

failed=0
pids=()
names=()
for h in "${HARNESSES[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 0.5; done
  run_one "$h" &
  pids+=($!)
  names+=("$h")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=$((failed + 1))
done
[ $failed -eq 0 ] && echo "fuzz: ${#HARNESSES[@]} passed, 0 failed" || echo "fuzz: $(( ${#HARNESSES[@]} - failed )) passed, $failed failed"
exit $(( failed > 0 ))
