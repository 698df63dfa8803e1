#!/usr/bin/env bash
# Shows where a conversion run on big records spends its time.
#
#   bench/run/profile.sh [--callgrind-mb N] [--perf-mb N]
#
# 1. callgrind (instructions executed in user space, by function, inclusive
#    and exclusive) on a big-record cache of --callgrind-mb MB per record
#    (10 by default; callgrind runs some 50 times slower than the program).
# 2. perf record sampling the CPU clock, kernel included (system calls,
#    page faults, copies to and from the page cache), on a cache of
#    --perf-mb MB per record (64 by default), when perf can sample here.
#
# It builds the bench preset; with RAK_BENCH_BIN=<folder> it uses the
# programs in that folder (a RelWithDebInfo build names inlined code better).
# Reports go to the folder in RAK_PROFILE_OUT (default: a temporary folder,
# removed at the end; the summaries are printed either way).
set -euo pipefail

callgrind_mb=10
perf_mb=64
while [ $# -gt 0 ]; do
  case "$1" in
    --callgrind-mb) callgrind_mb=$2; shift 2 ;;
    --perf-mb) perf_mb=$2; shift 2 ;;
    *) echo "usage: $0 [--callgrind-mb N] [--perf-mb N]" >&2; exit 2 ;;
  esac
done

repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
if [ -n "${RAK_BENCH_BIN:-}" ]; then
  bin=$(cd "$RAK_BENCH_BIN" && pwd)
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" --target rakconv rakgen rakfloor raktime >/dev/null
  bin=$repo/build/bench/bin
fi

work=$(mktemp -d /tmp/rakprofile.XXXXXX)
trap 'rm -rf "$work"' EXIT
reports=${RAK_PROFILE_OUT:-$work/reports}

# Shares of perf samples by phase of the run, from `perf script` call stacks
# (one stack per sample, stacks separated by blank lines). libc's string
# functions keep no frame pointer, so a scan is known by its own name.
split_by_phase() {
  awk 'function phase(s) {
         if (s ~ /memmem|rak::patterns::/) return "pattern scans and compiles"
         if (s ~ /writeConvertedFile|ksys_write/) return "writing the converted file"
         if (s ~ /atEnd|seekCurrent|os::size|lseek|fstat/ && s ~ /readRecordBytes/) return "reading: end test (lseek + fstat per block)"
         if (s ~ /readRecordBytes|ksys_read/) return "reading: read(2) of 1000-byte blocks"
         if (s ~ /memmove|memcpy/) return "copies in user space"
         if (s ~ /FileTimes|utimensat|statx/) return "file times"
         if (s ~ /exit|unmap/) return "exit (freeing memory)"
         return "other (start-up, names, log)"
       }
       NF == 0 { if (stack != "") { count[phase(stack)]++; total++ } stack = ""; next }
       { stack = stack " " $0 }
       END {
         if (stack != "") { count[phase(stack)]++; total++ }
         for (p in count) printf "%6.1f%%  %s  (%d samples)\n", 100 * count[p] / total, p, count[p]
       }' "$1" | sort -rn
}

# The table of an annotate report, from its "Ir" heading on.
first_rows() { awk -v limit="$2" '/^Ir/ { on = 1 } on && n++ < limit' "$1"; }
mkdir -p "$reports"

if command -v valgrind >/dev/null; then
  "$bin/rakgen" "$work/cg" big "$callgrind_mb" >/dev/null
  echo "== callgrind: rakconv on 4 records of $callgrind_mb MB (user-space instructions)"
  (cd "$work/cg" && valgrind --tool=callgrind --callgrind-out-file="$reports/callgrind.out" \
    "$bin/rakconv" >/dev/null 2>"$reports/callgrind.log")
  [ ! -e "$work/cg/out/errorlog.txt" ] || echo "(the run logged: $(head -c 300 "$work/cg/out/errorlog.txt"))"
  callgrind_annotate --inclusive=yes "$reports/callgrind.out" >"$reports/inclusive.txt" 2>&1 || true
  callgrind_annotate "$reports/callgrind.out" >"$reports/exclusive.txt" 2>&1 || true
  echo "-- inclusive, top 25"
  first_rows "$reports/inclusive.txt" 28
  echo "-- exclusive, top 15"
  first_rows "$reports/exclusive.txt" 18
  rm -rf "$work/cg"
else
  echo "valgrind is missing (Debian package valgrind); no callgrind profile"
fi

if command -v perf >/dev/null && perf record -e cpu-clock -o "$work/probe.data" true >/dev/null 2>&1; then
  "$bin/rakgen" "$work/pf" big "$perf_mb" >/dev/null
  sync
  echo
  echo "== perf: rakconv on 4 records of $perf_mb MB (cpu-clock samples, kernel included)"
  (cd "$work/pf" && perf record -q -e cpu-clock -F 4000 -g -o "$reports/perf.data" \
    "$bin/rakconv" >/dev/null 2>&1)
  perf report -i "$reports/perf.data" --no-children --sort dso --stdio -g none \
    >"$reports/perf-dso.txt" 2>&1 || true
  perf report -i "$reports/perf.data" --no-children --sort sym --stdio -g none \
    >"$reports/perf-sym.txt" 2>&1 || true
  echo "-- by user/kernel"
  awk '!/^#/ && NF && n++ < 8' "$reports/perf-dso.txt"
  echo "-- by symbol, top 25 (self)"
  awk '!/^#/ && NF && n++ < 25' "$reports/perf-sym.txt"
  echo "-- by phase (a sample counts for the first phase its call stack shows)"
  perf script -i "$reports/perf.data" -F ip,sym >"$reports/perf-stacks.txt" 2>/dev/null || true
  split_by_phase "$reports/perf-stacks.txt"
  rm -rf "$work/pf"
else
  echo "perf cannot sample here; no kernel-side profile"
fi
if [ -n "${RAK_PROFILE_OUT:-}" ]; then
  echo
  echo "reports in $reports"
fi
