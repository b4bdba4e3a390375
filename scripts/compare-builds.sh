#!/bin/bash
# Runs two builds of dovi-cli on the same random and nasty logs, previous
# reports and settings, and compares their reports, exit statuses and
# messages byte for byte. For a change that must keep behaviour: run the
# build before it against the build after it.
#
#   scripts/compare-builds.sh OLD_CLI NEW_CLI [COUNT] [SEED]
#
# COUNT cases (default 2000) from SEED (default 1). Each case is a log
# (sometimes a second one) written by dovi-diff-case, and up to three runs
# of each build on it:
#   a  the log with random options, now and then comparing with junk;
#   b  the log (or the second log) comparing with the report that the OLD
#      build wrote in run a, as written or edited by hand (dovi-diff-case
#      damage), or with junk; its report sometimes replaces that previous
#      report, or is refused for being the log;
#   c  the log comparing with OLD's report of run b, which has comparison
#      columns of its own; sometimes read through a pipe.
# About one case in seven has its logs in UTF-8 or EUC-JP, read with
# --encoding, and sometimes UTF-8 reports, read back by runs b and c; some
# have aliases, exclusions, another table size, or several logs, and run
# a sometimes reads its log gzipped. About one run in six writes an export
# (--format csv, tsv, json or html) in place of the text report, and a few
# add --summary or --strict. One case in 100 has a table of more than
# 20,000 posters (--max-posters 60000), whose rows are written on several
# threads, often as exports.
# One case in 100 has a log of 9 to 34 MiB, read in parts, with nasty bytes
# where the parts may begin, and a copy of it a few bytes shorter; both are
# also run on 2 to 8 processors (runs p2 to p8, q2 to q8), since the number
# of parts follows the processors a process may use.
#
# Prints the number of cases and runs compared and the first differences;
# the first 20 differing cases are kept in DIFF_DIR (default
# BUILD_DIR/compare-builds-diffs). Exit status 1 on any difference.
#
# IGNORE_WARNINGS=1 leaves the "dovi-cli: warning:" lines out of the
# comparison of standard error, for an older build that wrote none.
# Environment: DOVI_DIFF_CASE, the case writer (default: built in
# $BUILD_DIR, default build/, with cmake); JOBS, cases run side by side
# (default 4); DIFF_DIR.
set -u
usage() {
  echo "usage: $0 OLD_CLI NEW_CLI [COUNT] [SEED]" >&2
  exit 2
}
if [ $# -lt 2 ] || [ $# -gt 4 ]; then usage; fi
old=$(realpath "$1") || usage
new=$(realpath "$2") || usage
count=${3:-2000}
seed=${4:-1}
case "$count$seed" in *[!0-9]*) usage ;; esac
if [ ! -x "$old" ] || [ ! -x "$new" ]; then
  echo "$0: OLD_CLI and NEW_CLI must be programs" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
build=${BUILD_DIR:-$root/build}
diffs=$(realpath -m "${DIFF_DIR:-$build/compare-builds-diffs}")

gen=${DOVI_DIFF_CASE:-}
if [ -z "$gen" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null || exit 2
  fi
  cmake --build "$build" --target dovi-diff-case > /dev/null || exit 2
  gen=$build/tests/dovi-diff-case
fi
gen=$(realpath "$gen")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A large log is read in as many parts as the process may use processors
# (up to 8): its runs are repeated on 2 to 8 of them, through taskset.
# cpu_list[N] lists the first N processors this process may use.
cpu_list=()
if command -v taskset > /dev/null; then
  allowed=()
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status 2> /dev/null)
  IFS=, read -ra ranges <<< "$list"
  for r in "${ranges[@]}"; do
    lo=${r%-*} hi=${r#*-}
    for ((c = lo; c <= hi && ${#allowed[@]} < 8; ++c)); do allowed+=("$c"); done
  done
  if [ "${#allowed[@]}" -ge 2 ]; then
    for ((n = 2; n <= 8; ++n)); do cpu_list[n]=$(IFS=,; echo "${allowed[*]:0:n}"); done
  fi
fi

# A small file's text, read without a process.
slurp() { IFS= read -rd '' "$1" < "$2" || true; }

# One run of one build in the case directory. OUTPUT "-" is a file of its
# own; any other output (the previous report or the log) starts from its
# .orig copy. Leaves TAG.SIDE.{stdout,stderr,report} and sets `status`.
run_side() {  # tag side cli input argsfile output pipe cpus
  local tag=$1 side=$2 cli=$3 input=$4 argsfile=$5 output=$6 pipe=$7 cpus=$8 args prefix=()
  mapfile -t args < "$argsfile"
  [ -n "$cpus" ] && [ -n "${cpu_list[cpus]:-}" ] && prefix=(taskset -c "${cpu_list[cpus]}")
  local report=$tag.$side.report
  if [ "$output" = - ]; then
    output=$report
  else
    cp "$output.orig" "$output"
  fi
  if [ "$pipe" = 1 ]; then
    # shellcheck disable=SC2002 # a pipe, not a file: it is read in one stream
    cat "$input" | "${prefix[@]}" "$cli" "${args[@]}" /dev/stdin "$output" \
      > "$tag.$side.stdout" 2> "$tag.$side.stderr"
    status=${PIPESTATUS[1]}
  else
    "${prefix[@]}" "$cli" "${args[@]}" "$input" "$output" > "$tag.$side.stdout" 2> "$tag.$side.stderr"
    status=$?
  fi
  if [ "$output" != "$report" ] && [ -e "$output" ]; then cp "$output" "$report"; fi
}

# Both builds on one run; notes each difference in `differences`.
run_both() {  # tag input argsfile output pipe [cpus]
  local tag=$1 old_status old_text new_text what
  run_side "$tag" old "$old" "$2" "$3" "$4" "$5" "${6:-}"
  old_status=$status
  run_side "$tag" new "$new" "$2" "$3" "$4" "$5" "${6:-}"
  runs=$((runs + 1))
  [ "$old_status" = "$status" ] || differences+=" run $tag: exit status $old_status against $status;"
  for what in stdout stderr; do
    slurp old_text "$tag.old.$what"
    slurp new_text "$tag.new.$what"
    if [ "$what" = stderr ] && [ -n "${IGNORE_WARNINGS:-}" ]; then
      # Builds apart by the warnings alone compare the rest.
      old_text=$(printf '%s' "$old_text" | grep -v '^dovi-cli: warning:')
      new_text=$(printf '%s' "$new_text" | grep -v '^dovi-cli: warning:')
    fi
    [ "$old_text" == "$new_text" ] || differences+=" run $tag: $what differs;"
  done
  if [ -e "$tag.old.report" ] && [ -e "$tag.new.report" ]; then
    cmp -s "$tag.old.report" "$tag.new.report" ||
      differences+=" run $tag: report differs ($(cmp "$tag.old.report" "$tag.new.report" 2>&1 | sed 's/.*differ: //'));"
  elif [ -e "$tag.old.report" ] || [ -e "$tag.new.report" ]; then
    differences+=" run $tag: only one build wrote a report;"
  fi
}

# The previous report a run compares with, from the plan's choice.
make_prev() {  # choice path source-report salt
  case "$1" in
    report) [ -e "$3" ] && cp "$3" "$2" ;;
    damaged) [ -e "$3" ] && "$gen" damage "$seed" "$i" "$4" "$3" "$2" ;;
    junk) cp junk "$2" ;;
    log) cp log "$2" ;;
  esac
  return 0
}

# Runs cases FROM, FROM + STEP, ... below COUNT; one line per case to
# its result file: "ok INDEX RUNS" or "diff INDEX RUNS: what".
worker() {  # from step result
  local dir=$work/w$1
  for ((i = $1; i < count; i += $2)); do
    rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 2
    "$gen" case "$seed" "$i" . || { echo "diff $i 0: the case writer failed" >> "$3"; continue; }
    large=0 prev_a=none prev_b=none prev_c=none run_c=0 out_b=new pipe_a=0 pipe_c=0 log2=0 gz_a=0
    cpus_a='' cpus_b='' cpus_c=''
    while IFS='=' read -r key value; do
      case "$key" in
        large | prev_[abc] | run_c | out_b | pipe_[ac] | log2 | cpus_[abc] | gz_a) printf -v "$key" '%s' "$value" ;;
      esac
    done < plan
    runs=0
    differences=
    make_prev "$prev_a" prev-a "" 0
    input_a=log
    if [ "$gz_a" = 1 ]; then gzip -nc log > log.gz && input_a=log.gz; fi
    run_both a "$input_a" args-a - "$pipe_a" "$cpus_a"
    input_b=log
    [ "$log2" = 1 ] && input_b=log2
    make_prev "$prev_b" prev-b a.old.report 1
    output_b=-
    if [ "$out_b" = prev ] && [ -e prev-b ]; then cp prev-b prev-b.orig; output_b=prev-b; fi
    if [ "$out_b" = log ]; then cp "$input_b" "$input_b.orig"; output_b=$input_b; fi
    run_both b "$input_b" args-b "$output_b" 0 "$cpus_b"
    if [ "$run_c" = 1 ]; then
      make_prev "$prev_c" prev-c b.old.report 2
      run_both c log args-c - "$pipe_c" "$cpus_c"
    fi
    if [ "$large" = 1 ]; then
      for n in 2 3 4 5 6 7 8; do
        run_both "p$n" log args-a - 0 "$n"
        run_both "q$n" log2 args-a - 0 "$n"
      done
    fi
    if [ -z "$differences" ]; then
      echo "ok $i $runs" >> "$3"
    else
      echo "diff $i $runs:$differences" >> "$3"
      local kept
      kept=$(find "$diffs" -mindepth 1 -maxdepth 1 -name 'case-*' 2> /dev/null | wc -l)
      if [ "$kept" -lt 20 ]; then
        mkdir -p "$diffs" && cp -a "$dir" "$diffs/case-$i"
      fi
    fi
  done
  cd / && rm -rf "$dir"
}

# Differences of an earlier run would be taken for this one's.
rm -rf "$diffs"/case-*
echo "comparing $count cases from seed $seed: $old against $new"
start=$(date +%s)
pids=()
for ((w = 0; w < jobs; ++w)); do
  worker "$w" "$jobs" "$work/result$w" &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
cat "$work"/result* 2> /dev/null | sort -k2,2n > "$work/results"

cases=$(wc -l < "$work/results")
runs=$(awk '{ n += $3 + 0 } END { print n + 0 }' "$work/results")
ndiff=$(grep -c '^diff' "$work/results")
echo "compared $cases cases ($runs runs of each build) in $(($(date +%s) - start)) s"
if [ "$ndiff" -gt 0 ]; then
  echo "$ndiff cases differ; the first:"
  grep '^diff' "$work/results" | head -10 | sed 's/^diff /  case /'
  echo "kept in $diffs (case-INDEX: the inputs, and RUN.old.* and RUN.new.* of each run)"
  echo "to write a case again: $gen case $seed INDEX DIR"
  exit 1
fi
if [ "$failed" = 1 ] || [ "$cases" != "$count" ]; then
  echo "$0: only $cases of $count cases ran" >&2
  exit 2
fi
echo "no differences"
