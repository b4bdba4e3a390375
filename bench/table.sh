#!/bin/sh
# Times dovi-cli against wc -l on a set of generated logs, on all cores and
# on chosen processors, and prints one table: medians, ratios against wc -l
# of the same rounds, the time against one core, peak memory, and for each
# figure the goal it is held to, met or MISSED. See bench/README.md.
#
# Usage: bench/table.sh [-r RUNS] [-l LOGS] [-x LOGS] [-c CPU_SETS] [-d DIR]
#                       [-b BUILD_DIR] [-e DOVI_CLI] [-o OTHER_DOVI_CLI]
#   -r  timed runs of each command on each log and processor set (default 21)
#   -l  logs to run, comma-separated (default all):
#       bench,ids,nolf,long,cr,headers,empty
#   -x  logs to leave out, comma-separated (e.g. -x ids: no 1 GiB log)
#   -c  processor sets, blank-separated, "all" for no restriction
#       (default "all 0 0,1 0-3", as taskset -c takes them)
#   -d  keep the logs in DIR and reuse them on later runs (default: a
#       temporary directory, removed at the end)
#   -b  build directory (default build-bench; configured if missing)
#   -e  the dovi-cli to time (default BUILD_DIR/dovi-cli)
#   -o  a second dovi-cli timed in the same rounds (e.g. an older build)
set -eu
cd "$(dirname "$0")/.."

runs=21
only=bench,ids,nolf,long,cr,headers,empty
skip=
sets="all 0 0,1 0-3"
cache=
build=build-bench
cli=
other=
while getopts r:l:x:c:d:b:e:o: opt; do
  case $opt in
    r) runs=$OPTARG ;;
    l) only=$OPTARG ;;
    x) skip=$OPTARG ;;
    c) sets=$OPTARG ;;
    d) cache=$OPTARG ;;
    b) build=$OPTARG ;;
    e) cli=$OPTARG ;;
    o) other=$OPTARG ;;
    *) sed -n '7,20p' "$0" >&2; exit 2 ;;
  esac
done
case $runs in '' | *[!0-9]* | 0) echo "table.sh: -r takes a number of runs" >&2; exit 2 ;; esac

. "$(dirname "$0")/common.sh"
bench_pick_logs "bench ids nolf long cr headers empty" "$only" "$skip" table.sh
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
bench_build "$build" "$jobs"
for c in "$cli" $other; do
  [ -x "$c" ] || { echo "table.sh: $c is no program" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$cache" ]; then
  mkdir -p "$cache"
  dir=$cache
else
  dir=$work
fi

for name in $logs; do
  bench_make_log "$name"
done

# Processor sets that this machine has.
cpus=$(nproc)
use_sets=
for s in $sets; do
  if [ "$s" != all ]; then
    highest=$(echo "$s" | tr ',-' '\n\n' | sort -n | tail -n 1)
    if [ "$highest" -ge "$cpus" ]; then
      echo "table.sh: skipping processors $s: this machine has $cpus" >&2
      continue
    fi
  fi
  use_sets="$use_sets $s"
done
[ -n "$use_sets" ] || { echo "table.sh: no processor set left" >&2; exit 2; }

# Runs one command on processor set $1 and appends "SECONDS KIB" to $2.
timed() {
  set_=$1
  out=$2
  shift 2
  if [ "$set_" = all ]; then
    "$run" "$@" >>"$out"
  else
    "$run" --cpus "$set_" "$@" >>"$out"
  fi
}

tag() { echo "$1" | tr ',' '_'; }

load_start=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
for name in $logs; do
  echo "timing $name ($runs runs on each of:$use_sets)..." >&2
  log=$dir/$name.log
  cat "$log" >/dev/null
  for s in $use_sets; do
    t=$(tag "$s")
    : >"$work/$name.$t.dovi"
    : >"$work/$name.$t.other"
    : >"$work/$name.$t.wc"
    # Warm-up, untimed.
    timed "$s" /dev/null "$cli" "$log" "$work/report.txt"
    [ -z "$other" ] || timed "$s" /dev/null "$other" "$log" "$work/report.txt"
    timed "$s" /dev/null wc -l "$log"
  done
  # Interleaved: one round runs every command on every processor set.
  i=0
  while [ "$i" -lt "$runs" ]; do
    for s in $use_sets; do
      t=$(tag "$s")
      timed "$s" "$work/$name.$t.dovi" "$cli" "$log" "$work/report.txt"
      [ -z "$other" ] || timed "$s" "$work/$name.$t.other" "$other" "$log" "$work/report.txt"
      timed "$s" "$work/$name.$t.wc" wc -l "$log"
    done
    i=$((i + 1))
  done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")

# The first and third quartiles, by nearest rank.
quartiles() { sort -n | awk '{ v[NR] = $1 } END { a = int((NR + 3) / 4); b = int((3 * NR + 3) / 4); print v[a], v[b] }'; }

# One line per figure for the table's awk:
# log set command median wc_median peak q1 q3.
: >"$work/figures"
for name in $logs; do
  for s in $use_sets; do
    t=$(tag "$s")
    w=$(median_time "$work/$name.$t.wc")
    for cmd in dovi other; do
      [ -s "$work/$name.$t.$cmd" ] || continue
      d=$(median_time "$work/$name.$t.$cmd")
      rss=$(peak_rss "$work/$name.$t.$cmd")
      q=$(cut -d' ' -f1 "$work/$name.$t.$cmd" | quartiles)
      echo "$name $s $cmd $d $w $rss $q" >>"$work/figures"
    done
  done
done

echo "dovi-cli against wc -l: medians of $runs interleaved runs of each, $cpus processors"
echo "load average $load_start at the start, $load_end at the end"
echo "spread: the interquartile range of dovi-cli's times over their median"
echo "dovi-cli: $cli"
[ -z "$other" ] || echo "other:    $other (rows marked \"other\")"
echo
echo "logs:"
for name in $logs; do
  printf '  %-8s %s: %s\n' "$name" "$(bench_describe "$name")" "$(sed -n 2p "$dir/$name.stamp")"
done
echo

awk '
function single(s) { return s ~ /^[0-9]+$/ }
function cores(s) { return s == "all" ? "all" : (single(s) ? "one (" s ")" : s) }
# The ratio a log is held to on a processor set, 0 for none.
function ratio_goal(name, s) {
  if (name == "empty") return 1.3
  if (s == "all") return name == "bench" ? 1.0 : 2.0
  if (single(s)) return name == "headers" ? 3.0 : 2.0
  return 0
}
function verdict(ok) { if (ok) { met++; return "met" } missed++; return "MISSED" }
{ lg[NR] = $1; set[NR] = $2; cmd[NR] = $3; t[NR] = $4; w[NR] = $5; rss[NR] = $6
  spread[NR] = $4 > 0 ? ($8 - $7) / $4 : 0
  if (single($2) && !(($1, $3) in one)) one[$1, $3] = $4 }
END {
  print "| log | cores | dovi-cli | spread | wc -l | ratio | goal | against one core | goal | peak memory | goal |"
  print "|---|---|---|---|---|---|---|---|---|---|---|"
  for (i = 1; i <= NR; i++) {
    name = lg[i] (cmd[i] == "other" ? " (other)" : "")
    r = t[i] / w[i]
    g = ratio_goal(lg[i], set[i])
    rg = g ? sprintf("at most %.1f: %s", g, verdict(r <= g)) : "-"
    if (!single(set[i]) && ((lg[i], cmd[i]) in one)) {
      o = t[i] / one[lg[i], cmd[i]]
      os = sprintf("%.2f", o)
      og = "at most 1.0: " verdict(o <= 1.0)
    } else {
      os = "-"; og = "-"
    }
    mg = "under 8 MiB: " verdict(rss[i] < 8192)
    printf "| %s | %s | %.1f ms | %.0f%% | %.1f ms | %.2f | %s | %s | %s | %.1f MiB | %s |\n",
      name, cores(set[i]), t[i] * 1000, spread[i] * 100, w[i] * 1000, r, rg, os, og, rss[i] / 1024, mg
  }
  printf "\ngoals: %d met, %d MISSED\n", met, missed
}' "$work/figures"
