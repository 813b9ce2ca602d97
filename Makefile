# The two everyday commands: `make run` and `make test`.
# Both install what is missing (Debian packages), configure, and build.
.PHONY: run test deps configure build asan-test release-test bench fuzz clean install

DEBIAN_PACKAGES := cmake make g++ pkg-config \
  libsdl2-dev libx11-dev libfribidi-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev \
  libsqlite3-dev zlib1g-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libmicrohttpd-dev wrk \
  libspdlog-dev libfmt-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-dseg fonts-dejavu-core fonts-noto-core fonts-droid-fallback fonts-nanum xvfb xauth python3 \
  clang libclang-rt-dev sqlite3 xdotool x11-apps time python3-numpy python3-pil \
  fonttools binaryen brotli gzip libpq-dev postgresql-15

JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

configure: deps
	@cmake --preset default >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS)

run: build
	./build/stackwell

test: build
	ctest --preset default -j $(JOBS)

asan-test: deps
	@cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Release (-O3) as a packager builds it, once with g++ and once with clang, warnings as errors,
# and the tests of both (build-release/, build-release-clang/).
release-test: deps
	@cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@cmake --preset release-clang >/dev/null
	cmake --build --preset release-clang -j $(JOBS)
	ctest --preset release -j $(JOBS)
	ctest --preset release-clang -j $(JOBS)

# The hot paths timed on the real scene with their goals, the whole process's start-up and
# memory, then the real window's CPU and frame times under Xvfb at the default size and at the
# design size (docs/PERFORMANCE.md: the method, today's figures and the goals).
bench: build
	./build/bench/stackwell_bench
	bench/startup.sh build/stackwell
	bench/window.sh build/stackwell 360x640
	bench/window.sh build/stackwell 720x1280

# A short run of every fuzzing harness (clang, ASan + UBSan), built apart in build-fuzz/.
fuzz: deps
	fuzz/run.sh

# Installs into PREFIX (/usr/local unless given): bin/, share/stackwell, the menu entry and icon.
# Through sudo when PREFIX cannot be written as you. The binaries are stripped: the build keeps
# its debug information for developers, the installed game does not need it.
PREFIX ?= /usr/local
install: build
	@mkdir -p "$(PREFIX)" 2>/dev/null || true
	@if [ -w "$(PREFIX)" ]; then cmake --install build --prefix "$(PREFIX)" --strip; \
	else $(SUDO) cmake --install build --prefix "$(PREFIX)" --strip; fi

clean:
	rm -rf build build-asan build-release build-release-clang build-fuzz

# The browser build: build-web/stackwell.html with its .js, .wasm and .data, the fonts fetched
# by need in fonts/, and a .br and .gz copy of each, from Debian's emscripten and Debian's own
# source packages of its C libraries (built once, kept in build-web/deps/). Serve build-web/
# with web/serve.py to play it (README).
.PHONY: web web-test
web: deps
	web/build-deps.sh
	@cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# The browser tests: playwright-core drives Debian's chromium as a phone with a touch screen.
web-test: web
	@command -v chromium >/dev/null || { $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq chromium; }
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error && npm test
