#!/bin/sh
# Fails when a C++ source of the project is not formatted as .clang-format
# says; prints the files that are not. Fix with:
#   git ls-files '*.cc' '*.h' | xargs clang-format -i
set -e
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is missing" >&2
  exit 1
fi
bad=$(git ls-files '*.cc' '*.h' | while read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
  echo "check-format: not formatted as .clang-format says:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check-format: every source is formatted"
