#!/usr/bin/env bash
# The demo's default output is the story: plain lines, an item card of each
# kind group as a table with each row's key and its English text, where each
# start's addresses came from, and a closing line; never a JSON record.
# --transcript still writes the JSON lines, and --story tells a record it has
# no words for in a generic line.
# usage: demo_story.sh SIMULATOR PLUGIN
set -uo pipefail
sim=$1
plugin=$2
dist=$(cd "$(dirname "$0")/../../dist" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

story=$("$sim" --plugin "$plugin" --transcript "$work/demo.jsonl") || fail "the demo exited $?"
# The shipped English file's entries, each a key, a TAB and its text.
texts=$(iconv -f UTF-16LE -t UTF-8 "$dist/Interface/Translations/Lanternwick_en.txt" | grep -c $'\t')
[ "$texts" -gt 50 ] || fail "the shipped English file holds only $texts entries"
for line in \
  'There is no address cache file (Data/F4SE/Plugins/Lanternwick.mem) yet.' \
  'The game'"'"'s Data folder holds MCM/Config/Lanternwick/keybinds.json as the archive ships it' \
  'The game folder has the folder Data/MCM/Settings.' \
  'Start 1 has 108 game addresses: 0 read from the cache file (there before the start), 108 found by scanning' \
  'Start 2 has 108 game addresses: 108 read from the cache file (there before the start), 0 found by scanning' \
  '(The proof: the simulator made the game'"'"'s code unreadable while the plugin loaded, so any scan would have stopped the run.' \
  'The log'"'"'s "sigscan time elapsed" line times the whole load step: the addresses (here read from the cache file), the settings and the hooks.)' \
  '010A0A30 holds 1 in 01, 10 in 0A and 163 in 0A3; the address cache file names its section after it.' \
  '    Lanternwick.log | Lanternwick: 01010000' \
  '      (the plugin'"'"'s version 1.1.0, one byte each for major, minor, patch and build.)' \
  'The plugin registers a listener for F4SE'"'"'s own messages.' \
  'row | key           | in English           | value       | also' \
  '| Steel         | Steel        | x3            | isComponent, not isTagged' \
  '| $val          | Value        | 7             |' \
  '| damage type 0 | Ballistic Damage | 18            | isWeapon' \
  '| damage type 2 | Radiation Resistance | 25          | isArmor' \
  '| Health        | Health       | 40%           | duration 0, showAsPercent' \
  'the card also says: isSkillBook; the special-item label reads "Unread Magazine"' \
  ': misc item (type 35), form 0x00059B1E' \
  ': weapon (type 43)' ': ammunition (type 44)' ': armor (type 29)' ': aid item (type 48)' \
  ': book (type 30)' \
  'the plugin answers with 15 settings:' \
  '      fCrosshairItemCardScale        = 0.7' \
  'The plugin now keeps "HUDMenu" as a game string for good: each of its functions that looks up the HUD makes that string once' \
  'The plugin now keeps "HUDMenu" 3 times: one more of its functions has looked up the HUD for the first time.' \
  'MCM registers its keybind functions GetKeybind, SetKeybind, RemapKeybind, ClearKeybind; the plugin took over SetKeybind, RemapKeybind and ClearKeybind: its own code now runs first on each of those calls.' \
  'The player binds the quick-use hotkey to key 48 on Lanternwick'"'"'s MCM page.' \
  'The plugin'"'"'s code on MCM'"'"'s SetKeybind has run first and written key 48 to its settings file; then MCM'"'"'s SetKeybind itself runs with (Lanternwick, Lanternwick_SetQuickUseHotkey, 48, 0), and the settings file already says 48.' \
  'The quick container of chest shows 3 items.' \
  'The player presses key 48 (keyboard).' \
  'The game'"'"'s own QuickContainerInputHandler::ShouldHandleEvent answers false: the game would let it pass.' \
  'The plugin'"'"'s hook answers true instead, as this is a fresh press of its quick-use hotkey: the quick container'"'"'s input handler takes the event.' \
  'The plugin plays the holotape "holotape" (PlayerCharacter::PlayHolotape)' \
  'F4SE says the game'"'"'s data is ready (message 10).' \
  'F4SE says again that the game'"'"'s data is ready (message 10): F4SE sends this message twice, before the game'"'"'s data loads and after.' \
  'The translator'"'"'s table now holds '"$texts"' texts' \
  'The translator'"'"'s table is as it was, '"$texts"' texts: the plugin read its file again, but every key was already in the table and a key keeps its first text, so the second message changes nothing.'; do
  grep -qF -- "$line" <<<"$story" || fail "the story lacks: $line"
done
# The quick container's card is the same table as the crosshair's, and a
# file's lines are a list under it.
for block in \
  $'The widget gets the selected item\'s card (onQuickContainerEnter): misc item (type 35), form 0x0004D1E2\n      row | key           | in English   | value       | also\n      1   | Steel         | Steel        | x2          | isComponent, not isTagged\n      2   | $val          | Value        | 24          |' \
  $'The file Data/MCM/Settings/Lanternwick.ini reads:\n      [Settings]\n      iQuickUseHotkey=48\n'; do
  [[ "$story" == *"$block"* ]] || fail "the story lacks the lines: $block"
done
# The game's data is ready where the game says so, before the first card, so
# every card shows the English texts; and it is told once that it comes twice.
ready=$(grep -nF 'F4SE says the game'"'"'s data is ready' <<<"$story" | head -1 | cut -d: -f1)
card=$(grep -nF 'The widget gets an item card' <<<"$story" | head -1 | cut -d: -f1)
[ -n "$ready" ] && [ -n "$card" ] && [ "$ready" -lt "$card" ] ||
  fail "the data-ready message (line ${ready:-none}) does not come before the first card (line ${card:-none})"
[ "$(grep -c 'sends this message twice' <<<"$story")" -eq 1 ] || fail "the two messages are not told exactly once"
if grep -nE '\| \$[A-Za-z/_]+ +\| *\$|\(no text\)' <<<"$story"; then fail "a card row lacks its English text"; fi
# No stumbling lines: a list of the same string, raw setup records.
if grep -nE 'HUDMenu, HUDMenu|made-folder:|wrote:|with F4SE for F4SE' <<<"$story"; then
  fail "the story holds a line a reader stumbles on"
fi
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
# The demo's MCM menu and translations are the shipped files, byte for byte in
# size, and it writes no menu file of its own.
for file in MCM/Config/Lanternwick/config.json MCM/Config/Lanternwick/settings.ini \
  MCM/Config/Lanternwick/keybinds.json Interface/Translations/Lanternwick_en.txt; do
  want="{\"data-file\":\"$file\",\"bytes\":$(stat -c %s "$dist/$file"),\"shipped\":true}"
  grep -qxF -- "$want" "$work/demo.jsonl" || fail "the demo does not install the shipped $file: $want"
done
if grep -q '^{"wrote":' "$work/demo.jsonl"; then fail "the demo writes a file of its own"; fi
# The cache file's lines told as the transcript counts them: addresses, and
# the places their patterns matched ("@site" keys).
section=$(grep -m1 '^{"cache-section":' "$work/demo.jsonl")
lines=$(sed -E 's/.*"lines":([0-9]+).*/\1/' <<<"$section")
sites=$(grep -o '@site"' <<<"$section" | wc -l)
grep -qF "holds $lines lines ($((lines - sites)) addresses and $sites places where their patterns matched), each what the game really has." <<<"$story" ||
  fail "the cache file's section is not told as $lines lines, $sites of them sites"
# The two tables after the two messages are the same, record for record, and
# hold every entry of the shipped file.
[ "$(grep -m1 '^{"translations":' "$work/demo.jsonl" | grep -o '\["\$' | wc -l)" -eq "$texts" ] ||
  fail "the translator's table does not hold the shipped file's $texts entries"
[ "$(grep '^{"translations":' "$work/demo.jsonl" | sort -u | wc -l)" -eq 1 ] &&
  [ "$(grep -c '^{"translations":' "$work/demo.jsonl")" -eq 2 ] ||
  fail "the translator's table is not recorded twice, the same, after the two messages"

# Every file the release ships is built in, byte for byte, and nothing else is.
events='{"do": "data-file", "path": "MCM/Config/Other/config.json", "shipped": true}'
( cd "$dist" && find Interface/Translations MCM/Config/Lanternwick -type f | LC_ALL=C sort ) >"$work/shipped"
printf '{"events": [' >"$work/s.json"
sep=""
while read -r file; do
  printf '%s{"do": "data-file", "path": "%s", "shipped": true}' "$sep" "$file" >>"$work/s.json"
  sep=", "
done <"$work/shipped"
printf ']}\n' >>"$work/s.json"
game=$work/game
mkdir -p "$game"
"$sim" --plugin "$plugin" "$work/s.json" --game-dir "$game" >/dev/null || fail "installing the shipped files exited $?"
[ "$(wc -l <"$work/shipped")" -ge 12 ] || fail "dist holds fewer files than the release ships"
while read -r file; do
  cmp -s "$dist/$file" "$game/Data/$file" || fail "the built-in $file is not dist's"
done <"$work/shipped"
echo "{\"events\": [$events]}" >"$work/n.json"
"$sim" --plugin "$plugin" "$work/n.json" >"$work/n.out" 2>&1
[ $? -eq 2 ] && grep -qF 'the release ships no file "MCM/Config/Other/config.json"' "$work/n.out" ||
  fail "a path the release does not ship is not refused: $(cat "$work/n.out")"

# The translator's lines come from the tables recorded, not from the demo: a
# file read again after a new key was added and a text changed shows the new
# key only (a key keeps its first text), and an unchanged table is told so.
entries=""
for i in $(seq 1 13); do entries+="\"\$k$i\\tText $i\", "; done
cat >"$work/t.json" <<JSON
{"events": [
  {"do": "start"},
  {"do": "data-file", "path": "Interface/Translations/Lanternwick_en.txt", "lines": [${entries%, }]},
  {"do": "game-data-ready", "showTranslations": true},
  {"do": "data-file", "path": "Interface/Translations/Lanternwick_en.txt",
   "lines": ["\$k1\\tOther", ${entries%, }, "\$new\\tNew"]},
  {"do": "game-data-ready", "showTranslations": true}
]}
JSON
told=$("$sim" --plugin "$plugin" "$work/t.json" --story) || fail "the translation story exited $?"
for line in \
  "The translator's table now holds 13 texts (capacity 16, 3 free)" \
  "The translator's table is as it was, 13 texts: the plugin read its file again, but every key was already in the table and a key keeps its first text, so the second message changes nothing." \
  "The translator's table changed: 1 text added, 0 replaced, 0 gone; it holds 14 texts" \
  "The translator's table is as it was, 14 texts."; do
  grep -qF -- "$line" <<<"$told" || fail "the translation story lacks: $line
$told"
done

# A record kind without words of its own.
echo '{"events": [{"do": "unblock-logs"}, {"do": "make-folder", "path": "Data/Extra"},
  {"do": "ui", "exists": true, "table": false}]}' >"$work/a.json"
told=$("$sim" --plugin "$plugin" "$work/a.json" --story) || fail "--story exited $?"
grep -qxF '  unblocked: logs' <<<"$told" || fail "no generic line for unblocked: $told"
grep -qxF '  The game folder has the folder Data/Extra.' <<<"$told" || fail "no line for made-folder: $told"
# A nested object in a few words, not as JSON.
grep -qxF '  ui: exists true, table false' <<<"$told" || fail "no compact generic line for ui: $told"
grep -qF 'That was 0 game starts, 0 item cards' <<<"$told" || fail "no closing line: $told"

echo "demo story: $failed failures"
[ "$failed" -eq 0 ]
