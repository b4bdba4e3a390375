# Sourced by the end-to-end scripts of dovi-cli: a temporary directory $T
# removed at the end, the counts of checks, and the checks themselves.
# A script ends with `finish`.
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fails=0
passes=0
check() {  # description, command status, expected status
  if [ "$2" = "$3" ]; then passes=$((passes + 1)); else
    echo "FAIL: $1 (exit $2, expected $3)"; fails=$((fails + 1)); fi
}
expect_text() {  # description, file, text
  if grep -qF -- "$3" "$2"; then passes=$((passes + 1)); else
    echo "FAIL: $1: '$3' not in $(cat "$2")"; fails=$((fails + 1)); fi
}
expect_line() {  # description, file, exact line
  if grep -qxF -- "$3" "$2"; then passes=$((passes + 1)); else
    echo "FAIL: $1: no line '$3' in:"; cat "$2"; fails=$((fails + 1)); fi
}
finish() {
  echo "$passes passed, $fails failed"
  [ "$fails" = 0 ]
}
