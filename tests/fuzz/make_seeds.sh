#!/bin/bash
# Writes the seed corpus of the fuzz targets: small hand-made logs, reports
# that dovi-cli makes of them under several column selections, and a few
# round-trip inputs. Run from anywhere with a built dovi-cli:
#   bash tests/fuzz/make_seeds.sh build/dovi-cli
# Each seed starts with the two settings bytes the checks decode (see
# SettingsFromBytes in fuzz_checks.cc).
set -euo pipefail
cli=$(realpath "${1:?usage: make_seeds.sh DOVI_CLI}")
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Bytes 0 and 1 as octal escapes for printf.
seed() { # DIR NAME BYTE0 BYTE1 FILE
  { printf "\\$(printf %03o "$3")\\$(printf %03o "$4")"; cat "$5"; } > "$corpus/$1/$2"
}

# A numbered header: NUMBER ID HANDLE (padded to 16 bytes).
numbered() { printf '%05d/%05d %s  %-16s 2026/01/02 03:04\n' "$1" "$1" "$2" "$3"; }
# An HP header: ID TEXT.
hp() { printf '012  [26/01/02 03:05]  %s      %s\n' "$1" "$2"; }

{
  echo "text before the first header"
  numbered 1 AAA00001 Tanuki; echo "(taken)"; echo "(taken)"
  echo "hello"; echo "world"
  hp BBB00002 "RE:Kitsune/sample title"
  echo "one line"
  numbered 2 CCC00003 Tanuki2; echo; echo
  echo "body"
  hp AAA00001 "#12 Tanuki:again"
  printf 'a body line long enough to need two chunks of eighty bytes, and then some more\n'
} > "$work/basic.log"

# CR LF line ends, Shift-JIS handles with the full-width colon and slash,
# title prefixes, ties in the ranking.
{
  hp DDD00004 $'\x82\xCD\x82\xC8\x82\xB1\x81\x46question'
  echo "x"
  hp EEE00005 $'RE^2:\x83\x5E\x83\x43\x83\x67\x83\x8B\x81\x5E\x82\xCD\x82\xC8\x82\xB1'
  echo "x"
  hp FFF00006 "RE:re:#3 Kitsune/hello"
  echo "x"
  hp GGG00007 "x/ABCDEFGHIJKLMNOPQRS"
  echo "x"
  hp HHH00008 "a/"
  echo "y"
  numbered 3 DDD00004 Tanuki
  echo; echo; echo "z"
} | sed 's/$/\r/' > "$work/crlf.log"

# Text-mode oddities: a lone CR, a NUL inside a line, a header without a
# line end at the very end, and a 1A after which nothing counts.
{
  numbered 4 III00009 nul
  echo "-"; echo "-"
  printf 'lone\rCR\n'
  printf 'nul\0inside\n'
  hp JJJ00010 "last"
  printf 'no line end'
  printf '\x1a'
  numbered 5 KKK00011 hidden
} > "$work/odd.log"

: > "$work/empty.log"

# Many posters: ranks of four digits and the full table.
{
  for i in $(seq 1 1030); do
    printf '%03d  [26/01/02 03:05]  P%07d      poster%d/title\n' $((i % 1000)) "$i" "$i"
    for j in $(seq 1 $((i % 3))); do echo "body $j"; done
  done
} > "$work/many.log"

# The reading loop: each log under a few settings; 0x80 in byte 1 also
# compares with the first report.
seed reading_loop basic     0x5F 0xA4 "$work/basic.log"   # defaults, comparing
seed reading_loop crlf      0xFF 0x8F "$work/crlf.log"    # all columns, Sorttype 1
seed reading_loop crlf-ht   0x00 0x10 "$work/crlf.log"    # no columns, Sorttype 2, HP_T_H 0
seed reading_loop odd       0xB5 0xBA "$work/odd.log"
seed reading_loop empty     0x5F 0xA4 "$work/empty.log"
seed reading_loop many      0x95 0x84 "$work/many.log"

# Logs in UTF-8 and EUC-JP, which the reading loop's check also reads
# converted: Japanese handles with the full-width colon and slash, an
# emoji, an invalid sequence, half-width katakana and a sequence cut by the
# end of the log.
{
  iconv -f CP932 -t UTF-8 "$work/crlf.log"
  printf 'emoji \xf0\x9f\x98\x80 and \xc3\x28 bad, \xef\xbd\xb1\xef\xbd\xb2\r\n'
  printf '\xe6\xbc'
} > "$work/utf8.log"
{
  iconv -f CP932 -t EUC-JP "$work/crlf.log"
  printf '\x8e\xb1\x8e\r\n\xa4'
} > "$work/euc.log"
seed reading_loop utf8      0x5F 0xA4 "$work/utf8.log"
seed reading_loop euc-jp    0xFF 0x8F "$work/euc.log"

# The previous-report reader: reports of those logs.
report() { # NAME LOG [OPTIONS...]
  local name=$1 log=$2
  shift 2
  "$cli" "$@" "$log" "$work/$name.txt" 2>/dev/null
}
all_on=(--set OutBytes2=1 --set OutLines1=1 --set OutLines2=1 --set OutLines3=1)
report basic "$work/basic.log"
report basic-all "$work/basic.log" "${all_on[@]}"
report crlf-cmp "$work/crlf.log" "${all_on[@]}" --compare "$work/basic-all.txt"
report many "$work/many.log" --sort lines --set OutLines1=1
report few "$work/basic.log" --set OutTimes1=0 --set OutBytes1=0 --set OutBytes3=0 --set OutPer=0
seed prev_reader basic      0x5F 0x04 "$work/basic.txt"
seed prev_reader basic-all  0xFF 0x07 "$work/basic-all.txt"
seed prev_reader crlf-cmp   0xFF 0x07 "$work/crlf-cmp.txt"
seed prev_reader many       0x5F 0x04 "$work/many.txt"
seed prev_reader few        0xFF 0x07 "$work/few.txt"
report utf8 "$work/crlf.log" "${all_on[@]}" --output-encoding utf-8
seed prev_reader utf8       0xFF 0x07 "$work/utf8.txt"
# A report cut short after its first dash line under the rows.
head -c "$(( $(grep -b -a -m2 -e '^-----' "$work/basic-all.txt" | tail -1 | cut -d: -f1) + 20 ))" \
  "$work/basic-all.txt" > "$work/cut.txt"
seed prev_reader cut        0xFF 0x07 "$work/cut.txt"

# The round trip: any bytes describe a table; a few to start from.
printf 'small' > "$work/rt1"
printf '\x02\x00\x04' > "$work/rt2"
printf '\x01\xff\x03\x05\x05\x05\x05\x05\x05\x05\x05\x05' > "$work/rt3"
seed round_trip all-cmp     0xFF 0x87 "$work/rt1"
seed round_trip defaults    0x5F 0x04 "$work/rt2"
seed round_trip none-cmp    0x00 0x80 "$work/rt3"
seed round_trip many        0xFF 0x87 "$work/rt2"

# The exports: a few posters (byte 2 their count), each an ID length less
# one, the ID, a handle length, the handle and three counts ("\001\007":
# 7); past the input a generator describes the rest. Handles that begin
# as formulas, control bytes, CP932 text, bytes that are no character, and
# IDs with a comma, a quote or a control byte.
exports() { # NAME BYTE0 BYTE1 POSTERS...
  local name=$1 a=$2 b=$3
  shift 3
  { printf "\\$(printf %03o $#)"; for p in "$@"; do printf '%b' "$p"; done; } > "$work/$name"
  seed exports "$name" "$a" "$b" "$work/$name"
}
mkdir -p "$corpus/exports"
c='\001\007\001\003\001\002'
exports formulas 0xFF 0x87 "\007AAA00001\017=HYPERLINK(\"x\")$c" "\007AAA00002\004+1+1$c" \
  "\007AAA00003\004-1+1$c" "\007AAA00004\010@SUM(A1)$c" "\007AAA00005\003\t=1$c" \
  "\007AAA00006\003\r=1$c" "\007-AA00007\003a=b$c"
exports controls 0x5F 0x04 "\007BBB00001\010\033[31mred$c" "\007BBB00002\003a\177b$c" \
  "\007BBB00003\002\001\002$c" "\007BBB00004\004\202\240\202\242$c" "\007BBB00005\002x\202$c" \
  "\007BBB00006\004\377\240\205\100$c"
exports ids 0xFF 0x97 "\007A,\"B\033CDE\002ab$c" "\003 x y\002cd$c" "\000\t\001ef$c" \
  "\005\202\240\202\242\202\244\001g$c"
exports none 0x00 0x00 "\007CCC00001\014,,,,\"\"\"\"    $c"
# The aliases file: rules of every kind, and a fault of each kind.
mkdir -p "$corpus/aliases" "$corpus/compressed_sources"
printf '# the same people\nTARO0001 = TARO0002 TARO0003  # phone\r\nTARO0003=TARO0004\n\n' \
  > "$corpus/aliases/merges"
printf '"AB 12" = AB12 "AB#=""x"\nexclude BOT BOT00002\nADMIN = ADMIN2 ADMIN\nexclude ADMIN\n' \
  > "$corpus/aliases/quotes"
printf '"exclude" = EXCL0002\nA = B\nB = C\nexclude X\n' > "$corpus/aliases/chain"
printf 'P = Q\nA = B\nB = A\nQ = P\n' > "$corpus/aliases/circles"
printf 'A = X\nB = X\n' > "$corpus/aliases/merged-twice"
printf 'exclude X\nA = X\nA = Y\nexclude Y\n' > "$corpus/aliases/excluded-merge"
printf 'A = TOOLONG12\nexclude = Q\nA = "B\n' > "$corpus/aliases/faults"

# The compressed sources: byte 0 even for gzip, odd for xz; then the data.
printf 'a log line\nand another\n' > "$work/short.txt"
sed 's/^/text /' "$work/many.log" > "$work/long.txt"
compressed() { # NAME BYTE0 BYTE1 FILE
  { printf "\\$(printf %03o "$2")\\$(printf %03o "$3")"; cat "$4"; } \
    > "$corpus/compressed_sources/$1"
}
gzip -nc "$work/short.txt" > "$work/short.gz"
gzip -nc "$work/long.txt" > "$work/long.gz"
cat "$work/short.gz" "$work/long.gz" > "$work/two.gz"
head -c 30 "$work/long.gz" > "$work/cut.gz"
{ cat "$work/short.gz"; printf 'junk'; } > "$work/junk.gz"
xz -c "$work/short.txt" > "$work/short.xz"
xz -c "$work/long.txt" > "$work/long.xz"
cat "$work/short.xz" "$work/long.xz" > "$work/two.xz"
head -c 40 "$work/long.xz" > "$work/cut.xz"
compressed gzip-short 0x00 0x00 "$work/short.gz"
compressed gzip-long 0x0E 0x3F "$work/long.gz"
compressed gzip-two 0xFE 0xFF "$work/two.gz"
compressed gzip-cut 0x02 0x07 "$work/cut.gz"
compressed gzip-junk 0x04 0x00 "$work/junk.gz"
compressed xz-short 0x01 0x00 "$work/short.xz"
compressed xz-long 0x0F 0x3F "$work/long.xz"
compressed xz-two 0xFF 0xFF "$work/two.xz"
compressed xz-cut 0x03 0x07 "$work/cut.xz"
