#!/usr/bin/env bash
# --device-language takes codes and names in any case, and the first start picks the table's
# column from it; an unknown value is one line that lists the valid ones, exit status 2.
source "$(dirname "$0")/lib.sh"
while read -r value id; do
  "$STACKWELL" --headless --data-dir "$WORK/$id-$value" --device-language "$value" --frames 2 \
    --state "$WORK/s.json" 2> /dev/null
  expect_eq "$(json "$WORK/s.json" 's["store"]["LanguageId"]')" "$id" "--device-language $value"
done <<'CASES'
th 4
TH 4
thai 4
ar 8
pt-BR 2
zh-Hant 9
zh-hans 9
Vietnamese 7
de 0
CASES

set +e
"$STACKWELL" --headless --data-dir "$WORK/bad" --device-language klingon 2> "$WORK/err.txt"
code=$?
set -e
expect_eq "$code" "2" "unknown language"
expect_eq "$(grep -c '^stackwell: ' "$WORK/err.txt")" "1" "one line"
grep -q "unknown language 'klingon'" "$WORK/err.txt"
for listed in "th Thai" "ar Arabic" "pt Portuguese" "zh-TW ChineseTraditional" "en English"; do
  grep -q "$listed" "$WORK/err.txt" || { echo "the error does not list $listed" >&2; exit 1; }
done
"$STACKWELL" --help | grep -q -- '--device-language.*README'
# The README's list is the game's own.
README="$(dirname "$0")/../../README.md"
readme_text=$(tr '\n' ' ' < "$README" | tr -s ' ')
list=$(sed -e 's/.*(pt-BR, zh-Hant)://' -e 's/, and unknown.*//' "$WORK/err.txt" | grep -v '^\[' | tr ',' '\n')
test -n "$list"
while read -r code name; do
  [ -n "$code" ] || continue
  case "$readme_text" in *"\`$code\` $name"*) ;; *) echo "README.md does not list \`$code\` $name" >&2; exit 1 ;; esac
done <<< "$list"
