#!/usr/bin/env bash
# The vector frame check itself: it passes unaligned moves in a frame and
# aligned ones elsewhere, and fails an aligned YMM or ZMM move against the
# stack or frame pointer.
set -uo pipefail
check=$1
as=${AS:-x86_64-w64-mingw32-as}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
expect() {  # exit status wanted, name, assembly
  printf '%b\n' "$3" > "$dir/$2.s"
  "$as" "$dir/$2.s" -o "$dir/$2.o" || { echo "FAIL: $2 does not assemble"; fail=1; return; }
  bash "$check" "$dir/$2.o" > /dev/null
  local got=$?
  if [ "$got" -ne "$1" ]; then echo "FAIL: $2 exited $got, wanted $1"; fail=1; fi
}
expect 0 unaligned-spills 'vmovdqu %ymm1, (%rsp)\nvmovdqu64 %zmm2, 0x40(%rsp)'
expect 0 aligned-elsewhere 'vmovdqa %ymm1, (%rdi)\nmovdqa %xmm0, 0x10(%rsp)'
expect 1 aligned-ymm-spill 'vmovdqa %ymm0, 32(%rsp)'
expect 1 aligned-zmm-frame 'vmovdqa64 %zmm3, 0x40(%rbp)'
expect 1 aligned-float-spill 'vmovaps %ymm4, -0x60(%rbp)'
[ $fail -eq 0 ] && echo "vector frame cases: 5 passed, 0 failed"
exit $fail
