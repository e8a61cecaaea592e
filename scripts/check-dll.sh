#!/usr/bin/env bash
# The shipped DLL exports exactly the two F4SE entry points, undecorated, and
# imports nothing but Windows system DLLs (its C++ runtime is linked in).
set -euo pipefail
dll=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
dump=$("$objdump" -p "$dll")
exports=$(awk '/Ordinal\/Name Pointer\] Table/{t=1;next} t && /^[ \t]*\[/{print $NF;next} t{t=0}' <<<"$dump" | sort | tr '\n' ' ')
imports=$(awk '/DLL Name:/{print $3}' <<<"$dump" | sort -u | tr '\n' ' ')
echo "exports: $exports"
echo "imports: $imports"
fail=0
if [ "$exports" != "F4SEPlugin_Load F4SEPlugin_Query " ]; then
  echo "FAIL: exports must be exactly F4SEPlugin_Query and F4SEPlugin_Load"; fail=1
fi
for dll_name in $imports; do
  case "${dll_name,,}" in
    kernel32.dll|user32.dll|shell32.dll|msvcrt.dll|advapi32.dll|ntdll.dll|ucrtbase.dll|api-ms-win-crt-*.dll) ;;
    *) echo "FAIL: imports $dll_name, which is not a Windows system DLL"; fail=1 ;;
  esac
done
[ $fail -eq 0 ] && echo "dll check: 1 passed, 0 failed"
exit $fail
