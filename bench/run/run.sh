#!/usr/bin/env bash
# Times whole conversion runs on synthetic caches, beside cp of the same
# record files, beside rakfloor (the block reads and the one write per record
# that any conversion must do, through the project's file services) and
# beside rakrawfloor (the same calls made straight on the system, with one
# buffer for the run), in the same session, and reports MB/s, the ratios, the
# user time beyond the floors and the peak memory.
#
#   bench/run/run.sh [--reps N] [--small-count N] [--medium-count N] [--big-mb N]
#                    [--sets "small medium big"] [--work FOLDER | --tmpfs] [--pty] [--wine] [--keep]
#
# With --pty, rakconv is also timed with its standard error on a
# pseudo-terminal ("rakpty": the progress line and the summary drawn, as for a
# person at a terminal) and set beside the redirected runs.
#
# With --wine, the Windows cross-build of rakconv ("rakexe": rakconv.exe) and
# of the raw floor ("rawexe": rakrawfloor.exe, the kernel32 calls) are timed
# too, under Wine, in a Wine prefix of the session's own with its wineserver
# kept running, and set beside each other.
#
# It builds the bench preset (build/bench), record_checks_bench included, and
# with --wine the Windows programs in build/bench-windows (mingw-w64); with
# RAK_BENCH_BIN=<folder> (and RAK_BENCH_WINBIN=<folder>) it uses the programs
# in those folders instead. RAK_BUILD_JOBS sets the build's parallel jobs.
#
# The runs are interleaved (rakconv, raw floor, floor, cp, ...; each
# repetition starting one program later) after one untimed round, so that
# slow spells of the machine hit every program of a repetition alike and no
# program always follows the same one, and each figure is the best and the median
# of --reps runs (7 by default). Three sets (rakgen.cpp): "small"
# (--small-count records of 1-10 KB), "medium" (--medium-count records of
# 5-200 KB) and "big" (200 records, --big-mb MB in all, three of them with
# bodies of 50 MiB without CR or LF). The caches live in a fresh folder
# under the work folder (--work, else $RAK_BENCH_WORK, else $TMPDIR, else
# /tmp) that is removed at the end (unless --keep); --tmpfs puts it on
# /dev/shm, a tmpfs, where the kernel's part of a run is cheap and the
# user-space cost shows. The report names the file system. Timings are warm-cache:
# the generator has just written the records, so they are read from memory;
# every output folder is removed and the disk synced before each timed
# command, outside the timing.
set -euo pipefail

reps=7
small_count=50000
medium_count=2000
big_mb=1000
sets="small medium big"
keep=0
pty=0
wine=0
work_parent=${RAK_BENCH_WORK:-${TMPDIR:-/tmp}}
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps=$2; shift 2 ;;
    --small-count) small_count=$2; shift 2 ;;
    --medium-count) medium_count=$2; shift 2 ;;
    --sets) sets=$2; shift 2 ;;
    --big-mb) big_mb=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --work) work_parent=$2; shift 2 ;;
    --tmpfs) work_parent=/dev/shm; shift ;;
    --pty) pty=1; shift ;;
    --wine) wine=1; shift ;;
    *) echo "usage: $0 [--reps N] [--small-count N] [--medium-count N] [--big-mb N] [--sets LIST] [--work FOLDER | --tmpfs] [--pty] [--wine] [--keep]" >&2; exit 2 ;;
  esac
done

tools="rakconv raw floor cp"
[ "$pty" -eq 0 ] || tools="$tools rakpty"
[ "$wine" -eq 0 ] || tools="$tools rakexe rawexe"

repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
jobs=${RAK_BUILD_JOBS:-$(nproc)}
if [ -n "${RAK_BENCH_BIN:-}" ]; then
  # Programs built elsewhere (a profiling build, say); nothing is built.
  bin=$(cd "$RAK_BENCH_BIN" && pwd)
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$jobs" --target rakconv rakgen rakfloor rakrawfloor raktime record_checks_bench >/dev/null
  bin=$repo/build/bench/bin
fi
if [ "$wine" -eq 1 ]; then
  if [ -n "${RAK_BENCH_WINBIN:-}" ]; then
    winbin=$(cd "$RAK_BENCH_WINBIN" && pwd)
  else
    cmake -S . -B build/bench-windows --toolchain cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DRAK_BUILD_BENCH=ON -DRAK_BUILD_TESTS=OFF >/dev/null
    cmake --build build/bench-windows -j "$jobs" --target rakconv rakrawfloor >/dev/null
    winbin=$repo/build/bench-windows/bin
  fi
fi

[ -d "$work_parent" ] || { echo "run.sh: no work folder $work_parent" >&2; exit 2; }
work=$(mktemp -d "$work_parent/rakbench.XXXXXX")
wine_loader=/usr/lib/wine/wine64
stop_wine() { [ "$wine" -eq 0 ] || WINEPREFIX=$work/wine /usr/lib/wine/wineserver -k 2>/dev/null || true; }
if [ "$keep" -eq 1 ]; then
  echo "keeping $work"
  trap stop_wine EXIT
else
  trap 'stop_wine; rm -rf "$work"' EXIT
fi
if [ "$wine" -eq 1 ]; then
  # One prefix and one wineserver for the session, made and started before
  # any timing, so that no run pays for them.
  export WINEPREFIX=$work/wine WINEDEBUG=-all
  "$wine_loader" wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w  # the one wineboot started, gone
  /usr/lib/wine/wineserver -p
fi

# The value of `key` in a set's expected.txt.
expected() { awk -v k="$2" '$1 == k { print $2 }' "$1/expected.txt"; }

# Bytes and count of the regular files under a folder.
tree_bytes() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
tree_files() { find "$1" -type f | wc -l; }

fail() { echo "run.sh: $*" >&2; exit 1; }

# Runs one tool once on a set; appends "wall user sys maxrss_kb minflt" to
# the file $3.
time_tool() {
  local set=$1 tool=$2 results=$3 dir=$work/$1 line status
  rm -rf "$dir/out" "$dir/cpout" "$dir/floorout" "$dir/rawout" "$dir/rawexeout"
  case "$tool" in
    floor) mkdir "$dir/floorout" ;;
    raw) mkdir "$dir/rawout" ;;
    rawexe) mkdir "$dir/rawexeout" ;;
  esac
  sync
  case "$tool" in
    rakconv) line=$("$bin/raktime" "$dir" "$bin/rakconv") ;;
    rakpty) line=$("$bin/raktime" --stderr-on-terminal "$dir" "$bin/rakconv") ;;
    cp) line=$("$bin/raktime" "$dir" cp -R cache cpout) ;;
    floor) line=$("$bin/raktime" "$dir" "$bin/rakfloor" cache target.txt floorout) ;;
    raw) line=$("$bin/raktime" "$dir" "$bin/rakrawfloor" cache target.txt rawout) ;;
    rakexe) line=$("$bin/raktime" "$dir" "$wine_loader" "$winbin/rakconv.exe") ;;
    rawexe) line=$("$bin/raktime" "$dir" "$wine_loader" "$winbin/rakrawfloor.exe" cache target.txt rawexeout) ;;
  esac
  status=$(awk '{ print $10 }' <<<"$line")
  [ "$tool" != rakpty ] || awk '{ print $14 }' <<<"$line" >>"$work/$set.terminal_bytes"
  [ "$status" = 0 ] || fail "$tool on the $set set ended with status $status"
  awk '{ print $2, $4, $6, $8, $12 }' <<<"$line" >>"$results"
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
    raw) [ "$(tree_bytes "$dir/rawout")" = "$record_bytes" ] || fail "rakrawfloor copied the wrong number of bytes" ;;
    rawexe) [ "$(tree_bytes "$dir/rawexeout")" = "$record_bytes" ] || fail "rakrawfloor.exe copied the wrong number of bytes" ;;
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
  paste -d' ' "$work/$set.rakpty" "$work/$set.rakconv" | awk '{ print $1 / $6 }' | sort -g |
    awk '{ v[NR] = $1 } END {
      printf "on a terminal / redirected, paired by repetition: %.3fx median (%.3fx to %.3fx)\n", median(v, NR), v[1], v[NR] }
      '"$awk_median"
}

# One program beside a floor, on a set: the ratios of the wall times (best to
# best, median to median, and paired by repetition), of the CPU times, the
# user time beyond the floor and the page faults. With a target ratio, the
# targets are checked: at most that ratio (medians), and
# user time beyond the floor of at most 3 us a small record and 0.15 s per GB
# of big records.
compare() {
  local set=$1 program=$2 floor=$3 target=${4:-} records bytes
  records=$(expected "$work/$set" records)
  bytes=$(expected "$work/$set" record_bytes)
  paste -d' ' "$work/$set.$program" "$work/$set.$floor" |
    awk -v set="$set" -v p="$program" -v f="$floor" -v target="$target" -v n="$records" -v b="$bytes" '
    { pw[NR] = $1; fw[NR] = $6; pu[NR] = $2; fu[NR] = $7; pc[NR] = $2 + $3; fc[NR] = $7 + $8
      pf[NR] = $5; ff[NR] = $10; r[NR] = $1 / $6 }
    function sorted(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    }
    function med(v, n) { return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    END {
      sorted(pw, NR); sorted(fw, NR); sorted(pu, NR); sorted(fu, NR); sorted(pc, NR); sorted(fc, NR)
      sorted(pf, NR); sorted(ff, NR); sorted(r, NR)
      ratio = med(pw, NR) / med(fw, NR)
      printf "%s / %s: %.3fx median, %.3fx best; paired %.3fx median (%.3fx to %.3fx); CPU time %.3fx (medians)",
        p, f, ratio, pw[1] / fw[1], med(r, NR), r[1], r[NR], med(pc, NR) / med(fc, NR)
      if (target != "") printf "   [target: at most %.2fx: %s]", target, (ratio <= target ? "met" : "MISSED")
      printf "\n"
      e = med(pu, NR) - med(fu, NR)
      printf "  user time beyond %s (medians): %.4f s = %.2f us a record, %.3f s per GB", f, e, 1e6 * e / n, e / (b / 1e9)
      if (target != "" && set == "small") printf "   [target: at most 3 us a record: %s]", (1e6 * e / n <= 3 ? "met" : "MISSED")
      if (target != "" && set == "big") printf "   [target: at most 0.15 s per GB: %s]", (e / (b / 1e9) <= 0.15 ? "met" : "MISSED")
      printf "\n  page faults (medians): %s %d, %s %d\n", p, med(pf, NR), f, med(ff, NR)
    }'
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
  echo "load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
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
    eval "${tool}_best=$best ${tool}_median=$median ${tool}_rss=$rss"
  done
  # shellcheck disable=SC2154  # set by the eval above
  awk -v cb="$rakconv_best" -v cm="$rakconv_median" -v pb="$cp_best" -v pm="$cp_median" 'BEGIN {
      printf "rakconv / cp: %.2fx best, %.2fx median\n", cb / pb, cm / pm }'
  compare "$set" rakconv raw 1.10
  compare "$set" rakconv floor
  compare "$set" floor raw
  [ "$wine" -eq 0 ] || compare "$set" rakexe rawexe 1.10
  # shellcheck disable=SC2154
  awk -v r="$rakconv_rss" -v f="$raw_rss" -v l="$largest" 'BEGIN {
      rss = r * 1024; limit = 1.1 * l + 8 * 1048576
      printf "peak RSS: rakconv %.1f MiB = %.2fx the largest record (raw floor %.1f MiB); ", rss / 1048576, rss / l, f / 1024
      printf "target: at most 1.1x the largest + 8 MiB = %.1f MiB; %s\n", limit / 1048576, (rss <= limit ? "met" : "MISSED") }'
  # shellcheck disable=SC2154
  [ "$wine" -eq 0 ] || awk -v r="$rakexe_rss" -v f="$rawexe_rss" -v l="$largest" 'BEGIN {
      printf "peak RSS under Wine: rakconv.exe %.1f MiB, rakrawfloor.exe %.1f MiB (Wine itself included); ", r / 1024, f / 1024
      printf "beyond the raw floor: %.1f MiB\n", (r - f) / 1024 }'
  [ "$pty" -eq 0 ] || report_terminal "$set"
}

echo "rakconv whole-run benchmark on $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine widens the spread)"
echo "work folder: $work ($(stat -f -c %T "$work") file system)"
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
  # Each repetition starts one program later in the list, so that no program
  # always follows the same one (and the removal of its output).
  read -r -a order <<<"$tools"
  for ((rep = 1; rep <= reps; rep++)); do
    for ((at = 0; at < ${#order[@]}; at++)); do
      tool=${order[(at + rep - 1) % ${#order[@]}]}
      time_tool "$set" "$tool" "$work/$set.$tool"
    done
  done
  report_set "$set"
done
