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
