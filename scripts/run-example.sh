#!/usr/bin/env bash
# Builds the converter and runs it on the bundled example cache, in a fresh
# copy of examples/ (./example-run), then shows what it made.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
require_packages cmake make g++

cmake --preset app >/dev/null
# JOBS=<n> builds with n jobs instead of one per processor.
cmake --build --preset app -j "${JOBS:-$(nproc)}"

rm -rf example-run
cp -r examples example-run
cd example-run
# A checkout gives every record the time of the checkout; a fixed time in the
# past shows that the converted files carry their record's times.
find cache -type f -name '*.dat' -exec touch -d '2024-03-01 12:34:56.789123 UTC' {} +
set +e
../build/app/bin/rakconv
status=$?
set -e

echo
export TZ=UTC
echo "rakconv ended with exit status $status in $(pwd)"
echo "settings: $(pwd)/setting.txt    records listed in: $(pwd)/target.txt"
outbase=$(sed -n 's/^outbase=//p' setting.txt | tail -n 1 | tr -d '\r')
outbase=${outbase:-out}
echo
echo "Converted files in $(pwd)/$outbase:"
ls -l --time-style=+"%Y-%m-%d %H:%M:%S.%3N UTC" "$outbase"
if [ -f "$outbase/errorlog.txt" ]; then
  echo
  echo "The error log, $(pwd)/$outbase/errorlog.txt:"
  tr -d '\r' < "$outbase/errorlog.txt"
fi
