#!/bin/bash
# dovi-cli with logs and reports in other encodings, end to end: the sample
# log saved in UTF-8 and EUC-JP gives the committed report, alone, among
# other logs, gzipped and on standard input; the line about marks on
# standard error; reports in UTF-8, and comparing with one.
set -u
CLI=$1
SRC=$2
. "$(dirname "$0")/cli_checks.sh"
cd "$SRC" || exit 1
report=samples/expected-report.txt
compare=samples/expected-compare.txt

iconv -f CP932 -t UTF-8 samples/forum.log > "$T/forum-utf8.log"
printf '\xef\xbb\xbf' | cat - "$T/forum-utf8.log" > "$T/forum-bom.log"
iconv -f CP932 -t EUC-JP samples/forum.log > "$T/forum-euc.log"

# The same report but for the version line's path; one line on standard
# error, as no character needed a mark.
for c in "utf-8 forum-utf8" "auto forum-utf8" "utf-8 forum-bom" "auto forum-bom" \
         "euc-jp forum-euc" "auto forum-euc" "auto samples/forum.log" "cp932 samples/forum.log"; do
  set -- $c
  log=$2
  case $log in samples/*) ;; *) log=$T/$log.log ;; esac
  "$CLI" --encoding "$1" "$log" "$T/r" 2> "$T/err"; check "--encoding $c" $? 0
  cmp -s <(tail -n +2 "$T/r") <(tail -n +2 "$report"); check "--encoding $c: the sample's report" $? 0
  [ "$(wc -l < "$T/err")" = 1 ]; check "--encoding $c: one line on standard error" $? 0
done

# A log read as CP932 that looks like UTF-8 or EUC-JP: the report of its
# bytes as they are, and a warning that names it; --strict fails on it.
gzip -c "$T/forum-euc.log" > "$T/forum-euc.log.gz"
for c in "forum-utf8.log UTF-8" "forum-bom.log UTF-8" "forum-euc.log EUC-JP" "forum-euc.log.gz EUC-JP"; do
  set -- $c
  "$CLI" "$T/$1" "$T/r" 2> "$T/err"; check "$1 read as cp932" $? 0
  [ "$(cat "$T/err")" = "解析が終了しました
dovi-cli: warning: '$T/$1' looks like $2; try --encoding auto" ]; check "$1 read as cp932: the warning" $? 0
  "$CLI" --strict --encoding=cp932 "$T/$1" "$T/r" 2> /dev/null; check "$1 read as cp932, strict" $? 3
done
"$CLI" - "$T/r" < "$T/forum-utf8.log" 2> "$T/err"; check "UTF-8 on standard input read as cp932" $? 0
grep -qxF "dovi-cli: warning: '-' looks like UTF-8; try --encoding auto" "$T/err"; check "standard input named in the warning" $? 0
# Each log of several on its own; a CP932 log gives no warning.
"$CLI" samples/forum.log "$T/forum-euc.log" samples/forum.log "$T/forum-utf8.log" "$T/r" 2> "$T/err"
check "four logs read as cp932" $? 0
[ "$(grep -c warning "$T/err")" = 2 ]; check "a warning for each log that looks like another encoding" $? 0
[ "$(sed -n 2p "$T/err")" = "dovi-cli: warning: '$T/forum-euc.log' looks like EUC-JP; try --encoding auto" ]
check "the warnings in the order of the logs" $? 0

# The summary names the encoding each log was read in where --encoding
# was given; a run as CP932 keeps the figures it had.
"$CLI" --summary --encoding auto samples/forum.log "$T/forum-euc.log.gz" "$T/forum-utf8.log" "$T/r" 2> "$T/err"
check "summary of three encodings" $? 0
grep -qx "encoding: cp932 euc-jp utf-8" "$T/err"; check "the encoding of each log" $? 0
"$CLI" --summary samples/forum.log "$T/r" 2> "$T/err"; check "summary as cp932" $? 0
! grep -q "^encoding:" "$T/err"; check "no encoding figure for a run as cp932" $? 0
"$CLI" --encoding auto "$T/forum-euc.log" "$T/forum-utf8.log" "$T/r.json" 2> /dev/null; check "json by auto" $? 0
grep -qF '"encoding": ["euc-jp", "utf-8"]' "$T/r.json"; check "the encodings in the JSON summary" $? 0

# Marks: counted on standard error after the run's message, with the
# first one's byte offset in the log.
{
  printf '00001/00002 ABC01234  Tanuki           x\nsubject\n\n'
  printf 'body \xf0\x9f\x98\x80 and \xff\n'
} > "$T/marked.log"
"$CLI" --encoding utf-8 "$T/marked.log" "$T/m" 2> "$T/err"; check "marked log" $? 0
[ "$(head -n 1 "$T/err")" = "解析が終了しました" ]; check "the run's message first" $? 0
# The emoji begins after the header line (41 bytes), two more and "body ".
grep -q "^dovi-cli: 2 characters .*〓.* byte offset 55$" "$T/err"; check "the marks and the first place" $? 0
"$CLI" --summary --encoding utf-8 "$T/marked.log" "$T/m" 2> "$T/err"; check "--summary" $? 0
grep -qx "characters_replaced: 2" "$T/err"; check "the summary counts the marks" $? 0
"$CLI" "$T/marked.log" "$T/m" 2> "$T/err"; check "the same log as CP932" $? 0
[ "$(wc -l < "$T/err")" = 1 ]; check "no marks when nothing is converted" $? 0

# Several logs, a compressed one and standard input, each decoded on its
# own: the same report as the CP932 logs, and one line on standard error.
"$CLI" samples/forum.log samples/forum.log "$T/twice" 2>/dev/null; check "the sample twice" $? 0
gzip -c "$T/forum-utf8.log" > "$T/forum-utf8.log.gz"
for c in "auto forum-utf8 samples/forum.log" "auto samples/forum.log forum-bom" \
         "utf-8 forum-bom forum-utf8.log.gz" "auto forum-utf8.log.gz forum-bom" \
         "euc-jp forum-euc forum-euc"; do
  set -- $c
  logs=()
  for log in "$2" "$3"; do
    case $log in samples/*) ;; *.gz) log=$T/$log ;; *) log=$T/$log.log ;; esac
    logs+=("$log")
  done
  "$CLI" --encoding "$1" "${logs[@]}" "$T/r" 2> "$T/err"; check "--encoding $c" $? 0
  cmp -s <(tail -n +2 "$T/r") <(tail -n +2 "$T/twice"); check "--encoding $c: the sample's report twice" $? 0
  [ "$(wc -l < "$T/err")" = 1 ]; check "--encoding $c: one line on standard error" $? 0
done
"$CLI" --encoding auto "$T/forum-utf8.log.gz" "$T/r" 2>/dev/null; check "a gzipped UTF-8 log" $? 0
cmp -s <(tail -n +2 "$T/r") <(tail -n +2 "$report"); check "a gzipped UTF-8 log: the sample's report" $? 0
"$CLI" --encoding auto - "$T/r" < "$T/forum-utf8.log" 2>/dev/null; check "UTF-8 on standard input" $? 0
cmp -s <(tail -n +2 "$T/r") <(tail -n +2 "$report"); check "UTF-8 on standard input: the sample's report" $? 0

# Marks in the second of two logs: the first place names it.
"$CLI" --encoding utf-8 "$T/forum-utf8.log" "$T/marked.log" "$T/marked.log" "$T/m" 2> "$T/err"
check "marks in the second log" $? 0
grep -qxF "dovi-cli: 4 characters of the logs replaced by 〓 (no CP932 form, or an invalid byte sequence), the first in '$T/marked.log' at byte offset 55" "$T/err"
check "the marks of the logs and the log of the first" $? 0
gzip -c "$T/marked.log" > "$T/marked.log.gz"
"$CLI" --encoding utf-8 "$T/marked.log.gz" "$T/m" 2> "$T/err"; check "marks in a gzipped log" $? 0
grep -qxF "dovi-cli: 2 characters of the log replaced by 〓 (no CP932 form, or an invalid byte sequence), the first at byte offset 55" "$T/err"
check "one gzipped log: the line as for the plain log" $? 0

# A report in UTF-8 is the CP932 report converted, line ends kept.
"$CLI" --output-encoding utf-8 samples/forum.log "$T/u" 2>/dev/null; check "--output-encoding utf-8" $? 0
cmp -s "$T/u" <(iconv -f CP932 -t UTF-8 "$report"); check "the report in UTF-8" $? 0
[ "$(tr -cd '\r' < "$T/u" | wc -c)" = "$(wc -l < "$T/u")" ]; check "CR LF line ends" $? 0

# A previous report in UTF-8 compares as the CP932 one does.
iconv -f CP932 -t UTF-8 samples/previous.txt > "$T/previous-utf8.txt"
"$CLI" --compare "$T/previous-utf8.txt" samples/forum.log "$T/c" 2>/dev/null; check "compare with UTF-8" $? 0
cmp -s "$T/c" "$compare"; check "the committed comparison" $? 0
"$CLI" --encoding auto --output-encoding utf-8 --compare "$T/previous-utf8.txt" \
  "$T/forum-utf8.log" "$T/cu" 2>/dev/null; check "all in UTF-8" $? 0
cmp -s <(tail -n +2 "$T/cu") <(tail -n +2 "$compare" | iconv -f CP932 -t UTF-8); check "all in UTF-8: the comparison" $? 0

for args in "--encoding utf8" "--encoding" "--output-encoding euc-jp" "--output-encoding auto"; do
  # shellcheck disable=SC2086
  "$CLI" $args samples/forum.log "$T/bad" > /dev/null 2> "$T/err"; check "usage error: $args" $? 2
  [ -s "$T/err" ]; check "usage error says why: $args" $? 0
done
[ ! -e "$T/bad" ]; check "usage errors write nothing" $? 0
"$CLI" --help | grep -q -- "--output-encoding"; check "--help tells the encodings" $? 0

finish
