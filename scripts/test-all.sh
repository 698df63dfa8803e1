#!/usr/bin/env bash
# Builds and runs the whole test suite three times: a release build with g++,
# an AddressSanitizer + UndefinedBehaviorSanitizer build with clang, and the
# Windows build cross-compiled with mingw-w64 whose tests run under Wine, all
# with warnings as errors. The benchmarks are built too, so they never rot, but
# not run; the fuzz targets run for about a minute each (fuzz/run-ci.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix googletest wine64

jobs=$(nproc)
for preset in release asan windows; do
  echo "=== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== benchmarks and fuzz targets: build only"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash fuzz/run-ci.sh 60
echo "All tests passed."
