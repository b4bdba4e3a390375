#!/bin/sh
# Times the time views on the benchmark log: the plain run (the text
# report, no date read) against the runs that read every header's date and
# keep the views, with and without a ranking of each month, on all cores.
# Prints each run's median, its ratio to the plain run's and its peak
# memory, against the goal: a run of one ranking a month within 1.2 times
# the plain run. See bench/README.md.
#
# Usage: bench/time_views.sh [-s SIZE_MIB] [-r RUNS] [-b BUILD_DIR] [-x CLI] [-k]
#   -s  size of the benchmark log in MiB (default 128)
#   -r  timed runs of each command (default 21)
#   -b  build directory (default build-bench; configured if missing)
#   -x  time this dovi-cli in place of the one built
#   -k  keep the temporary directory with the log and the outputs
set -eu
cd "$(dirname "$0")/.."

size=128
runs=21
build=build-bench
keep=0
other=
while getopts s:r:b:x:k opt; do
  case $opt in
    s) size=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    x) other=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '9,14p' "$0" >&2; exit 2 ;;
  esac
done

. "$(dirname "$0")/common.sh"
cli=$other
bench_build "$build" "$(nproc)"
bench_tmp "$keep"


log=$tmp/bench.log
echo "log: $("$gen" --size-mib "$size" "$log")"
echo "$cli, $(nproc) cores"

# The runs, by name: what each asks for.
names="plain summary json html json-month html-month csv-month"
args() {
  case $1 in
    plain) echo "" ;;
    summary) echo "--summary" ;;
    json) echo "--format json" ;;
    html) echo "--format html" ;;
    json-month) echo "--format json --by month" ;;
    html-month) echo "--format html --by month" ;;
    csv-month) echo "--format csv --by month" ;;
  esac
}
# Warm-up: the log from the page cache, each run once.
for n in $names; do
  # shellcheck disable=SC2046 # the arguments are words
  "$run" "$cli" $(args "$n") "$log" "$tmp/out.$n" >/dev/null 2>&1
  : >"$tmp/times.$n"
done
"$cli" --summary "$log" "$tmp/out.summary" 2>&1 | grep -E '^(messages_dated|days_covered):' |
  tr '\n' ' '
echo
# Interleaved, so that a slow moment of the machine falls on every run.
i=0
while [ "$i" -lt "$runs" ]; do
  for n in $names; do
    # shellcheck disable=SC2046
    "$run" "$cli" $(args "$n") "$log" "$tmp/out.$n" 2>/dev/null >>"$tmp/times.$n"
  done
  i=$((i + 1))
done
plain=$(median_time "$tmp/times.plain")
for n in $names; do
  t=$(median_time "$tmp/times.$n")
  rss=$(peak_rss "$tmp/times.$n")
  bytes=$(wc -c <"$tmp/out.$n")
  awk -v n="$n" -v t="$t" -v p="$plain" -v rss="$rss" -v runs="$runs" -v bytes="$bytes" 'BEGIN {
    ratio = t / p
    verdict = ""
    if (n ~ /-month$/) verdict = ratio <= 1.2 ? "  (goal at most 1.2: met)" : "  (goal at most 1.2: MISSED)"
    printf "  %-10s %.4f s  %5.2fx plain  %6.1f MiB out  peak %5.1f MiB  (median of %d)%s\n",
           n, t, ratio, bytes / 1048576, rss / 1024, runs, verdict
  }'
done
