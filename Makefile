# Korvania: Skyrend — `make run` plays, `make test` tests, `make bench` measures.
# Each target installs whatever Debian packages are missing first.

PRESET ?= $(if $(CI),ci,default)
JOBS   ?= $(shell nproc)
ARGS   ?=

.PHONY: run test bench bench-server build setup sanitize soak fuzz clean web web-test web-serve install deb \
        windows windows-test windows-package

setup:
	@tools/setup.sh

build: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./build/skyrend $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# Every Google Benchmark program, then one table of the speed figures against their goals.
bench: build
	cmake --build --preset $(PRESET) --target run_benchmarks
	cmake --build --preset $(PRESET) --target bench_summary

# The leaderboard service under 30 s of load (SQLite, then PostgreSQL) and 40 rounds of kill -9.
bench-server: build
	nice -n 10 ./build/skyrend-server-load --seconds 30 --submitters 32
	nice -n 10 ./build/skyrend-server-load --seconds 30 --submitters 32 --postgres
	nice -n 10 ./build/skyrend-server-kill --rounds 40
	nice -n 10 ./build/skyrend-server-figures --seconds 5

# Installs the game under PREFIX (bin/, share/skyrend, the desktop entry and icons) and the
# service (bin/skyrend-server, share/skyrend-server, lib/systemd/system).
PREFIX ?= /usr/local
install: build
	cmake --install build --prefix $(PREFIX)

# Debian packages of the same, in build/: skyrend and skyrend-server.
deb: build
	cd build && cpack

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# The browser build in build-web/ (index.html, skyrend.js, skyrend.wasm, skyrend.data). The first
# run builds the WebAssembly libraries once into a cache folder outside the repository;
# tools/setup_web.sh prints that folder.
WEB_ENV = prefix="$$(tools/setup_web.sh)" && export SKYREND_WEB_PREFIX="$$prefix" NODE_PATH=/usr/share/nodejs
web:
	@$(WEB_ENV) && cmake --preset web >/dev/null && cmake --build --preset web -j $(JOBS)

# The browser build played by headless Chromium (tests/web/web_test.mjs), online against the
# desktop build's skyrend-server; then battles the desktop build recorded, played back in the
# browser to the same verdict (tests/web/web_replay_test.mjs).
web-test: web build
	@$(WEB_ENV) && node tests/web/web_test.mjs build-web build/skyrend-server
	@$(WEB_ENV) && node tests/web/web_replay_test.mjs build-web build/skyrend

# Serves build-web/ on http://127.0.0.1:$(PORT)/ for trying the browser build.
PORT ?= 8080
web-serve: web
	node tools/web/serve.mjs build-web $(PORT)

# The Windows build in build-windows/ (skyrend.exe, its DLLs, the pack, the cross-built tests),
# with mingw-w64. The first run builds the libraries as DLLs from Debian's sources once into a
# cache folder outside the repository; tools/setup_windows.sh prints that folder.
WINDOWS_ENV = prefix="$$(tools/setup_windows.sh)" && export SKYREND_WINDOWS_PREFIX="$$prefix"
windows:
	@$(WINDOWS_ENV) && cmake --preset windows >/dev/null && cmake --build --preset windows -j $(JOBS)

# The portable zip and the NSIS installer, in build-windows/.
windows-package: windows
	@$(WINDOWS_ENV) && cmake --build --preset windows --target windows_package

# The cross-built suite under Wine, then the Windows game headless against the Linux one (same
# screenshot and battle report), its saves in the Wine prefix's AppData, a kill -9 loop during
# saves, and the installer and zip (tests/windows/windows_test.sh).
windows-test: windows-package build
	@$(WINDOWS_ENV) && tests/windows/windows_test.sh build-windows build

# The game under random input (menus and battles, headless) for SOAK_SECONDS, built with the
# sanitizers: any finding fails. SOAK_SEED repeats a run.
SOAK_SECONDS ?= 150
SOAK_SEED    ?=
soak: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS) --target skyrend_soak
	./build-sanitize/tests/skyrend_soak --seconds $(SOAK_SECONDS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# Every libFuzzer harness of tests/fuzz/ (clang 14, in build-fuzz/), each for FUZZ_SECONDS
# (default 30; 20 on two cores), FUZZ_JOBS at a time (default: every core). See tools/run_fuzzers.sh.
FUZZ_SECONDS ?=
FUZZ_JOBS    ?=
fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	tools/run_fuzzers.sh $(or $(FUZZ_SECONDS),$(shell [ $$(nproc) -le 2 ] && echo 20 || echo 30)) $(or $(FUZZ_JOBS),$(shell nproc))

clean:
	rm -rf build build-sanitize build-fuzz build-web build-windows
