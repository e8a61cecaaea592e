#!/usr/bin/env bash
# The folders of src/ and of sim/ stand in floors: a file may include from its
# own folder and from the floors below it, never from one above. The floors
# are the README's folder table, read bottom to top; a folder the table does
# not list has no floor and fails too, as does a row naming no folder.
# usage: check-floors.sh [ROOT]   (ROOT defaults to the repository)
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
if [ ! -f README.md ]; then
  echo "FAIL: no README.md in $root"
  exit 2
fi
bad=0

for tree in src sim; do
  [ -d "$tree" ] || continue
  unset floor
  declare -A floor=()
  n=0
  # Rows like "| `sim/engine` | ... |", in the table's order.
  while IFS= read -r name; do
    n=$((n + 1))
    floor[$name]=$n
  done < <(sed -n "s/^| \`$tree\/\([A-Za-z0-9_]*\)\` |.*/\1/p" README.md)

  for part in "${!floor[@]}"; do
    if [ ! -d "$tree/$part" ]; then
      echo "FAIL: README.md's folder table lists $tree/$part, which is no folder"
      bad=$((bad + 1))
    fi
  done
  for dir in "$tree"/*/; do
    part=$(basename "$dir")
    if [ -z "${floor[$part]:-}" ]; then
      echo "FAIL: $tree/$part has no row in README.md's folder table, so no floor"
      bad=$((bad + 1))
    fi
  done

  while IFS= read -r file; do
    part=${file#"$tree"/}
    part=${part%%/*}
    from=${floor[$part]:-}
    [ -n "$from" ] || continue  # reported above
    while IFS=: read -r line target; do
      to_part=${target%%/*}
      [ "$to_part" = "$part" ] && continue
      [ -d "$tree/$to_part" ] || continue  # a system or outside header
      to=${floor[$to_part]:-}
      [ -n "$to" ] || continue  # reported above
      if [ "$to" -gt "$from" ]; then
        echo "FAIL: $file:$line includes \"$target\": $tree/$to_part stands above $tree/$part"
        bad=$((bad + 1))
      fi
    done < <(awk '/^[ \t]*#[ \t]*include[ \t]*"[^"]*\/[^"]*"/ {
                    t = $0; sub(/^[^"]*"/, "", t); sub(/".*/, "", t); print FNR ":" t }' "$file")
  done < <(find "$tree" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' -o -name '*.rc' \) | sort)
done

[ $bad -eq 0 ] && echo "floors: every include stands on its own floor or one below"
exit $((bad > 0))
