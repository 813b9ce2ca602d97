#!/usr/bin/env bash
# The share button leaves share.jpg in the data folder: a JPEG of the screen's size, and the share
# sheet gets the high score's text with it.
source "$(dirname "$0")/lib.sh"
printf 'wait 8\nclick share\nframes 1\n' > "$WORK/share.txt"
"$STACKWELL" --headless --data-dir "$WORK/d" --size 360x640 --set HightScore=4321 \
  --script "$WORK/share.txt" --state "$WORK/s.json"
test -s "$WORK/d/share.jpg"
size=$(python3 - "$WORK/d/share.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:2] == b"\xff\xd8", "not a JPEG"
i = 2
while i < len(data):
    assert data[i] == 0xFF
    marker = data[i + 1]
    length = struct.unpack(">H", data[i + 2:i + 4])[0]
    if marker in (0xC0, 0xC1, 0xC2):
        h, w = struct.unpack(">HH", data[i + 5:i + 9])
        print(f"{w}x{h}")
        break
    i += 2 + length
PY
)
expect_eq "$size" "360x640" "share.jpg size"
expect_eq "$(json "$WORK/s.json" 's["shared"][0]["file"].endswith("/share.jpg")')" "True"
expect_eq "$(json "$WORK/s.json" 's["shared"][0]["text"].startswith("I scored 4321 points")')" "True"
