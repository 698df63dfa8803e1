#!/usr/bin/env bash
# Shows where a conversion run on big records spends its time.
#
#   bench/run/profile.sh [--small-count N] [--callgrind-mb N] [--perf-mb N] [--work FOLDER]
#
# 1. callgrind (instructions executed in user space, the same whatever the
#    machine's load) on rakconv, the raw floor and the floor, on small-record
#    caches of --small-count records (1000 by default) and of three times
#    as many, and on a big-record cache of --callgrind-mb MB in all (160 by
#    default: the three 50 MiB records are always there; callgrind runs some
#    50 times slower than the program): the totals, what rakconv executes
#    beyond the raw floor and the floor a record and a byte, what each
#    further small record costs (the difference of the two small caches,
#    without the programs' start), and rakconv's functions (inclusive and
#    exclusive) on the big cache and (inclusive) on the larger small one.
# 2. perf record sampling the CPU clock, kernel included (system calls,
#    page faults, copies to and from the page cache), on a big-record cache
#    of --perf-mb MB in all (1000 by default), when perf can sample here.
#
# It builds the bench preset; with RAK_BENCH_BIN=<folder> it uses the
# programs in that folder (a RelWithDebInfo build names inlined code better).
# Reports go to the folder in RAK_PROFILE_OUT (default: a temporary folder,
# removed at the end; the summaries are printed either way).
set -euo pipefail

small_count=1000
callgrind_mb=160
perf_mb=1000
work_parent=${RAK_BENCH_WORK:-${TMPDIR:-/tmp}}
while [ $# -gt 0 ]; do
  case "$1" in
    --small-count) small_count=$2; shift 2 ;;
    --callgrind-mb) callgrind_mb=$2; shift 2 ;;
    --perf-mb) perf_mb=$2; shift 2 ;;
    --work) work_parent=$2; shift 2 ;;
    *) echo "usage: $0 [--small-count N] [--callgrind-mb N] [--perf-mb N] [--work FOLDER]" >&2; exit 2 ;;
  esac
done

repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
if [ -n "${RAK_BENCH_BIN:-}" ]; then
  bin=$(cd "$RAK_BENCH_BIN" && pwd)
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" --target rakconv rakgen rakfloor rakrawfloor raktime >/dev/null
  bin=$repo/build/bench/bin
fi

work=$(mktemp -d "$work_parent/rakprofile.XXXXXX")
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

# The value of `key` in a set's expected.txt.
expected_value() { awk -v k="$2" '$1 == k { print $2 }' "$1/expected.txt"; }

# The instructions a program executes in user space, run in folder $1 under
# callgrind with its report in $2.
instructions() {
  local folder=$1 report=$2
  shift 2
  (cd "$folder" && valgrind --tool=callgrind --callgrind-out-file="$report" "$@" >/dev/null 2>"$report.log")
  awk '/Collected :/ { print $NF }' "$report.log"
}

# The table of an annotate report, from its "Ir" heading on.
first_rows() { awk -v limit="$2" '/^Ir/ { on = 1 } on && n++ < limit' "$1"; }
mkdir -p "$reports"

# rakconv, the raw floor and the floor under callgrind in a set's folder:
# "rakconv raw floor" instructions.
three_counts() {
  local set=$1 conv raw floor
  conv=$(instructions "$work/$set" "$reports/$set.rakconv.out" "$bin/rakconv")
  mkdir "$work/$set/rawout" "$work/$set/floorout"
  raw=$(instructions "$work/$set" "$reports/$set.raw.out" "$bin/rakrawfloor" cache target.txt rawout)
  floor=$(instructions "$work/$set" "$reports/$set.floor.out" "$bin/rakfloor" cache target.txt floorout)
  echo "$conv $raw $floor"
}

if command -v valgrind >/dev/null; then
  # Two small caches, so that the difference between them is what each
  # further record costs, without the start of the programs.
  "$bin/rakgen" "$work/cgsmall" small "$small_count" >/dev/null
  "$bin/rakgen" "$work/cgsmall3" small "$((3 * small_count))" >/dev/null
  "$bin/rakgen" "$work/cg" big "$callgrind_mb" >/dev/null
  for set in cgsmall cgsmall3 cg; do
    read -r conv raw floor < <(three_counts "$set")
    eval "${set}_conv=$conv ${set}_raw=$raw"
    echo "== callgrind on $(expected_value "$work/$set" records) records, $(expected_value "$work/$set" record_bytes) bytes" \
      "(user-space instructions): rakconv $conv, raw floor $raw, floor $floor"
    awk -v c="$conv" -v r="$raw" -v f="$floor" -v n="$(expected_value "$work/$set" records)" \
      -v b="$(expected_value "$work/$set" record_bytes)" 'BEGIN {
        printf "  beyond the raw floor %.0f a record, %.3f a byte; beyond the floor %.0f a record, %.3f a byte\n",
          (c - r) / n, (c - r) / b, (c - f) / n, (c - f) / b }'
  done
  # shellcheck disable=SC2154  # set by the eval above
  awk -v c1="$cgsmall_conv" -v r1="$cgsmall_raw" -v c3="$cgsmall3_conv" -v r3="$cgsmall3_raw" \
    -v n="$((2 * small_count))" 'BEGIN {
      printf "each further small record: rakconv %.0f, raw floor %.0f, beyond the raw floor %.0f instructions\n",
        (c3 - c1) / n, (r3 - r1) / n, ((c3 - r3) - (c1 - r1)) / n }'
  for set in cgsmall3 cg; do
    [ ! -e "$work/$set/out/errorlog.txt" ] || echo "(the run logged: $(head -c 300 "$work/$set/out/errorlog.txt"))"
  done
  cp "$reports/cg.rakconv.out" "$reports/callgrind.out"
  callgrind_annotate --inclusive=yes "$reports/callgrind.out" >"$reports/inclusive.txt" 2>&1 || true
  callgrind_annotate "$reports/callgrind.out" >"$reports/exclusive.txt" 2>&1 || true
  callgrind_annotate --inclusive=yes "$reports/cgsmall3.rakconv.out" >"$reports/small-inclusive.txt" 2>&1 || true
  echo "-- big cache, inclusive, top 25"
  first_rows "$reports/inclusive.txt" 28
  echo "-- big cache, exclusive, top 15"
  first_rows "$reports/exclusive.txt" 18
  echo "-- small cache ($((3 * small_count)) records), inclusive, top 40"
  first_rows "$reports/small-inclusive.txt" 43
  rm -rf "$work/cg" "$work/cgsmall" "$work/cgsmall3"
else
  echo "valgrind is missing (Debian package valgrind); no callgrind profile"
fi

if command -v perf >/dev/null && perf record -e cpu-clock -o "$work/probe.data" true >/dev/null 2>&1; then
  "$bin/rakgen" "$work/pf" big "$perf_mb" >/dev/null
  sync
  echo
  echo "== perf: rakconv on 200 records, $perf_mb MB (cpu-clock samples, kernel included)"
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
