#!/bin/bash
# The manual pages against the program: dovi-cli(1) documents exactly the
# long options that --help names, mentions no other, and carries the
# version that --version prints; it explains every message a run ends
# with, every column heading of the report and the aliases file's format;
# every page renders at 80 columns without a warning from man.
# Usage: check-man.sh DOVI-CLI PAGE.1...  (the first page is dovi-cli.1)
set -u
cli=$(realpath "$1")
shift
fails=0
passes=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
pass() { passes=$((passes + 1)); }

cli_page=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

"$cli" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u > "$T/help"
[ -s "$T/help" ] && pass || fail "no option found in --help"

# The tag line after each .TP under OPTIONS is one entry; roff writes a
# hyphen in an option as \-.
sed 's/\\-/-/g' "$cli_page" | awk '
  /^\.SH / { in_options = ($0 ~ /^\.SH OPTIONS/); next }
  in_options && /^\.TP/ { tag = 1; next }
  tag { print; tag = 0 }' | grep -oE -- '--[a-z][a-z0-9-]*' > "$T/entries"
sort "$T/entries" | uniq -d > "$T/twice"
[ -s "$T/twice" ] && fail "options with two entries in the manual page: $(cat "$T/twice")" || pass
sort -u "$T/entries" -o "$T/entries"

missing=$(comm -23 "$T/help" "$T/entries")
[ -n "$missing" ] && fail "in --help but without an entry under OPTIONS:" $missing || pass
extra=$(comm -13 "$T/help" "$T/entries")
[ -n "$extra" ] && fail "entries under OPTIONS that --help does not name:" $extra || pass
# Examples and prose name no option that does not exist.
stale=$(sed 's/\\-/-/g' "$cli_page" | grep -v '^\.\\"' | grep -oE -- '--[a-z][a-z0-9-]*' |
  sort -u | comm -13 "$T/help" -)
[ -n "$stale" ] && fail "the manual page names options that --help does not:" $stale || pass

# The page stands alone: every message a run can end with is explained
# under DIAGNOSTICS and every column heading under THE REPORT. Both come
# from the program itself, each message from a run made to end with it,
# and the headings from a report with every column on.
section() {  # the roff text of section $1 of the page
  awk -v want="$1" '/^\.SH / { on = ($0 == ".SH " want); next } on' "$cli_page"
}
samples=$(cd "$(dirname "$0")/../samples" && pwd)
log=$samples/forum.log
printf 'garbage' > "$T/damaged.gz"
mkdir "$T/run"
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  message=$(cd "$T/run" && eval "'$cli' $args" 2>&1 >/dev/null | head -n 1)
  if [ -z "$message" ]; then
    fail "no message from a run with $what"
  elif section DIAGNOSTICS | grep -qF -- "$message"; then
    pass
  else
    fail "DIAGNOSTICS does not explain '$message' ($what)"
  fi
done <<EOF
success|'$log' out.txt
a missing log|missing.log out.txt
a log that cannot be read|'$T/damaged.gz' out.txt
a missing previous report|--compare missing.txt '$log' out.txt
a previous report that cannot be read|--compare /proc/self/mem '$log' out.txt
the log as the output|'$log' '$log'
an output that cannot be made|'$log' no/such/folder/out.txt
an output that cannot be written|'$log' /dev/full
EOF
all_columns="--set OutLast1=1 --set OutLast2=1 --set OutTimes2=1 --set OutBytes2=1"
all_columns="$all_columns --set OutBytes3=1 --set OutLines1=1 --set OutLines2=1 --set OutLines3=1"
# shellcheck disable=SC2086
"$cli" $all_columns --output-encoding utf-8 "$log" "$T/previous.txt" 2> /dev/null
# shellcheck disable=SC2086
"$cli" $all_columns --output-encoding utf-8 --compare "$T/previous.txt" "$log" "$T/report.txt" 2> /dev/null
headings=$(grep -m 1 '^No\.' "$T/report.txt" | tr -d '\r')
[ "$(wc -w <<< "$headings")" -ge 10 ] && pass || fail "no column header line with every column: '$headings'"
section "THE REPORT" | sed 's/\\-/-/g' > "$T/report-section"
for heading in $headings; do
  grep -qF -- "$heading" "$T/report-section" && pass ||
    fail "THE REPORT does not explain the heading '$heading'"
done
# The aliases file's format is in the page, not elsewhere.
section "ALIASES FILE" | grep -q '^\.BI exclude' && pass || fail "no ALIASES FILE section with its rules"

version=$("$cli" --version | awk '{ print $NF }')
for page in "$@"; do
  grep -q "^\.TH .* \"Dovi $version\"" "$page" && pass ||
    fail "$page does not carry version $version"
  # man's own preprocessing (preconv for the Japanese texts) and groff's
  # warnings; any message on standard error fails.
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" > "$T/out" 2> "$T/err"
  status=$?
  if [ "$status" -ne 0 ] || [ -s "$T/err" ] || [ ! -s "$T/out" ]; then
    fail "man -l $page (exit $status):"
    cat "$T/err"
  else
    pass
  fi
done

echo "man pages: $passes passed, $fails failed"
[ "$fails" -eq 0 ]
