#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own Wine prefix:
#   wine-run.sh PREFIX [--on-terminal] PROGRAM.exe [ARGUMENTS...]
# The prefix is made on first use; a fresh one takes Wine about 20 s, so it
# is made once, under a lock, before any program of the build runs in it.
# Without a program the script only makes the prefix. With --on-terminal the
# program runs on a pseudo-terminal of its own (script(1)), where Wine gives
# it a console.
#
# Now and then Wine's loader aborts the Linux process at exit, after the
# Windows program itself has ended ("Inconsistency detected by ld.so:
# dl-fini.c"). For a GoogleTest program (an argument that starts with
# --gtest_) the output is checked for that abort and nothing else is
# forgiven: a run whose every test passed, as its closing summary says, and
# whose output then ends in the abort is counted as passed; a listing of the
# tests that ends in it is listed again (up to three times in all). Each such
# case prints a line that says so, and adds it to wine-exit-aborts.log beside
# the prefix, which the test command counts.
set -u
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
# RAK_WINE: another loader in its place, for the runner's own test.
wine=${RAK_WINE:-/usr/lib/wine/wine64}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 || true
      # The registry is written when the prefix's wineserver stops.
      /usr/lib/wine/wineserver -w
    fi
  ) 9>"$prefix.lock"
fi
[ $# -eq 0 ] && exit 0

on_terminal=false
if [ "$1" = --on-terminal ]; then
  on_terminal=true
  shift
fi

run_program() {
  if $on_terminal; then
    # script(1) takes one command line: every word quoted for the shell.
    script -qec "$(printf '%q ' "$wine" "$@")" /dev/null
  else
    "$wine" "$@"
  fi
}

is_test_program=false
is_listing=false
for argument in "$@"; do
  case $argument in
    --gtest_list_tests) is_test_program=true is_listing=true ;;
    --gtest_*) is_test_program=true ;;
  esac
done
if ! $is_test_program; then
  $on_terminal || exec "$wine" "$@"
  run_program "$@"
  exit
fi

output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
# The output as text: on a terminal Wine's console draws it with escape
# sequences around each character, moves the cursor for blanks and ends lines
# with CR LF.
output_text() {  # [file]
  sed -e $'s/\e\\[?25[hl]//g' -e $'s/\e\\[[0-9]*C/ /g' -e $'s/\e\\[[0-9;]*[A-Za-z]//g' \
    -e $'s/\r//g' "${1:-$output}"
}
# The last line of the output (or of FILE) is Wine's abort at exit.
ends_in_exit_abort() {  # [file]
  output_text "$@" | tail -n 1 | grep -q '^Inconsistency detected by ld\.so: dl-fini\.c'
}
# GoogleTest's closing summary: every test that ran passed.
every_test_passed() {
  output_text | grep -q '^\[ *PASSED *\] ' && ! output_text | grep -q '^\[ *FAILED *\] '
}
note_exit_abort() {  # what was done about it
  local line="wine-run.sh: Wine's loader aborted at exit (dl-fini.c) after $(basename "$1")"
  line+=" ${*:2}"
  echo "$line"
  echo "$line" >>"$(dirname "$prefix")/wine-exit-aborts.log"
}

if ! $is_listing; then
  for attempt in 1 2 3; do
    # A test run's output is shown as it comes.
    run_program "$@" 2>&1 | tee "$output"
    status=${PIPESTATUS[0]}
    # A test program that printed nothing at all ran no test: Wine did not
    # start it (now and then, under load). Started again, and noted.
    if [ "$status" -ne 0 ] && [ ! -s "$output" ] && [ "$attempt" -lt 3 ]; then
      line="wine-run.sh: Wine did not start $(basename "$1") (status $status, no output): started again"
      echo "$line"
      echo "$line" >>"$(dirname "$prefix")/wine-start-failures.log"
      continue
    fi
    if [ "$status" -ne 0 ] && ends_in_exit_abort && every_test_passed; then
      note_exit_abort "$1" "had passed every test: counted as passed"
      exit 0
    fi
    exit "$status"
  done
fi
# A listing is shown once, the one that ended well, since its reader takes
# every line of its standard output.
for attempt in 1 2 3; do
  run_program "$@" >"$output" 2>"$errors"
  status=$?
  if [ "$status" -eq 0 ] || ! ends_in_exit_abort "$errors" || [ "$attempt" -eq 3 ]; then
    cat "$output"
    cat "$errors" >&2
    exit "$status"
  fi
  note_exit_abort "$1" "had listed its tests: listed again" >&2
done
