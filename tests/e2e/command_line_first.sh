#!/usr/bin/env bash
# Nothing is written before the command line and the data files are known to be right: a wrong
# argument is one line and status 2, missing data files one line and status 1, and neither
# leaves a data or settings folder behind. An older settings.ini in the data folder moves to the
# configuration folder once, as it stands.
source "$(dirname "$0")/lib.sh"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config"
mkdir -p "$HOME"
printf 'frames 1\n' > "$WORK/ok.script"

refused() {  # status args...: one line on stderr, that status, nothing made under $HOME
  local status=$1 got=0
  shift
  "$STACKWELL" "$@" > /dev/null 2> "$WORK/err.txt" || got=$?
  expect_eq "$got" "$status" "status of $*"
  expect_eq "$(wc -l < "$WORK/err.txt")" 1 "lines on stderr for $*: $(cat "$WORK/err.txt")"
  expect_eq "$(find "$HOME" "$WORK/given" -mindepth 1 2>/dev/null | head -n 3)" "" "written for $*"
}
for args in "--device-language xx" "--script /nonexistent" "--set NoSuchKey=1" "--set HightScore=high" \
            "--clock 25:00" "--api-base-url ftp://x/" "--state /nonexistent/s.json" \
            "--screenshot /nonexistent/s.png"; do
  # shellcheck disable=SC2086  # the words are the arguments
  refused 2 --headless $args
  # shellcheck disable=SC2086
  refused 2 --headless --data-dir "$WORK/given" $args
done
refused 2 --device-language xx  # the window's command line, checked before it looks for a display

# No data files where the game is told to look.
mkdir -p "$WORK/empty"
STACKWELL_ASSET_DIR="$WORK/empty" refused 1 --headless --script "$WORK/ok.script"
grep -q "the data files are missing: no $WORK/empty/LocalizationTable.tsv" "$WORK/err.txt"

# The move: settings.ini from the data folder into $XDG_CONFIG_HOME/stackwell, kept whole.
data="$XDG_DATA_HOME/Stackwell/stackwell"
mkdir -p "$data"
printf '# mine\n[window]\nwidth = 400\n' > "$data/settings.ini"
"$STACKWELL" --headless --script "$WORK/ok.script" --state "$WORK/s.json" 2> /dev/null
expect_eq "$(cat "$XDG_CONFIG_HOME/stackwell/settings.ini")" "$(printf '# mine\n[window]\nwidth = 400')" "moved file"
test ! -e "$data/settings.ini" || { echo "settings.ini left in the data folder" >&2; exit 1; }
test -f "$data/store.db"
expect_eq "$(json "$WORK/s.json" '[l for l in s["log"] if "Settings: moved" in l]')" \
  "['info: Settings: moved $data/settings.ini to $XDG_CONFIG_HOME/stackwell/settings.ini']"
# Once only: a new file in the data folder is not taken over the one in use.
printf '[window]\nwidth = 500\n' > "$data/settings.ini"
"$STACKWELL" --headless --script "$WORK/ok.script" 2> /dev/null
grep -qx 'width = 400' "$XDG_CONFIG_HOME/stackwell/settings.ini"
grep -qx 'width = 500' "$data/settings.ini"

# Without XDG_CONFIG_HOME: ~/.config/stackwell, the example written at the first start.
rm -rf "$HOME"/* && mkdir -p "$HOME"
env -u XDG_CONFIG_HOME "$STACKWELL" --headless --script "$WORK/ok.script" 2> /dev/null
test -s "$HOME/.config/stackwell/settings.ini"
test ! -e "$data/settings.ini"
