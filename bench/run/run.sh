#!/usr/bin/env bash
# Times whole conversion runs on synthetic caches, beside cp of the same
# record files and beside rakfloor (only the block reads and the one write per
# record that any conversion must do), in the same run, and reports MB/s, the
# ratios and the peak memory.
#
#   bench/run/run.sh [--reps N] [--small-count N] [--medium-count N] [--big-mb N]
#                    [--sets "small medium big"] [--pty] [--keep]
#
# With --pty, rakconv is also timed with its standard error on a
# pseudo-terminal ("rakpty": the progress line and the summary drawn, as for a
# person at a terminal) and set beside the redirected runs.
#
# It builds the bench preset (build/bench), record_checks_bench included; with
# RAK_BENCH_BIN=<folder> it uses rakconv, rakgen, rakfloor and raktime from
# that folder instead.
#
# The runs are interleaved (rakconv, cp, floor, rakconv, ...) after one
# untimed round, and each figure is the best and the median of --reps runs.
# Three sets (rakgen.cpp): "small" (--small-count records of 1-10 KB),
# "medium" (--medium-count records of 5-200 KB) and "big" (200 records,
# --big-mb MB in all, three of them with bodies of 50 MiB without CR or LF).
# The caches live in a fresh folder under /tmp that is removed at the end
# (unless --keep). Timings are warm-cache: the generator has just written the
# records, so they are read from memory; every output folder is removed and
# the disk synced before each timed command, outside the timing.
set -euo pipefail

reps=5
small_count=50000
medium_count=2000
big_mb=1000
sets="small medium big"
keep=0
pty=0
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps=$2; shift 2 ;;
    --small-count) small_count=$2; shift 2 ;;
    --medium-count) medium_count=$2; shift 2 ;;
    --sets) sets=$2; shift 2 ;;
    --big-mb) big_mb=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --pty) pty=1; shift ;;
    *) echo "usage: $0 [--reps N] [--small-count N] [--medium-count N] [--big-mb N] [--sets LIST] [--pty] [--keep]" >&2; exit 2 ;;
  esac
done

tools="rakconv cp floor"
[ "$pty" -eq 0 ] || tools="rakconv rakpty cp floor"

repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
if [ -n "${RAK_BENCH_BIN:-}" ]; then
  # Programs built elsewhere (a profiling build, say); nothing is built.
  bin=$(cd "$RAK_BENCH_BIN" && pwd)
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" --target rakconv rakgen rakfloor raktime record_checks_bench >/dev/null
  bin=$repo/build/bench/bin
fi

work=$(mktemp -d /tmp/rakbench.XXXXXX)
if [ "$keep" -eq 1 ]; then
  echo "keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi

# The value of `key` in a set's expected.txt.
expected() { awk -v k="$2" '$1 == k { print $2 }' "$1/expected.txt"; }

# Bytes and count of the regular files under a folder.
tree_bytes() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
tree_files() { find "$1" -type f | wc -l; }

fail() { echo "run.sh: $*" >&2; exit 1; }

# Runs one tool once on a set; appends "wall user sys maxrss_kb" to the file $3.
time_tool() {
  local set=$1 tool=$2 results=$3 dir=$work/$1 line status
  rm -rf "$dir/out" "$dir/cpout" "$dir/floorout"
  case "$tool" in
    floor) mkdir "$dir/floorout" ;;
  esac
  sync
  case "$tool" in
    rakconv) line=$("$bin/raktime" "$dir" "$bin/rakconv") ;;
    rakpty) line=$("$bin/raktime" --stderr-on-terminal "$dir" "$bin/rakconv") ;;
    cp) line=$("$bin/raktime" "$dir" cp -R cache cpout) ;;
    floor) line=$("$bin/raktime" "$dir" "$bin/rakfloor" cache target.txt floorout) ;;
  esac
  status=$(awk '{ print $10 }' <<<"$line")
  [ "$tool" != rakpty ] || awk '{ print $12 }' <<<"$line" >>"$work/$set.terminal_bytes"
  [ "$status" = 0 ] || fail "$tool on the $set set ended with status $status"
  awk '{ print $2, $4, $6, $8 }' <<<"$line" >>"$results"
}

# Checks that each tool produced every byte it should have.
check_outputs() {
  local set=$1 dir=$work/$1
  local records body record_bytes
  records=$(expected "$dir" records)
  body=$(expected "$dir" body_bytes)
  record_bytes=$(expected "$dir" record_bytes)
  case "$2" in
    rakconv | rakpty)
      [ ! -e "$dir/out/errorlog.txt" ] || fail "rakconv logged on the $set set: $(head -c 400 "$dir/out/errorlog.txt")"
      [ "$(tree_files "$dir/out")" = "$records" ] || fail "rakconv wrote $(tree_files "$dir/out") files, not $records"
      [ "$(tree_bytes "$dir/out")" = "$body" ] || fail "rakconv wrote $(tree_bytes "$dir/out") bytes, not $body"
      ;;
    cp) [ "$(tree_bytes "$dir/cpout")" = "$record_bytes" ] || fail "cp copied the wrong number of bytes" ;;
    floor) [ "$(tree_bytes "$dir/floorout")" = "$record_bytes" ] || fail "rakfloor copied the wrong number of bytes" ;;
  esac
}

# The median of the sorted values v[1..n], for awk programs.
awk_median='function median(v, n) { return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'

# "best median" of one column of a results file ("-": standard input).
best_median() {
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[1], median(v, NR) }
    '"$awk_median"
}

# The median of one column of a results file.
median_column() { best_median "$1" "$2" | awk '{ print $2 }'; }

# rakconv with standard error on a terminal beside rakconv redirected: the
# cost of the progress line and the summary.
report_terminal() {
  local set=$1
  # shellcheck disable=SC2154  # set by report_set's eval
  awk -v pb="$rakpty_best" -v pm="$rakpty_median" -v cb="$rakconv_best" -v cm="$rakconv_median" \
    -v pu="$(median_column "$work/$set.rakpty" 2)" -v cu="$(median_column "$work/$set.rakconv" 2)" \
    -v ps="$(median_column "$work/$set.rakpty" 3)" -v cs="$(median_column "$work/$set.rakconv" 3)" 'BEGIN {
      printf "on a terminal / redirected: %.3fx best, %.3fx median; ", pb / cb, pm / cm
      printf "user time %+.4f s, system time %+.4f s (medians)\n", pu - cu, ps - cs }'
  echo "bytes drawn on the terminal per run: $(sort -g "$work/$set.terminal_bytes" | uniq | tr '\n' ' ')"
  paste -d' ' "$work/$set.rakpty" "$work/$set.rakconv" | awk '{ print $1 / $5 }' | sort -g |
    awk '{ v[NR] = $1 } END {
      printf "on a terminal / redirected, paired by repetition: %.3fx median (%.3fx to %.3fx)\n", median(v, NR), v[1], v[NR] }
      '"$awk_median"
}

report_set() {
  local set=$1 dir=$work/$1
  local bytes largest records
  bytes=$(expected "$dir" record_bytes)
  largest=$(expected "$dir" largest_record)
  records=$(expected "$dir" records)
  echo
  echo "== $set set: $records records, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB," \
    "largest record $(awk -v b="$largest" 'BEGIN { printf "%.2f", b / 1048576 }') MiB; $reps repetitions"
  echo "(user s and sys s: the least of the runs; peak MiB: the largest resident set of any run)"
  printf '%-8s %12s %12s %10s %10s %9s %9s %9s\n' tool "best s" "median s" "best MB/s" "med MB/s" \
    "user s" "sys s" "peak MiB"
  local tool
  for tool in $tools; do
    read -r best median < <(best_median "$work/$set.$tool" 1)
    read -r user _ < <(best_median "$work/$set.$tool" 2)
    read -r sys _ < <(best_median "$work/$set.$tool" 3)
    read -r _ rss < <(sort -g -k4,4 "$work/$set.$tool" | tail -n 1 | awk '{ print 0, $4 }')
    printf '%-8s %12.4f %12.4f %10.1f %10.1f %9.3f %9.3f %9.1f\n' "$tool" "$best" "$median" \
      "$(awk -v b="$bytes" -v t="$best" 'BEGIN { print b / 1e6 / t }')" \
      "$(awk -v b="$bytes" -v t="$median" 'BEGIN { print b / 1e6 / t }')" \
      "$user" "$sys" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
    read -r cpu_best cpu_median < <(awk '{ print $2 + $3 }' "$work/$set.$tool" | best_median - 1)
    eval "${tool}_best=$best ${tool}_median=$median ${tool}_rss=$rss"
    eval "${tool}_cpu_best=$cpu_best ${tool}_cpu_median=$cpu_median"
  done
  # shellcheck disable=SC2154  # set by the eval above
  awk -v cb="$rakconv_best" -v cm="$rakconv_median" -v pb="$cp_best" -v pm="$cp_median" \
    -v fb="$floor_best" -v fm="$floor_median" -v set="$set" \
    -v ccb="$rakconv_cpu_best" -v ccm="$rakconv_cpu_median" \
    -v fcb="$floor_cpu_best" -v fcm="$floor_cpu_median" 'BEGIN {
      printf "rakconv / cp:    %.2fx best, %.2fx median\n", cb / pb, cm / pm
      printf "rakconv / floor: %.2fx best, %.2fx median", cb / fb, cm / fm
      printf "   (target: at most 1.15x; %s)\n", (cm / fm <= 1.15 ? "met" : "MISSED")
      printf "rakconv / floor in CPU time (user + sys): %.2fx best, %.2fx median\n", ccb / fcb, ccm / fcm }'
  # Each rakconv run beside the floor run that followed it: slow spells of the
  # machine hit both, so the ratios of the pairs spread less than the times.
  paste -d' ' "$work/$set.rakconv" "$work/$set.floor" | awk '{ print $1 / $5 }' | sort -g |
    awk '{ v[NR] = $1 } END {
      printf "rakconv / floor, paired by repetition: %.2fx median (%.2fx to %.2fx)\n", median(v, NR), v[1], v[NR] }
      '"$awk_median"
  # The work rakconv adds to the floor's runs in user space (pattern scans,
  # compilations, copies), set against the floor's best time. On a virtual
  # machine that hands freed memory back to its host, the system time of the
  # page-cache writes swings widely from run to run; the user time does not.
  # shellcheck disable=SC2154
  awk -v c="$(median_column "$work/$set.rakconv" 2)" -v f="$(median_column "$work/$set.floor" 2)" \
    -v fb="$floor_best" -v n="$records" -v b="$bytes" 'BEGIN {
      e = c - f
      printf "user time beyond the floor (medians): %.3f s; added to the best floor time: %.2fx the floor\n", e, 1 + e / fb
      printf "  = %.2f us a record (target for small records: at most 8), %.3f s per GB (target for big ones: at most 0.25)\n", 1e6 * e / n, e / (b / 1e9) }'
  # shellcheck disable=SC2154
  awk -v r="$rakconv_rss" -v f="$floor_rss" -v l="$largest" 'BEGIN {
      rss = r * 1024; limit = 1.1 * l + 8 * 1048576
      printf "peak RSS: rakconv %.1f MiB = %.2fx the largest record (floor %.1f MiB); ", rss / 1048576, rss / l, f / 1024
      printf "target: at most 1.1x the largest + 8 MiB = %.1f MiB; %s\n", limit / 1048576, (rss <= limit ? "met" : "MISSED") }'
  [ "$pty" -eq 0 ] || report_terminal "$set"
}

echo "rakconv whole-run benchmark on $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine widens the spread)"
for set in $sets; do
  case "$set" in
    small) "$bin/rakgen" "$work/small" small "$small_count" >/dev/null ;;
    medium) "$bin/rakgen" "$work/medium" medium "$medium_count" >/dev/null ;;
    big) "$bin/rakgen" "$work/big" big "$big_mb" >/dev/null ;;
    *) fail "no set named $set" ;;
  esac
done

for set in $sets; do
  # One untimed round first: it checks every output, and the first write of a
  # set's files after generating it runs markedly slower than later ones.
  for tool in $tools; do
    time_tool "$set" "$tool" /dev/null
    check_outputs "$set" "$tool"
  done
  for ((rep = 1; rep <= reps; rep++)); do
    for tool in $tools; do time_tool "$set" "$tool" "$work/$set.$tool"; done
  done
  report_set "$set"
done
