#!/bin/bash
# dovi-cli's stops name the file and say why: the run's message, then one
# line with the file as it was given and the reason, exactly. The report is
# never written over any input of the run but the previous report, and an
# OUTPUT of "-" is standard output.
set -u
CLI=$(realpath "$1")
. "$(dirname "$0")/cli_checks.sh"

cd "$T" || exit 1
printf '00001/00002 ABC01234  Tanuki           x\nsubject\n\nbody line\n\n' > log
printf 'ABC01234 = XYZ00001\n' > rules.txt
mkdir folder folder.gz
gzip -c log | head -c 30 > cut.log.gz
echo 'the old report' > old.txt

# name | expected status | expected standard error, line by line | arguments
stop() {
  local name=$1 status=$2 expected=$3
  shift 3
  "$CLI" "$@" > /dev/null 2> err
  check "$name: status" $? "$status"
  printf '%b' "$expected" > want
  if cmp -s want err; then passes=$((passes + 1)); else
    echo "FAIL: $name: standard error is:"; cat err; echo "not:"; cat want; fails=$((fails + 1)); fi
}
open_in='入力ファイルがオープンできませんでした\n'
read_in='入力ファイルが読み込めませんでした\n'
open_prev='比較用ファイルがオープンできませんでした\n'
read_prev='比較用ファイルが読み込めませんでした\n'
same='入力ファイルと出力ファイルが同じです\n'
open_out='出力ファイルがオープンできませんでした\n'
write_out='出力ファイルに書き込めませんでした\n'

stop "a missing log" 1 "${open_in}dovi-cli: 'day99.log': No such file or directory\n" \
  day99.log out.txt
stop "the second of two logs missing" 1 "${open_in}dovi-cli: 'day99.log': No such file or directory\n" \
  log day99.log out.txt
stop "a folder as the log" 1 "${open_in}dovi-cli: 'folder': Is a directory\n" folder out.txt
stop "a missing compressed log" 1 "${open_in}dovi-cli: 'day99.log.gz': No such file or directory\n" \
  day99.log.gz out.txt
stop "a folder named as a compressed log" 1 "${open_in}dovi-cli: 'folder.gz': Is a directory\n" \
  folder.gz out.txt
stop "a log that cannot be read" 1 "${read_in}dovi-cli: '/proc/self/mem': Input/output error\n" \
  /proc/self/mem out.txt
stop "a cut-off compressed log" 1 \
  "${read_in}dovi-cli: 'cut.log.gz': the compressed data is damaged or cut off\n" cut.log.gz out.txt
stop "a missing previous report" 1 "${open_prev}dovi-cli: 'gone.txt': No such file or directory\n" \
  --compare gone.txt log out.txt
stop "a previous report that cannot be read" 1 \
  "${read_prev}dovi-cli: '/proc/self/mem': Input/output error\n" --compare /proc/self/mem log out.txt
stop "an output in a missing folder" 1 \
  "${open_out}dovi-cli: 'nowhere/out.txt': No such file or directory\n" log nowhere/out.txt
stop "a full disk" 1 "${write_out}dovi-cli: '/dev/full': No space left on device\n" log /dev/full
stop "the output is the log" 1 "${same}dovi-cli: 'log': the output is one of the run's inputs\n" \
  log log
stop "control bytes in a name" 1 "${open_in}dovi-cli: 'a\\\\x1Bb\\\\x0A.log': No such file or directory\n" \
  $'a\x1bb\n.log' out.txt
stop "a missing aliases file" 2 \
  "dovi-cli: gone.txt: the aliases file cannot be opened\ndovi-cli: 'gone.txt': No such file or directory\n" \
  --aliases gone.txt log out.txt
stop "a folder as the aliases file" 2 \
  "dovi-cli: folder: the aliases file is not a regular file\n" \
  --aliases folder log out.txt

# A file-size limit cuts a message written to a file: through a pipe.
( ulimit -f 0; exec "$CLI" log old.txt ) 2>&1 | cat > err
check "past a file-size limit: status" "${PIPESTATUS[0]}" 1
printf '%b' "${write_out}dovi-cli: 'old.txt': File too large\n" > want
cmp -s want err; check "past a file-size limit: the file and the reason" $? 0

# The aliases file is an input too: the report is never written over it,
# by its name or by another, and it stays as it was.
for out in rules.txt ./rules.txt rules-link.txt; do
  [ "$out" = rules-link.txt ] && ln rules.txt rules-link.txt
  stop "the output is the aliases file ($out)" 1 \
    "${same}dovi-cli: '$out': the output is one of the run's inputs\n" --aliases rules.txt log "$out"
  [ "$(cat rules.txt)" = 'ABC01234 = XYZ00001' ]; check "the aliases file kept ($out)" $? 0
done
# The previous report is the output of every monthly run.
"$CLI" log prev.txt 2> /dev/null
"$CLI" --aliases rules.txt --compare prev.txt log prev.txt 2> err; check "the previous report as the output" $? 0
grep -q '^No. Last(+/-)' prev.txt; check "the comparison written over the previous report" $? 0

# "-" as OUTPUT writes the report to standard output, where it stands.
"$CLI" log report.txt 2> /dev/null
"$CLI" log - > stdout.txt 2> err; check "to standard output" $? 0
cmp -s report.txt stdout.txt; check "standard output holds the report" $? 0
[ ! -e ./- ]; check "no file named -" $? 0
echo 'kept before' > appended.txt
"$CLI" log - >> appended.txt 2> /dev/null; check "appended to standard output" $? 0
cmp -s <(echo 'kept before'; cat report.txt) appended.txt; check "standard output is not emptied" $? 0
"$CLI" --format csv log report.csv 2> /dev/null
"$CLI" --format CSV log - > stdout.csv 2> /dev/null
cmp -s report.csv stdout.csv; check "an export to standard output, its format in capitals" $? 0
"$CLI" log ./- 2> /dev/null; cmp -s report.txt ./-; check "./- is a file named -" $? 0
cp log log2
"$CLI" log2 - >> log2 2> err; check "standard output appending to the log: status" $? 1
printf '%b' "${same}dovi-cli: '-': the output is one of the run's inputs\n" > want
cmp -s want err; check "standard output appending to the log: the message" $? 0
cmp -s log log2; check "the log is not written to" $? 0

finish
