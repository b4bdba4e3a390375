#!/bin/bash
# Runs dovi-cli on every case under tests/golden/ and compares the report,
# the exit status and standard error byte for byte with the case's
# expected files. A case lacking an expected file fails; it is not skipped.
#
#   bash tests/golden/run_golden.sh DOVI_CLI [CASE_DIR...]
#
# A case is a directory holding:
#   log              the input, given to dovi-cli as "log" from the case's
#                    directory (so the report's first line names "log")
#   prev             optional previous report; `args` names it
#   args             the options, one argument per line, before INPUT OUTPUT
#   expected-report  the report (absent only when the run writes none,
#                    which expected-status must then say)
#   expected-stderr  what the run prints on standard error
#   expected-status  optional: the exit status when it is not 0
set -u
cli=$(realpath "${1:?usage: run_golden.sh DOVI_CLI [CASE_DIR...]}")
shift
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then
  cases=("$@")
else
  cases=()
  for d in "$here"/*/; do cases+=("${d%/}"); done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passes=0
fails=0
fail() {  # case, reason
  echo "FAIL: $(basename "$1"): $2"
  failed=1
}

for dir in "${cases[@]}"; do
  failed=0
  for f in "$dir"/*; do
    case "$(basename "$f")" in
      log | prev | args | expected-report | expected-stderr | expected-status) ;;
      *) fail "$dir" "unknown file $(basename "$f")" ;;
    esac
  done
  for f in log args expected-stderr; do
    [ -f "$dir/$f" ] || fail "$dir" "missing $f"
  done
  want_status=0
  [ -f "$dir/expected-status" ] && want_status=$(tr -d ' \n' < "$dir/expected-status")
  if [ "$want_status" = 0 ] && [ ! -f "$dir/expected-report" ]; then
    fail "$dir" "missing expected-report"
  fi
  args=()
  [ -f "$dir/args" ] && mapfile -t args < "$dir/args"
  if [ -e "$dir/prev" ] && ! printf '%s\n' "${args[@]}" | grep -qx prev; then
    fail "$dir" "prev is not named in args"
  fi
  if [ "$failed" = 0 ]; then
    rm -f "$work/out"
    (cd "$dir" && "$cli" "${args[@]}" log "$work/out" > "$work/stdout" 2> "$work/stderr")
    status=$?
    [ "$status" = "$want_status" ] || fail "$dir" "exit status $status, expected $want_status"
    cmp -s "$work/stderr" "$dir/expected-stderr" ||
      fail "$dir" "standard error differs: $(head -c 300 "$work/stderr")"
    [ -s "$work/stdout" ] && fail "$dir" "unexpected output on standard output"
    if [ -f "$dir/expected-report" ]; then
      if [ ! -f "$work/out" ]; then
        fail "$dir" "no report written"
      elif ! cmp -s "$work/out" "$dir/expected-report"; then
        fail "$dir" "report differs: $(cmp "$work/out" "$dir/expected-report" 2>&1 | head -1)"
        diff <(iconv -c -f CP932 -t UTF-8 "$dir/expected-report") \
             <(iconv -c -f CP932 -t UTF-8 "$work/out") | head -20
      fi
    elif [ -e "$work/out" ]; then
      fail "$dir" "a report was written, none expected"
    fi
  fi
  if [ "$failed" = 0 ]; then passes=$((passes + 1)); else fails=$((fails + 1)); fi
done

echo "$passes cases passed, $fails failed"
[ "$fails" = 0 ] && [ "$passes" -gt 0 ]
