#!/usr/bin/env bash
# Runs every libFuzzer harness built in build-fuzz/fuzz/ for a bounded time, several at once.
#   tools/run_fuzzers.sh [SECONDS [JOBS [NAME...]]]
# SECONDS per harness (default 30, or 20 on a machine with two cores or fewer), JOBS harnesses
# in parallel (default: the number of cores), NAMEs to run only some (ini, ogg, ...).
# Each harness starts from its seed and regression corpus (tests/fuzz/corpus/NAME/) plus what
# earlier runs found (build-fuzz/fuzz-corpus/NAME/, kept between runs). A crash leaves its input in
# build-fuzz/fuzz-crashes/NAME/ and makes the script fail; once fixed, the input belongs in
# tests/fuzz/corpus/NAME/regressions/ so that it is replayed by every later run and by ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
CORES=$(nproc)
SECONDS_EACH=${1:-$([ "$CORES" -le 2 ] && echo 20 || echo 30)}
JOBS=${2:-$CORES}
shift $(( $# > 2 ? 2 : $# ))
NAMES=("$@")
if [ ${#NAMES[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    NAMES+=("$name")
  done
fi

mkdir -p "$BUILD/fuzz-logs"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
run_one() {
  local name=$1 seconds=$2 build=$3
  local harness="$build/fuzz/fuzz_$name" source="tests/fuzz/${name}_fuzz.cpp"
  local work="$build/fuzz-corpus/$name" crashes="$build/fuzz-crashes/$name/" log="$build/fuzz-logs/$name.log"
  [ -x "$harness" ] || { echo "fuzz $name: no harness at $harness (make fuzz builds them)"; return 1; }
  mkdir -p "$work" "$crashes"
  local options
  options=$(sed -n 's|^// fuzz-options:||p' "$source" | head -n 1)
  # shellcheck disable=SC2086  # the options are words
  if "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes" $options \
      "$work" "tests/fuzz/corpus/$name/seed" "tests/fuzz/corpus/$name/regressions" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no crash"
  else
    echo "fuzz $name: FAILED (log: $log; inputs: $crashes)"
    grep -E "ERROR: |runtime error|SUMMARY" "$log" | head -n 5 | sed 's/^/    /'
    return 1
  fi
}
export -f run_one

summary="$BUILD/fuzz-logs/summary.txt"
status=0
printf '%s\n' "${NAMES[@]}" |
  xargs -P "$JOBS" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$SECONDS_EACH" "$BUILD" | tee "$summary" || status=1
echo "fuzz: $(grep -c 'no crash$' "$summary") passed, $(grep -c ': FAILED' "$summary") failed"
exit $status
