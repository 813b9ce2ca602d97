# The two everyday commands: `make run` and `make test`.
# Both install what is missing (Debian packages), configure, and build.
.PHONY: run test deps test-deps server-deps web-deps package-deps all-deps configure build asan-test \
  release-test bench fuzz clean install package

# What playing needs: the compiler and the libraries the game and the server are built from, and
# the fonts the game draws with. Each target below adds what it needs itself.
PLAY_PACKAGES := cmake make g++ pkg-config \
  libsdl2-dev libx11-dev libfribidi-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev \
  libsqlite3-dev zlib1g-dev nlohmann-json3-dev libcurl4-openssl-dev libmicrohttpd-dev libpq-dev libicu-dev libssl-dev \
  libspdlog-dev libfmt-dev libcli11-dev \
  fonts-dseg fonts-dejavu-core fonts-noto-core fonts-droid-fallback fonts-nanum
# The API server's tests and probe: a PostgreSQL to test against, wrk to load it.
SERVER_PACKAGES := postgresql-15 wrk nginx systemd openssl logrotate
# The tests, benchmarks and sanitizer builds, the window under Xvfb, the packaging checks.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev \
  xvfb xauth python3 clang libclang-rt-dev sqlite3 xdotool x11-apps time python3-numpy python3-pil \
  librsvg2-bin appstream desktop-file-utils man-db curl $(SERVER_PACKAGES)
# The browser build (web/build-deps.sh installs emscripten and the source packages' tools).
WEB_PACKAGES := fonttools binaryen brotli gzip python3 terser
# The Debian packages: dpkg-buildpackage, debhelper and lintian.
PACKAGE_PACKAGES := dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils man-db binutils

JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# install-packages P...: installs those of P that are missing.
define install-packages
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install-packages,$(PLAY_PACKAGES))
test-deps: deps
	$(call install-packages,$(TEST_PACKAGES))
server-deps: deps
	$(call install-packages,$(SERVER_PACKAGES))
web-deps: deps
	$(call install-packages,$(WEB_PACKAGES))
package-deps: deps
	$(call install-packages,$(PACKAGE_PACKAGES))
all-deps: test-deps web-deps package-deps

configure: test-deps
	@cmake --preset default -DSTACKWELL_TESTS=ON >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS)

# The game alone: a build folder made here has no tests (make test adds them to it later).
run: deps
	@[ -f build/CMakeCache.txt ] || cmake --preset default -DSTACKWELL_TESTS=OFF >/dev/null
	cmake --build --preset default -j $(JOBS) --target stackwell
	./build/stackwell

test: build
	ctest --preset default -j $(JOBS)

asan-test: test-deps
	@cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Release (-O3) as a packager builds it, once with g++ and once with clang, warnings as errors,
# and the tests of both (build-release/, build-release-clang/).
release-test: test-deps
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
fuzz: test-deps
	fuzz/run.sh

# Installs into PREFIX (/usr/local unless given): bin/, share/stackwell, the menu entry, icons,
# man pages and AppStream entry (cmake/Install.cmake).
# Through sudo when PREFIX cannot be written as you. The binaries are stripped: the build keeps
# its debug information for developers, the installed game does not need it.
PREFIX ?= /usr/local
# Built apart in build-install/ with the default preset's flags but without the developers'
# fallback to this source tree's data files: an installed game never reads the tree it came from.
install: deps
	@cmake -S . -B build-install -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTACKWELL_TESTS=OFF >/dev/null
	cmake --build build-install -j $(JOBS)
	@mkdir -p "$(PREFIX)" 2>/dev/null || true
	@if [ -w "$(PREFIX)" ]; then cmake --install build-install --prefix "$(PREFIX)" --strip; \
	else $(SUDO) cmake --install build-install --prefix "$(PREFIX)" --strip; fi

clean:
	rm -rf build build-asan build-release build-release-clang build-fuzz build-deb build-install

# The .deb packages of the game and of the server, built from a copy of the tree as Debian
# builds them (dpkg-buildpackage -us -uc -b, its release flags), checked with lintian, installed
# into a clean root and started there (tests/packaging/deb.sh); they are left in build-deb/.
package: package-deps
	tests/packaging/deb.sh build-deb

# The browser build: build-web/page/, the folder to serve and nothing else (stackwell.html with
# its .js, .wasm and .data, the fonts in fonts/, the worker, manifest, icons and licences, and a
# .br and .gz copy of each), from Debian's emscripten and Debian's own source packages of its C
# libraries (built once, kept in build-web/deps/). Serve it with web/serve.py to play (README).
.PHONY: web web-test web-bench web-test-deps web-first-frame
web: web-deps
	web/build-deps.sh
	@cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# The browser tests: playwright-core drives Debian's chromium as a phone with a touch screen;
# the page is also served by Debian's nginx with the README's site (web/nginx-site.conf); then
# the README's download sizes against the build's.
WEB_TEST_PACKAGES := chromium nginx libnginx-mod-http-brotli-static
web-test-deps: test-deps
	$(call install-packages,$(WEB_TEST_PACKAGES))

web-test: web web-test-deps
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error && npm test
	tests/web/readme_sizes.py build-web/page README.md

# The browser benchmark (docs/PERFORMANCE.md): the page beside a floor page built in the same
# run, first frame on two throttled links, bytes per file, GPU process and draw calls while
# playing. Figures only (RUNS=5 visits a link); a few minutes, so not part of CI.
web-bench: web web-test-deps
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node bench.mjs

# The list of what the page's first frame runs (web/first-frame.funcs), which the build keeps in
# the program's first part: made again in chromium from this build, then the page built with it.
# After a change to what the first frame does; a list gone stale still works, only slower.
web-first-frame: web web-test-deps
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node ../../web/first-frame.mjs
	cmake --build --preset web -j $(JOBS)
