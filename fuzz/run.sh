#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer) and runs one of them for a while
# on its seed corpus and dictionary: the pattern fuzzer unless FUZZ_TARGET
# names another (record, names, settings, protocol).
#   fuzz/run.sh [SECONDS] [extra libFuzzer options]
# New inputs go to a scratch corpus outside the repository (FUZZ_WORK, by
# default /tmp/rakconv-fuzz/<target>); a failing input is written there as
# crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make clang libclang-rt-14-dev

seconds=${1:-60}
shift || true
target=${FUZZ_TARGET:-pattern}
build=${FUZZ_BUILD:-build/fuzz}
work=${FUZZ_WORK:-/tmp/rakconv-fuzz/$target}

if [ "$build" = build/fuzz ]; then
  cmake --preset fuzz >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DRAK_BUILD_FUZZ=ON -DRAK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${target}_fuzzer"

# The pattern fuzzer's inputs hold a pattern of up to 200 bytes and a text
# of up to 4 KiB.
lengths=()
[ "$target" = pattern ] && lengths=(-max_len=4400)

mkdir -p "$work/corpus"
"$build/bin/${target}_fuzzer" "$work/corpus" "fuzz/corpus/${target}_fuzzer" \
  -dict="fuzz/$target.dict" "${lengths[@]}" -timeout=10 -rss_limit_mb=4096 \
  -max_total_time="$seconds" -artifact_prefix="$work/" -print_final_stats=1 "$@"
