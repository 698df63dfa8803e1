#!/bin/sh
# Runs a Windows program under Wine in the build's own Wine prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is made on first use; a fresh one takes Wine about 20 s, so it
# is made once, under a lock, before any program of the build runs in it.
# Without a program the script only makes the prefix.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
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
exec "$wine" "$@"
