#!/usr/bin/env bash
# Every kind of record in the transcripts (each expected transcript and the
# demo's) has a row in docs/scenarios.md's table of records. A record's kind
# is its first member's name.
# usage: records_documented.sh SIMULATOR PLUGIN DOC SCENARIO_FOLDER
set -uo pipefail
sim=$1
plugin=$2
doc=$3
scenarios=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$sim" --plugin "$plugin" --transcript "$work/demo.jsonl" >/dev/null; then
  echo "FAIL: the demo did not run"; exit 1
fi
kinds=$(cat "$work/demo.jsonl" "$scenarios"/*.expected.jsonl | sed -nE 's/^\{"([^"~]+)~?".*/\1/p' | sort -u)
table=$(awk '/^## Transcripts/{t=1;next} /^## /{t=0} t && /^\| `/' "$doc")
failed=0
count=0
for kind in $kinds; do
  count=$((count + 1))
  if ! grep -qF "\`{\"$kind\"" <<<"$table"; then
    echo "FAIL: record kind \"$kind\" has no row in the transcript records table of $doc"
    failed=$((failed + 1))
  fi
done
echo "records documented: $count kinds, $failed failures"
[ "$count" -gt 20 ] && [ "$failed" -eq 0 ]
