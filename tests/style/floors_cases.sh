#!/usr/bin/env bash
# scripts/check-floors.sh over small trees: each case writes a README folder
# table and a few files, then expects the check's exit code and a line of
# its output.
# usage: floors_cases.sh CHECK_SCRIPT
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A tree whose floors are src: base, low, high and sim: high, low (the other
# way round, so each tree is seen to keep its own order).
make_tree() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir"/src/{base,low,high} "$dir"/sim/{low,high}
  cat >"$dir/README.md" <<'TABLE'
| folder | holds | may use |
|---|---|---|
| `src/base` | the ground | nothing |
| `src/low` | the middle | `base` |
| `src/high` | the top | `base`, `low` |
| `sim` | the simulator | |
| `sim/high` | its ground | nothing |
| `sim/low` | its top | `high` |
| `tests/unit` | not a floor | |
TABLE
  printf '#pragma once\n' >"$dir/src/base/base.h"
  printf '#pragma once\n#include "base/base.h"\n' >"$dir/src/low/low.h"
  printf '#include "high/high.h"\n\n#include <vector>\n\n#include "low/low.h"\n' >"$dir/src/high/high.cpp"
  printf '#pragma once\n#include "base/base.h"\n' >"$dir/src/high/high.h"
  printf '#pragma once\n' >"$dir/sim/high/ground.h"
  printf '#include "high/ground.h"\n' >"$dir/sim/low/top.cpp"
  printf 'int main() {}\n' >"$dir/sim/main.cpp"
}

# case: exit code, a line the output must hold, then shell lines that change the tree.
run_case() {
  local name=$1 want_rc=$2 want_line=$3 change=$4
  local dir="$work/$name"
  make_tree "$dir"
  (cd "$dir" && eval "$change")
  local out rc
  out=$(bash "$check" "$dir" 2>&1)
  rc=$?
  if [ "$rc" -ne "$want_rc" ]; then
    echo "FAIL: $name: exit $rc, expected $want_rc; output:"
    echo "$out"
    failed=1
  elif ! grep -qF -- "$want_line" <<<"$out"; then
    echo "FAIL: $name: no line \"$want_line\" in:"
    echo "$out"
    failed=1
  else
    echo "ok: $name"
  fi
}

run_case every-include-below 0 "floors: every include stands on its own floor or one below" ":"
run_case climbs-one 1 "FAIL: src/low/climb.cpp:3 includes \"high/high.h\": src/high stands above src/low" \
  "printf '#include \"low/low.h\"\n\n#include \"high/high.h\"\n' >src/low/climb.cpp"
run_case climbs-from-header-spaced 1 "FAIL: src/base/base.h:2 includes \"low/low.h\": src/low stands above src/base" \
  "printf '#pragma once\n  #  include \"low/low.h\"  // spaced\n' >src/base/base.h"
run_case other-tree-keeps-its-order 1 "FAIL: sim/high/ground.h:1 includes \"low/top.h\": sim/low stands above sim/high" \
  "printf '#pragma once\n' >sim/low/top.h; printf '#include \"low/top.h\"\n' >sim/high/ground.h"
run_case folder-without-floor 1 "FAIL: src/stray has no row in README.md's folder table, so no floor" \
  "mkdir src/stray; printf '#pragma once\n' >src/stray/stray.h"
run_case nested-file-counts-for-its-folder 1 "FAIL: src/low/deep/deeper.cpp:1 includes \"high/high.h\"" \
  "mkdir -p src/low/deep; printf '#include \"high/high.h\"\n' >src/low/deep/deeper.cpp"
# Neither a commented-out include, nor one of a folder the tree lacks, nor a
# same-folder one is a climb.
run_case not-climbs 0 "floors: every include stands on its own floor or one below" \
  "printf '// #include \"high/high.h\"\n#include \"nlohmann/json.hpp\"\n#include \"base.h\"\n#include \"base/base.h\"\n' >src/base/more.cpp"
run_case row-without-folder 1 "FAIL: README.md's folder table lists sim/high, which is no folder" \
  "rm -r sim/high; printf '' >sim/low/top.cpp"
run_case no-readme 2 "FAIL: no README.md" "rm README.md"

exit $failed
