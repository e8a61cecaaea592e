#!/usr/bin/env bash
# The release archive, as a player gets it: built by scripts/package.sh,
# unpacked, its layout exactly the Data-rooted one, every file the one just
# built or shipped, and the plugin loaded from it by the simulator under Wine
# in a game folder holding the unpacked files.
#   tests/package/check-package.sh WINDOWS_BUILD_DIR
# LW_WRITE_EXPECTED=1: write the scenarios' expected transcripts from this run.
# Exit codes: 0 passed, 1 failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
cd "$root"
wine=${LW_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=-all

work=$(mktemp -d "${TMPDIR:-/tmp}/lw-package-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
checks=0
check() {  # description, then a command that must succeed
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then return 0; fi
  echo "FAIL: $what"
  failed=$((failed + 1))
}

{ scripts/setup-widget.sh --build && scripts/build-widget.sh; } >"$work/widget.log" 2>&1 ||
  { cat "$work/widget.log"; echo "FAIL: scripts/build-widget.sh"; exit 1; }
scripts/package.sh --no-build --windows-build "$build" --out "$work/release" || { echo "FAIL: scripts/package.sh"; exit 1; }
version=$(sed -n 's/^#define LW_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' src/plugin/version.h |
          paste -sd.)
archive=$work/release/Lanternwick-$version.zip
check "the archive is named for version $version" test -f "$archive"
check "the debug file lies beside the archive" cmp -s "$work/release/Lanternwick.dll.debug" "$build/Lanternwick.dll.debug"

languages="de en es fr it ja pl ptbr ru"
translations=$(for language in $languages; do echo "Interface/Translations/Lanternwick_$language.txt"; done)
shipped=$(cd dist && ls Interface/Translations/Lanternwick_*.txt | LC_ALL=C sort)
check "dist ships exactly the languages $languages" test "$shipped" = "$translations"
expected_layout="F4SE/Plugins/Lanternwick.dll
Interface/Lanternwick.swf
$translations
Lanternwick-LICENSE.txt
Lanternwick-README.md
MCM/Config/Lanternwick/config.json
MCM/Config/Lanternwick/keybinds.json
MCM/Config/Lanternwick/settings.ini"
layout=$(unzip -Z1 "$archive" | grep -v '/$' | LC_ALL=C sort)
if [ "$layout" != "$expected_layout" ]; then
  echo "archive holds:"; echo "$layout"; echo "expected:"; echo "$expected_layout"
fi
check "the archive holds exactly the Data-rooted files" test "$layout" = "$expected_layout"

game=$work/game
mkdir -p "$game/Data"
unzip -q "$archive" -d "$game/Data" || { echo "FAIL: unzip"; exit 1; }
same() {  # unpacked name, the file it must be
  check "Data/$1 is $2" cmp -s "$game/Data/$1" "$2"
}
same F4SE/Plugins/Lanternwick.dll "$build/Lanternwick.dll"
same Interface/Lanternwick.swf build/widget/Lanternwick.swf
for language in $languages; do
  same "Interface/Translations/Lanternwick_$language.txt" "dist/Interface/Translations/Lanternwick_$language.txt"
done
for file in config.json settings.ini keybinds.json; do
  same "MCM/Config/Lanternwick/$file" "dist/MCM/Config/Lanternwick/$file"
done
same Lanternwick-README.md dist/README.md
same Lanternwick-LICENSE.txt LICENSE

# Built twice, the archive is the same bytes.
scripts/package.sh --no-build --windows-build "$build" --out "$work/again" >/dev/null
check "a second packaging gives the same archive" cmp -s "$archive" "$work/again/Lanternwick-$version.zip"

# The simulator plays the game in that folder with the archive's own DLL.
# LW_WRITE_EXPECTED=1 writes the expected transcripts from this run instead (read them).
mode=--check
[ "${LW_WRITE_EXPECTED:-0}" = 1 ] && mode=--write-expected
sim() {  # scenario
  "$wine" "$build/lanternwick-sim.exe" $mode "Z:$here/$1" --game-dir "Z:$game" \
    --plugin "Z:$game/Data/F4SE/Plugins/Lanternwick.dll"
}
check "first start from the archive" sim package_first_start.json
check "MCM played from the archive's menu files" sim package_mcm.json
# What MCM ships as defaults, as the player's own settings file (in place of
# the one MCM wrote above).
mkdir -p "$game/Data/MCM/Settings"
cp "$game/Data/MCM/Config/Lanternwick/settings.ini" "$game/Data/MCM/Settings/Lanternwick.ini"
check "second start with MCM's defaults as the player's file" sim package_second_start.json

check "translations loaded from the archive" sim package_translations.json

echo "package check: $checks checks, $failed failed"
[ $failed -eq 0 ]
