#!/usr/bin/env bash
# Native build with warnings as errors, then every CTest test; the
# benchmarks are built too, so that they keep compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build -j "$jobs"
test_tmp build
ctest --test-dir build --output-on-failure -j "$jobs"

# The benchmarks are measurements, not tests; build them so that they keep
# compiling.
if ! has_benchmark; then
  skip "benchmarks build" "Google Benchmark (libbenchmark-dev) is missing"
  exit 0
fi
cmake -S . -B build-bench-check -DCMAKE_BUILD_TYPE=Release -DSEGCHAIN_BENCH=ON \
  -DSEGCHAIN_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-bench-check -j "$jobs" --target micro_bench io_floor bench_launch >/dev/null
echo "benchmarks: built"
