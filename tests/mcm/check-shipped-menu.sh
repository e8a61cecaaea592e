#!/usr/bin/env bash
# Plays the shipped MCM menu in the simulator: dist/MCM/Config/Lanternwick is
# copied into a fresh game folder, as an installed mod puts it, and each
# scenario here runs there against the plugin with --check.
#   tests/mcm/check-shipped-menu.sh SIMULATOR PLUGIN [EMULATOR]
# Under an emulator (Wine) the host's paths are given through drive Z:.
# LW_WRITE_EXPECTED=1 writes the expected transcripts from this run instead.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
sim=$1
plugin=$2
emulator=${3:-}
prefix=""
[ -n "$emulator" ] && prefix="Z:"
mode=--check
[ "${LW_WRITE_EXPECTED:-0}" = 1 ] && mode=--write-expected
failed=0
for scenario in "$here"/*.json; do
  game=$(mktemp -d "${TMPDIR:-/tmp}/lw-mcm-XXXXXX")
  mkdir -p "$game/Data/MCM/Config"
  cp -r "$root/dist/MCM/Config/Lanternwick" "$game/Data/MCM/Config/"
  if ! $emulator "$sim" $mode "$prefix$scenario" --game-dir "$prefix$game" --plugin "$prefix$plugin"; then
    echo "FAIL: $(basename "$scenario")"
    failed=$((failed + 1))
  fi
  rm -rf "$game"
done
[ $failed -eq 0 ]
