#!/usr/bin/env bash
# The Wine runner forgives Wine's abort at exit and nothing else:
#   bash wine_run_test.sh PATH/TO/wine-run.sh
# A stand-in for Wine runs each "program", a shell script that prints what
# a test program printed and ends as it ended.
set -euo pipefail
runner=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/wine-prefix
mkdir "$prefix"
touch "$prefix/system.reg"  # a prefix made before
printf '#!/bin/sh\nexec sh "$@"\n' >"$scratch/wine"
chmod +x "$scratch/wine"
export RAK_WINE=$scratch/wine
aborts=$scratch/wine-exit-aborts.log
abort='Inconsistency detected by ld.so: dl-fini.c: 92: _dl_fini: Assertion failed'
passed='[  PASSED  ] 3 tests.'
failed='[  FAILED  ] Suite.Case'
failures=0

# Each case: its name, what the program prints (its lines separated by |;
# the abort on standard error), its exit status, the arguments it gets, the status the runner must give and
# how many aborts it must note.
check() {  # name, lines, status, arguments, expected status, expected notes
  local name=$1 lines=$2 status=$3 arguments=$4 want_status=$5 want_notes=$6
  local program=$scratch/program.exe
  {
    echo '#!/bin/sh'
    local line
    IFS='|' read -r -a lines <<<"$lines"
    for line in "${lines[@]}"; do
      # As Wine's loader writes it: on standard error, after the program's output.
      if [ "$line" = "$abort" ]; then
        echo "echo '$line' >&2"
      else
        echo "echo '$line'"
      fi
    done
    echo "exit $status"
  } >"$program"
  rm -f "$aborts"
  local got=0
  # shellcheck disable=SC2086
  bash "$runner" "$prefix" "$program" $arguments >"$scratch/output" 2>&1 || got=$?
  local notes=0
  [ -f "$aborts" ] && notes=$(wc -l <"$aborts")
  if [ "$got" != "$want_status" ] || [ "$notes" != "$want_notes" ]; then
    echo "FAILED: $name: status $got (wanted $want_status), $notes notes (wanted $want_notes)"
    sed 's/^/  | /' "$scratch/output"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "a passing run" "$passed" 0 --gtest_filter=A.B 0 0
check "a failing run" "$failed" 1 --gtest_filter=A.B 1 0
check "a passing run, then the abort" "$passed|$abort" 127 --gtest_filter=A.B 0 1
check "a failing run, then the abort" "$passed|$failed|$abort" 127 --gtest_filter=A.B 127 0
check "the abort before the summary" "[ RUN      ] A.B|$abort" 127 --gtest_filter=A.B 127 0
check "the abort, then more output" "$passed|$abort|more" 127 --gtest_filter=A.B 127 0
check "another program's abort" "$passed|$abort" 127 "" 127 0
check "a listing that always aborts" "A.|  B|$abort" 127 --gtest_list_tests 127 2

# A listing that aborts once is listed again, and shown once.
cat >"$scratch/program.exe" <<EOF2
#!/bin/sh
echo "A."
echo "  B"
if [ ! -f "$scratch/listed" ]; then
  touch "$scratch/listed"
  echo "$abort" >&2
  exit 127
fi
EOF2
rm -f "$aborts"
got=0
bash "$runner" "$prefix" "$scratch/program.exe" --gtest_list_tests >"$scratch/output" 2>/dev/null || got=$?
if [ "$got" = 0 ] && [ "$(cat "$scratch/output")" = $'A.\n  B' ] && [ "$(wc -l <"$aborts")" = 1 ]; then
  echo "ok: a listing that aborts once"
else
  echo "FAILED: a listing that aborts once: status $got, output:"
  sed 's/^/  | /' "$scratch/output"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
