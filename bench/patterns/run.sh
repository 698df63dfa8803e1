#!/usr/bin/env bash
# Builds the benchmarks (the bench preset) and runs the pattern benchmarks.
# The run ends with a table of every engine on every case and the figures
# set against the engine's targets.
#   bench/patterns/run.sh [Google Benchmark options, e.g. --benchmark_filter=html]
# BENCH_BUILD=DIR builds in DIR instead of the preset's folder. As root the
# comparison engines (RE2, PCRE2) are installed; without them the run
# compares with std::regex and memmem only.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/packages.sh
require_packages cmake make g++ libbenchmark-dev pkg-config
if [ "$(id -u)" -eq 0 ]; then
  require_packages libre2-dev libpcre2-dev
fi

build=${BENCH_BUILD:-build/bench}
if [ "$build" = build/bench ]; then
  cmake --preset bench >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
    -DRAK_BUILD_BENCH=ON -DRAK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target pattern_bench
"$build/bin/pattern_bench" --benchmark_min_time=0.2 "$@"
