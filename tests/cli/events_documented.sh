#!/usr/bin/env bash
# docs/scenarios.md's events table and the simulator's event table agree:
# every event is documented with each member it takes and with what it needs
# first, and the doc names no event the simulator lacks. The listing itself
# gives each member once, with its type, and a line of what the event does.
# usage: events_documented.sh SIMULATOR DOC
set -uo pipefail
sim=$1
doc=$2
failed=0

# The doc's events table: the rows between "### Events" and the next heading.
rows=$(awk '/^### Events/{t=1;next} /^#/{t=0} t && /^\| `/' "$doc")
if [ -z "$rows" ]; then
  echo "FAIL: no events table under \"### Events\" in $doc"
  exit 1
fi
declare -A row_of
while IFS= read -r row; do
  first=$(cut -d'|' -f2 <<<"$row")
  for name in $(grep -o '`[^`]*`' <<<"$first" | tr -d '`'); do
    [ "$name" = do ] || row_of[$name]=$row  # the header row
  done
done <<<"$rows"

# The table of what each event needs first.
declare -A needs_of
while IFS= read -r row; do
  first=$(cut -d'|' -f2 <<<"$row")
  for name in $(grep -o '`[^`]*`' <<<"$first" | tr -d '`'); do needs_of[$name]=1; done
done < <(awk '/^### What each event needs first/{t=1;next} /^#/{t=0} t && /^\| `/' "$doc")

listing=$("$sim" --list-events) || { echo "FAIL: $sim --list-events"; exit 1; }
declare -A known
events=0
while IFS=$'\t' read -r name members what; do
  events=$((events + 1))
  known[$name]=1
  if [ -z "${what:-}" ]; then
    echo "FAIL: --list-events says nothing of what event \"$name\" does"; failed=$((failed + 1))
  fi
  row=${row_of[$name]:-}
  if [ -z "$row" ]; then
    echo "FAIL: event \"$name\" is not in the events table of $doc"; failed=$((failed + 1)); continue
  fi
  if [ -z "${needs_of[$name]:-}" ]; then
    echo "FAIL: event \"$name\" is not in the table of what each event needs first in $doc"
    failed=$((failed + 1))
  fi
  if [ "$members" = "(members not declared)" ]; then
    echo "FAIL: event \"$name\" declares no members in sim/scenario/event_table.cpp"
    failed=$((failed + 1)); continue
  fi
  [ "$members" = "(none)" ] && continue
  rest=$(cut -d'|' -f3- <<<"$row")
  declare -A seen=()
  while IFS= read -r entry; do
    member=${entry%%: *}
    type=${entry#*: }
    member=${member%\?}
    if [ -n "${seen[$member]:-}" ]; then
      echo "FAIL: event \"$name\" lists its member \`$member\` twice"; failed=$((failed + 1))
    fi
    seen[$member]=1
    if [ "$type" = "$entry" ] || [ "$type" = "(type not declared)" ]; then
      echo "FAIL: member \`$member\` of event \"$name\" has no type in sim/scenario/event_table.cpp"
      failed=$((failed + 1))
    fi
    if ! grep -qF "\`$member\`" <<<"$rest"; then
      echo "FAIL: member \`$member\` of event \"$name\" is not documented in its row"
      failed=$((failed + 1))
    fi
  done < <(sed 's/, \([A-Za-z0-9]*?\{0,1\}: \)/\n\1/g' <<<"$members")
  unset seen
done <<<"$listing"
for name in "${!row_of[@]}"; do
  if [ -z "${known[$name]:-}" ]; then
    echo "FAIL: $doc documents an event \"$name\" the simulator does not have"
    failed=$((failed + 1))
  fi
done
echo "events documented: $events events, $failed failures"
[ "$failed" -eq 0 ]
