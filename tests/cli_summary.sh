#!/bin/bash
# The real dovi-cli: the warnings after a report that is less than it
# looks, --strict failing on them after the report is written, the
# --summary lines, and the format chosen by --format or by the output's
# name.
set -u
CLI=$1
SRC=$2
. "$(dirname "$0")/cli_checks.sh"
warnings() { grep -c '^dovi-cli: warning: ' "$1"; }

LOG=$SRC/samples/forum.log
PREV=$SRC/samples/previous.txt

# A normal run warns of nothing, strict or not.
"$CLI" "$LOG" "$T/plain.txt" 2> "$T/err"; check "normal run" $? 0
[ "$(warnings "$T/err")" = 0 ]; check "no warning for a normal run" $? 0
"$CLI" --strict --compare "$PREV" "$LOG" "$T/plain-cmp.txt" 2> "$T/err"; check "normal run, strict" $? 0
[ "$(warnings "$T/err")" = 0 ]; check "no warning for a normal comparing run" $? 0

# The cases that warn: each exits 0, or 3 with --strict, and writes its report.
printf 'just some text\nand more\n' > "$T/noheader.log"
: > "$T/empty.log"
: > "$T/empty-prev.txt"
for i in $(seq 1 1030); do
  printf '%03d  [96/12/24 21:05]  ID%06d      h%d:title\nbody\n' $((i % 1000)) "$i" "$i"
done > "$T/full.log"
printf '001  [96/12/24 21:05]  ID000003      again:title\nbody\n' >> "$T/full.log"

run_case() {  # name, expected warning text, args...
  local name=$1 text=$2
  shift 2
  rm -f "$T/out.txt"
  "$CLI" "$@" "$T/out.txt" 2> "$T/err"; check "$name" $? 0
  [ "$(warnings "$T/err")" = 1 ]; check "$name: one warning" $? 0
  grep -qF -- "dovi-cli: warning: $text" "$T/err"; check "$name: says '$text'" $? 0
  rm -f "$T/out.txt"
  "$CLI" --strict "$@" "$T/out.txt" 2> "$T/err"; check "$name, strict" $? 3
  head -c 9 "$T/out.txt" 2>/dev/null | grep -q '^Dovi ver '; check "$name, strict: report written" $? 0
  grep -q '^解析が終了しました$' "$T/err"; check "$name, strict: the run finished" $? 0
}
run_case "no header" "no message header recognised in '$T/noheader.log'" "$T/noheader.log"
run_case "empty log" "no message header recognised" "$T/empty.log"
run_case "full table" "the poster table was full: 5 posters with 5 messages not counted" "$T/full.log"
run_case "unusable previous report" \
  "nothing to compare with in '$T/empty-prev.txt' (no report rows could be read)" \
  --compare "$T/empty-prev.txt" "$LOG"
grep -q '^No. ID ' "$T/out.txt"; check "unusable previous: report without comparison" $? 0

# Warnings add up; a run that stops is a stop, not a warning.
"$CLI" --strict --compare "$T/empty-prev.txt" "$T/empty.log" "$T/out.txt" 2> "$T/err"
check "two warnings, strict" $? 3
[ "$(warnings "$T/err")" = 2 ]; check "two warnings" $? 0
"$CLI" --strict "$T/missing.log" "$T/out2.txt" 2> "$T/err"; check "missing input, strict" $? 1
[ "$(warnings "$T/err")" = 0 ]; check "no warning for a stopped run" $? 0

# --summary: name: value lines after the run's message, in UTF-8.
(cd "$SRC" && "$CLI" --summary --compare samples/previous.txt samples/forum.log "$T/s.txt") 2> "$T/err"
check "summary run" $? 0
expect_line "summary" "$T/err" "format: text"
expect_line "summary" "$T/err" "messages_found: 92"
expect_line "summary" "$T/err" "posters_found: 16"
expect_line "summary" "$T/err" "posters_dropped: 0"
expect_line "summary" "$T/err" "lines_before_first_header: 3"
expect_line "summary" "$T/err" "previous_report: samples/previous.txt"
expect_line "summary" "$T/err" "comparison: made"
expect_line "summary" "$T/err" "comparison_dropped_because: none"
expect_line "summary" "$T/err" "previous_rows_read: 12"
expect_line "summary" "$T/err" "previous_rows_matched: 12"
expect_line "summary" "$T/err" "change_columns_off: none"
[ "$(head -n 1 "$T/err")" = "解析が終了しました" ]; check "summary after the run's message" $? 0
[ "$(tail -n +2 "$T/err" | grep -cvE '^[a-z_]+: .+$')" = 0 ]; check "only name: value lines" $? 0
iconv -f UTF-8 -t UTF-8 "$T/err" > /dev/null; check "summary in UTF-8" $? 0
cmp -s "$T/s.txt" "$SRC/samples/expected-compare.txt"; check "--summary leaves the report as it was" $? 0

"$CLI" --summary --strict "$T/full.log" "$T/out.txt" 2> "$T/err"; check "summary of a full table, strict" $? 3
expect_line "full table summary" "$T/err" "posters_found: 1025"
expect_line "full table summary" "$T/err" "posters_dropped: 5"
expect_line "full table summary" "$T/err" "messages_dropped: 5"
expect_line "full table summary" "$T/err" "messages_found: 1031"

# The headers' dates in the summary: the sample's 92 messages, all dated,
# from 1 March 1996 to the 28th.
"$CLI" --summary "$LOG" "$T/s2.txt" 2> "$T/err"; check "summary run, dates" $? 0
expect_line "summary dates" "$T/err" "messages_dated: 92"
expect_line "summary dates" "$T/err" "messages_undated: 0"
expect_line "summary dates" "$T/err" "first_message: 1996-03-01T08:00:00"
expect_line "summary dates" "$T/err" "days_covered: 28"
grep -q '^messages_outside_period: ' "$T/err"; check "no period, no period figures" $? 1
# Without --summary or an export, the text report reads no date and is
# the same; --by leaves it as it is.
"$CLI" --by month "$LOG" "$T/by.txt" 2> /dev/null; check "--by with the text report" $? 0
cmp -s "$T/by.txt" "$T/plain.txt"; check "--by leaves the text report as it was" $? 0

# A period: the messages outside it are passed over without a warning,
# those without a date with one, which --strict fails on.
{
  printf '001  [96/03/01 10:00]  AAA00001      a:title\nbody\n'
  printf '002  [96/03/02 10:00]  BBB00002      b:title\nbody\n'
  printf '003  [96/04/01 10:00]  AAA00001      a:title\nbody\n'
} > "$T/dated.log"
cp "$T/dated.log" "$T/undated.log"
printf '004  [              ]  CCC00003      c:title\nbody\n' >> "$T/undated.log"
"$CLI" --strict --summary --since 1996-03 --until 1996-03 "$T/dated.log" "$T/m.txt" 2> "$T/err"
check "a period, strict" $? 0
[ "$(warnings "$T/err")" = 0 ]; check "no warning for messages outside the period" $? 0
expect_line "period summary" "$T/err" "messages_outside_period: 1"
expect_line "period summary" "$T/err" "messages_undated_passed_over: 0"
expect_line "period summary" "$T/err" "last_message: 1996-03-02T10:00:00"
grep -c '^  [12] [A-Z]' "$T/m.txt" | grep -qx 2; check "the period's two posters ranked" $? 0
run_case "undated messages passed over" \
  "1 message without a date in its header was not counted: --since and --until count only dated messages" \
  --since 1996-03-01 "$T/undated.log"
"$CLI" --since 1996-04 --until 1996-03 "$T/dated.log" "$T/m.txt" 2> "$T/err"
check "--since after --until" $? 2
expect_text "--since after --until" "$T/err" "--since 1996-04 is after --until 1996-03"

# The format: by --format, else by the output's extension.
"$CLI" "$LOG" "$T/r.csv" 2>/dev/null; check "csv by name" $? 0
[ "$(head -n 1 "$T/r.csv")" = $'\xEF\xBB\xBFrank,id,handle,messages,bytes,bytes_per_message,share,first,last,active_days\r' ]
check "csv header row" $? 0
"$CLI" "$LOG" "$T/r.HTM" 2>/dev/null; check "html by name" $? 0
head -n 1 "$T/r.HTM" | grep -q '^<!DOCTYPE html>'; check "html page" $? 0
"$CLI" --format json "$LOG" "$T/r.txt" 2>/dev/null; check "json by option" $? 0
[ "$(head -c 1 "$T/r.txt")" = "{" ]; check "json object" $? 0
"$CLI" --format text "$LOG" "$T/r.tsv" 2>/dev/null; check "text by option over the name" $? 0
cmp -s "$T/r.tsv" "$T/plain.txt"; check "text report whatever the name" $? 0
"$CLI" --format xml "$LOG" "$T/r.xml" 2> "$T/err"; check "unknown format" $? 2
[ ! -e "$T/r.xml" ]; check "unknown format writes nothing" $? 0

finish
