#!/bin/bash
# Hardening checks, run by CI after the normal tests:
#  1. the engine, the command line and the whole unit test suite built with
#     AddressSanitizer and UndefinedBehaviorSanitizer (clang), and ctest;
#     the tests that read a log in parts on several threads, built with
#     ThreadSanitizer;
#  2. the fuzz targets built with libFuzzer, the committed corpus and
#     regression inputs replayed (under the sanitizers and under valgrind),
#     then each target fuzzed for a bounded time. Any sanitizer report, failed check, crash, leak or hang fails.
# Knobs: DOVI_FUZZ_SECONDS (per target, default 60), DOVI_FUZZ_JOBS
# (parallel fuzzing processes per target, default: cores, at most 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
start=$(date +%s)

./scripts/install-deps.sh

jobs=$(nproc)
seconds=${DOVI_FUZZ_SECONDS:-60}
fuzz_jobs=${DOVI_FUZZ_JOBS:-$(( jobs < 4 ? jobs : 4 ))}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== sanitizer build of the test suite"
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOVI_SANITIZE=ON -DDOVI_BUILD_GUI=OFF -DDOVI_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Large logs are read on several threads: the tests that read in parts,
# under ThreadSanitizer.
echo "== thread sanitizer build of the reading tests"
CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOVI_BUILD_GUI=OFF -DDOVI_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j"$jobs" --target dovi_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/dovi_tests \
  --gtest_filter='ReadingInParts.*:FindSafeCut.*:*AgreesWithThePlainLoop*:SeveralLogs.*:CompressedLogs.*:LargeTable.*:Aliases.ARun*:StandardInput.*'

echo "== fuzz targets"
CXX=clang++ cmake -S tests/fuzz -B build-fuzz >/dev/null
cmake --build build-fuzz -j"$jobs"

# The committed inputs: under the sanitizers, and uninstrumented under
# valgrind, which also sees reads of memory that was never written.
cmake -S tests/fuzz -B build-fuzz-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOVI_FUZZ_PLAIN=ON >/dev/null
cmake --build build-fuzz-plain -j"$jobs"
for target in reading_loop prev_reader round_trip exports aliases compressed_sources; do
  inputs=(tests/fuzz/corpus/"$target" tests/fuzz/regressions/"$target")
  ./build-fuzz/dovi_fuzz_replay "$target" "${inputs[@]}"
  valgrind -q --error-exitcode=1 --suppressions=tests/fuzz/valgrind.supp ./build-fuzz-plain/dovi_fuzz_replay "$target" "${inputs[@]}"
done

status=0
passed=0
for target in reading_loop prev_reader round_trip exports aliases compressed_sources; do
  work=$root/build-fuzz/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  echo "== fuzzing $target for ${seconds}s with $fuzz_jobs process(es)"
  # New inputs go to the scratch corpus; the committed seeds are read only.
  # An input that takes 10 s counts as a hang.
  if ! (cd "$work" && "$root/build-fuzz/fuzz_$target" \
          -max_total_time="$seconds" -timeout=10 -max_len=4096 \
          -jobs="$fuzz_jobs" -workers="$fuzz_jobs" \
          -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
          "$work/corpus" "$root/tests/fuzz/corpus/$target" > "$work/main.log" 2>&1); then
    status=1
  fi
  found=$(find "$work/artifacts" -type f | wc -l)
  executions=$(cat "$work"/fuzz-*.log 2>/dev/null |
    awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
  echo "  $target: $executions executions"
  if [ "$found" -ne 0 ] || grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|FAILED ' \
       "$work"/fuzz-*.log "$work/main.log"; then
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "!! finding in $target; inputs kept in $work/artifacts:" >&2
    find "$work/artifacts" -type f >&2
    grep -h -B2 -A30 -E 'ERROR:|runtime error:|FAILED ' "$work"/fuzz-*.log "$work/main.log" | head -120 >&2 || true
    break
  fi
  passed=$((passed + 1))
done

echo "== hardening took $(( $(date +%s) - start ))s"
if [ "$status" -ne 0 ]; then
  echo "fuzzing: $passed passed, 1 failed"
  exit 1
fi
echo "fuzzing: $passed passed, 0 failed"
