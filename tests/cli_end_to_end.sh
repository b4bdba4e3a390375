#!/bin/bash
# The real dovi-cli, end to end: exit codes, usage errors that write
# nothing, the run's messages, and the report of the bundled sample.
set -u
CLI=$1
SRC=$2
. "$(dirname "$0")/cli_checks.sh"

printf '00001/00002 ABC01234  Tanuki           x\nsubject\n\nbody line\n\n' > "$T/log"

"$CLI" "$T/log" "$T/out" 2> "$T/err"; check "plain run" $? 0
expect_text "completion message" "$T/err" "解析が終了しました"
[ "$(wc -l < "$T/err")" = 1 ]; check "one line of message" $? 0
head -n 1 "$T/out" | grep -qF "Dovi ver 1.30 ($T/log)"; check "version line" $? 0

"$CLI" "$T/missing" "$T/out2" 2> "$T/err"; check "missing input" $? 1
expect_text "input message" "$T/err" "入力ファイルがオープンできませんでした"
[ ! -e "$T/out2" ]; check "nothing written for a missing input" $? 0

echo keep > "$T/kept"
"$CLI" --compare "$T/nope" "$T/log" "$T/kept" 2> "$T/err"; check "missing previous" $? 1
expect_text "previous message" "$T/err" "比較用ファイルがオープンできませんでした"
[ "$(cat "$T/kept")" = keep ]; check "output keeps its contents" $? 0
"$CLI" --compare "" "$T/log" "$T/kept" 2> "$T/err"; check "empty previous path" $? 1
expect_text "previous message for an empty path" "$T/err" "比較用ファイルがオープンできませんでした"

"$CLI" --compare "$T/out" "$T/log" "$T/out" 2> "$T/err"; check "previous report as the output" $? 0
grep -q "^No. Last(+/-)" "$T/out"; check "comparison written over the previous report" $? 0

"$CLI" "$T/log" /dev/full 2> "$T/err"; check "full disk" $? 1
expect_text "write message" "$T/err" "出力ファイルに書き込めませんでした"
echo keep > "$T/kept2"
# The limit would cut the message written to a file, so it goes through a pipe.
( ulimit -f 0; exec "$CLI" "$T/log" "$T/kept2" ) 2>&1 | cat > "$T/err"
check "past a file-size limit" "${PIPESTATUS[0]}" 1
expect_text "write message past the limit" "$T/err" "出力ファイルに書き込めませんでした"
[ "$(cat "$T/kept2")" = keep ]; check "output kept past a file-size limit" $? 0
"$CLI" "$T/log" "$T/log" 2> "$T/err"; check "output is the input" $? 1
expect_text "same file message" "$T/err" "入力ファイルと出力ファイルが同じです"

# Three paths are two logs and the output: a missing second log stops the
# run before anything is written.
"$CLI" "$T/log" "$T/u1" "$T/u2" 2> "$T/err"; check "missing second log" $? 1
expect_text "input message for the second log" "$T/err" "入力ファイルがオープンできませんでした"
[ ! -e "$T/u2" ]; check "nothing written for a missing second log" $? 0

for args in "" "$T/log" "- $T/log - $T/u1" "--bogus $T/log $T/u1" "--set Nope=1 $T/log $T/u1" \
            "--set OutPer=x $T/log $T/u1" "--set OutPer=99999999999 $T/log $T/u1" \
            "--sort size $T/log $T/u1"; do
  # shellcheck disable=SC2086
  "$CLI" $args > "$T/stdout" 2> "$T/err"; check "usage error: $args" $? 2
  [ -s "$T/err" ]; check "usage error says why: $args" $? 0
done
[ ! -e "$T/u1" ]; check "usage errors write nothing" $? 0

"$CLI" --help > "$T/stdout"; check "--help" $? 0
expect_text "help text" "$T/stdout" "Usage: dovi-cli"
"$CLI" --version > "$T/stdout"; check "--version" $? 0
expect_text "version" "$T/stdout" "1.30"
for opt in --help --version; do
  "$CLI" $opt > /dev/full 2> "$T/err"; check "$opt to a full standard output" $? 1
  expect_text "$opt says why" "$T/err" "cannot write to standard output"
done

# Settings reach the engine: all columns off leaves the 29-byte layout.
set_all_off=""
for k in OutLast1 OutLast2 OutTimes1 OutTimes2 OutBytes1 OutBytes2 OutBytes3 OutLines1 \
         OutLines2 OutLines3 OutPer; do set_all_off="$set_all_off --set $k=0"; done
# shellcheck disable=SC2086
"$CLI" $set_all_off "$T/log" "$T/narrow" 2>/dev/null; check "all columns off" $? 0
[ "$(sed -n 3p "$T/narrow" | tr -d '\r')" = "-----------------------------" ]; check "29 dashes" $? 0

# The bundled sample and its previous report give the committed reports.
if [ -f "$SRC/samples/forum.log" ] && [ -f "$SRC/samples/expected-report.txt" ]; then
  (cd "$SRC" && "$CLI" samples/forum.log "$T/sample" 2>/dev/null); check "sample run" $? 0
  cmp -s "$T/sample" "$SRC/samples/expected-report.txt"; check "sample report as committed" $? 0
fi
if [ -f "$SRC/samples/previous.txt" ] && [ -f "$SRC/samples/expected-compare.txt" ]; then
  (cd "$SRC" && "$CLI" --compare samples/previous.txt samples/forum.log "$T/cmp" 2>/dev/null)
  check "sample comparison" $? 0
  cmp -s "$T/cmp" "$SRC/samples/expected-compare.txt"; check "comparing report as committed" $? 0
fi

finish
