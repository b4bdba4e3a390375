#!/bin/sh
# Times dovi-cli on several logs and on a large table, each against the
# single-file, default-table run of the same bytes, and prints the medians,
# their ratios and the peak memory. See bench/README.md.
#
# Usage: bench/multi.sh [-n DAYS] [-d DAY_MIB] [-s BIG_MIB] [-p POSTERS] [-r RUNS] [-b BUILD_DIR] [-c DIR] [-k]
#   -n  daily logs (default 30)
#   -d  size of each daily log in MiB, about (default 4)
#   -s  size of the log of many posters in MiB (default 1024)
#   -p  posters of that log (default 100000) and --max-posters twice that
#   -r  timed runs of each command (default 9)
#   -b  build directory (default build-bench; configured if missing)
#   -c  keep the log of many posters in DIR and use it again in later runs
#       (it is made again when its size or posters differ)
#   -k  keep the temporary directory with the logs and the reports
set -eu
cd "$(dirname "$0")/.."

days=30
day=4
size=1024
posters=100000
runs=9
build=build-bench
keep=0
cache=
while getopts n:d:s:p:r:b:c:k opt; do
  case $opt in
    n) days=$OPTARG ;;
    d) day=$OPTARG ;;
    s) size=$OPTARG ;;
    p) posters=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    c) cache=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '6,15p' "$0" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
cli=
bench_build "$build" "$(nproc)"
bench_tmp "$keep"

# Times two commands, interleaved, and prints both medians, the ratio of
# the first to the second and the first's peak memory.
#   compare NAME_A NAME_B -- COMMAND_A... -- COMMAND_B...
compare() {
  a=$1 b=$2
  shift 3
  cmd_a=""
  while [ "$1" != "--" ]; do cmd_a="$cmd_a $1"; shift; done
  shift
  # Warm-up: every log from the page cache.
  # shellcheck disable=SC2086
  "$run" $cmd_a >/dev/null
  "$run" "$@" >/dev/null
  : >"$tmp/a"
  : >"$tmp/b"
  i=0
  while [ "$i" -lt "$runs" ]; do
    # shellcheck disable=SC2086
    "$run" $cmd_a >>"$tmp/a"
    "$run" "$@" >>"$tmp/b"
    i=$((i + 1))
  done
  ta=$(median_time "$tmp/a")
  tb=$(median_time "$tmp/b")
  ra=$(peak_rss "$tmp/a")
  rb=$(peak_rss "$tmp/b")
  awk -v a="$a" -v b="$b" -v ta="$ta" -v tb="$tb" -v ra="$ra" -v rb="$rb" -v n="$runs" 'BEGIN {
    ratio = ta / tb
    printf "  %-28s %.4f s  (median of %d runs, peak %.1f MiB)\n", a, ta, n, ra / 1024
    printf "  %-28s %.4f s  (median of %d runs, peak %.1f MiB)\n", b, tb, n, rb / 1024
    printf "  ratio:                       %.2f    (target at most 1.5: %s)\n", ratio, ratio <= 1.5 ? "met" : "MISSED"
  }'
}

# 1. A month of daily logs against the same bytes as one file: one log
#    of the month, cut into days at the first message start past each
#    day's size, so that the days share their posters as a forum's do and
#    both runs must give the same report.
"$gen" --size-mib $((days * day)) "$tmp/month.log" >/dev/null
mkdir "$tmp/days"
LC_ALL=C awk -v size=$((day * 1024 * 1024)) -v dir="$tmp/days" '
  function name(n) { return sprintf("%s/day%03d.log", dir, n) }
  BEGIN { n = 1; bytes = 0; f = name(n) }
  {
    if (bytes >= size && ($0 ~ /^[0-9][0-9][0-9][0-9][0-9]\/[0-9][0-9][0-9][0-9][0-9] / ||
                          $0 ~ /^[0-9][0-9][0-9]  \[/)) {
      close(f); n++; f = name(n); bytes = 0
    }
    print > f
    bytes += length($0) + 1
  }' "$tmp/month.log"
echo "$(ls "$tmp/days" | wc -l) daily logs cut from one of $(wc -c <"$tmp/month.log") bytes, $(nproc) cores"
# shellcheck disable=SC2046
compare "the daily logs:" "the same bytes as one log:" -- \
  "$cli" $(ls "$tmp"/days/day*.log) "$tmp/days.txt" -- "$cli" "$tmp/month.log" "$tmp/month.txt"
if [ "$(tail -n +2 "$tmp/days.txt" | cksum)" = "$(tail -n +2 "$tmp/month.txt" | cksum)" ]; then
  echo "  reports: the same but for the version line"
else
  echo "  reports: DIFFER"
fi
rm -rf "$tmp/days" "$tmp/month.log"

# 2. A log of many posters with a table that holds them all, against the
#    default table of 1025 on the same log.
many=$tmp/many.log
if [ -n "$cache" ]; then
  mkdir -p "$cache"
  many=$cache/many-$size-$posters.log
  [ -f "$many.made" ] || rm -f "$many"
fi
if [ -f "$many" ]; then
  echo "log of many posters: $(cat "$many.made") (kept in $cache)"
else
  made=$("$gen" --size-mib "$size" --posters "$posters" "$many")
  [ -n "$cache" ] && echo "$made" >"$many.made"
  echo "log of many posters: $made"
fi
compare "--max-posters $((2 * posters)):" "the default table:" -- \
  "$cli" --max-posters $((2 * posters)) "$many" "$tmp/large.txt" -- \
  "$cli" "$many" "$tmp/default.txt"
echo "  rows written: $(($(wc -l <"$tmp/large.txt") - 5)) and $(($(wc -l <"$tmp/default.txt") - 5))"
