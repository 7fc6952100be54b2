#!/usr/bin/env bash
# Fuzzing with libFuzzer (clang, under AddressSanitizer and UndefinedBehaviorSanitizer): the
# formula calculator, the estimate loader and the session reader (tests/fuzz/), each starting
# from its seed corpus in tests/fuzz/corpus/.
#
#   scripts/fuzz.sh                  build, then a fixed number of executions of each (CI)
#   scripts/fuzz.sh TARGET [SECONDS] build, then fuzz one target (formula, estimate, session)
#
# New inputs go to a temporary directory, so the seed corpus stays as it is; an input that makes
# a target fail is kept as $BUILD/fuzz-<target>-crash-... (or -timeout-, -oom-).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-fuzz}
JOBS=${JOBS:-4}

cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DVXPW_SANITIZE=ON -DVXPW_FUZZ=ON \
  -DVXPW_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz_formula fuzz_estimate fuzz_session >/dev/null

fuzz() {
  local target=$1
  shift
  local work log
  work=$(mktemp -d)
  log="$BUILD/fuzz-$target.log"
  if ! "$BUILD/tests/fuzz/fuzz_$target" "$work" "tests/fuzz/corpus/$target" -timeout=10 \
    -rss_limit_mb=2048 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$BUILD/fuzz-$target-" "$@" >"$log" 2>&1; then
    rm -rf "$work"
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed (the whole log: $log)" >&2
    return 1
  fi
  rm -rf "$work"
  echo "fuzz: $target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions, no fault"
}

if [ $# -eq 0 ]; then
  fuzz formula -runs=200000
  fuzz estimate -runs=50000
  fuzz session -runs=4000
else
  fuzz "$1" -max_total_time="${2:-600}"
fi
