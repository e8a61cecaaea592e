#!/usr/bin/env bash
# Kills the simulator at many moments of a cold start and of a one-line
# repair of the address cache file, and after each kill checks that the next
# start ends with every address right, the hooks in and a card, and that the
# start after it scans nothing. On POSIX the file also keeps its other
# section every time (the profile layer replaces the file in one step); under
# Windows the system's profile functions rewrite it in place, so a cut file is
# only required to cost a scan.
#   tests/kill/kill_at_any_moment.sh SIMULATOR PLUGIN KILLS SPREAD_MS [EMULATOR]
# KILLS kills of each kind, their moments spread evenly over SPREAD_MS
# milliseconds from the process's start (a moment past the process's end
# kills nothing, and is checked all the same).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=$1
plugin=$2
kills=$3
spread=$4
emulator=${5:-}
prefix=""
[ -n "$emulator" ] && prefix="Z:"
work=$(mktemp -d "${TMPDIR:-/tmp}/lw-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
cache=Data/F4SE/Plugins/Lanternwick.mem
other=$'[010A3D80]\r\nTESForm::GetWeight=0x00001000\r\n'

run() {  # GAME SCENARIO TRANSCRIPT; what it printed goes to GAME/run.out
  $emulator "$sim" "$prefix$here/$2" --game-dir "$prefix$1" --plugin "$prefix$plugin" \
    --transcript "$prefix$3" >"$1/run.out" 2>&1
}

# What a failed start left, so a rare failure can be read from one log (the
# first three failures only).
tell() {  # GAME STATUS
  [ "$failed" -lt 3 ] || return 0
  echo "  exit status $2; it printed:"
  tail -n 20 "$1/run.out" | sed 's/^/    /'
  echo "  the cache file after the kill:"
  sed 's/^/    /' "$1/killed.mem" 2>/dev/null | cat -A | head -n 40
  [ -f "$1/check.jsonl" ] && { echo "  its transcript ends:"; tail -n 10 "$1/check.jsonl" | sed 's/^/    /'; }
}

# A right file to repair from, made once.
mkdir -p "$work/right/Data/F4SE/Plugins"
printf '%s' "$other" >"$work/right/$cache"
if ! run "$work/right" kill_cold.json "$work/right.jsonl"; then
  echo "FAIL: the cold start that makes the right file"
  exit 1
fi

# Under Wine a start now and then dies with status 1 before it prints or
# writes anything, the cache file untouched: 5 of about 18000 checked starts
# here, a bare "lanternwick-sim --help" too, with Wine's server held up or
# not. It is Wine's: a fault in the plugin or the simulator prints and ends
# with its exception code, and the simulator's own failures print or write
# the transcript. Such a start is run again, once, and counted; more than two
# in one test fail it.
failed=0
silent=0
died_silently() {  # GAME STATUS
  [ -n "$emulator" ] && [ "$2" -eq 1 ] && [ ! -s "$1/run.out" ] && [ ! -e "$1/check.jsonl" ] &&
    cmp -s "$1/$cache" "$1/killed.mem"
}
check() {  # GAME KIND MOMENT
  local game=$1 what="$2 killed at $3 ms"
  run "$game" kill_check.json "$game/check.jsonl"
  local status=$?
  if died_silently "$game" $status; then
    silent=$((silent + 1))
    echo "note: $what: the next start died with status 1 before it printed anything; run again"
    run "$game" kill_check.json "$game/check.jsonl"
    status=$?
  fi
  if [ $status -ne 0 ]; then
    echo "FAIL: $what: the next start did not run to its end"
    tell "$game" $status
    failed=$((failed + 1))
    return
  fi
  local t="$game/check.jsonl" why=""
  grep -q '"check-failed"' "$t" && why="a check of the simulator failed"
  grep -Eq '"cache-section":"010A0A30","lines":([0-9]+),"planted":\1,"other":\[\]' "$t" ||
    why="not every line of the file is right"
  grep -Eq '"pointsTo":"game"|"calls":"game"' "$t" && why="a hook is not in"
  grep -q '"widget":"onCrosshairRefEnter"' "$t" || why="no card"
  grep -q '"start":2,"addresses":108,"fromCache":108,"scanned":0' "$t" ||
    why="the start after it scanned"
  if [ -z "$emulator" ] && ! grep -q '^TESForm::GetWeight=0x00001000' "$game/$cache"; then
    why="the other section was lost"
  fi
  if [ -n "$why" ]; then
    echo "FAIL: $what: $why"
    tell "$game" 0
    failed=$((failed + 1))
  fi
}

for ((i = 0; i < kills; i++)); do
  moment=$((i * spread / kills))
  seconds=$(printf '%d.%03d' $((moment / 1000)) $((moment % 1000)))
  for kind in cold repair; do
    game="$work/$kind-$i"
    mkdir -p "$game/Data/F4SE/Plugins"
    if [ $kind = cold ]; then
      printf '%s' "$other" >"$game/$cache"
      scenario=kill_cold.json
    else
      cp "$work/right/$cache" "$game/$cache"
      scenario=kill_repair.json
    fi
    # Only the simulator is killed, not this script's process group.
    (timeout --foreground -s KILL "$seconds" $emulator "$sim" "$prefix$here/$scenario" --game-dir "$prefix$game" \
      --plugin "$prefix$plugin" >/dev/null 2>&1) 2>/dev/null
    cp "$game/$cache" "$game/killed.mem" 2>/dev/null
    check "$game" "$kind" "$moment"
    rm -rf "$game"
  done
done
if [ $silent -gt 2 ]; then
  echo "FAIL: $silent starts died before they printed anything"
  failed=$((failed + 1))
fi
echo "kill test: $((2 * kills)) kills, $failed failures, $silent starts run again"
[ $failed -eq 0 ]
