#!/bin/bash
# dovi-cli with several logs, standard input, compressed logs, aliases,
# exclusions and the size of the table: what reaches the report, standard
# error and the exit status.
set -u
CLI=$1
. "$(dirname "$0")/cli_checks.sh"
same_rows() {  # description, report, report: equal but for the version line
  if cmp -s <(tail -n +2 "$2") <(tail -n +2 "$3"); then passes=$((passes + 1)); else
    echo "FAIL: $1: $2 and $3 differ"; fails=$((fails + 1)); fi
}

header() {  # number, ID, handle
  printf '%05d/%05d %s  %-16s 96/12/24 21:05\nsubject\n\n' "$1" "$1" "$2" "$3"
}
{ header 1 AAA00001 a; echo body; header 2 BBB00002 b; echo more; echo; } > "$T/a.log"
{ header 3 CCC00003 c; echo text; header 4 AAA00001 a2; echo x; } > "$T/b.log"
cat "$T/a.log" "$T/b.log" > "$T/ab.log"

"$CLI" "$T/a.log" "$T/b.log" "$T/two.txt" 2> "$T/err"; check "two logs" $? 0
head -n 1 "$T/two.txt" | grep -qF "Dovi ver 1.30 ($T/a.log, $T/b.log)"; check "the version line names both" $? 0
"$CLI" "$T/ab.log" "$T/one.txt" 2>/dev/null
same_rows "two logs read as their concatenation" "$T/one.txt" "$T/two.txt"

"$CLI" - "$T/stdin.txt" < "$T/ab.log" 2> "$T/err"; check "standard input" $? 0
head -n 1 "$T/stdin.txt" | grep -qF "Dovi ver 1.30 (-)"; check "standard input named '-'" $? 0
same_rows "standard input as the file" "$T/one.txt" "$T/stdin.txt"
cat "$T/b.log" | "$CLI" "$T/a.log" - "$T/pipe.txt" 2>/dev/null; check "a pipe after a file" $? 0
same_rows "a pipe after a file" "$T/one.txt" "$T/pipe.txt"

gzip -c "$T/ab.log" > "$T/ab.log.gz"
"$CLI" "$T/ab.log.gz" "$T/gz.txt" 2>/dev/null; check "a .gz log" $? 0
same_rows "a .gz log as the plain log" "$T/one.txt" "$T/gz.txt"
if command -v xz >/dev/null; then
  xz -c "$T/ab.log" > "$T/ab.log.xz"
  "$CLI" "$T/ab.log.xz" "$T/xz.txt" 2>/dev/null; check "an .xz log" $? 0
  same_rows "an .xz log as the plain log" "$T/one.txt" "$T/xz.txt"
fi
head -c 40 "$T/ab.log.gz" > "$T/cut.gz"
"$CLI" "$T/a.log" "$T/cut.gz" "$T/cut.txt" 2> "$T/err"; check "a cut-off .gz log" $? 1
expect_text "read message for a cut-off .gz" "$T/err" "入力ファイルが読み込めませんでした"
[ ! -e "$T/cut.txt" ]; check "nothing written for a cut-off .gz" $? 0
cp "$T/ab.log.gz" "$T/AB.LOG.GZ"
"$CLI" "$T/AB.LOG.GZ" "$T/gz-caps.txt" 2>/dev/null; check "a .GZ log" $? 0
same_rows "the suffix in capitals" "$T/one.txt" "$T/gz-caps.txt"
# Damage after a 1A is found: the compressed data is read to its end.
{ cat "$T/ab.log"; printf '\x1a'; head -c 300000 /dev/zero | tr '\0' x; } | gzip -c > "$T/eot.gz"
head -c "$(( $(wc -c < "$T/eot.gz") - 4 ))" "$T/eot.gz" > "$T/eot-cut.gz"
"$CLI" "$T/eot.gz" "$T/eot.txt" 2>/dev/null; check "a .gz log with a 1A" $? 0
same_rows "nothing after the 1A counts" "$T/one.txt" "$T/eot.txt"
"$CLI" "$T/eot-cut.gz" "$T/eot-cut.txt" 2> "$T/err"; check "cut off after its 1A" $? 1
expect_text "read message for damage after a 1A" "$T/err" "入力ファイルが読み込めませんでした"
if command -v xz >/dev/null; then
  # The same stream declaring a dictionary of 96 MiB: more memory than the
  # decoder is given.
  python3 - "$T/ab.log.xz" "$T/big-dictionary.xz" <<'PY'
import sys, zlib
b = bytearray(open(sys.argv[1], 'rb').read())
h = 12
size = (b[h] + 1) * 4
flags = b[h + 1]
p = h + 2
for bit in (0x40, 0x80):
    if flags & bit:
        while b[p] & 0x80:
            p += 1
        p += 1
assert b[p] == 0x21 and b[p + 1] == 1
b[p + 2] = 29
b[h + size - 4:h + size] = zlib.crc32(bytes(b[h:h + size - 4])).to_bytes(4, 'little')
open(sys.argv[2], 'wb').write(b)
PY
  "$CLI" "$T/a.log" "$T/big-dictionary.xz" "$T/big.txt" 2> "$T/err"; check "an .xz log that needs 96 MiB" $? 1
  [ "$(head -n 1 "$T/err")" = "入力ファイルが読み込めませんでした" ]; check "the read message first" $? 0
  [ "$(sed -n 2p "$T/err")" = "dovi-cli: '$T/big-dictionary.xz': the xz stream needs more than 70 MiB of memory to decompress" ]
  check "the reason names the log" $? 0
  [ "$(wc -l < "$T/err")" = 2 ]; check "two lines for the memory" $? 0
  [ ! -e "$T/big.txt" ]; check "nothing written for the memory" $? 0
fi
"$CLI" "$T/a.log" "$T/b.log" "$T/b.log" 2> "$T/err"; check "the output is the second log" $? 1
expect_text "same file message" "$T/err" "入力ファイルと出力ファイルが同じです"
"$CLI" "$T/ab.log.gz" "$T/ab.log.gz" 2> "$T/err"; check "the output is the .gz log" $? 1

# Aliases: AAA00001 and CCC00003 are one person; BBB00002 is left out.
printf '# one person\nAAA00001 = CCC00003\nexclude BBB00002\n' > "$T/aliases.txt"
"$CLI" --aliases "$T/aliases.txt" "$T/ab.log" "$T/aliased.txt" 2>/dev/null; check "aliases" $? 0
{ header 1 AAA00001 a; echo body; header 3 AAA00001 c; echo text; header 4 AAA00001 a2; echo x; } \
  > "$T/replaced.log"
"$CLI" "$T/replaced.log" "$T/replaced.txt" 2>/dev/null
same_rows "aliases as the log with the IDs replaced" "$T/replaced.txt" "$T/aliased.txt"
"$CLI" --exclude CCC00003 --exclude=BBB00002 "$T/ab.log" "$T/excluded.txt" 2>/dev/null
check "--exclude" $? 0
{ header 1 AAA00001 a; echo body; header 4 AAA00001 a2; echo x; } > "$T/removed.log"
"$CLI" "$T/removed.log" "$T/removed.txt" 2>/dev/null
same_rows "--exclude as the log without the messages" "$T/removed.txt" "$T/excluded.txt"

printf 'A = B\n\nA B C\n' > "$T/bad.txt"
"$CLI" --aliases "$T/bad.txt" "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"; check "a malformed line" $? 2
expect_text "the file and the line" "$T/err" "dovi-cli: $T/bad.txt:3: expected 'ID = ID ...' or 'exclude ID ...'"
printf 'A = X\nB = X\n' > "$T/two-ids.txt"
"$CLI" --aliases "$T/two-ids.txt" "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"; check "merged into two IDs" $? 2
expect_text "merged into two IDs" "$T/err" "$T/two-ids.txt:2: 'X' is merged into 'A' already ($T/two-ids.txt:1)"
printf 'A = B\nB = A\n' > "$T/circle.txt"
"$CLI" --aliases "$T/circle.txt" "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"; check "a circle" $? 2
expect_text "a circle" "$T/err" "$T/circle.txt:2: the merges run in a circle"
"$CLI" --aliases "$T/missing.txt" "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"; check "no aliases file" $? 2
"$CLI" --aliases /dev/zero "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"; check "a device as aliases" $? 2
[ "$(cat "$T/err")" = "dovi-cli: /dev/zero: the aliases file is not a regular file" ]
check "a device as aliases: the file and why" $? 0
printf 'exclude = BBB00002\n' > "$T/exclude-eq.txt"
"$CLI" --aliases "$T/exclude-eq.txt" "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"; check "exclude =" $? 2
expect_text "exclude = asks for quotes" "$T/err" "exclude-eq.txt:1: 'exclude =': to exclude, leave out the '='; for an ID named exclude, write it in double quotes"
"$CLI" --aliases "$T/aliases.txt" --exclude CCC00003 "$T/ab.log" "$T/bad-out.txt" 2> "$T/err"
check "an excluded ID that is merged" $? 2
expect_text "the excluded ID's conflict" "$T/err" "--exclude 'CCC00003': 'CCC00003' is merged into 'AAA00001'"
[ ! -e "$T/bad-out.txt" ]; check "faulty aliases write nothing" $? 0

# A rule whose ID no header has: a warning naming the file and the line,
# or the option; the report is written, and --strict fails on it.
printf 'AAA00001 = CCC00003 CCC0003\nexclude BBB00002\n' > "$T/typo.txt"
"$CLI" --aliases "$T/typo.txt" --exclude DDD00004 "$T/ab.log" "$T/typo-out.txt" 2> "$T/err"
check "rules that match nothing" $? 0
[ "$(tail -n +2 "$T/err")" = "dovi-cli: warning: $T/typo.txt:1: 'CCC0003' matches no ID of the logs
dovi-cli: warning: --exclude: 'DDD00004' matches no ID of the logs" ]; check "the rules that match nothing" $? 0
"$CLI" --strict --aliases "$T/typo.txt" "$T/ab.log" "$T/typo-out.txt" 2> /dev/null
check "a rule that matches nothing, strict" $? 3
"$CLI" --strict --aliases "$T/aliases.txt" "$T/ab.log" "$T/typo-out.txt" 2> "$T/err"
check "rules that all match, strict" $? 0

# Aliases and --exclude in the logs' encoding: Japanese IDs match in
# UTF-8, and an aliases file with a byte-order mark reads its first ID whole.
u8() { printf '%s' "$1" | iconv -f UTF-8 -t CP932 | iconv -f CP932 -t UTF-8; }
{ header 1 "$(u8 'たろう')  " a; echo body; header 2 "$(u8 'はなこ')  " b; echo more; echo
  header 3 CCC00003 c; echo text; } > "$T/ja-utf8.log"
{ header 1 CCC00003 a; echo body; header 2 "$(u8 'はなこ')  " b; echo more; echo
  header 3 CCC00003 c; echo text; } > "$T/ja-merged.log"
printf '\xef\xbb\xbfCCC00003 = %s\n' "$(u8 'たろう')" > "$T/ja-rules.txt"
for enc in utf-8 auto; do
  "$CLI" --encoding $enc --aliases "$T/ja-rules.txt" "$T/ja-utf8.log" "$T/ja.txt" 2> "$T/err"
  check "UTF-8 aliases with a UTF-8 log, $enc" $? 0
  "$CLI" --encoding $enc "$T/ja-merged.log" "$T/ja-want.txt" 2> /dev/null
  same_rows "UTF-8 aliases with a UTF-8 log, $enc" "$T/ja-want.txt" "$T/ja.txt"
  [ "$(wc -l < "$T/err")" = 1 ]; check "UTF-8 aliases with a UTF-8 log, $enc: no warning" $? 0
  "$CLI" --encoding $enc --exclude "$(u8 'はなこ')" "$T/ja-utf8.log" "$T/ja-ex.txt" 2> "$T/err"
  check "--exclude in UTF-8, $enc" $? 0
  ! grep -q "$(printf '\x82\xcd\x82\xc8')" "$T/ja-ex.txt"; check "--exclude in UTF-8, $enc: the ID left out" $? 0
done
"$CLI" --exclude "$(u8 'たぬきねこ')" "$T/ja-utf8.log" "$T/ja-ex.txt" 2> "$T/err"; check "--exclude of 15 bytes as cp932" $? 2
{ printf '\xef\xbb\xbf'; cat "$T/aliases.txt"; } > "$T/bom-rules.txt"
"$CLI" --aliases "$T/bom-rules.txt" "$T/ab.log" "$T/bom.txt" 2> /dev/null; check "a byte-order mark in the aliases" $? 0
same_rows "a byte-order mark in the aliases" "$T/aliased.txt" "$T/bom.txt"

# A full table says so; a larger one makes room.
"$CLI" --max-posters 2 "$T/ab.log" "$T/full.txt" 2> "$T/err"; check "a full table" $? 0
expect_text "the warning" "$T/err" "dovi-cli: warning: the poster table was full: 1 poster with 1 message not counted; --max-posters 3 makes room for them"
"$CLI" --max-posters 3 "$T/ab.log" "$T/room.txt" 2> "$T/err"; check "room for all" $? 0
[ "$(wc -l < "$T/err")" = 1 ]; check "no warning when there is room" $? 0
same_rows "a table with room as the default one" "$T/one.txt" "$T/room.txt"

# The warnings, the summary and the exports with several logs.
printf 'no header here\n' > "$T/plain1.log"
: > "$T/empty.log"
"$CLI" "$T/plain1.log" "$T/empty.log" "$T/none.txt" 2> "$T/err"; check "logs without a header" $? 0
expect_text "the warning names every log" "$T/err" "no message header recognised in '$T/plain1.log, $T/empty.log'"
"$CLI" --summary --exclude CCC00003 "$T/a.log" "$T/b.log" "$T/sum.txt" 2> "$T/err"; check "a summary with exclusions" $? 0
expect_text "the summary counts the excluded messages" "$T/err" "messages_excluded: 1"
"$CLI" --summary "$T/a.log" "$T/b.log" "$T/sum2.txt" 2> "$T/err"
! grep -q "messages_excluded" "$T/err"; check "no excluded figure without aliases" $? 0
"$CLI" "$T/a.log" "$T/b.log" "$T/two.json" 2> "$T/err"; check "an export of two logs" $? 0
expect_text "the export names both logs" "$T/two.json" "\"input\": [\"$T/a.log\", \"$T/b.log\"]"
# Every encoding takes several logs, compressed ones and standard input;
# ASCII logs read the same in each.
for enc in utf-8 euc-jp auto; do
  "$CLI" --encoding $enc "$T/a.log" "$T/b.log" "$T/enc.txt" 2> "$T/err"; check "--encoding $enc with two logs" $? 0
  same_rows "--encoding $enc with two logs" "$T/two.txt" "$T/enc.txt"
  "$CLI" --encoding $enc "$T/ab.log.gz" "$T/enc-gz.txt" 2> "$T/err"; check "--encoding $enc with a .gz log" $? 0
  same_rows "--encoding $enc with a .gz log" "$T/one.txt" "$T/enc-gz.txt"
  "$CLI" --encoding $enc "$T/a.log" - "$T/enc-in.txt" < "$T/b.log" 2> "$T/err"; check "--encoding $enc with standard input" $? 0
  same_rows "--encoding $enc with standard input" "$T/two.txt" "$T/enc-in.txt"
done

finish
