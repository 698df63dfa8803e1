#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from its seed corpus and its
# dictionary, all targets at once; any crash, leak or timeout fails the run.
#   fuzz/run-ci.sh [SECONDS]     (per target, 60 by default)
# The corpus is copied to a scratch folder first, so that the run never
# writes into the repository. A failing input is kept in FUZZ_ARTIFACTS (by
# default /tmp/rakconv-fuzz-ci) as <target>-crash-* (or -leak-, -timeout-),
# with the fuzzer's log.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make clang
require_packages "$(clang_runtime_package)"

seconds=${1:-60}
targets=(pattern record names settings protocol)
artifacts=${FUZZ_ARTIFACTS:-/tmp/rakconv-fuzz-ci}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}" >/dev/null
mkdir -p "$artifacts"

echo "=== fuzz targets: ${seconds} s each, all at once"
declare -A running
for target in "${targets[@]}"; do
  fuzzer=${target}_fuzzer
  cp -r "fuzz/corpus/$fuzzer" "$scratch/$target"
  "build/fuzz/bin/$fuzzer" "$scratch/$target" -dict="fuzz/$target.dict" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
    >"$scratch/$target.log" 2>&1 &
  running[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${running[$target]}"; then
    echo "fuzz $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$target.log" | tail -1)"
  else
    failed=1
    cp "$scratch/$target.log" "$artifacts/$target.log"
    echo "fuzz $target: FAILED; input and log in $artifacts" >&2
    grep -E -A12 '^==[0-9]+==|^[a-z_]+_fuzzer: ' "$scratch/$target.log" | head -40 >&2 || true
  fi
done
exit "$failed"
