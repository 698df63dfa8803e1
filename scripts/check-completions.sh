#!/usr/bin/env bash
# Checks that each program's table of options names every option its --help
# shows, then loads the shell completions of an installed tree in bash, zsh
# and fish, as each shell finds them, and checks what completing a few
# command lines offers:
#   bash scripts/check-completions.sh ROOT    (ROOT/usr/share/... as a package installs)
# Each case is a command line, the words it must offer and the words it must
# not; they run in a folder that holds the folder "data" and the file
# "dump.txt", which no option takes.
set -euo pipefail
root=$(cd "$1" && pwd)
share=$root/usr/share
# The programs themselves are found as installed: fish completes only a
# command it can find.
export PATH=$root/usr/bin:$PATH
cd "$(dirname "$0")"
here=$PWD

fail() {
  echo "completion check FAILED: $*" >&2
  exit 1
}

cases=(
  $'rakconv --\t--help --version\tdump.txt'
  $'rakconv \t\tdump.txt data --help'
  $'rakplan --\t--csv --verify --log --help\t--version dump.txt'
  $'rakplan -C d\tdata\tdump.txt'
  $'rakplan \t\tdump.txt data'
  $'rakpattern --f\t--find\t--csv'
  $'rakpattern --find x --\t--attributes --version\t--split --each'
  $'rakpattern -a \tg gim\tdump.txt'
  $'rakpattern -- \t\tdump.txt --find'
)

# Each program's table names every option its --help shows, so that an
# option added to a program and not to its table fails here.
for table in "$here"/../completions/*.options; do
  program=$(basename "$table" .options)
  for option in $("$program" --help | grep -oE '(^|[][ |(,])--?[A-Za-z][A-Za-z-]*' |
                  sed -E 's/^[][ |(,]//' | sort -u); do
    grep -q -E "^([^[:space:]]+ )*$option[[:space:]]" "$table" ||
      fail "$program --help names $option, which completions/$program.options lacks"
  done
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/data"
touch "$scratch/dump.txt"
cd "$scratch"

# What each shell offers for a line (the line without its trailing blank is
# cut into words; a trailing blank starts an empty word).
offered_by_bash() {  # line
  bash --norc --noprofile -c '
    program=${1%% *}
    . "$2/bash-completion/completions/$program"
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMP_LINE=$1 COMP_POINT=${#1}
    function=$(complete -p "$program" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    "$function" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' bash "$1" "$share"
}
offered_by_fish() {  # line
  fish --no-config -c "set -p fish_complete_path $share/fish/vendor_completions.d
    complete -C '$1'"
}
# zsh completes only in its line editor: an interactive zsh on a
# pseudo-terminal gets the line and a tab, and what it draws is read back.
offered_by_zsh() {  # line
  zsh -f "$here/zsh-complete.zsh" "$share/zsh/vendor-completions" "$1"
}

for shell in bash zsh fish; do
  command -v "$shell" >/dev/null || fail "$shell is not installed"
  for entry in "${cases[@]}"; do
    line=${entry%%$'\t'*} rest=${entry#*$'\t'}
    wanted=${rest%%$'\t'*} unwanted=${rest#*$'\t'}
    offered=$("offered_by_$shell" "$line" | tr -d '\r')
    for word in $wanted; do
      grep -q -w -F -e "$word" <<<"$offered" ||
        fail "$shell: '$line' does not offer $word; it offers: $offered"
    done
    for word in $unwanted; do
      ! grep -q -w -F -e "$word" <<<"$offered" ||
        fail "$shell: '$line' offers $word; it offers: $offered"
    done
  done
  echo "$shell: ${#cases[@]} command lines complete as they should"
done
