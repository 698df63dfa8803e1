#!/usr/bin/env bash
# Builds the release, aarch64 and windows presets and makes the four
# packages of a release in build/packages/: the Debian package and a .tar.gz
# of the same files from the release build, the arm64 Debian package from
# the aarch64 cross build, the Windows .zip from the windows build. Prints
# their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# The presets build their test suites too; dpkg-dev computes the Debian
# package's dependencies (dpkg-shlibdeps).
require_packages cmake make g++ libgtest-dev libgmock-dev dpkg-dev groff-base \
  g++-mingw-w64-x86-64-posix googletest wine64 g++-aarch64-linux-gnu qemu-user

jobs=${JOBS:-$(nproc)}
for preset in release aarch64 windows; do
  echo "=== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

echo "=== packages"
rm -rf build/packages
for preset in release aarch64 windows; do
  cpack --preset "$preset" >/dev/null
done
# CPack's scratch folders.
rm -rf build/packages/_CPack_Packages
ls -1 "$PWD"/build/packages/*.deb "$PWD"/build/packages/*.tar.gz "$PWD"/build/packages/*.zip
