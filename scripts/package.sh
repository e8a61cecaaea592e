#!/usr/bin/env bash
# Builds the release archive build/release/Lanternwick-<version>.zip, rooted at
# the game's Data folder as mod managers expect, with the plugin's debug file
# beside it (not in it):
#   F4SE/Plugins/Lanternwick.dll
#   Interface/Lanternwick.swf
#   Interface/Translations/Lanternwick_<language>.txt (every language of
#     dist/Interface/Translations: en, de, fr, es, it, pl, ptbr, ru, ja)
#   MCM/Config/Lanternwick/{config.json,settings.ini,keybinds.json}
#   Lanternwick-README.md, Lanternwick-LICENSE.txt
# (the two documents carry the mod's name so they cannot overwrite another
# mod's README in Data).
#
#   scripts/package.sh [--out DIR] [--windows-build DIR] [--no-build]
# --out DIR            write the archive and the debug file to DIR (default build/release)
# --windows-build DIR  take the DLL from that build tree (default build/windows, the
#                      windows preset's)
# --no-build           take the DLL and the widget movie as already built
# It installs the Debian packages it is missing (cmake, ninja, mingw-w64, zip;
# haxe for the movie), as the other scripts do.
# Exit codes: 0 written, 1 failed, 3 the widget movie cannot be built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=build/release
windows_build=build/windows
build=1
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --windows-build) windows_build=${2:?--windows-build needs a folder}; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "usage: scripts/package.sh [--out DIR] [--windows-build DIR] [--no-build]" >&2; exit 1 ;;
  esac
done

fail() { echo "package: $*" >&2; exit 1; }

version_part() {
  sed -n "s/^#define LW_VERSION_$1 \([0-9][0-9]*\)$/\1/p" src/plugin/version.h
}
version="$(version_part MAJOR).$(version_part MINOR).$(version_part PATCH)"
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "cannot read the version from src/plugin/version.h"

dll=$windows_build/Lanternwick.dll
movie=build/widget/Lanternwick.swf

# What the build and the archive need (cmake also checks the translation
# files); with --no-build only zip and cmake.
tools=(zip cmake)
[ $build -eq 1 ] && tools+=(ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
status=0
scripts/setup.sh "${tools[@]}" || status=$?
if [ $status -eq 75 ]; then
  fail "the package manager is locked by another install; run this again when it has finished"
elif [ $status -ne 0 ]; then
  fail "cannot install what the archive needs (${tools[*]})"
fi

if [ $build -eq 1 ]; then
  if [ "$windows_build" = build/windows ]; then
    cmake --preset windows >/dev/null || fail "cmake --preset windows failed"
  fi
  cmake --build "$windows_build" --target Lanternwick || fail "building Lanternwick.dll failed"
  status=0
  scripts/setup-widget.sh --build || status=$?
  if [ $status -eq 75 ]; then
    fail "the package manager is locked by another install; run this again when it has finished"
  elif [ $status -ne 0 ]; then
    echo "package: cannot build the widget movie Interface/Lanternwick.swf: its compiler (haxe) could not be installed" >&2
    exit 3
  fi
  scripts/build-widget.sh || fail "the widget movie's build (scripts/build-widget.sh) failed"
fi
[ -f "$dll" ] || fail "$dll is missing: build the windows preset first"
[ -f "$dll.debug" ] || fail "$dll.debug is missing: the DLL was not built by this project's mingw build"
[ -s "$movie" ] || fail "the widget movie $movie is missing or empty: run scripts/build-widget.sh"

stage=$(mktemp -d "${TMPDIR:-/tmp}/lw-package-XXXXXX")
trap 'rm -rf "$stage"' EXIT
data=$stage/Data
install -D -m 644 "$dll" "$data/F4SE/Plugins/Lanternwick.dll"
install -D -m 644 "$movie" "$data/Interface/Lanternwick.swf"
# The translation files ship only as the build's check passes them.
cmake -DFOLDER=dist/Interface/Translations -P cmake/check-translations.cmake >/dev/null ||
  fail "the translation files in dist/Interface/Translations are not fit to ship"
for file in dist/Interface/Translations/Lanternwick_*.txt; do
  install -D -m 644 "$file" "$data/Interface/Translations/$(basename "$file")"
done
for file in config.json settings.ini keybinds.json; do
  install -D -m 644 "dist/MCM/Config/Lanternwick/$file" "$data/MCM/Config/Lanternwick/$file"
done
install -D -m 644 dist/README.md "$data/Lanternwick-README.md"
install -D -m 644 LICENSE "$data/Lanternwick-LICENSE.txt"

# The same archive from the same commit: fixed times and order, no extra fields.
stamp=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
find "$data" -exec touch -h -d "@$stamp" {} +

mkdir -p "$out"
archive=$(cd "$out" && pwd)/Lanternwick-$version.zip
rm -f "$archive"
(cd "$data" && find . -type f | LC_ALL=C sort | sed 's|^\./||' |
  TZ=UTC zip -X -D -q -9 "$archive" -@) || fail "zip failed"
cp "$dll.debug" "$out/Lanternwick.dll.debug"
echo "package: wrote $archive"
echo "package: debug file $out/Lanternwick.dll.debug (for crash reports; not for players)"
