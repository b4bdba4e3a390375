#!/bin/sh
# Installs what building dovi-cli needs (the compiler, CMake and two
# libraries' headers, nothing of the window or the tests), builds dovi-cli
# alone in build-sample/, ranks the bundled sample log and shows the report
# in UTF-8. Its own build folder leaves build/ to scripts/test.sh, which
# builds everything.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh sample
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release \
  -DDOVI_BUILD_GUI=OFF -DDOVI_BUILD_TESTS=OFF -DDOVI_BUILD_BENCH=OFF >/dev/null
cmake --build build-sample -j"$(nproc)" --target dovi-cli
./build-sample/dovi-cli samples/forum.log build-sample/sample-report.txt
iconv -f CP932 -t UTF-8 build-sample/sample-report.txt | tr -d '\r'
