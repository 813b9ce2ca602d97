#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (ASan + UBSan) into build-fuzz/, apart from the main
# build. Only the sources the readers need are compiled; they go into one archive, so each harness
# links just what it reaches. Incremental: a source is recompiled when it or a header changed.
# Usage: fuzz/build.sh [harness...]   (default: all)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${STACKWELL_FUZZ_BUILD:-$ROOT/build-fuzz}"
CXX="${FUZZ_CXX:-clang++}"
JOBS="${JOBS:-$(nproc)}"
HARNESSES=(table_data ranking_data respond_checker localization_table script prefs replay verify)
[ $# -gt 0 ] && HARNESSES=("$@")

command -v "$CXX" >/dev/null || { echo "fuzz/build.sh: $CXX is not installed (apt-get install clang)" >&2; exit 1; }

# The readers of outside input and what they stand on.
SOURCES=(
  app/Script.cpp
  board/Location.cpp board/TileType.cpp
  session/TableData.cpp session/RankingData.cpp replay/GameReplay.cpp replay/ReplayVerifier.cpp
  rules/Game.cpp rules/Pieces.cpp rules/Random.cpp rules/Scoring.cpp
  services/RespondChecker.cpp services/URLRequest.cpp services/URLBuilder.cpp services/HTTPRequest.cpp
  services/LocalizationTable.cpp services/SortedTable.cpp
  engine/Log.cpp engine/Prefs.cpp engine/GameObject.cpp engine/Component.cpp engine/Scene.cpp
  engine/Routine.cpp engine/Time.cpp engine/Http.cpp engine/Quoted.cpp engine/RegularFile.cpp engine/Base64.cpp
)
FLAGS=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -I"$ROOT" -DSPDLOG_SHARED_LIB -DSPDLOG_COMPILED_LIB -DSPDLOG_FMT_EXTERNAL -w)
LIBS=(-lspdlog -lfmt -lsqlite3 -lcurl -pthread)

mkdir -p "$OUT/obj"
compile() {  # source -> object, with a dependency file for the headers
  local src="$1" obj="$OUT/obj/${1//\//_}.o"
  if [ -f "$obj" ] && [ -f "$obj.d" ]; then
    local stale=0 dep
    for dep in $(sed -e 's/\\$//' -e 's/^[^:]*://' "$obj.d"); do
      [ "$dep" -nt "$obj" ] && { stale=1; break; }
    done
    [ $stale = 0 ] && return 0
  fi
  "$CXX" "${FLAGS[@]}" -fsanitize=fuzzer-no-link -MMD -MF "$obj.d" -c "$ROOT/$src" -o "$obj"
}
export -f compile
export ROOT OUT CXX
export FLAGS_STR="${FLAGS[*]}"
# xargs runs a fresh bash per source; the flags travel as one string.
printf '%s\n' "${SOURCES[@]}" | xargs -P "$JOBS" -I{} bash -c 'read -ra FLAGS <<< "$FLAGS_STR"; compile "$1"' _ {}

rm -f "$OUT/readers.a"
ar rcs "$OUT/readers.a" "$OUT"/obj/*.o

for h in "${HARNESSES[@]}"; do
  "$CXX" "${FLAGS[@]}" -fsanitize=fuzzer "$ROOT/fuzz/$h.cpp" "$OUT/readers.a" "${LIBS[@]}" -o "$OUT/fuzz_$h"
done
echo "fuzz/build.sh: built ${HARNESSES[*]} in $OUT"
