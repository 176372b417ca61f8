#!/usr/bin/env bash
# Builds the benchmarks (release build in build-bench) and runs them: the
# micro-benchmarks of the hot paths beside the C library calls they
# replace, then segchain on generated exchange files against the I/O floor.
# Benchmarks measure; they are not part of the tests.
#
#   bash scripts/bench.sh [--runs N] [--dir DIR] [--cpu N] [--sizes 1000,10000,50000] ...
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SEGCHAIN_BENCH_BUILD:-build-bench}"
if [ ! -e /usr/include/benchmark/benchmark.h ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  apt-get install -y libbenchmark-dev >/dev/null
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSEGCHAIN_BENCH=ON -DSEGCHAIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target segchain micro_bench io_floor bench_launch >/dev/null

# One CPU, the same for every figure, where taskset is there: the figures
# then do not depend on where the scheduler puts the process.
cpu_args=()
if command -v taskset >/dev/null; then cpu_args=(--cpu "$(( $(nproc) > 1 ? 1 : 0 ))"); fi
exec python3 bench/run.py --build "$build" "${cpu_args[@]}" "$@"
