#!/bin/sh
# Measures dovi-cli against the reference reader (dovi-bench-reference:
# read() in 64 KiB blocks, memchr for each LF) on the logs of the table:
# on one processor the ratio of their processor times (user + system, from
# wait4) in each round, on all cores the threads that read, the 1 GiB
# log's throughput against parallel dd copies of its parts, two processors
# and all of them against one, and the peak memory of every run; and
# callgrind's instructions per byte of each log. Every figure is printed
# beside its goal, met or MISSED. See bench/README.md.
#
# Usage: bench/ratio.sh [-r ROUNDS] [-l LOGS] [-x LOGS] [-p CPU] [-t CPUS]
#                       [-d DIR] [-b BUILD_DIR] [-e DOVI_CLI] [-n]
#   -r  interleaved rounds (default 21)
#   -l  logs, comma-separated (default all):
#       bench,ids,headers,utf8,nolf,cr,long,empty,1mib,2mib,4mib,8mib
#   -x  logs to leave out, comma-separated (utf8 needs bench)
#   -p  the processor of the one-core runs (default 0)
#   -t  the processors of the two-core runs (default CPU and the next)
#   -d  keep the logs in DIR, which should be a tmpfs, and reuse them on
#       later runs (default: a temporary directory in /dev/shm, removed at
#       the end)
#   -b  build directory (default build-bench; configured if missing)
#   -e  the dovi-cli to measure (default BUILD_DIR/dovi-cli)
#   -n  no callgrind counts
set -eu
cd "$(dirname "$0")/.."

rounds=21
only=bench,ids,headers,utf8,nolf,cr,long,empty,1mib,2mib,4mib,8mib
skip=
one=0
two=
cache=
build=build-bench
cli=
callgrind=1
valgrind_sets=
while getopts r:l:x:p:t:d:b:e:n opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    l) only=$OPTARG ;;
    x) skip=$OPTARG ;;
    p) one=$OPTARG ;;
    t) two=$OPTARG ;;
    d) cache=$OPTARG ;;
    b) build=$OPTARG ;;
    e) cli=$OPTARG ;;
    n) callgrind=0 ;;
    *) sed -n '11,24p' "$0" >&2; exit 2 ;;
  esac
done
case $rounds in '' | *[!0-9]* | 0) echo "ratio.sh: -r takes a number of rounds" >&2; exit 2 ;; esac
case $one in '' | *[!0-9]*) echo "ratio.sh: -p takes one processor's number" >&2; exit 2 ;; esac
[ -n "$two" ] || two=$one,$((one + 1))

. "$(dirname "$0")/common.sh"

bench_pick_logs "$bench_logs" "$only" "$skip" ratio.sh
case " $logs " in
  *" utf8 "*) case " $logs " in *" bench "*) ;; *) echo "ratio.sh: utf8 is measured against bench: run both" >&2; exit 2 ;; esac ;;
esac

jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
bench_build "$build" "$jobs"
[ -x "$cli" ] || { echo "ratio.sh: $cli is no program" >&2; exit 2; }
if [ "$callgrind" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "ratio.sh: no valgrind: run with -n" >&2
  exit 2
fi

cpus=$(nproc)
for c in $(echo "$one,$two" | tr ',-' '  '); do
  [ "$c" -lt "$cpus" ] || { echo "ratio.sh: processor $c: this process may use $cpus" >&2; exit 2; }
done

work=$(mktemp -d /dev/shm/dovi-ratio.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -n "$cache" ]; then
  mkdir -p "$cache"
  dir=$cache
else
  dir=$work
fi
fs=$(stat -f -c %T "$dir")
[ "$fs" = tmpfs ] || echo "ratio.sh: $dir is on $fs, not tmpfs: the kernel's copy is then another" >&2

for name in $logs; do
  bench_make_log "$name"
done
samples=$work/samples
: >"$samples"
for name in $logs; do
  echo "bytes $name $(wc -c <"$dir/$name.log")" >>"$samples"
done
big=$((32 * 1024 * 1024))
size_of() { sed -n "s/^bytes $1 //p" "$samples"; }

# Runs a command once: timed LOG KEY SET COMMAND..., where SET is a
# processor list or "all"; appends "ROUND LOG KEY WALL RSS USER SYSTEM".
timed() {
  t_log=$1 t_key=$2 t_set=$3
  shift 3
  if [ "$t_set" = all ]; then
    t_out=$("$run" "$@")
  else
    t_out=$("$run" --cpus "$t_set" "$@")
  fi
  echo "$round $t_log $t_key $t_out" >>"$samples"
}

# dovi-cli on a log: dovi LOG KEY SET.
dovi() {
  if [ "$1" = utf8 ]; then
    timed "$1" "$2" "$3" "$cli" --encoding utf-8 "$dir/$1.log" "$work/report.txt"
  else
    timed "$1" "$2" "$3" "$cli" "$dir/$1.log" "$work/report.txt"
  fi
}

# COPIES dd processes started at once, each copying its share of the log
# to /dev/null in 64 KiB reads: copies LOG KEY COPIES.
copies() {
  c_size=$(size_of "$1")
  c_part=$(((c_size + $3 - 1) / $3))
  c_log=$dir/$1.log c_name=$1 c_key=$2 c_n=$3
  set --
  k=0
  while [ "$k" -lt "$c_n" ]; do
    [ "$k" -eq 0 ] || set -- "$@" --and
    set -- "$@" dd "if=$c_log" of=/dev/null bs=64K iflag=skip_bytes,count_bytes \
      "skip=$((k * c_part))" "count=$c_part" status=none
    k=$((k + 1))
  done
  timed "$c_name" "$c_key" all "$@"
}

# The threads of five runs of dovi-cli on each log, on all cores:
# "threads LOG STARTED MOST READERS READING" for each.
for name in $logs; do
  i=0
  while [ "$i" -lt 5 ]; do
    if [ "$name" = utf8 ]; then set -- --encoding utf-8; else set --; fi
    DOVI_BENCH_THREADS=$work/threads LD_PRELOAD=$threads_so \
      "$cli" "$@" "$dir/$name.log" "$work/report.txt" >/dev/null 2>&1
    echo "threads $name $(cat "$work/threads")" >>"$samples"
    i=$((i + 1))
  done
done
# As many dd copies as the most threads that read the 1 GiB log at once.
readers=$(awk '$1 == "threads" && $2 == "ids" && $6 > n { n = $6 } END { print n + 0 }' "$samples")
[ "$readers" -ge 1 ] || readers=1

load() { awk '{ split($4, r, "/"); print $1, $2, $3 ", " r[1] " runnable" }' /proc/loadavg; }
load_start=$(load)
compilers() { ps -e -o comm= | grep -c -E '^(cc1plus|cc1|ld|collect2|clang.*)$' || true; }
compilers_start=$(compilers)
start_time=$(date '+%Y-%m-%d %H:%M')

# Warm-up, untimed: every command once on every log.
round=0
for name in $logs; do
  dovi "$name" warm "$one"
  timed "$name" warm "$one" "$ref" "$dir/$name.log"
done

echo "timing $rounds rounds of:$logs..." >&2
round=1
while [ "$round" -le "$rounds" ]; do
  for name in $logs; do
    # The pair whose ratio is taken runs in turns, first one, then the
    # other first.
    if [ $((round % 2)) -eq 1 ]; then
      dovi "$name" one "$one"
      timed "$name" ref "$one" "$ref" "$dir/$name.log"
    else
      timed "$name" ref "$one" "$ref" "$dir/$name.log"
      dovi "$name" one "$one"
    fi
    [ "$(size_of "$name")" -lt "$big" ] || dovi "$name" two "$two"
    dovi "$name" all all
    # The one-thread reader on all cores too: what a program that cannot
    # use more cores gains from being free to run anywhere.
    timed "$name" refall all "$ref" "$dir/$name.log"
    if [ "$name" = ids ]; then
      copies ids dd "$readers"
      [ "$readers" -eq "$cpus" ] || copies ids ddall "$cpus"
    fi
  done
  round=$((round + 1))
done
load_end=$(load)
compilers_end=$(compilers)

# Instructions under callgrind, one processor, so dovi-cli reads in one
# stream: "instr LOG KEY COUNT".
if [ "$callgrind" = 1 ]; then
  echo "counting instructions..." >&2
  count() {
    n_log=$1 n_key=$2
    shift 2
    taskset -c "$one" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
      "$@" >/dev/null 2>&1
    echo "instr $n_log $n_key $(sed -n 's/^summary: //p' "$work/callgrind.out")" >>"$samples"
  }
  for name in $logs; do
    if [ "$name" = utf8 ]; then
      count "$name" one "$cli" --encoding utf-8 "$dir/$name.log" "$work/report.txt"
    else
      count "$name" one "$cli" "$dir/$name.log" "$work/report.txt"
    fi
    count "$name" ref "$ref" "$dir/$name.log"
  done
  valgrind_sets=$(valgrind -q "$vectors")
fi

echo "dovi-cli against the reference reader, $rounds interleaved rounds, $start_time"
echo "machine: $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1), $cpus processors this process may use"
echo "load average $load_start at the start, $load_end at the end;" \
  "compilers running: $compilers_start at the start, $compilers_end at the end"
echo "logs in $dir ($fs); one core: processor $one; two cores: $two; all cores: no restriction"
echo "vector sets: $("$vectors") here${valgrind_sets:+, $valgrind_sets under valgrind}"
echo "dovi-cli: $cli"
[ "$rounds" -ge 21 ] || echo "fewer than 21 rounds: a try, not a measurement"
echo
echo "logs:"
for name in $logs; do
  printf '  %-8s %s: %s\n' "$name" "$(bench_describe "$name")" "$(sed -n 2p "$dir/$name.stamp")"
done
echo

awk -v rounds="$rounds" -v cpus="$cpus" -v big="$big" -v order="$logs" -v readers="$readers" '
function sortv(a, n,   i, j, t) {
  for (i = 2; i <= n; i++) {
    t = a[i]
    for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]
    a[j + 1] = t
  }
}
# Median, quartiles by nearest rank, lowest and highest of v[1..n] into
# MED, Q1, Q3, LO, HI.
function stats(n,   a, b) {
  sortv(v, n)
  MED = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  a = int((n + 3) / 4); b = int((3 * n + 3) / 4)
  Q1 = v[a]; Q3 = v[b]; LO = v[1]; HI = v[n]
}
function value(kind, l, k, r) { return kind == "cpu" ? cpu[l, k, r] : wall[l, k, r] }
# The per-round ratios of one figure over another into v; their count.
function ratios(kind_a, la, ka, kind_b, lb, kb,   r, n) {
  n = 0
  for (r = 1; r <= rounds; r++)
    if (((la, ka, r) in wall) && ((lb, kb, r) in wall) && value(kind_b, lb, kb, r) > 0)
      v[++n] = value(kind_a, la, ka, r) / value(kind_b, lb, kb, r)
  if (n) stats(n)
  return n
}
# The per-round quotients of two such ratios, (a / b) / (c / d), into v.
function quotients(la, ka, lb, kb, lc, kc, ld, kd,   r, n) {
  n = 0
  for (r = 1; r <= rounds; r++)
    if (((la, ka, r) in wall) && ((lb, kb, r) in wall) && ((lc, kc, r) in wall) &&
        ((ld, kd, r) in wall) && wall[lb, kb, r] > 0 && wall[lc, kc, r] > 0)
      v[++n] = (wall[la, ka, r] / wall[lb, kb, r]) / (wall[lc, kc, r] / wall[ld, kd, r])
  if (n) stats(n)
  return n
}
# The median of one figure over the rounds.
function median_of(kind, l, k,   r, n) {
  n = 0
  for (r = 1; r <= rounds; r++) if ((l, k, r) in wall) v[++n] = value(kind, l, k, r)
  if (!n) return -1
  stats(n)
  return MED
}
function verdict(ok) { if (ok) { met++; return "met" } missed++; return "MISSED" }
function spread() { return sprintf("%.2f to %.2f | %.2f to %.2f", Q1, Q3, LO, HI) }
function spread_text() { return sprintf("quartiles %.2f to %.2f, lowest %.2f, highest %.2f", Q1, Q3, LO, HI) }
function ms(x) { return x < 0 ? "-" : sprintf("%.1f ms", x * 1000) }
function per_byte(l, k) {
  if (!((l, k) in instr)) return "-"
  if (bytes[l] == 0) return sprintf("%.2f M in all", instr[l, k] / 1e6)
  return sprintf("%.3f", instr[l, k] / bytes[l])
}
# The one-core goal of a log over the reference reader, 0 for none.
function one_goal(l) {
  if (l == "bench" || l == "ids") return 0.80
  if (l == "headers") return 2.1
  if (l == "nolf" || l == "cr" || l == "long") return 1.25
  if (l == "empty") return 1.2
  return 0
}
# Logs read in parts: those of 32 MiB or more with places to cut.
function parted(l) { return bytes[l] >= big && l != "nolf" && l != "cr" && l != "long" }
$1 == "bytes" { bytes[$2] = $3; next }
$1 == "threads" {
  if ($5 > readers_in_all[$2]) readers_in_all[$2] = $5
  if ($6 > most_reading[$2]) most_reading[$2] = $6
  if (!(($2) in least_reading) || $6 < least_reading[$2]) least_reading[$2] = $6
  next
}
$1 == "instr" { instr[$2, $3] = $4; next }
$1 >= 1 {
  wall[$2, $3, $1] = $4
  cpu[$2, $3, $1] = $6 + $7
  if ($3 !~ /^(ref|dd)/ && $5 > rss[$2, $3]) rss[$2, $3] = $5
}
END {
  n_logs = split(order, names, " ")
  print "One core: processor time (user + system) of dovi-cli over the reference reader'\''s, per round"
  print ""
  print "| log | dovi-cli | reference | ratio | quartiles | lowest to highest | goal | instructions per byte: dovi-cli / reference |"
  print "|---|---|---|---|---|---|---|---|"
  for (i = 1; i <= n_logs; i++) {
    l = names[i]
    if (!ratios("cpu", l, "one", "cpu", l, "ref")) continue
    g = one_goal(l)
    gs = g ? sprintf("at most %.2f: %s", g, verdict(MED <= g)) : "-"
    sp = spread(); r = MED
    printf "| %s | %s | %s | %.2f | %s | %s | %s / %s |\n", l, ms(median_of("cpu", l, "one")),
      ms(median_of("cpu", l, "ref")), r, sp, gs, per_byte(l, "one"), per_byte(l, "ref")
    if (l == "utf8" && ratios("cpu", "utf8", "one", "cpu", "bench", "one"))
      printf "| utf8 over the CP932 run (bench) | | | %.2f | %s | at most 3.00: %s | |\n",
        MED, spread(), verdict(MED <= 3.0)
  }
  print ""
  print "All cores: wall-clock time; two and all cores over one core, per round"
  print ""
  print "| log | threads reading at once (in all) | one core | two cores | over one | goal | all cores | over one | over the reference'\''s | goal | peak memory | goal |"
  print "|---|---|---|---|---|---|---|---|---|---|---|---|"
  for (i = 1; i <= n_logs; i++) {
    l = names[i]
    if (!((l, "all", 1) in wall)) continue
    th = most_reading[l] == least_reading[l] ? most_reading[l] + 0 : least_reading[l] " to " most_reading[l]
    th = th " (" readers_in_all[l] + 0 ")"
    if (parted(l)) th = th sprintf(", %d processors: %s", cpus, verdict(least_reading[l] >= cpus))
    if (ratios("wall", l, "two", "wall", l, "one")) {
      two_r = sprintf("%.2f (%.2f to %.2f)", MED, LO, HI)
      two_g = "at most 1.03: " verdict(MED <= 1.03)
    } else {
      two_r = "-"; two_g = "-"
    }
    ratios("wall", l, "all", "wall", l, "one")
    all_r = sprintf("%.2f (%.2f to %.2f)", MED, LO, HI)
    if (quotients(l, "all", l, "one", l, "refall", l, "ref")) {
      gain_r = sprintf("%.2f (%.2f to %.2f)", MED, LO, HI)
      # A log read by one thread gains nothing from more cores, whatever
      # the noise says.
      all_g = bytes[l] >= 2 * 1048576 ? "at most 0.97, read by threads side by side: " \
        verdict(MED <= 0.97 && least_reading[l] >= 2) : "-"
    } else {
      gain_r = "-"; all_g = "-"
    }
    peak = rss[l, "one"]
    if (rss[l, "two"] > peak) peak = rss[l, "two"]
    if (rss[l, "all"] > peak) peak = rss[l, "all"]
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.1f MiB | under 8 MiB: %s |\n", l, th,
      ms(median_of("wall", l, "one")), ms(median_of("wall", l, "two")), two_r, two_g,
      ms(median_of("wall", l, "all")), all_r, gain_r, all_g, peak / 1024, verdict(peak < 8192)
  }
  if (ratios("wall", "ids", "dd", "wall", "ids", "all")) {
    share = MED; sp = spread_text()
    dovi_rate = bytes["ids"] / median_of("wall", "ids", "all") / 1e9
    dd_rate = bytes["ids"] / median_of("wall", "ids", "dd") / 1e9
    print ""
    printf "The 1 GiB log on all cores: dovi-cli %.1f GB/s, %d parallel dd copies of its parts %.1f GB/s", dovi_rate, readers, dd_rate
    if (ratios("wall", "ids", "ddall", "wall", "ids", "all"))
      printf ", %d copies %.1f GB/s", cpus, bytes["ids"] / median_of("wall", "ids", "ddall") / 1e9
    print ""
    printf "(medians); dovi-cli moves %.0f%% of what the %d copies move in the same round (%s): at least 60%%: %s\n",
      share * 100, readers, sp, verdict(share >= 0.60)
  }
  printf "\ngoals: %d met, %d MISSED\n", met, missed
}' "$samples"
