#!/usr/bin/env bash
# A packager's plain `cmake -DCMAKE_BUILD_TYPE=Release` makes no warning an error (a newer
# compiler must not stop anyone from building), yet warns as much as the developers' build;
# and the build this test runs in has warnings as errors exactly when STACKWELL_WERROR says so.
# Configuring only: about a second.
# Usage: plain_configure.sh SOURCE_DIR THIS_BUILD_DIR THIS_BUILD_STACKWELL_WERROR
set -euo pipefail
SOURCE="$1" THIS_BUILD="$2" THIS_WERROR="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

fail() { echo "$*" >&2; exit 1; }
# The compile lines, one per source file.
commands() { python3 -c 'import json,sys; [print(c["command"]) for c in json.load(open(sys.argv[1]))]' "$1"; }

cmake -S "$SOURCE" -B "$WORK/build" -DCMAKE_BUILD_TYPE=Release > "$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log" >&2; fail "the plain configure failed"; }
grep -qx 'STACKWELL_WERROR:BOOL=OFF' "$WORK/build/CMakeCache.txt" || fail "STACKWELL_WERROR is not off by default"
commands "$WORK/build/compile_commands.json" > "$WORK/plain.txt"
test -s "$WORK/plain.txt" || fail "no compile lines"
if grep -E -- '-Werror( |$|=)' "$WORK/plain.txt" | head -n 3 >&2; then fail "a plain Release configure makes warnings errors"; fi
total=$(wc -l < "$WORK/plain.txt")
for flag in -O3 -Wall -Wextra; do
  expect=$(grep -c -- " $flag " "$WORK/plain.txt" || true)
  [ "$expect" = "$total" ] || fail "$flag on $expect of $total compile lines of the plain Release configure"
done
echo "plain Release configure: $total compile lines, -Wall -Wextra on every one, no -Werror"

# A packager's build knows no path of its source tree for the game's data.
if grep -- 'CMakeFiles/stackwell.dir/' "$WORK/plain.txt" | grep -m 1 -- '-DSTACKWELL_SOURCE_ASSET_DIR'; then
  fail "a plain configure gives the game the source tree's data folder"
fi
# -DSTACKWELL_TESTS=OFF: the two programs and their libraries, no test or benchmark.
cmake -S "$SOURCE" -B "$WORK/no-tests" -DCMAKE_BUILD_TYPE=Release -DSTACKWELL_TESTS=OFF > "$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log" >&2; fail "the configure with STACKWELL_TESTS=OFF failed"; }
commands "$WORK/no-tests/compile_commands.json" > "$WORK/no-tests.txt"
if grep -E -- " -c $SOURCE/(tests|bench|fuzz)/" "$WORK/no-tests.txt" | head -n 3 >&2; then
  fail "STACKWELL_TESTS=OFF still builds tests or benchmarks"
fi
targets="$(cmake --build "$WORK/no-tests" --target help | grep -E '^\.\.\. (stackwell|test_|stackwell_)' | sort | tr '\n' ' ')"
[ "$targets" = "... stackwell ... stackwell-api ... stackwell_api_core " ] || fail "STACKWELL_TESTS=OFF makes: $targets"
echo "STACKWELL_TESTS=OFF: $targets"

commands "$THIS_BUILD/compile_commands.json" > "$WORK/this.txt"
with=$(grep -c -- ' -Werror ' "$WORK/this.txt" || true)
this_total=$(wc -l < "$WORK/this.txt")
case "$THIS_WERROR" in
  ON) [ "$with" = "$this_total" ] || fail "STACKWELL_WERROR=ON, yet -Werror on $with of $this_total compile lines" ;;
  *) [ "$with" = 0 ] || fail "STACKWELL_WERROR=$THIS_WERROR, yet -Werror on $with compile lines" ;;
esac
echo "this build (STACKWELL_WERROR=$THIS_WERROR): -Werror on $with of $this_total compile lines"
