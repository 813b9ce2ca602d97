#!/usr/bin/env bash
# The API server verifies games through the rules alone: it loads no window, drawing or sound
# library. Usage: tests/build/server_libraries.sh path/to/stackwell-api
set -euo pipefail
libs="$(ldd "$1")"
echo "$libs" | wc -l | xargs echo "stackwell-api: shared libraries:"
if echo "$libs" | grep -Ei 'sdl|x11|xcb|wayland|pulse|asound|audio|gl[xe]?\.|drm|freetype'; then
  echo "FAIL: stackwell-api loads a window, drawing or sound library (above)" >&2
  exit 1
fi
