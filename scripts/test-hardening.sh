#!/usr/bin/env bash
# The hardening tests: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the kill tests (at random moments, and at
# every file system call in turn) and the full-disk test on the plain
# program; a one-minute run of the fuzz target; the coverage report
# (scripts/coverage.sh).
#
#   bash scripts/test-hardening.sh                     everything
#   bash scripts/test-hardening.sh --record            and write the figures
#                                                      into docs/figures.md
#   FUZZ_SECONDS=600 bash scripts/test-hardening.sh    a longer fuzz run
#   HARDENING_PROGRAM=build/segchain ...               kill and disk tests on
#                                                      a program built already
#
# Installs nothing (bash scripts/setup.sh does): a part whose tools are
# missing (strace, clang's fuzzer runtime, gcovr) is skipped with a line
# that says so, or fails under CI (CI=true).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

record_option "$@"

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-60}
kills=${KILLS:-100}

# Everything said goes to the log too, where --record finds the figures.
mkdir -p build-sanitize
log=build-sanitize/hardening.log
exec > >(tee "$log") 2>&1

say() { printf '\n=== %s\n' "$*"; }

# ---------------------------------------------------------------- sanitizers
say "unit and end-to-end tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DSEGCHAIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-sanitize -j "$jobs" >/dev/null
test_tmp build-sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
# The fault test's own summary (CTest keeps the output of every test).
grep -h '^faults: .* operations failed in turn' build-sanitize/Testing/Temporary/LastTest.log || true

# ---------------------------------------------------------------- kills, full disk
say "kill tests and full-disk test"
# On the plain program: the one that scripts/run-tests.sh has just built,
# or one built here.
program=${HARDENING_PROGRAM:-}
if [ -z "$program" ] || [ ! -x "$program" ]; then
  cmake -S . -B build-hardening -DSEGCHAIN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-hardening -j "$jobs" --target segchain >/dev/null
  program=build-hardening/segchain
fi
python3 -m tests.kill.run_kills --program "$program" --kills "$kills"
if command -v strace >/dev/null; then
  python3 -m tests.kill.run_crash_points --program "$program"
  python3 -m tests.kill.run_crash_points --program "$program" --host-name jwc_temp.txt
else
  skip "crash points" "strace is missing"
fi
python3 -m tests.disk.run_full_disk --program "$program"

# ---------------------------------------------------------------- fuzzing
say "fuzz target, ${fuzz_seconds} s"
fuzzer_links() {
  local probe rc
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/p.cc"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cc" -o "$probe/p" >/dev/null 2>&1
  rc=$?
  rm -rf "$probe"
  return $rc
}
if ! command -v clang++ >/dev/null || ! fuzzer_links; then
  skip "fuzz" "clang++ -fsanitize=fuzzer does not link here (clang and libclang-rt-N-dev are needed)"
else
  CXX=clang++ cmake -S . -B build-fuzz -DSEGCHAIN_FUZZ=ON -DSEGCHAIN_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_run >/dev/null
  rm -rf build-fuzz/seeds build-fuzz/artifacts
  mkdir -p build-fuzz/corpus build-fuzz/artifacts
  python3 -m tests.fuzz.make_corpus build-fuzz/seeds
  # Absolute paths: the target works in a scratch folder of its own.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/tests/fuzz/fuzz_run -max_total_time="$fuzz_seconds" -max_len=16384 -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/artifacts/" \
      "$PWD/build-fuzz/corpus" "$PWD/build-fuzz/seeds" 2>build-fuzz/fuzz.log || {
    tail -60 build-fuzz/fuzz.log
    echo "fuzz: FAILED, the input is in build-fuzz/artifacts/"
    exit 1
  }
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/fuzz.log)
  units=$(ls build-fuzz/corpus | wc -l)
  cov=$(grep -o 'cov: [0-9]*' build-fuzz/fuzz.log | tail -1)
  echo "fuzz: ${execs:-?} inputs run in ${fuzz_seconds} s, no fault found (${cov:-cov: ?}, corpus grew by ${units} inputs)"
fi

# ---------------------------------------------------------------- coverage
# Cheap enough for every run (one -O0 build and the suite once more); the
# summary goes to the log. HARDENING_COVERAGE=0 leaves it out.
if [ "${HARDENING_COVERAGE:-1}" != 0 ]; then
  say "coverage of src/ by the test suite"
  if command -v gcovr >/dev/null; then
    bash scripts/coverage.sh ${record:+--record}
  else
    skip "coverage" "gcovr is missing"
  fi
fi

seconds=$SECONDS
echo "hardening: done in $((seconds / 60)) min $((seconds % 60)) s"

# ---------------------------------------------------------------- figures
if [ -n "$record" ]; then
  {
    echo "Recorded $(date +%Y-%m-%d) by \`bash scripts/test-hardening.sh --record\`"
    echo "on $(machine); the hardening part took $((seconds / 60)) min $((seconds % 60)) s."
    echo
    grep -E '^(faults: .* operations failed in turn|kills: reference run|kills: .* killed with|crash points: .* runs|full disk: .* runs on|fuzz: .* inputs run|[a-z ]+: SKIPPED)' "$log" \
      | sed 's/^/- /'
  } | record_figures hardening
fi
