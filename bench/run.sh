#!/bin/sh
# Times dovi-cli against wc -l on one large generated log and prints both
# medians, their ratio and dovi-cli's peak memory. See bench/README.md.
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

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOVI_BUILD_GUI=OFF \
    -DDOVI_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target dovi-cli dovi-bench-log dovi-bench-run >/dev/null

cli=$build/dovi-cli
gen=$build/bench/dovi-bench-log
run=$build/bench/dovi-bench-run

tmp=$(mktemp -d)
if [ "$keep" = 1 ]; then
  echo "keeping $tmp"
else
  trap 'rm -rf "$tmp"' EXIT
fi
log=$tmp/forum.log

echo "generating: $("$gen" --size-mib "$size" --body-lines "$body" "$log")"

# Warm-up: both commands then read the log from the page cache.
cat "$log" >/dev/null
"$run" "$cli" "$log" "$tmp/report.txt" >/dev/null
"$run" wc -l "$log" >/dev/null

: >"$tmp/dovi"
: >"$tmp/wc"
i=0
while [ "$i" -lt "$runs" ]; do
  "$run" "$cli" "$log" "$tmp/report.txt" >>"$tmp/dovi"
  "$run" wc -l "$log" >>"$tmp/wc"
  i=$((i + 1))
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
dovi=$(cut -d' ' -f1 "$tmp/dovi" | median)
wc_t=$(cut -d' ' -f1 "$tmp/wc" | median)
rss=$(cut -d' ' -f2 "$tmp/dovi" | sort -n | tail -n 1)
bytes=$(wc -c <"$log")

awk -v d="$dovi" -v w="$wc_t" -v r="$rss" -v b="$bytes" -v n="$runs" -v c="$(nproc)" 'BEGIN {
  ratio = d / w
  printf "log:          %d bytes (%.1f MiB), %d cores\n", b, b / 1048576, c
  printf "dovi-cli:     %.4f s  (median of %d runs, %.0f MiB/s)\n", d, n, b / 1048576 / d
  printf "wc -l:        %.4f s  (median of %d runs)\n", w, n
  printf "ratio:        %.2f    (target at most 2.0: %s)\n", ratio, ratio <= 2.0 ? "met" : "MISSED"
  printf "peak memory:  %d KiB (%.2f MiB, highest of %d runs; target under 8 MiB: %s)\n",
    r, r / 1024, n, r < 8192 ? "met" : "MISSED"
}'
