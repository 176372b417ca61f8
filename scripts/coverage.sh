#!/usr/bin/env bash
# Line and branch coverage of the program's own sources (src/, without the
# unit tests themselves) from the test suite: unit tests, end-to-end cases
# and the fault test, built with gcov instrumentation.
#
#   bash scripts/coverage.sh              the report
#   bash scripts/coverage.sh --record     and the totals into docs/figures.md
#
# Writes build-coverage/coverage/index.html (per file, line by line) and
# build-coverage/coverage/summary.txt. Needs gcovr (bash scripts/setup.sh
# installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

record_option "$@"

jobs=$(nproc 2>/dev/null || echo 2)
build=${COVERAGE_BUILD:-build-coverage}

if ! command -v gcovr >/dev/null; then
  skip "coverage" "gcovr is missing"
  exit 0
fi

cmake -S . -B "$build" -DSEGCHAIN_COVERAGE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
# Counts from an earlier build would not match (the test discovery runs the
# unit tests while building), so none are kept.
[ -d "$build" ] && find "$build" -name '*.gcda' -delete
cmake --build "$build" -j "$jobs" >/dev/null
find "$build" -name '*.gcda' -delete
test_tmp "$build"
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

if [ -n "$record" ]; then
  {
    echo "Recorded $(date +%Y-%m-%d) by \`bash scripts/coverage.sh --record\` ($(gcovr --version | head -1)):"
    echo "the Linux build's sources (\`-win32\` files are not built here)."
    echo
    echo "| | Covered |"
    echo "|---|---|"
    sed -n 's/^\(lines\|functions\|branches\): \([0-9.]*\)% (\([0-9]*\) out of \([0-9]*\))$/| \1 | \2 % (\3 of \4) |/p' \
      "$build/coverage/totals.txt"
  } | record_figures coverage
fi
