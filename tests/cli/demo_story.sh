#!/usr/bin/env bash
# The demo's default output is the story: plain lines, an item card of each
# kind group as a table, where each start's addresses came from, and a closing
# line; never a JSON record. --transcript still writes the JSON lines, and
# --story tells a record it has no words for in a generic line.
# usage: demo_story.sh SIMULATOR PLUGIN
set -uo pipefail
sim=$1
plugin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

story=$("$sim" --plugin "$plugin" --transcript "$work/demo.jsonl") || fail "the demo exited $?"
for line in \
  'There is no address cache file (Data/F4SE/Plugins/Lanternwick.mem) yet.' \
  'Start 1 has 108 game addresses: 0 read from the cache file (there before the start), 108 found by scanning' \
  'Start 2 has 108 game addresses: 108 read from the cache file (there before the start), 0 found by scanning' \
  'so nothing was scanned' \
  '    Lanternwick.log | Lanternwick: 01010000' \
  'row | key           | value' \
  '| Steel         | x3            | isComponent, not isTagged' \
  ': misc item (type 35), form 0x00059B1E' \
  ': weapon (type 43)' ': ammunition (type 44)' ': armor (type 29)' ': aid item (type 48)' \
  ': book (type 30)' \
  'the plugin answers with 15 settings:' \
  '      fCrosshairItemCardScale        = 0.7' \
  'MCM registers its keybind functions GetKeybind, SetKeybind, RemapKeybind, ClearKeybind; the plugin took over SetKeybind, RemapKeybind and ClearKeybind.' \
  'The player binds the quick-use hotkey to key 48 in MCM'"'"'s menu.' \
  'MCM'"'"'s SetKeybind runs with (Lanternwick, Lanternwick_SetQuickUseHotkey, 48, 0); the settings file already says 48.' \
  'The quick container of chest shows 3 items.' \
  'The player presses key 48 (keyboard).' \
  'The plugin plays the holotape "holotape" (PlayerCharacter::PlayHolotape)' \
  'F4SE says the game'"'"'s data is ready (message 10).' \
  'The translator reads $val as "Value".'; do
  grep -qF -- "$line" <<<"$story" || fail "the story lacks: $line"
done
# The quick container's card is the same table as the crosshair's, and a
# file's lines are a list under it.
for block in \
  $'The widget gets the selected item\'s card (onQuickContainerEnter): misc item (type 35), form 0x0004D1E2\n      row | key           | value       | also\n      1   | Steel         | x2          | isComponent, not isTagged\n      2   | $val          | 24          |' \
  $'The file Data/MCM/Settings/Lanternwick.ini reads:\n      [Settings]\n      iQuickUseHotkey=48\n'; do
  [[ "$story" == *"$block"* ]] || fail "the story lacks the lines: $block"
done
# No record's JSON shows through, nested or not.
if grep -nF -e '{"' -e '[{' <<<"$story"; then fail "a line of the story holds JSON"; fi
# The closing line counts what the transcript holds (its log lines: those of
# Lanternwick.log, each told once).
logs=$(grep -c '^{"log":"Lanternwick.log",' "$work/demo.jsonl")
closing="That was 2 game starts, 6 item cards, 3 quick-container cards, 1 settings object and $logs log lines; every check of the simulator held."
grep -qxF -- "$closing" <<<"$story" || fail "the story lacks its closing line: $closing"
if grep -q '^{"' <<<"$story"; then fail "the story holds JSON records"; fi
# Each log line once, though the plugin writes it to the log and to its output.
[ "$(grep -c 'Lanternwick: 01010000' <<<"$story")" -eq 2 ] || fail "a log line told twice"
head -1 "$work/demo.jsonl" | grep -q '^{"note":' || fail "--transcript did not get the JSON lines"
grep -q '^{"address-sources":"010A0A30","start":2,"addresses":108,"fromCache":108,"scanned":0,"codeReadable":false}$' \
  "$work/demo.jsonl" || fail "the second start's address sources are not all from the cache file"

# A record kind without words of its own.
echo '{"events": [{"do": "make-folder", "path": "Data/Extra"},
  {"do": "ui", "exists": true, "table": false}]}' >"$work/a.json"
told=$("$sim" --plugin "$plugin" "$work/a.json" --story) || fail "--story exited $?"
grep -qF '  made-folder: Data/Extra' <<<"$told" || fail "no generic line for made-folder: $told"
# A nested object in a few words, not as JSON.
grep -qxF '  ui: exists true, table false' <<<"$told" || fail "no compact generic line for ui: $told"
grep -qF 'That was 0 game starts, 0 item cards' <<<"$told" || fail "no closing line: $told"

echo "demo story: $failed failures"
[ "$failed" -eq 0 ]
