#!/usr/bin/env bash
# The profile differential: every read of the generated corpus through the
# Win32 profile functions (one Wine process for all files) and through the
# POSIX profile code. The POSIX side compares; on a difference it names the
# file and the read and leaves that file in the work folder.
# Usage: differential.sh <wine> <profile-differential-win32.exe> <profile-differential-posix> <work>
set -uo pipefail
wine=$1 win32=$2 posix=$3 work=$4
rm -rf "$work"
mkdir -p "$work/win32" "$work/posix" || exit 2
if ! "$wine" "$win32" "Z:$work/win32" "Z:$work/win32.out"; then
  echo "profile-differential: the Win32 side failed"
  exit 1
fi
"$posix" "$work/posix" "$work/win32.out"
