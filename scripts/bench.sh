#!/usr/bin/env bash
# Builds the benchmarks (release build in build-bench) and runs them: the
# micro-benchmarks of the hot paths beside the C library calls they
# replace, then segchain on generated exchange files against the I/O floor.
# Benchmarks measure; they are not part of the tests.
#
#   bash scripts/bench.sh [--runs N] [--dir DIR] [--cpu N] [--sizes 1000,10000,50000] ...
#   bash scripts/bench.sh --record [OPTIONS]   and write the figures into
#                                              docs/figures.md
#
# Needs Google Benchmark (libbenchmark-dev; bash scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

record=
if [ "${1:-}" = --record ]; then
  record=1
  shift
fi

build="${SEGCHAIN_BENCH_BUILD:-build-bench}"
if ! has_benchmark; then
  echo "bench: Google Benchmark (libbenchmark-dev) is missing; bash scripts/setup.sh installs it" >&2
  exit 1
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSEGCHAIN_BENCH=ON -DSEGCHAIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target segchain micro_bench io_floor bench_launch >/dev/null

# One CPU, the same for every figure, where taskset is there: the figures
# then do not depend on where the scheduler puts the process.
cpu_args=()
if command -v taskset >/dev/null; then cpu_args=(--cpu "$(( $(nproc) > 1 ? 1 : 0 ))"); fi
if [ -z "$record" ]; then
  exec python3 -m bench.run --build "$build" "${cpu_args[@]}" "$@"
fi
out="$build/figures.md"
python3 -m bench.run --build "$build" "${cpu_args[@]}" "$@" | tee "$out"
{
  echo "Recorded $(date +%Y-%m-%d) by \`bash scripts/bench.sh --record${*:+ $*}\`"
  echo "(release build, $(machine)); absolute times vary from run to run, the"
  echo "paired ratios less."
  echo
  cat "$out"
} | record_figures performance
