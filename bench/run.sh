#!/bin/sh
# Times dovi-cli against wc -l on one large generated log, and the same log
# converted to UTF-8 with iconv (dovi-cli --encoding utf-8 against wc -l on
# it), and prints the medians, the ratios and dovi-cli's peak memory. See
# bench/README.md.
#
# Usage: bench/run.sh [-s SIZE_MIB] [-r RUNS] [-l BODY_LINES] [-b BUILD_DIR] [-k]
#   -s  size of the generated log in MiB (default 128)
#   -r  timed runs of each command (default 9)
#   -l  most body lines per message (default 10)
#   -b  build directory (default build-bench; configured if missing)
#   -k  keep the temporary directory with the log and the report
set -eu
cd "$(dirname "$0")/.."

size=128
runs=9
body=10
build=build-bench
keep=0
while getopts s:r:l:b:k opt; do
  case $opt in
    s) size=$OPTARG ;;
    r) runs=$OPTARG ;;
    l) body=$OPTARG ;;
    b) build=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '5,10p' "$0" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
cli=
bench_build "$build" "$(nproc)"
bench_tmp "$keep"
log=$tmp/forum.log
utf8=$tmp/forum-utf8.log

echo "generating: $("$gen" --size-mib "$size" --body-lines "$body" "$log")"
iconv -f CP932 -t UTF-8 "$log" >"$utf8"

# Warm-up: every command then reads its log from the page cache.
cat "$log" "$utf8" >/dev/null
"$run" "$cli" "$log" "$tmp/report.txt" >/dev/null
"$run" "$cli" --encoding utf-8 "$utf8" "$tmp/report-utf8.txt" >/dev/null
"$run" wc -l "$log" >/dev/null
"$run" wc -l "$utf8" >/dev/null
# The same counts from both logs: the reports differ only in the path.
tail -n +2 "$tmp/report.txt" >"$tmp/body"
tail -n +2 "$tmp/report-utf8.txt" >"$tmp/body-utf8"
if ! cmp -s "$tmp/body" "$tmp/body-utf8"; then
  echo "the UTF-8 log gave another report" >&2
  exit 1
fi

: >"$tmp/dovi"
: >"$tmp/wc"
: >"$tmp/dovi-utf8"
: >"$tmp/wc-utf8"
i=0
while [ "$i" -lt "$runs" ]; do
  "$run" "$cli" "$log" "$tmp/report.txt" >>"$tmp/dovi"
  "$run" wc -l "$log" >>"$tmp/wc"
  "$run" "$cli" --encoding utf-8 "$utf8" "$tmp/report-utf8.txt" >>"$tmp/dovi-utf8"
  "$run" wc -l "$utf8" >>"$tmp/wc-utf8"
  i=$((i + 1))
done

dovi=$(median_time "$tmp/dovi")
wc_t=$(median_time "$tmp/wc")
dovi8=$(median_time "$tmp/dovi-utf8")
wc8=$(median_time "$tmp/wc-utf8")
rss=$(peak_rss "$tmp/dovi")
rss8=$(peak_rss "$tmp/dovi-utf8")
bytes=$(wc -c <"$log")
bytes8=$(wc -c <"$utf8")

awk -v d="$dovi" -v w="$wc_t" -v r="$rss" -v b="$bytes" -v n="$runs" -v c="$(nproc)" \
    -v d8="$dovi8" -v w8="$wc8" -v r8="$rss8" -v b8="$bytes8" 'BEGIN {
  ratio = d / w
  ratio8 = d8 / d
  printf "log:          %d bytes (%.1f MiB), %d cores\n", b, b / 1048576, c
  printf "dovi-cli:     %.4f s  (median of %d runs, %.0f MiB/s)\n", d, n, b / 1048576 / d
  printf "wc -l:        %.4f s  (median of %d runs)\n", w, n
  printf "ratio:        %.2f    (target at most 2.0: %s)\n", ratio, ratio <= 2.0 ? "met" : "MISSED"
  printf "peak memory:  %d KiB (%.2f MiB, highest of %d runs; target under 8 MiB: %s)\n",
    r, r / 1024, n, r < 8192 ? "met" : "MISSED"
  printf "UTF-8 log:    %d bytes (%.1f MiB), the same log converted by iconv\n", b8, b8 / 1048576
  printf "dovi-cli:     %.4f s  (--encoding utf-8, median of %d runs, %.0f MiB/s)\n", d8, n,
    b8 / 1048576 / d8
  printf "wc -l:        %.4f s  (the UTF-8 log, median of %d runs)\n", w8, n
  printf "UTF-8 ratio:  %.2f    (UTF-8 run over CP932 run; target at most 3.0: %s)\n", ratio8,
    ratio8 <= 3.0 ? "met" : "MISSED"
  printf "peak memory:  %d KiB (%.2f MiB, UTF-8 runs; target under 8 MiB: %s)\n",
    r8, r8 / 1024, r8 < 8192 ? "met" : "MISSED"
}'
