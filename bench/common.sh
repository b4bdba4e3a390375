# Sourced by the benchmark scripts (run.sh, multi.sh, table.sh).

# Builds dovi-cli and the benchmark's tools in build directory $1 (made,
# Release, without the window and the tests, where it is missing) with at
# most $2 jobs, and sets cli, gen and run to the programs (cli only where
# it is still empty).
bench_build() {
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DDOVI_BUILD_GUI=OFF \
      -DDOVI_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$1" -j"$2" --target dovi-cli dovi-bench-log dovi-bench-run >/dev/null
  [ -n "${cli:-}" ] || cli=$1/dovi-cli
  gen=$1/bench/dovi-bench-log
  run=$1/bench/dovi-bench-run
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
