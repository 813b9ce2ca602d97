# The two everyday commands: `make run` and `make test`.
# Both install what is missing (Debian packages), configure, and build.
.PHONY: run test deps configure build asan-test bench clean install

DEBIAN_PACKAGES := cmake make g++ pkg-config \
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev \
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev \
  libspdlog-dev libfmt-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-dseg fonts-dejavu-core fonts-noto-core fonts-droid-fallback fonts-nanum xvfb xauth python3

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

# Installs into PREFIX (/usr/local unless given): bin/, share/stackwell, the menu entry and icon.
# Through sudo when PREFIX cannot be written as you.
PREFIX ?= /usr/local
install: build
	@mkdir -p "$(PREFIX)" 2>/dev/null || true
	@if [ -w "$(PREFIX)" ]; then cmake --install build --prefix "$(PREFIX)"; \
	else $(SUDO) cmake --install build --prefix "$(PREFIX)"; fi

clean:
	rm -rf build build-asan
