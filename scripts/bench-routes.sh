#!/usr/bin/env bash
# The routes' bridging segments against a long optimisation of the same
# pieces and against the chain in the order of the file, on the
# benchmark's files, real drawings (as written and in another order) and
# 50 000 lines assembled from real drawings. A measurement, not a test.
#
#   bash scripts/bench-routes.sh [--record]     open routes (/r), then round
#                                               trips (/r /k), then the open
#                                               routes' length against their
#                                               effort; with --record the
#                                               figures go into
#                                               docs/figures.md
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
record_option "$@"

build="${SEGCHAIN_BENCH_BUILD:-build-bench}"
# The counts of double bridges of the curve of length against effort.
curve=-1,0,1000,2000,5000,10000,20000,50000
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSEGCHAIN_BENCH=ON -DSEGCHAIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target route_quality >/dev/null

out="$build/routes.md"
{
  echo "Open routes (/r):"
  echo
  python3 -m bench.routes --program "$build/bench/route_quality"
  echo
  echo "Round trips (/r /k):"
  echo
  python3 -m bench.routes --program "$build/bench/route_quality" --closed
  echo
  echo "Open routes against their effort, on the 50 000-line files: the length over the long"
  echo "optimisation's (and the CPU time of the tour) with the run's own effort and with so many"
  echo "double bridges after the first search:"
  echo
  python3 -m bench.routes --program "$build/bench/route_quality" --curve="$curve"
} | tee "$out"
if [ -n "$record" ]; then
  {
    echo "Recorded $(date +%Y-%m-%d) by \`bash scripts/bench-routes.sh --record\` (release build,"
    echo "$(machine)). The long optimisation: 20 double bridges per piece, at least"
    echo "50 000 and at most 200 000, from three seeds other than the run's, the best of them."
    echo
    cat "$out"
  } | record_figures routes
fi
