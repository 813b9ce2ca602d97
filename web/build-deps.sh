#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, FreeType, HarfBuzz, SDL2_ttf, SDL2_image,
# SDL2_mixer, SQLite, FriBidi) as static wasm libraries, from Debian's own source packages, with
# Debian's emscripten. Each is built once into build-web/deps/ and skipped while its recipe holds.
# Usage: web/build-deps.sh [prefix]   (default: build-web/deps beside this folder)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
prefix="${1:-$root/build-web/deps}"
src="$prefix/src"
jobs="${JOBS:-$(nproc)}"
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"

mkdir -p "$prefix/lib" "$prefix/include" "$src"

# Each library follows its recipe: the lines of this script before the first library (tools,
# flags, helpers), its own block, the files of web/deps/ that block names, and the recipes of the
# libraries it is built on. When that changed since it was built, it alone (and what is built on
# it) is built again, so a new library leaves the others be.
stamps="$prefix/stamps"
mkdir -p "$stamps"
rm -f "$prefix/build-deps.stamp"  # the one stamp for all of them of earlier builds
recipe() {
  local name="$1" block f
  shift
  block="$(awk -v n="$name" '$0 ~ "^if stale " n " " {on = 1} on {print} on && /^fi$/ {exit}' "$0")"
  [ -n "$block" ] || { echo "build-deps: no block for $name" >&2; exit 1; }
  sed '/^if stale /,$d' "$0"
  printf '%s\n' "$block"
  for f in "$here/deps/"*; do
    case "$block" in *"deps/$(basename "$f")"*) cat "$f" ;; esac
  done
  for f in "$@"; do cat "$stamps/$f"; done
}
# stale NAME LIBRARY [BUILT-ON...]: true (and the old build gone) when NAME is to be built.
stale() {
  local name="$1" lib="$prefix/lib/$2"
  shift 2
  recipe "$name" "$@" >"$stamps/$name.want"
  if [ -f "$lib" ] && cmp -s "$stamps/$name.want" "$stamps/$name"; then
    rm -f "$stamps/$name.want"
    return 1
  fi
  rm -f "$lib" "$stamps/$name"
  rm -rf "$src/build-$name"
}
# built NAME: its recipe is kept once its library is in place.
built() { mv "$stamps/$1.want" "$stamps/$1"; }

# Tools: the compiler, dpkg-source for the source packages, tclsh for SQLite's amalgamation.
need=()
for p in emscripten dpkg-dev tcl cmake make; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || need+=("$p")
done

# apt-get source needs a deb-src entry for the archive the machine already uses.
srcList=/etc/apt/sources.list.d/stackwell-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "build-deps: adding a deb-src entry for the Debian archive ($srcList)"
  suites="$(. /etc/os-release && echo "$VERSION_CODENAME ${VERSION_CODENAME}-updates")"
  $sudo tee "$srcList" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "build-deps: installing ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# Emscripten's cache (its compiled libc) lives in /usr/share/emscripten by default, which a
# non-root user cannot write; keep it beside the libraries.
# Start it from the libraries Debian ships prebuilt, so nothing of libc is rebuilt.
export EM_CACHE="${EM_CACHE:-$prefix/emcache}"
if [ ! -d "$EM_CACHE/sysroot" ]; then
  mkdir -p "$EM_CACHE"
  cp -a /usr/share/emscripten/cache/. "$EM_CACHE/"
fi

# Debian's emscripten runs its JS tools with the node on PATH, which may not be Debian's own
# and then does not look in Debian's node module folder (acorn and friends).
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# Unpacks a Debian source package (patches applied) and prints its folder.
fetch() {
  local pkg="$1" dir
  dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$2" | head -n1)"
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >&2)
    dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$2" | head -n1)"
  fi
  [ -n "$dir" ] || { echo "build-deps: no source folder for $pkg" >&2; exit 1; }
  echo "$dir"
}

cmake_dep() {
  local name="$1" dir="$2"
  shift 2
  echo "build-deps: building $name"
  emcmake cmake -S "$dir" -B "$src/build-$name" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS_RELEASE="-Oz -flto -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-Oz -flto -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$src/$name.configure.log" 2>&1 ||
    { tail -n 40 "$src/$name.configure.log"; exit 1; }
  cmake --build "$src/build-$name" -j "$jobs" >"$src/$name.build.log" 2>&1 ||
    { tail -n 40 "$src/$name.build.log"; exit 1; }
  cmake --install "$src/build-$name" >"$src/$name.install.log" 2>&1 ||
    { tail -n 40 "$src/$name.install.log"; exit 1; }
}

if stale sdl2 libSDL2.a; then
  dir="$(fetch libsdl2 'libsdl2-2*')"
  # Only what the page uses: SDL's own UTF-8 conversions (not libc's iconv with its CJK code
  # page tables), no YUV textures and no RLE surfaces.
  cmake_dep sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_SYSTEM_ICONV=OFF -DCMAKE_C_FLAGS="-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0"
  built sdl2
fi

if stale freetype libfreetype.a; then
  dir="$(fetch freetype 'freetype-2*')"
  # TrueType outlines only (web/deps/ftmodule.h).
  cp "$here/deps/ftmodule.h" "$dir/include/freetype/config/ftmodule.h"
  # The faces are plain static TrueType files: no gzip (WOFF, compressed bitmap fonts), no
  # variation axes, colour layers or BDF tables, no Mac resource forks, no incremental loading.
  # Each face maps characters by its cmap, so no glyph names either (the Adobe glyph list alone
  # was 56 KB of the first frame's data; nothing in the page asks a glyph for its name).
  for option in FT_CONFIG_OPTION_USE_ZLIB TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_COLOR_LAYERS \
      TT_CONFIG_OPTION_BDF FT_CONFIG_OPTION_MAC_FONTS FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK \
      FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_POSTSCRIPT_NAMES FT_CONFIG_OPTION_ADOBE_GLYPH_LIST \
      TT_CONFIG_OPTION_POSTSCRIPT_NAMES; do
    sed -i "s|^#define $option\$|/* #undef $option */|" "$dir/include/freetype/config/ftoption.h"
  done
  cmake_dep freetype "$dir" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  built freetype
fi

if stale harfbuzz libharfbuzz.a freetype; then
  dir="$(fetch harfbuzz 'harfbuzz-*')"
  # Shaping of TrueType faces by their OpenType tables, and no more: no Apple tables, CFF,
  # colour, bitmaps, drawing, maths, vertical text, buffer debugging, fallback shaping of faces
  # that lack the tables (every face the game ships has them), nor file access of its own.
  hb_lean="-DHB_NO_AAT -DHB_NO_BUFFER_SERIALIZE -DHB_NO_BUFFER_MESSAGE -DHB_NO_BUFFER_VERIFY \
    -DHB_NO_BITMAP -DHB_NO_CFF -DHB_NO_COLOR -DHB_NO_DRAW -DHB_NO_MATH -DHB_NO_META -DHB_NO_NAME \
    -DHB_NO_STYLE -DHB_NO_VERTICAL -DHB_NO_OT_FONT_GLYPH_NAMES -DHB_NO_FACE_COLLECT_UNICODES \
    -DHB_NO_MMAP -DHB_NO_OPEN -DHB_NO_ERRNO -DHB_NO_GETENV -DHB_NO_SETLOCALE -DHB_NO_ATEXIT -DHB_NDEBUG \
    -DHB_NO_LAYOUT_COLLECT_GLYPHS -DHB_NO_LAYOUT_FEATURE_PARAMS -DHB_NO_LAYOUT_UNUSED \
    -DHB_NO_OT_SHAPER_ARABIC_FALLBACK -DHB_NO_OT_SHAPER_HEBREW_FALLBACK -DHB_NO_OT_SHAPER_THAI_FALLBACK \
    -DHB_NO_OT_SHAPER_MYANMAR_ZAWGYI -DHB_NO_OT_SHAPER_VOWEL_CONSTRAINTS"
  cmake_dep harfbuzz "$dir" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(echo $hb_lean)"
  built harfbuzz
fi

if stale sdl2_ttf libSDL2_ttf.a sdl2 freetype harfbuzz; then
  dir="$(fetch libsdl2-ttf 'libsdl2-ttf-*')"
  cmake_dep sdl2_ttf "$dir" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  built sdl2_ttf
fi

if stale sdl2_image libSDL2_image.a sdl2; then
  dir="$(fetch libsdl2-image 'libsdl2-image-*')"
  # stb_image loads PNG and JPEG; miniz and tiny_jpeg (in the source) save them.
  cmake_dep sdl2_image "$dir" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_JPG_SAVE=ON -DSDL2IMAGE_PNG_SAVE=ON \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  built sdl2_image
fi

if stale sdl2_mixer libSDL2_mixer.a sdl2; then
  dir="$(fetch libsdl2-mixer 'libsdl2-mixer-*')"
  # The game's sounds are synthesized: WAV and raw samples are all it needs.
  cmake_dep sdl2_mixer "$dir" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"
  built sdl2_mixer
fi

if stale sqlite3 libsqlite3.a; then
  dir="$(fetch sqlite3 'sqlite3-3*')"
  echo "build-deps: building sqlite3"
  # Less what the store never calls: the SQL it does not speak (ALTER, views, triggers, CTEs,
  # window functions, foreign keys, virtual tables, EXPLAIN...), JSON and date functions, UTF-16
  # texts, tracing, shared cache, deprecated and convenience calls. The grammar ones need the
  # parser and keyword table made with them, so the amalgamation is made here from the source
  # tree with the same options (OPTS reaches lemon and mkkeywordhash); the file format is
  # untouched, so a page's store of an earlier build opens as before.
  omit="-DSQLITE_OMIT_ALTERTABLE -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_AUTHORIZATION
    -DSQLITE_OMIT_AUTOINCREMENT -DSQLITE_OMIT_AUTOVACUUM -DSQLITE_OMIT_CHECK -DSQLITE_OMIT_COMPOUND_SELECT
    -DSQLITE_OMIT_CTE -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_EXPLAIN
    -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_GENERATED_COLUMNS -DSQLITE_OMIT_INCRBLOB -DSQLITE_OMIT_LOCALTIME
    -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_VIRTUALTABLE
    -DSQLITE_OMIT_WINDOWFUNC -DSQLITE_OMIT_XFER_OPT -DSQLITE_OMIT_COMPILEOPTION_DIAGS
    -DSQLITE_OMIT_BLOB_LITERAL -DSQLITE_OMIT_LIKE_OPTIMIZATION -DSQLITE_OMIT_OR_OPTIMIZATION
    -DSQLITE_OMIT_BETWEEN_OPTIMIZATION -DSQLITE_OMIT_QUICKBALANCE -DSQLITE_OMIT_SHARED_CACHE
    -DSQLITE_OMIT_JSON -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_LOAD_EXTENSION
    -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_GET_TABLE
    -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_DECLTYPE"
  omit="$(echo $omit)"
  mkdir -p "$src/build-sqlite3"
  (cd "$src/build-sqlite3" && "$dir/configure" --disable-tcl >"$src/sqlite3.configure.log" 2>&1 &&
    make -j "$jobs" OPTS="$omit" sqlite3.c >"$src/sqlite3.build.log" 2>&1) ||
    { tail -n 40 "$src/sqlite3.configure.log" "$src/sqlite3.build.log" 2>/dev/null; exit 1; }
  # One thread and no shared memory in a page: exclusive locking keeps WAL's index on the heap.
  emcc -Oz -flto -c "$src/build-sqlite3/sqlite3.c" -o "$src/build-sqlite3/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_LOCKING_MODE=1 -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_MAX_EXPR_DEPTH=0 $omit -Wno-undefined-internal
  emar rcs "$prefix/lib/libsqlite3.a" "$src/build-sqlite3/sqlite3.o"
  cp "$src/build-sqlite3/sqlite3.h" "$prefix/include/"
  built sqlite3
fi

if stale fribidi libfribidi.a; then
  dir="$(fetch fribidi 'fribidi-1*')"
  echo "build-deps: building fribidi"
  # The library alone (not its tools, tests or docs), for the bidi levels, brackets and mirrors
  # the text layout asks of it; the link keeps only those. Its Unicode tables come generated
  # in the source. A wasm triplet is unknown to its config.sub: any foreign host keeps
  # configure from running what it compiles.
  mkdir -p "$src/build-fribidi"
  (cd "$src/build-fribidi" &&
    emconfigure "$dir/configure" --host=wasm32-unknown-none --build="$("$dir/config.guess")" \
      --prefix="$prefix" --enable-static --disable-shared --disable-deprecated \
      --disable-dependency-tracking CFLAGS="-Oz -flto -DNDEBUG" >"$src/fribidi.configure.log" 2>&1 &&
    emmake make -C lib -j "$jobs" install >"$src/fribidi.build.log" 2>&1) ||
    { tail -n 40 "$src/fribidi.configure.log" "$src/fribidi.build.log" 2>/dev/null; exit 1; }
  built fribidi
fi

# Header-only C++ libraries come from Debian's -dev packages; expose only them to the compiler.
mkdir -p "$prefix/hdr"
for h in nlohmann spdlog fmt; do
  [ -e "$prefix/hdr/$h" ] || ln -s "/usr/include/$h" "$prefix/hdr/$h"
done

echo "build-deps: libraries ready in $prefix after $SECONDS s (the README's figure for a first build)"
