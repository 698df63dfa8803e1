#!/usr/bin/env bash
# Builds and runs the whole test suite three times: a release build with g++,
# an AddressSanitizer + UndefinedBehaviorSanitizer build with clang, and the
# Windows build cross-compiled with mingw-w64 whose tests run under Wine, all
# with warnings as errors. The benchmarks are built too, so they never rot, but
# not run; the fuzz targets run for about a minute each (fuzz/run-ci.sh).
# Last, the packages are made from the release and windows builds and checked
# as a user meets them (scripts/package.sh, scripts/check-packages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix googletest wine64 dpkg-dev file man-db groff-base lintian \
  zsh fish
require_packages "$(clang_runtime_package)"

# JOBS=<n> builds and tests with n jobs instead of one per processor.
jobs=${JOBS:-$(nproc)}
for preset in release asan windows; do
  echo "=== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== benchmarks: build only"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
# Builds the fuzz preset, then fuzzes.
bash fuzz/run-ci.sh 60
bash scripts/package.sh
bash scripts/check-packages.sh
echo "All tests passed."
