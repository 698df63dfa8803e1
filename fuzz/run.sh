#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer) and runs the pattern fuzzer for
# a while on the seed corpus and the language's dictionary.
#   fuzz/run.sh [SECONDS] [extra libFuzzer options]
# New inputs go to a scratch corpus outside the repository (FUZZ_WORK, by
# default /tmp/rakconv-fuzz); a failing input is written there as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make clang libclang-rt-14-dev

seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-build/fuzz}
work=${FUZZ_WORK:-/tmp/rakconv-fuzz}

if [ "$build" = build/fuzz ]; then
  cmake --preset fuzz >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DRAK_BUILD_FUZZ=ON -DRAK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target pattern_fuzzer

mkdir -p "$work/corpus"
"$build/bin/pattern_fuzzer" "$work/corpus" fuzz/corpus/pattern_fuzzer \
  -dict=fuzz/pattern.dict -max_len=4400 -timeout=10 -rss_limit_mb=4096 \
  -max_total_time="$seconds" -artifact_prefix="$work/" -print_final_stats=1 "$@"
