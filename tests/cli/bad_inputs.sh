#!/usr/bin/env bash
# Bad scenarios and bad command lines: each case with the exit code and the
# message (a fixed part of standard error or output) the simulator must give.
# usage: bad_inputs.sh SIMULATOR PLUGIN
set -uo pipefail
sim=$1
plugin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# check NAME EXIT MESSAGE FILE CONTENT [ARG...]
# FILE (in a fresh folder) gets CONTENT (printf %b, so \n makes lines); "-"
# for no scenario file. In ARGs and MESSAGE, %F is the file's path and %D its
# folder. Set for one call: STDOUT_TO, where the simulator's standard output
# goes (the message is then looked for in its standard error); WANT_PATH, a
# path that must exist afterwards; NO_PATH, one that must not.
check() {
  local name=$1 want=$2 message=$3 file=$4 content=$5
  shift 5
  local dir="$work/$((passed + failed))"
  mkdir -p "$dir"
  local path="$dir/$file"
  [ "$file" = - ] || printf '%b' "$content" >"$path"
  local args=()
  for arg in "$@"; do
    arg=${arg//%F/$path}
    args+=("${arg//%D/$dir}")
  done
  message=${message//%F/$path}
  message=${message//%D/$dir}
  local out code want_path=${WANT_PATH:-} no_path=${NO_PATH:-} paths_ok=1
  if [ -n "${STDOUT_TO:-}" ]; then
    out=$(cd "$dir" && "$sim" --plugin "$plugin" "${args[@]}" 2>&1 >"$STDOUT_TO")
  else
    out=$(cd "$dir" && "$sim" --plugin "$plugin" "${args[@]}" 2>&1)
  fi
  code=$?
  want_path=${want_path//%D/$dir}
  no_path=${no_path//%D/$dir}
  if [ -n "$want_path" ] && [ ! -s "$want_path" ]; then
    paths_ok=0; out+=$'\n'"(no $want_path afterwards)"
  fi
  if [ -n "$no_path" ] && [ -e "$no_path" ]; then
    paths_ok=0; out+=$'\n'"($no_path was made)"
  fi
  if [ "$code" -eq "$want" ] && [ "$paths_ok" -eq 1 ] && grep -qF -- "$message" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: exit $code (want $want), output:"
    sed 's/^/    /' <<<"$out" | head -20
    echo "  wanted the message: $message"
  fi
}

start='{"do": "start"}'

# The command line.
check "unknown option" 2 'unknown option "--bogus"' - '' --bogus
check "option without its value" 2 '--transcript needs a file name' - '' --transcript
check "two scenarios" 2 'one scenario at a time' a.json '{"events": []}' %F %F
check "--check without a scenario" 2 '--check needs a scenario file' - '' --check
check "--check with --write-expected" 2 'do not go together' a.json '{"events": []}' %F --check --write-expected
check "--help points to the docs" 0 'docs/scenarios.md' - '' --help
check "--help describes --transcript" 0 '--transcript FILE' - '' --help
check "unreadable scenario file" 2 'cannot read %D/none.json' - '' %D/none.json
check "unwritable transcript" 2 'cannot write the transcript to %F/t.jsonl' a.json '{"events": []}' %F --transcript %F/t.jsonl
check "expected file of a .json" 0 'wrote %D/a.expected.jsonl' a.json '{"events": []}' %F --write-expected
check "expected file of a name with dots" 0 'wrote %D/x.v2.expected.jsonl' x.v2.json '{"events": []}' %F --write-expected
check "expected file of a name without .json" 0 'wrote %D/plain.expected.jsonl' plain '{"events": []}' %F --write-expected
check "expected file of a short name" 0 'wrote %D/j.expected.jsonl' j '{"events": []}' %F --write-expected
check "scenario whose reading fails" 2 'cannot read /proc/self/mem: Input/output error' - '' /proc/self/mem
check "folder as the scenario" 2 '%D is a folder, not a scenario file' - '' %D
check "option value after =" 2 'cannot write the transcript to %F/t.jsonl: %F is not a folder' a.json '{"events": []}' %F --transcript=%F/t.jsonl
check "empty option value after =" 2 '--transcript needs a file name' a.json '{"events": []}' %F --transcript=
check "value for an option that takes none" 2 '--check takes no value, not "yes"' a.json '{"events": []}' %F --check=yes
WANT_PATH=%D/t.jsonl check "transcript and game folder after =" 0 '' a.json '{"events": [{"do": "note", "text": "x"}]}' %F --transcript=%D/t.jsonl --game-dir=%D/game
NO_PATH=%D/missing check "transcript into a folder that does not exist" 2 'cannot write the transcript to %D/missing/t.jsonl: the folder %D/missing does not exist' a.json '{"events": []}' %F --transcript %D/missing/t.jsonl
check "transcript onto a folder" 2 'cannot write the transcript to %D: that is a folder' a.json '{"events": []}' %F --transcript %D
check "transcript on a full disk" 2 'cannot write the transcript to /dev/full: No space left on device' a.json '{"events": [{"do": "note", "text": "x"}]}' %F --transcript /dev/full
STDOUT_TO=/dev/full check "transcript to a full standard output" 2 'cannot write to standard output: No space left on device' a.json '{"events": [{"do": "note", "text": "x"}]}' %F
STDOUT_TO=/dev/full check "story to a full standard output" 2 'cannot write to standard output: No space left on device' a.json '{"events": [{"do": "note", "text": "x"}]}' %F --story
STDOUT_TO=/dev/full check "help to a full standard output" 2 'cannot write to standard output: No space left on device' - '' --help
check "no expected transcript" 1 'no expected transcript %D/a.expected.jsonl' a.json '{"events": []}' %F --check

# The events list: each member once, with its type and what the event does.
check "listed members of an event" 0 $'quick-select\tindex: number, update?: flag, selected?: number' - '' --list-events
check "listed choice of types" 0 'value?: text, float or null' - '' --list-events
check "listed event without members" 0 $'quit\t(none)\tthe game process ends' - '' --list-events

# The scenario's top level.
check "JSON syntax error" 2 'JSON syntax error at line 3, column' a.json '{"events": [\n  {"do": "start"},\n  {"do" "quit"}\n]}' %F
check "not an object" 2 'a scenario is one JSON object, not array' a.json '[1]' %F
check "unknown top-level member" 2 'the scenario: unknown member "event"; allowed: events, description, targets' a.json '{"event": []}' %F
check "no events" 2 'the scenario: missing member "events"' a.json '{"description": "x"}' %F
check "events not a list" 2 '"events" must be a list of events' a.json '{"events": {}}' %F
check "unknown target" 2 '"targets" lists "linx"; known targets: linux, windows' a.json '{"targets": ["linx"], "events": []}' %F
check "targets not a list" 2 '"targets" must be a list of targets (linux, windows)' a.json '{"targets": "linux", "events": []}' %F

# Events, checked before any runs.
check "event without do" 2 'event 1 has no "do"' a.json '{"events": [{"what": "start"}]}' %F
check "unknown event" 2 'event 2: unknown event "stat"' a.json "{\"events\": [$start, {\"do\": \"stat\"}]}" %F
check "misspelt start member" 2 'event 1 (start): unknown member "runtimeVersoin"; allowed: runtimeVersion, editor' a.json '{"events": [{"do": "start", "runtimeVersoin": 1}]}' %F
check "misspelt member of a later event" 2 'event 3 (look-at): unknown member "reff"; allowed: ref, handle, viewCaster' a.json "{\"events\": [$start, {\"do\": \"world\"}, {\"do\": \"look-at\", \"reff\": \"x\"}]}" %F
check "member of an event that takes none" 2 'event 1 (quit): unknown member "now"; allowed: none' a.json '{"events": [{"do": "quit", "now": true}]}' %F
check "missing required member" 2 'event 1 (write-file): missing member "lines"' a.json '{"events": [{"do": "write-file", "path": "x.txt"}]}' %F
check "missing menu" 2 'event 2 (offer-movie): missing member "menu"' a.json "{\"events\": [$start, {\"do\": \"offer-movie\"}]}" %F

# What the handlers read.
check "number that does not parse" 2 'event 1 (start): "runtimeVersion" must be a decimal or "0x" hexadecimal number, not "0x1G"' a.json '{"events": [{"do": "start", "runtimeVersion": "0x1G"}]}' %F
check "number with trailing junk" 2 '"runtimeVersion" must be a decimal or "0x" hexadecimal number, not "12abc"' a.json '{"events": [{"do": "start", "runtimeVersion": "12abc"}]}' %F
check "number past 64 bits" 2 '"runtimeVersion" must be a decimal or "0x" hexadecimal number, not "0x10000000000000000"' a.json '{"events": [{"do": "start", "runtimeVersion": "0x10000000000000000"}]}' %F
check "fraction for a whole number" 2 '"counter.step" must be a whole number, not 1.5' a.json '{"events": [{"do": "start", "counter": {"step": 1.5}}]}' %F
check "misspelt counter member" 2 'event 1 (start): "counter": unknown member "freq"; allowed: frequency, step' a.json '{"events": [{"do": "start", "counter": {"freq": 1}}]}' %F
check "flag that is not true or false" 2 'event 1 (start): "editor" must be true or false, not "yes"' a.json '{"events": [{"do": "start", "editor": "yes"}]}' %F
check "unknown documents mode" 2 '"documents" must be normal, fail, exact-259 or too-long, not "none"' a.json '{"events": [{"do": "start", "documents": "none"}]}' %F
check "misspelt form member" 2 'event 2 (world): form "pipe": unknown member "wieght"; allowed:' a.json "{\"events\": [$start, {\"do\": \"world\", \"forms\": [{\"id\": \"pipe\", \"kind\": \"misc\", \"wieght\": 1}]}]}" %F
check "form without its id" 2 'event 2 (world): a form: missing member "id" in {"kind":"misc"}' a.json "{\"events\": [$start, {\"do\": \"world\", \"forms\": [{\"kind\": \"misc\"}]}]}" %F
check "list given as an object" 2 'event 2 (world): "forms" must be a list, not an object' a.json "{\"events\": [$start, {\"do\": \"world\", \"forms\": {\"id\": \"pipe\", \"kind\": \"misc\"}}]}" %F
check "object given as a list" 2 'event 1 (quick-threads): "hotkey" must be an object, not []' a.json '{"events": [{"do": "quick-threads", "hotkey": []}]}' %F
check "flag the handler read unchecked" 2 'event 2 (world): "trace" must be true or false, not "yes"' a.json "{\"events\": [$start, {\"do\": \"world\", \"trace\": \"yes\"}]}" %F
check "fraction for a whole-number member" 2 'event 1 (refuse-allocation): "after" must be a whole number, not 1.5' a.json '{"events": [{"do": "refuse-allocation", "after": 1.5}]}' %F
check "member of several types" 2 'event 1 (game-setting): "value" must be a text, a number or null, not true' a.json '{"events": [{"do": "game-setting", "name": "x", "value": true}]}' %F
check "form number that does not parse" 2 'event 2 (world): "formID" must be a decimal or "0x" hexadecimal number, not "0xZZ"' a.json "{\"events\": [$start, {\"do\": \"world\", \"forms\": [{\"id\": \"pipe\", \"formID\": \"0xZZ\"}]}]}" %F

check "text member that is a number" 2 'event 1 (show-file): "path" must be a text, not 3' a.json '{"events": [{"do": "show-file", "path": 3}]}' %F
check "lines that are not texts" 2 'event 1 (write-file): "lines" must be a list of texts, not [1]' a.json '{"events": [{"do": "write-file", "path": "x.txt", "lines": [1]}]}' %F
check "unknown block-log form" 2 'event 1 (block-log): "as" must be open or folder, not "fodler"' a.json '{"events": [{"do": "block-log", "files": ["Lanternwick.log"], "as": "fodler"}]}' %F
check "movie flag that is not true or false" 2 'event 2 (offer-movie): "open" must be true or false, not 1' a.json "{\"events\": [$start, {\"do\": \"offer-movie\", \"menu\": \"HUDMenu\", \"open\": 1}]}" %F
check "negative collisions" 2 '"collisions" must be a count, not -1' a.json "{\"events\": [$start, {\"do\": \"offer-movie\", \"menu\": \"HUDMenu\", \"collisions\": -1}]}" %F

# A hotkey control of mcm-change, from a small menu: one hotkey without modifier keys, one switcher.
menu='{"do": "write-file", "path": "Data/MCM/Config/Lanternwick/config.json", "lines": ["{\\"modName\\": \\"Lanternwick\\", \\"content\\": [{\\"text\\": \\"k\\", \\"type\\": \\"hotkey\\", \\"id\\": \\"Lanternwick_SetQuickUseHotkey\\", \\"valueOptions\\": {\\"allowModifierKeys\\": false}}, {\\"text\\": \\"s\\", \\"type\\": \\"switcher\\", \\"id\\": \\"bShowCrosshair:Settings\\", \\"valueOptions\\": {\\"sourceType\\": \\"ModSettingBool\\"}}]}"]}'
hotkey='{"do": "mcm-change", "control": "Lanternwick_SetQuickUseHotkey"'
check "hotkey change before mcm-menu" 2 "event 3 (mcm-change): MCM: \"Lanternwick_SetQuickUseHotkey\" is a hotkey control, which binds through MCM's keybind functions: set MCM's menu up first (mcm-menu)" a.json "{\"events\": [$menu, $start, $hotkey, \"value\": 48}]}" %F
check "hotkey change with modifiers the control does not allow" 2 'event 4 (mcm-change): MCM: hotkey Lanternwick_SetQuickUseHotkey does not allow modifier keys (allowModifierKeys is false)' a.json "{\"events\": [$menu, $start, {\"do\": \"mcm-menu\"}, $hotkey, \"value\": 48, \"modifiers\": 1}]}" %F
check "hotkey key code that is a flag" 2 'MCM: hotkey Lanternwick_SetQuickUseHotkey takes a key code as a whole number from 0, not true' a.json "{\"events\": [$menu, $start, {\"do\": \"mcm-menu\"}, $hotkey, \"value\": true}]}" %F
check "hotkey key code below 0" 2 'MCM: hotkey Lanternwick_SetQuickUseHotkey takes a key code as a whole number from 0, not -1' a.json "{\"events\": [$menu, $start, {\"do\": \"mcm-menu\"}, $hotkey, \"value\": -1}]}" %F
check "hotkey change in another menu than MCM's" 2 "MCM's menu was set up in PauseMenu (mcm-menu), not in \"HUDMenu\"" a.json "{\"events\": [$menu, $start, {\"do\": \"mcm-menu\"}, $hotkey, \"value\": 48, \"menu\": \"HUDMenu\"}]}" %F
check "modifiers on a switcher" 2 'event 3 (mcm-change): "modifiers" is for hotkey controls; "bShowCrosshair:Settings" is not one' a.json "{\"events\": [$menu, $start, {\"do\": \"mcm-change\", \"control\": \"bShowCrosshair:Settings\", \"value\": false, \"modifiers\": 0}]}" %F

echo "bad inputs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
