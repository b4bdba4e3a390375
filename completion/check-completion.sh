#!/bin/bash
# Drives the bash completion of dovi-cli as bash-completion loads it (by
# the command's name, from a completions folder on XDG_DATA_DIRS) and checks
# what a few command lines complete to; the options offered must be those
# of --help.
# The zsh completion is not run here (no zsh on the test machines); it
# must name the same options, though.
# Usage: check-completion.sh DOVI-CLI BASH-COMPLETION ZSH-COMPLETION
set -u
cli=$(realpath "$1")
file=$2
zsh_file=$3
fails=0
passes=0
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

# shellcheck source=/dev/null
. /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
mkdir -p "$T/share/bash-completion/completions" "$T/files/folder"
cp "$file" "$T/share/bash-completion/completions/dovi-cli"
XDG_DATA_DIRS=$T/share __load_completion dovi-cli
if ! complete -p dovi-cli > /dev/null 2>&1; then
  echo "FAIL: no completion for dovi-cli loaded from $file"
  exit 1
fi
touch "$T/files/forum.log" "$T/files/ranking.txt" "$T/files/--strange"
cd "$T/files" || exit 1

# compopt works only inside a real completion; here it notes what was asked.
compopt() { compopt_args+=" $*"; }

# Splits the line into COMP_WORDS as readline does (blanks, and '=' as a
# word of its own), calls the completion function, prints the candidates
# sorted, one line, blank-separated.
complete_line() {
  local line=$1 w part
  COMP_WORDS=()
  for w in $line; do
    while [[ $w == *=* ]]; do
      part=${w%%=*}
      [[ -n $part ]] && COMP_WORDS+=("$part")
      COMP_WORDS+=("=")
      w=${w#*=}
    done
    [[ -n $w ]] && COMP_WORDS+=("$w")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  compopt_args=""
  local func
  func=$(complete -p dovi-cli | sed -E 's/.*-F ([^ ]+).*/\1/')
  "$func" dovi-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
  [[ $compopt_args == *"-o nospace"* ]] && printf ' (nospace)'
}

check() {  # line, expected candidates (sorted, blank-separated)
  local got
  got=$(complete_line "$1")
  if [[ $got == "$2" ]]; then passes=$((passes + 1)); else
    echo "FAIL: '$1' completes to '$got', expected '$2'"; fails=$((fails + 1)); fi
}

help_options=$("$cli" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u | tr '\n' ' ' | sed 's/ $//')
check "dovi-cli --" "$help_options"
check "dovi-cli --so" "--sort"
check "dovi-cli --sort " "bytes lines messages"
check "dovi-cli --sort=b" "bytes"
check "dovi-cli --hp-order h" "handle-title"
check "dovi-cli --hp-order=" "handle-title title-handle"
check "dovi-cli --set OutL" "OutLast1= OutLast2= OutLines1= OutLines2= OutLines3= (nospace)"
check "dovi-cli --set=Sort" "Sorttype= (nospace)"
check "dovi-cli --set OutPer=" ""
check "dovi-cli --compare f" "folder forum.log"
check "dovi-cli --sort lines f" "folder forum.log"
check "dovi-cli forum.log r" "ranking.txt"
check "dovi-cli -- --st" "--strange"
check "dovi-cli --version " ""

zsh_options=$(grep -oE -- '--[a-z][a-z0-9-]*' "$zsh_file" | sort -u | tr '\n' ' ' | sed 's/ $//')
if [[ $zsh_options == "$help_options" ]]; then passes=$((passes + 1)); else
  echo "FAIL: the zsh completion names '$zsh_options', --help '$help_options'"; fails=$((fails + 1)); fi

echo "bash completion: $passes passed, $fails failed"
[ "$fails" -eq 0 ]
