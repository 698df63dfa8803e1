#!/usr/bin/env bash
# Builds and runs the whole test suite four times: a release build with g++,
# an AddressSanitizer + UndefinedBehaviorSanitizer build with clang, the
# Windows build cross-compiled with mingw-w64 whose tests run under Wine, and
# the aarch64 Linux build cross-compiled with g++ whose tests run under
# qemu-user, all with warnings as errors. The benchmarks are built too, so
# they never rot, but not run; the fuzz targets run for about a minute each
# (fuzz/run-ci.sh).
# Last, the packages are made from the release, aarch64 and windows builds and
# checked as a user meets them (scripts/package.sh, scripts/check-packages.sh),
# their shell completions loaded in bash, zsh and fish.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix googletest wine64 dpkg-dev file man-db groff-base lintian \
  g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user zsh fish util-linux
require_packages "$(clang_runtime_package)"

# JOBS=<n> builds and tests with n jobs instead of one per processor.
jobs=${JOBS:-$(nproc)}
for preset in release asan windows aarch64; do
  echo "=== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  # Wine's runner notes each test that Wine's loader aborted at exit after
  # the test had passed (cmake/wine-run.sh); the count is shown.
  aborts=build/$preset/wine-exit-aborts.log
  rm -f "$aborts"
  ctest --preset "$preset" -j "$jobs"
  if [ -s "$aborts" ]; then
    echo "=== $preset: $(wc -l <"$aborts") test runs passed but Wine's loader aborted at exit; see $aborts"
  fi
done
echo "=== benchmarks: build only"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
# Builds the fuzz preset, then fuzzes.
bash fuzz/run-ci.sh 60
bash scripts/package.sh
bash scripts/check-packages.sh
echo "All tests passed."
