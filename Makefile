# Korvania: Skyrend — `make run` plays, `make test` tests, `make bench` measures.
# Each target installs whatever Debian packages are missing first.

PRESET ?= $(if $(CI),ci,default)
JOBS   ?= $(shell nproc)
ARGS   ?=

.PHONY: run test bench build setup sanitize fuzz clean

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

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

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
