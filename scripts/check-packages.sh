#!/usr/bin/env bash
# Checks the packages in build/packages/ (scripts/package.sh) as a user meets
# them, against the release, aarch64 and windows builds they were made from:
#  - each .deb (amd64, and arm64 from the aarch64 cross build): its fields and
#    file list, stripped programs, compressed manual pages that render without
#    a warning; unpacked into a temporary root (dpkg-deb -x), its rakconv
#    converts its bundled example exactly as the build's rakconv does (files,
#    times, log, standard output, exit status), the arm64 one under qemu;
#    its shell completions load in bash, zsh and fish and complete as they
#    should (scripts/check-completions.sh); lintian finds no error (when it is
#    installed);
#  - the .tar.gz: the same files as the amd64 .deb;
#  - the .zip: its files; the Windows guide README.txt, LICENSE.txt and the
#    manual pages as text in manual\, all with CR LF line ends; stripped .exe
#    files carrying their version information and manifest and importing only
#    KERNEL32.dll and msvcrt.dll; unpacked, its rakconv.exe converts the
#    example under Wine exactly as the build's rakconv does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}
# The lines of two listings differ: say how, and fail.
same_lines() {  # what, expected file, actual file
  diff -u "$2" "$3" >&2 || fail "$1 differs from what is expected (- expected, + found)"
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/release/CPackConfig.cmake)
[ -n "$version" ] || fail "no version in build/release/CPackConfig.cmake"
packages=build/packages
deb=$packages/rakconv_${version}_amd64.deb
arm_deb=$packages/rakconv_${version}_arm64.deb
tgz=$(ls "$packages"/rakconv-"$version"-linux-*.tar.gz)
zip=$packages/rakconv-$version-win64.zip
for package in "$deb" "$arm_deb" "$tgz" "$zip"; do
  [ -f "$package" ] || fail "$package is missing"
done
# The arm64 programs run under qemu's user-mode emulator.
arm_runner=(qemu-aarch64 -L /usr/aarch64-linux-gnu)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What the packages must hold: the programs the release build made, a
# manual page for each page in man/, the documents and the example.
programs=()
for program in rakconv rakpattern rakplan; do
  [ -x "build/release/bin/$program" ] && programs+=("$program")
done
example_files() {  # prefix
  (cd examples && find . -type f ! -name make-examples.sh ! -name '.*' -printf "$1%P\n")
}
{
  for program in "${programs[@]}"; do echo "usr/bin/$program"; done
  for page in man/*.1; do echo "usr/share/man/man1/$(basename "$page").gz"; done
  for table in completions/*.options; do
    program=$(basename "$table" .options)
    echo "usr/share/bash-completion/completions/$program"
    echo "usr/share/zsh/vendor-completions/_$program"
    echo "usr/share/fish/vendor_completions.d/$program.fish"
  done
  for doc in README.md LICENSE CHANGELOG.md copyright changelog.gz; do
    echo "usr/share/doc/rakconv/$doc"
  done
  example_files usr/share/doc/rakconv/examples/
} | sort >"$scratch/deb-expected"
{
  for program in "${programs[@]}"; do echo "$program.exe"; done
  echo README.txt
  echo LICENSE.txt
  for page in man/*.1; do echo "manual/$(basename "$page" .1).txt"; done
  example_files examples/
} | sort >"$scratch/zip-expected"

# Checks one .deb and leaves it unpacked in ROOT.
check_deb() {  # package, architecture, root, command that runs its programs [words...]
  local deb=$1 architecture=$2 deb_root=$3
  shift 3
  local run=("$@")
  echo "=== the Debian package: $deb"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = rakconv ] || fail "Package is '$(field Package)'"
  [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
  [ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)'"
  [ "$(field Section)" = utils ] || fail "Section is '$(field Section)', not utils"
  [[ "$(field Depends)" == *"libc6 (>="* && "$(field Depends)" != *cross* &&
     "$(field Depends)" != *:* ]] ||
    fail "Depends '$(field Depends)' was not computed from the programs"
  [ "$(field Description | wc -l)" -ge 5 ] || fail "the Description has no real text"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  dpkg-deb -c "$deb" >"$scratch/deb-listing"
  awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$scratch/deb-listing" | sort >"$scratch/deb-files"
  same_lines "the .deb's file list" "$scratch/deb-expected" "$scratch/deb-files"
  if awk '$2 != "root/root" { found = 1 } END { exit !found }' "$scratch/deb-listing"; then
    fail "files in the .deb not owned by root"
  fi

  dpkg-deb -x "$deb" "$deb_root"
  for program in "${programs[@]}"; do
    file "$deb_root/usr/bin/$program" | grep -q ', stripped' || fail "usr/bin/$program is not stripped"
  done
  [ "$("${run[@]}" "$deb_root/usr/bin/rakpattern" --version)" = "rakpattern $version" ] ||
    fail "rakpattern --version does not print $version"
  grep -q '^Copyright: 2026 the rakconv authors$' "$deb_root/usr/share/doc/rakconv/copyright" ||
    fail "the copyright file names no copyright"
  for page in "$deb_root"/usr/share/man/man1/*.gz "$deb_root/usr/share/doc/rakconv/changelog.gz"; do
    # gzip -9n: best compression, no file name, no time stamp.
    description=$(file "$page")
    [[ "$description" == *"max compression"* && "$description" != *"last modified"* &&
       "$description" != *'was "'* ]] || fail "$page is not compressed with gzip -9n: $description"
  done
  for page in "$deb_root"/usr/share/man/man1/*.gz; do
    # As lintian reads them: any warning fails.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
    zcat "$page" | groff -man -ww -z 2>&1 | { ! grep .; } || fail "groff warns on $(basename "$page")"
    ! zgrep -q '@[A-Z_]*@' "$page" || fail "$(basename "$page") holds an unfilled @NAME@"
    # A page whose source takes the version from the build must show it.
    if grep -q '@PROJECT_VERSION@' "man/$(basename "$page" .gz)"; then
      MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "rakconv $version" ||
        fail "$(basename "$page") does not name version $version"
    fi
  done
  diff -r "$deb_root/usr/share/doc/rakconv/examples" examples -x make-examples.sh -x .gitattributes ||
    fail "the .deb's example is not the bundled one"
}

check_deb "$deb" amd64 "$scratch/deb-root"
deb_root=$scratch/deb-root
bash scripts/check-completions.sh "$deb_root"
# The arm64 package holds the same documents, pages and completions.
check_deb "$arm_deb" arm64 "$scratch/arm-deb-root" "${arm_runner[@]}"
diff -r "$deb_root/usr/share" "$scratch/arm-deb-root/usr/share" ||
  fail "the arm64 .deb's usr/share differs from the amd64 one's"
file "$scratch/arm-deb-root/usr/bin/rakconv" | grep -q 'ARM aarch64' ||
  fail "the arm64 .deb's rakconv is not an aarch64 program"

echo "=== the .tar.gz: $tgz"
mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz"
tgz_top=$(ls "$scratch/tgz")
(cd "$scratch/tgz/$tgz_top" && find . ! -type d -printf 'usr/%P\n' | sort) >"$scratch/tgz-files"
same_lines "the .tar.gz's file list" "$scratch/deb-files" "$scratch/tgz-files"
while read -r file; do
  cmp -s "$scratch/tgz/$tgz_top/${file#usr/}" "$deb_root/$file" ||
    fail "$file differs between the .tar.gz and the .deb"
done <"$scratch/deb-files"

echo "=== the Windows package: $zip"
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$root/$zip")
zip_root=$scratch/zip/rakconv-$version-win64
[ -d "$zip_root" ] || fail "the .zip does not hold the folder rakconv-$version-win64"
(cd "$zip_root" && find . ! -type d -printf '%P\n' | sort) >"$scratch/zip-files"
same_lines "the .zip's file list" "$scratch/zip-expected" "$scratch/zip-files"
# Texts as a Windows editor shows them: every line ended by CR LF.
manual_texts=()
for page in man/*.1; do manual_texts+=("manual/$(basename "$page" .1).txt"); done
for text in README.txt LICENSE.txt "${manual_texts[@]}"; do
  [ "$(grep -c -v $'\r$' "$zip_root/$text" || true)" -eq 0 ] || fail "$text has lines not ended by CR LF"
done
tr -d '\r' <"$zip_root/LICENSE.txt" | cmp -s - LICENSE || fail "LICENSE.txt is not LICENSE"
sed "s/@PROJECT_VERSION@/$version/g" docs/README-windows.txt >"$scratch/README.txt"
tr -d '\r' <"$zip_root/README.txt" | cmp -s - "$scratch/README.txt" ||
  fail "README.txt is not docs/README-windows.txt with the version filled in"
! grep -q -E 'sudo|apt |/usr/|```' "$zip_root/README.txt" || fail "README.txt speaks of Linux or Markdown"
for text in "${manual_texts[@]}"; do
  page=man/$(basename "$text" .txt).1
  # Plain ASCII: no bold or underlining by backspaces, no escape sequences.
  ! LC_ALL=C grep -q -P '[^\x20-\x7e\r]' "$zip_root/$text" || fail "$text holds bytes other than plain text"
  grep -q $'^NAME\r$' "$zip_root/$text" || fail "$text has no NAME section"
  if grep -q '@PROJECT_VERSION@' "$page"; then
    grep -q "rakconv $version" "$zip_root/$text" || fail "$text does not name version $version"
  fi
done
diff -r "$zip_root/examples" examples -x make-examples.sh -x .gitattributes || fail "the .zip's example is not the bundled one"
objdump=x86_64-w64-mingw32-objdump
windres=x86_64-w64-mingw32-windres
for program in "${programs[@]}"; do
  exe=$zip_root/$program.exe
  imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$program.exe imports $imports"
  ! "$objdump" -h "$exe" | grep -q '\.debug' || fail "$program.exe is not stripped"
  "$objdump" -t "$exe" | grep -q '^\[' && fail "$program.exe still has its symbol table"
  # The resources as the resource compiler reads them back.
  "$windres" -i "$exe" -O rc -o "$scratch/$program.rc"
  for entry in "FileVersion\", \"$version\"" "ProductVersion\", \"$version\"" \
      "ProductName\", \"rakconv\"" "OriginalFilename\", \"$program.exe\"" \
      'FileDescription' 'LegalCopyright", "Copyright (c) 2026 the rakconv authors'; do
    grep -q "VALUE \"$entry" "$scratch/$program.rc" || fail "$program.exe has no version entry $entry"
  done
  # The manifest, resource 1 of type 24 (RT_MANIFEST), is stored as its text.
  grep -q '^1 24' "$scratch/$program.rc" || fail "$program.exe has no application manifest"
  for setting in 'level="asInvoker"' '<longPathAware' '>true</longPathAware>' \
      '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    grep -q -F "$setting" "$exe" || fail "$program.exe's manifest lacks $setting"
  done
done

echo "=== the example, converted by the build and by each package"
# One run of the example in a fresh copy, records stamped with a fixed time;
# afterwards the copy holds what the run printed (stdout), its exit status
# and the converted files' names, sizes and times (listing), taken before
# anything reads the files again (a read may move a last-access time).
convert_example() {  # folder, converter [arguments...]
  local folder=$1
  shift
  cp -r examples "$folder"
  rm "$folder/make-examples.sh" "$folder/.gitattributes"
  find "$folder/cache" -type f -name '*.dat' -exec touch -d '2024-03-01 12:34:56.789123 UTC' {} +
  local status=0
  (cd "$folder" && "$@" >stdout 2>/dev/null) || status=$?
  echo "$status" >"$folder/status"
  # The log and the folder carry the time of the run; the converted files
  # their records' times.
  (cd "$folder/out" && find . -type f ! -name errorlog.txt -printf '%P %s %T@ %A@\n' | sort) \
    >"$folder/listing"
}
wine_prefix=$(sed -n 's/^RAK_WINE_PREFIX:PATH=//p' build/windows/CMakeCache.txt)
convert_example "$scratch/run-build" "$root/build/release/bin/rakconv"
convert_example "$scratch/run-deb" "$deb_root/usr/bin/rakconv"
convert_example "$scratch/run-arm-deb" "${arm_runner[@]}" "$scratch/arm-deb-root/usr/bin/rakconv"
convert_example "$scratch/run-zip" "$root/cmake/wine-run.sh" "$wine_prefix" "$zip_root/rakconv.exe"
[ "$(cat "$scratch/run-build/status")" = 0 ] || fail "the build's rakconv ended with $(cat "$scratch/run-build/status")"
[ -s "$scratch/run-build/out/errorlog.txt" ] || fail "the example logged nothing"
for run in deb arm-deb zip; do
  for result in status stdout listing; do
    cmp -s "$scratch/run-build/$result" "$scratch/run-$run/$result" || {
      diff "$scratch/run-build/$result" "$scratch/run-$run/$result" >&2 || true
      fail "the $run package's rakconv gives another $result than the build's"
    }
  done
  diff -r "$scratch/run-build/out" "$scratch/run-$run/out" ||
    fail "the $run package's rakconv converts the example otherwise than the build's"
done
echo "the example: $(wc -l <"$scratch/run-build/listing") converted files and the log, the same from the build, both .deb and the .zip"

if command -v lintian >/dev/null; then
  echo "=== lintian"
  for package in "$deb" "$arm_deb"; do
    lintian --fail-on error --display-info "$package" || fail "lintian reports an error on $package"
  done
else
  echo "=== lintian is not installed: skipped"
fi
echo "Packages checked."
