# Korvania: Skyrend — `make run` plays, `make test` tests, `make bench` measures.
# Each target installs whatever Debian packages are missing first.

PRESET ?= $(if $(CI),ci,default)
JOBS   ?= $(shell nproc)
ARGS   ?=

.PHONY: run test bench bench-server build setup sanitize soak fuzz clean

setup:
	@tools/setup.sh

build: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	./build/skyrend $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench: build
	cmake --build --preset $(PRESET) --target run_benchmarks

# The leaderboard service under 30 s of load (SQLite, then PostgreSQL) and 40 rounds of kill -9.
bench-server: build
	nice -n 10 ./build/skyrend-server-load --seconds 30 --submitters 32
	nice -n 10 ./build/skyrend-server-load --seconds 30 --submitters 32 --postgres
	nice -n 10 ./build/skyrend-server-kill --rounds 40

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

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
	rm -rf build build-sanitize build-fuzz
