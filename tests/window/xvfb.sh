# Shared by the window scripts: a virtual X display of their own, and the game's window on it.
# Source it after setting WORK (a scratch folder): on exit the game ($GAME_PID) and the display
# ($XVFB_PID) are stopped and WORK is removed.

XVFB_PID=""; GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# need_tools WHO TOOL...: exits 1, saying which, when a tool is missing.
need_tools() {
  local who=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$who: $tool is missing" >&2; exit 1; }
  done
}

# start_xvfb WORK WxHxDEPTH FIRST: an Xvfb on the first free display number from FIRST, as
# $DISPLAY; returns non-zero (its log in WORK/xvfb.log) when it does not come up.
start_xvfb() {
  local work=$1 screen=$2 n
  for n in $(seq "$3" $(($3 + 49))); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n" SDL_AUDIODRIVER=dummy  # no sound card on a build machine
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# find_window PID: the game window's id as $WID, focused; non-zero when the game exited or no
# window came within 10 s.
find_window() {
  WID=""
  for _ in $(seq 100); do
    WID=$(xdotool search --name '^Stackwell$' 2>/dev/null | head -n 1 || true)
    [ -n "$WID" ] && break
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -n "$WID" ] || return 1
  xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID" 2>/dev/null || true
}
