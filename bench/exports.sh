#!/bin/sh
# Times the text report and each export of one ranking of many posters:
# a generated log in which every poster writes, read with a table that
# holds them all, written as text, CSV, TSV, JSON and HTML. Prints each
# format's median, its ratio to the text report's and the peak memory.
# See bench/README.md.
#
# Usage: bench/exports.sh [-p POSTERS] [-s MIB] [-r RUNS] [-b BUILD_DIR] [-x CLI] [-n] [-k]
#   -p  posters of the log, every one of them writing (default 100000)
#   -s  size of the log in MiB (default 16: room for a message each)
#   -r  timed runs of each format (default 15)
#   -b  build directory (default build-bench; configured if missing)
#   -x  time this dovi-cli in place of the one built
#   -n  write every output to /dev/null: the formatting without the file
#   -k  keep the temporary directory with the log and the outputs
set -eu
cd "$(dirname "$0")/.."

posters=100000
size=16
runs=15
build=build-bench
keep=0
other=
null=0
while getopts p:s:r:b:x:nk opt; do
  case $opt in
    p) posters=$OPTARG ;;
    s) size=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    x) other=$OPTARG ;;
    n) null=1 ;;
    k) keep=1 ;;
    *) sed -n '8,15p' "$0" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
cli=$other
bench_build "$build" "$(nproc)"
bench_tmp "$keep"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

log=$tmp/many.log
echo "log: $("$gen" --every-poster --posters "$posters" --body-lines 1 --size-mib "$size" "$log")"
echo "$cli, $(nproc) cores"
formats="text csv tsv json html"
# The output of a format, which the timed runs replace as a user's run
# replaces the report of the week before, or /dev/null.
out() { if [ "$null" = 1 ]; then echo /dev/null; else echo "$tmp/out.$1"; fi; }
# Warm-up: the log from the page cache, each format once, and its size.
for f in $formats; do
  "$run" "$cli" --max-posters "$posters" --format "$f" "$log" "$tmp/out.$f" >/dev/null
  : >"$tmp/times.$f"
done
echo "rows of the text report: $(($(wc -l <"$tmp/out.text") - 5))"
[ "$null" = 1 ] && echo "every output to /dev/null"
# Interleaved, so that a slow moment of the machine falls on every format.
i=0
while [ "$i" -lt "$runs" ]; do
  for f in $formats; do
    "$run" "$cli" --max-posters "$posters" --format "$f" "$log" "$(out "$f")" >>"$tmp/times.$f"
  done
  i=$((i + 1))
done
text=$(median_time "$tmp/times.text")
for f in $formats; do
  t=$(median_time "$tmp/times.$f")
  rss=$(peak_rss "$tmp/times.$f")
  bytes=$(wc -c <"$tmp/out.$f")
  awk -v f="$f" -v t="$t" -v text="$text" -v rss="$rss" -v n="$runs" -v bytes="$bytes" 'BEGIN {
    ratio = t / text
    verdict = f == "text" ? "" : ratio <= 1.5 ? "  (target at most 1.5: met)" : "  (target at most 1.5: MISSED)"
    printf "  %-5s %.4f s  %5.2fx text  %6.1f MiB out  peak %5.1f MiB  (median of %d)%s\n",
           f, t, ratio, bytes / 1048576, rss / 1024, n, verdict
  }'
done
