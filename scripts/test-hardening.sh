#!/usr/bin/env bash
# The hardening tests: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the kill tests (at random moments, and at
# every file system call in turn) and the full-disk test on the plain
# program; a one-minute run of the fuzz target; the coverage report
# (scripts/coverage.sh).
#
#   bash scripts/test-hardening.sh                     everything
#   FUZZ_SECONDS=600 bash scripts/test-hardening.sh    a longer fuzz run
#   HARDENING_PROGRAM=build/segchain ...               kill and disk tests on
#                                                      a program built already
#
# Installs what a new Debian machine lacks (strace, clang's fuzzer runtime,
# gcovr) when it runs as root; otherwise says what is missing and skips that
# part.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-60}
kills=${KILLS:-100}

say() { printf '\n=== %s\n' "$*"; }

apt_install() {
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    return 1
  fi
  if [ -z "${apt_updated:-}" ]; then
    apt-get update -qq >/dev/null || true
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}

# ---------------------------------------------------------------- sanitizers
say "unit and end-to-end tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DSEGCHAIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-sanitize -j "$jobs" >/dev/null
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure

# ---------------------------------------------------------------- kills, full disk
say "kill tests and full-disk test"
# On the plain program: the one that scripts/run-tests has just built, or
# one built here.
program=${HARDENING_PROGRAM:-}
if [ -z "$program" ] || [ ! -x "$program" ]; then
  cmake -S . -B build-hardening -DSEGCHAIN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-hardening -j "$jobs" --target segchain >/dev/null
  program=build-hardening/segchain
fi
python3 tests/kill/run_kills.py --program "$program" --kills "$kills"
command -v strace >/dev/null || apt_install strace || true
python3 tests/kill/run_crash_points.py --program "$program"
python3 tests/kill/run_crash_points.py --program "$program" --host-name jwc_temp.txt
python3 tests/disk/run_full_disk.py --program "$program"

# ---------------------------------------------------------------- fuzzing
say "fuzz target, ${fuzz_seconds} s"
fuzzer_links() {
  local probe
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/p.cc"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cc" -o "$probe/p" >/dev/null 2>&1
  local rc=$?
  rm -rf "$probe"
  return $rc
}
if ! command -v clang++ >/dev/null; then
  apt_install clang || true
fi
if command -v clang++ >/dev/null && ! fuzzer_links; then
  # Debian keeps clang's sanitizer and fuzzer runtimes in a package of their own.
  ver=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  apt_install "libclang-rt-${ver}-dev" || apt_install libclang-rt-dev || true
fi
if ! command -v clang++ >/dev/null || ! fuzzer_links; then
  echo "fuzz: SKIPPED, clang++ -fsanitize=fuzzer does not link here (clang and libclang-rt-N-dev are needed)"
else
  CXX=clang++ cmake -S . -B build-fuzz -DSEGCHAIN_FUZZ=ON -DSEGCHAIN_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_run >/dev/null
  rm -rf build-fuzz/seeds build-fuzz/artifacts
  mkdir -p build-fuzz/corpus build-fuzz/artifacts
  python3 tests/fuzz/make_corpus.py build-fuzz/seeds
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
  if command -v gcovr >/dev/null || apt_install gcovr; then
    bash scripts/coverage.sh
  else
    echo "coverage: SKIPPED, gcovr is missing (Debian package gcovr)"
  fi
fi
