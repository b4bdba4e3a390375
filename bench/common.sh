# Sourced by the benchmark scripts (run.sh, multi.sh, table.sh, ratio.sh).

# Builds dovi-cli and the benchmark's tools in build directory $1 (made,
# Release, without the window and the tests, where it is missing) with at
# most $2 jobs, and sets cli, gen, run, ref, vectors and threads_so to the
# programs (cli only where it is still empty).
bench_build() {
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DDOVI_BUILD_GUI=OFF \
      -DDOVI_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$1" -j"$2" --target dovi-cli dovi-bench-log dovi-bench-run \
    dovi-bench-reference dovi-bench-vectors dovi-bench-threads >/dev/null
  [ -n "${cli:-}" ] || cli=$1/dovi-cli
  gen=$1/bench/dovi-bench-log
  run=$1/bench/dovi-bench-run
  ref=$1/bench/dovi-bench-reference
  vectors=$1/bench/dovi-bench-vectors
  threads_so=$(cd "$1/bench" && pwd)/dovi-bench-threads.so
}

# Makes a temporary directory in tmp, removed when the script ends unless
# $1 is 1, when its name is printed instead.
bench_tmp() {
  tmp=$(mktemp -d)
  if [ "$1" = 1 ]; then
    echo "keeping $tmp"
  else
    trap 'rm -rf "$tmp"' EXIT
  fi
}

# The logs of the tables (table.sh, ratio.sh), by name.
bench_logs="bench ids nolf long cr headers empty utf8 1mib 2mib 4mib 8mib"

bench_describe() {
  case $1 in
    bench) echo "benchmark log, 128 MiB, 1,000 posters" ;;
    ids) echo "1 GiB, 100,000 posters" ;;
    nolf) echo "128 MiB with no line feed at all" ;;
    long) echo "lines of 4 MiB each" ;;
    cr) echo "CR-only line ends (the benchmark log with its LFs removed)" ;;
    headers) echo "every line a header, 128 MiB" ;;
    empty) echo "an empty log" ;;
    utf8) echo "the benchmark log in UTF-8 (iconv), read with --encoding utf-8" ;;
    [1248]mib) echo "a benchmark log of ${1%mib} MiB" ;;
  esac
}

# How each log is made; a kept log is reused only when this line and the
# generator's source are what they were when it was written.
bench_recipe() {
  case $1 in
    bench) echo "--size-mib 128" ;;
    ids) echo "--size-mib 1024 --posters 100000" ;;
    nolf) echo "--kind no-lf --size-mib 128" ;;
    long) echo "--kind long-lines --line-kib 4096 --size-mib 128" ;;
    cr) echo "$(bench_recipe bench), tr -d LF" ;;
    headers) echo "--kind headers --size-mib 128" ;;
    empty) echo "empty file" ;;
    utf8) echo "$(bench_recipe bench), iconv -f CP932 -t UTF-8" ;;
    [1248]mib) echo "--size-mib ${1%mib}" ;;
  esac
}

# Makes $dir/NAME.log with $gen unless a matching one is there; its
# summary line goes to NAME.stamp after the recipe line.
bench_make_log() {
  # Before the variables below are set: sh has no locals.
  case $1 in cr | utf8) bench_make_log bench ;; esac
  name=$1
  key="$(bench_recipe "$name") / make_log.cc and sjis_text.cc $(cat bench/make_log.cc tests/support/sjis_text.cc | cksum)"
  if [ -f "$dir/$name.log" ] && [ -f "$dir/$name.stamp" ] &&
     [ "$(head -n 1 "$dir/$name.stamp")" = "$key" ]; then
    return 0
  fi
  rm -f "$dir/$name.stamp"
  echo "generating $name..." >&2
  case $name in
    cr)
      tr -d '\n' <"$dir/bench.log" >"$dir/cr.log"
      summary="$(wc -c <"$dir/cr.log") bytes, 0 lines, the benchmark log's messages"
      ;;
    utf8)
      iconv -f CP932 -t UTF-8 "$dir/bench.log" >"$dir/utf8.log"
      summary="$(wc -c <"$dir/utf8.log") bytes, the benchmark log's lines and messages"
      ;;
    empty)
      : >"$dir/empty.log"
      summary="0 bytes"
      ;;
    *)
      # shellcheck disable=SC2046
      summary=$("$gen" $(bench_recipe "$name") "$dir/$name.log")
      ;;
  esac
  printf '%s\n%s\n' "$key" "$summary" >"$dir/$name.stamp"
}

# Sets logs to the names in $2 (comma-separated) less those in $3, each
# of which must be one of $1 (blank-separated); $4 names the script in
# messages.
bench_pick_logs() {
  logs=
  for name in $(echo "$2" | tr ',' ' '); do
    case " $1 " in *" $name "*) ;; *) echo "$4: no log named $name ($1)" >&2; exit 2 ;; esac
    case ",$3," in *",$name,"*) continue ;; esac
    logs="$logs $name"
  done
  [ -n "$logs" ] || { echo "$4: no log left to run" >&2; exit 2; }
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Of a file of dovi-bench-run lines: the median wall-clock time, and the
# highest peak memory in KiB.
median_time() { cut -d' ' -f1 "$1" | median; }
peak_rss() { cut -d' ' -f2 "$1" | sort -n | tail -n 1; }
