# Korvania: Skyrend — `make run` plays, `make test` tests, `make bench` measures.
# Each target installs whatever Debian packages are missing first.

PRESET ?= $(if $(CI),ci,default)
JOBS   ?= $(shell nproc)
ARGS   ?=

.PHONY: run test bench build setup sanitize clean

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

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

clean:
	rm -rf build build-sanitize
