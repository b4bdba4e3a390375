#!/bin/bash
# The manual pages against the program: dovi-cli(1) documents exactly the
# long options that --help names, mentions no other, and carries the
# version that --version prints; every page renders at 80 columns without
# a warning from man.
# Usage: check-man.sh DOVI-CLI PAGE.1...  (the first page is dovi-cli.1)
set -u
cli=$1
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
