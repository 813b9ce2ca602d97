# Shared by the replay scenarios: $STACKWELL is the game binary, $WORK a fresh folder.
set -euo pipefail
STACKWELL="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# json FILE EXPR: prints a Python expression over the parsed state `s`.
json() { python3 -c "import json,sys; s=json.load(open(sys.argv[1])); print($2)" "$1"; }

expect_eq() {
  if [ "$1" != "$2" ]; then
    echo "expected [$2], got [$1]${3:+ ($3)}" >&2
    exit 1
  fi
}

# Script lines that give the game a second of real time, a few frames at a time (answers from a
# server arrive meanwhile): settle [N tenths, default 20].
settle() { for _ in $(seq "${1:-20}"); do echo "sleep 0.1"; echo "frames 2"; done; }

# A throw-away leaderboard server beside the game binary, on a free port, its store in $WORK:
# sets $base (its address) and $api_pid, and stops it when the scenario ends.
start_leaderboard_server() {
  local api port
  api="$(dirname "$STACKWELL")/stackwell-api"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  base="http://127.0.0.1:$port/"
  "$api" --port "$port" --database "$WORK/lb.db" >> "$WORK/api.log" 2>&1 &
  api_pid=$!
  trap 'kill $api_pid 2>/dev/null || true; rm -rf "$WORK"' EXIT
  for _ in $(seq 50); do curl -s "${base}stackwell" >/dev/null && break; sleep 0.1; done
}
