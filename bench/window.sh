#!/usr/bin/env bash
# The real window under Xvfb: CPU on the title screen and while a game is played (keys held
# moving the piece), and the frame-to-frame times of the loop while playing.
# Usage: bench/window.sh [path/to/stackwell] [WxH] [--check]
#   --check: exit 1 when a ratio of this run is over its bound (CI): playing CPU against idle
#   CPU, and the longest and 99th-percentile frame against the median one. Never absolute times.
set -euo pipefail
STACKWELL="$(cd "$(dirname "${1:-$(dirname "$0")/../build/stackwell}")" && pwd)/$(basename "${1:-stackwell}")"
SIZE="${2:-360x640}"
CHECK="${3:-}"
PLAY_SECONDS="${PLAY_SECONDS:-15}"
WORK="$(mktemp -d)"
source "$(dirname "$0")/../tests/window/xvfb.sh"
need_tools "window bench" Xvfb xdotool python3

W=${SIZE%x*}; H=${SIZE#*x}
start_xvfb "$WORK" "$((W + 40))x$((H + 40))x24" 141 || { echo "window bench: Xvfb did not start" >&2; exit 1; }

STACKWELL_FRAME_STATS="$WORK/frames.txt" "$STACKWELL" --data-dir "$WORK/data" --size "$SIZE" \
  --set LevelSpeed=1 >"$WORK/game.log" 2>&1 &
GAME_PID=$!
find_window "$GAME_PID" || { echo "window bench: no window: $(cat "$WORK/game.log")" >&2; exit 1; }
sleep 10  # the intro runs to the title screen

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
before=$(ticks); sleep 10; after=$(ticks)
idle=$(percent $((after - before)) 10)

xdotool key space
sleep 0.5
before=$(ticks)
end=$((SECONDS + PLAY_SECONDS))
while [ $SECONDS -lt $end ]; do xdotool key --delay 150 Left Left Right Right; done
after=$(ticks)
playing=$(percent $((after - before)) "$PLAY_SECONDS")
kill -TERM "$GAME_PID"
timeout 10 tail --pid="$GAME_PID" -f /dev/null || true
GAME_PID=""
frames=$(cat "$WORK/frames.txt" 2>/dev/null || true)
[ -n "$frames" ] || { echo "window bench: no frame times written" >&2; exit 1; }

python3 - "$SIZE" "$idle" "$playing" "$frames" "$CHECK" <<'PY'
import re, sys
size, idle, playing, frames, check = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
f = dict(re.findall(r"([a-z0-9-]+) ([^ ]+)(?: ms)?", frames))
p50, p99, longest = float(f["p50"]), float(f["p99"]), float(f["longest"])
print(f"window {size}, renderer {f['renderer']}, under Xvfb")
print(f"{'figure':<52} {'now':>10} {'goal':>12}")
rows = [("CPU on the title screen (% of a core)", idle, 5), ("CPU while a game is played (% of a core)", playing, 5),
        ("frame-to-frame time, p99 (ms)", p99, 17), ("longest frame while playing (ms)", longest, 25)]
for name, now, goal in rows:
    print(f"{name:<52} {now:>10.2f} {'< ' + str(goal):>12}  {'met' if now < goal else 'MISSED'}")
print(f"(median frame {p50:.2f} ms, {f['frames']} frames, {f['presents']} shown, longest show {f['present-longest']} ms)")
# An idle figure under half a percent counts as half: the ratio stays meaningful near zero.
# The bounds catch a busy loop or a loop that waits twice a frame, with room for a loaded machine.
ratios = [("CPU playing / CPU idle", playing / max(idle, 0.5), 20.0),
          ("p99 frame / median frame", p99 / p50, 2.5), ("longest frame / median frame", longest / p50, 6.0)]
ok = True
print(f"\n{'ratio (same run)':<44} {'now':>10} {'bound':>10}")
for name, now, bound in ratios:
    ok = ok and now <= bound
    print(f"{name:<44} {now:>10.3f} {bound:>10.3f}  {'ok' if now <= bound else 'OVER'}")
sys.exit(1 if check == "--check" and not ok else 0)
PY
