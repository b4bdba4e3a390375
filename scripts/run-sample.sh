#!/bin/sh
# Installs what is missing, builds, ranks the bundled sample log and shows
# the report in UTF-8.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target dovi-cli
./build/dovi-cli samples/forum.log build/sample-report.txt
iconv -f CP932 -t UTF-8 build/sample-report.txt | tr -d '\r'
