#!/usr/bin/env bash
# Hostile files and command lines: each is refused with one short, printable line on stderr and
# the exit status below, within a few seconds (nothing waits on a pipe or reads a device).
source "$(dirname "$0")/lib.sh"
D="$WORK/d"
mkdir -p "$WORK/folder"
mkfifo "$WORK/pipe"
LONG=$(head -c 120000 /dev/zero | tr '\0' a)  # near the kernel's limit for one argument
script() { printf '%s\n' "$1" > "$WORK/s.txt"; echo "$WORK/s.txt"; }

failures=0
# check NAME STATUS PATTERN ARGS...: runs the game headless and checks its status and its one line.
check() {
  local name="$1" status="$2" pattern="$3"
  shift 3
  set +e
  timeout -k 5 20 "$STACKWELL" --headless --data-dir "$D" "$@" >/dev/null 2>"$WORK/err"
  local code=$?
  set -e
  local lines
  lines=$(grep -c '^stackwell: ' "$WORK/err" || true)
  local line
  line=$(grep '^stackwell: ' "$WORK/err" | head -n 1 || true)
  if [ "$code" != "$status" ] || [ "$lines" != "1" ] || ! grep -qE -- "$pattern" <<<"$line" ||
    [ "${#line}" -gt 400 ] || LC_ALL=C grep -q '[[:cntrl:]]' <<<"$line"; then
    echo "FAIL $name: status $code (want $status), $lines error lines: $(head -c 400 "$WORK/err")" >&2
    failures=$((failures + 1))
  fi
}

# Script files that are not files.
check "script is a folder" 2 "^stackwell: --script .*/folder is a folder, not a file$" --script "$WORK/folder"
check "script is a pipe" 2 "is a named pipe, not a file" --script "$WORK/pipe"
check "script is a device" 2 "^stackwell: --script /dev/zero is a device, not a file$" --script /dev/zero
check "script is missing" 2 "missing.txt does not exist" --script "$WORK/missing.txt"
# Counts a script line cannot ask for, named with their line.
check "frames past 32 bits" 2 "s.txt:1: frames takes a whole number of frames from 0 to 2147483647, not '4294967297'$" --script "$(script 'frames 4294967297')"
check "frames past int" 2 "s.txt:1: frames takes .* not '2147483648'" --script "$(script 'frames 2147483648')"
check "frames below 0" 2 "s.txt:1: frames takes" --script "$(script 'frames -1')"
check "wait too long" 2 "s.txt:1: wait takes a number of seconds from 0 to 35791394, not '1e300'$" --script "$(script 'wait 1e300')"
check "wait below 0" 2 "s.txt:1: wait takes" --script "$(script 'wait -1')"
check "wait not a number" 2 "s.txt:1: wait takes .* not 'nan'" --script "$(script 'wait nan')"
check "sleep too long" 2 "s.txt:1: sleep takes" --script "$(script 'sleep 1e300')"
check "pointer out of range" 2 "s.txt:1: pointer takes" --script "$(script 'pointer down 1e300 5')"
check "float key out of range" 2 "BGMVolume' takes a number, not '1e300'" --set BGMVolume=1e300
check "binary script word" 2 "s.txt:1: unknown command '\\\\x1b\[2J'" --script "$(script $'\x1b[2J')"
# The window's size has the settings file's bounds.
check "size too big" 2 "^stackwell: --size must be WxH with each side from 100 to 10000 pixels, for example 720x1280, not '40000x40000'$" --size 40000x40000
check "size too small" 2 "not '99x640'" --size 99x640
check "size zero" 2 "not '0x640'" --size 0x640
# Long arguments are quoted cut short, with their length.
check "long positional" 2 "not expected: a+\.\.\. \(1200[0-9]+ bytes\)" "$LONG"
check "long --set" 2 "^stackwell: --set 'a+'\.\.\. \(120000 bytes\) is not KEY=VALUE$" --set "$LONG"
check "long --set value" 2 "takes an integer, not 'a+'\.\.\. \(120000 bytes\)$" --set "Level=$LONG"
check "long --api-base-url" 2 "not 'a+'\.\.\. \(120000 bytes\)$" --api-base-url "$LONG"
check "long --size" 2 "not 'a+'\.\.\. \(120000 bytes\)$" --size "$LONG"
check "long --seed" 2 "^stackwell: --seed must be a whole number, not 'a+'\.\.\. \(120000 bytes\)$" --seed "$LONG"
check "long --frames" 2 "a+\.\.\. \(1200[0-9]+ bytes\)" --frames "$LONG"
check "long --script" 2 "^stackwell: --script .*a\.\.\. \(1200[0-9]+ bytes\) cannot be read" --script "$WORK/$LONG"
check "binary argument" 2 "not expected: \\\\x1b\[2J\\\\x07" $'\x1b[2J\x07'

# The sides at the bounds, and a settings file that is a pipe, still start (and do not wait).
"$STACKWELL" --headless --data-dir "$D" --size 100x10000 --frames 1 2>/dev/null
"$STACKWELL" --headless --data-dir "$D" --size 10000x100 --frames 1 2>/dev/null
rm -f "$D/settings.ini" && mkfifo "$D/settings.ini"
timeout -k 5 20 "$STACKWELL" --headless --data-dir "$D" --frames 1 2>"$WORK/err"
grep -q "error: Settings: $D/settings.ini is a named pipe, not a file; the defaults are used" "$WORK/err"

# The window with no display to show it on: one line, a failed status, at once, before the data
# folder is touched.
set +e
start=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -k 5 20 "$STACKWELL" --data-dir "$WORK/window" 2>"$WORK/err"
code=$?
ms=$((($(date +%s%N) - start) / 1000000))
set -e
echo "no display: status $code after $ms ms"
if [ "$code" = 0 ] || [ "$code" = 124 ] || [ "$(grep -c '^stackwell: ' "$WORK/err")" != 1 ] ||
  ! grep -q '^stackwell: no display to open the game window on (DISPLAY and WAYLAND_DISPLAY are not set); --headless runs the game without a window$' "$WORK/err" ||
  [ -e "$WORK/window" ]; then
  echo "FAIL no display: status $code: $(cat "$WORK/err")" >&2
  failures=$((failures + 1))
fi

[ "$failures" = 0 ] || { echo "$failures cases failed" >&2; exit 1; }
