#!/usr/bin/env bash
# Two builds of the same sources give the same DLL and debug file, byte for
# byte, wherever they are built: the plugin is built again from a copy of the
# sources (and the shipped files the build checks) in another folder and
# compared with the given build.
#   scripts/check-reproducible.sh BUILT_DLL BUILD_TYPE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
built=$1
build_type=$2
jobs=${LW_REPRO_JOBS:-4}
work=$(mktemp -d "${TMPDIR:-/tmp}/lw-repro-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/copy"
# dist/ too: every build checks the translation files against the English one.
cp -r "$root/CMakeLists.txt" "$root/cmake" "$root/src" "$root/dist" "$work/copy/"
cmake -S "$work/copy" -B "$work/out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/copy/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE="$build_type" \
  -DLW_BUILD_SIM=OFF -DLW_BUILD_TESTS=OFF -DLW_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/out" --target Lanternwick -j "$jobs" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; exit 1; }
fail=0
for file in Lanternwick.dll Lanternwick.dll.debug; do
  if cmp -s "$(dirname "$built")/$file" "$work/out/src/$file"; then
    echo "same bytes: $file"
  else
    echo "FAIL: $file differs between two builds:"
    cmp "$(dirname "$built")/$file" "$work/out/src/$file" | head -1 || true
    fail=1
  fi
done
exit $fail
