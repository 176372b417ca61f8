#!/usr/bin/env bash
# Line and branch coverage of the program's own sources (src/, without the
# unit tests themselves) from the test suite: unit tests, end-to-end cases
# and the fault test, built with gcov instrumentation.
#
#   bash scripts/coverage.sh
#
# Writes build-coverage/coverage/index.html (per file, line by line) and
# build-coverage/coverage/summary.txt. Installs gcovr with apt-get when it
# is missing and the script runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
build=${COVERAGE_BUILD:-build-coverage}

if ! command -v gcovr >/dev/null; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq >/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq gcovr >/dev/null
  else
    echo "coverage: gcovr is missing (Debian package gcovr); install it as root" >&2
    exit 1
  fi
fi

cmake -S . -B "$build" -DSEGCHAIN_COVERAGE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
# Counts from an earlier build would not match (the test discovery runs the
# unit tests while building), so none are kept.
[ -d "$build" ] && find "$build" -name '*.gcda' -delete
cmake --build "$build" -j "$jobs" >/dev/null
find "$build" -name '*.gcda' -delete
if ! ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/ctest.log" 2>&1; then
  cat "$build/ctest.log"
  exit 1
fi
grep -E 'tests passed' "$build/ctest.log"

mkdir -p "$build/coverage"
src="$(pwd)/src/"
common=(--root . --object-directory "$build" --filter "$src" --exclude '.*_test\.cc$'
        --exclude-unreachable-branches --exclude-throw-branches "$build")
gcovr "${common[@]}" --html-details "$build/coverage/index.html" >/dev/null
gcovr "${common[@]}" --branches --txt "$build/coverage/branches.txt" >/dev/null
gcovr "${common[@]}" --txt "$build/coverage/summary.txt" --print-summary | tail -3 \
  | tee "$build/coverage/totals.txt"
cat "$build/coverage/summary.txt"
echo "coverage: report in $build/coverage/index.html; branches by file in $build/coverage/branches.txt"
