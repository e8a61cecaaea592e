#!/usr/bin/env bash
# The vector filters keep their tables in registers and let the compiler
# spill what does not fit. Win64 aligns a frame to 16 bytes only, so a
# 32- or 64-byte value in a frame must be moved with the unaligned forms:
# an aligned move of a YMM or ZMM register against the stack or frame
# pointer would fault in the game on every other call. Fails on any.
set -euo pipefail
dll=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
found=$("$objdump" -d --no-show-raw-insn "$dll" |
  grep -E '\svmov(aps|apd|dqa|dqa32|dqa64|ntdq|ntps|ntpd)\s' |
  grep -E '%[yz]mm' | grep -E '\(%r(sp|bp)' || true)
if [ -n "$found" ]; then
  echo "FAIL: aligned moves of 32- or 64-byte values in a frame:"
  echo "$found" | head -20
  exit 1
fi
echo "vector frame check: 1 passed, 0 failed"
