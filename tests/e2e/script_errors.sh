#!/usr/bin/env bash
# Bad arguments and bad script lines exit 2 with a message naming the file and line.
source "$(dirname "$0")/lib.sh"
printf 'frames 1\n# a comment\n\nfly away\n' > "$WORK/bad.txt"
set +e
"$STACKWELL" --headless --data-dir "$WORK/d" --script "$WORK/bad.txt" 2> "$WORK/err.txt"
code=$?
set -e
expect_eq "$code" "2" "unknown command"
grep -q "bad.txt:4: unknown command 'fly'" "$WORK/err.txt"

printf 'set NoSuchKey=1\n' > "$WORK/key.txt"
set +e
"$STACKWELL" --headless --data-dir "$WORK/d" --script "$WORK/key.txt" 2> "$WORK/err.txt"
code=$?
"$STACKWELL" --headless --data-dir "$WORK/d" --set Level=abc 2>> "$WORK/err.txt"
code2=$?
set -e
expect_eq "$code" "2" "unknown store key"
expect_eq "$code2" "2" "wrongly typed --set"
grep -q "key.txt:1: unknown store key 'NoSuchKey'" "$WORK/err.txt"
grep -q "takes an integer" "$WORK/err.txt"
