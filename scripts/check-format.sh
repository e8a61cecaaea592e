#!/usr/bin/env bash
# Every C++ file is as clang-format (.clang-format) writes it.
set -uo pipefail
cd "$(dirname "$0")/.."
bad=0
for f in $(git ls-files '*.cpp' '*.h'); do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (run: clang-format -i $f)"
    bad=$((bad + 1))
  fi
done
[ $bad -eq 0 ] && echo "format: all files formatted"
exit $((bad > 0))
