#!/usr/bin/env bash
# The build's check of the translation files, fed good and broken folders:
# each broken case must fail the check with its own message, the good ones
# (and the shipped folder) must pass.
#   tests/translations/check-translations.sh [CMAKE]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cmake=${1:-cmake}
script=$root/cmake/check-translations.cmake
work=$(mktemp -d "${TMPDIR:-/tmp}/lw-translations-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
checks=0

ucs2() {  # printf-style text -> UCS-2 LE with the mark
  printf '\xFF\xFE'
  printf '%b' "$1" | iconv -f UTF-8 -t UTF-16LE
}
english='$a\tA\r\n$b\tB\r\n'

# name | English file (printf text) | other file's name | its bytes' maker | what the check must say
run_case() {
  local name=$1 en=$2 other=$3 maker=$4 content=$5 expect=$6
  local folder=$work/$name
  mkdir -p "$folder"
  ucs2 "$en" >"$folder/Lanternwick_en.txt"
  [ -n "$other" ] && "$maker" "$content" >"$folder/$other"
  local output status
  output=$("$cmake" -DFOLDER="$folder" -DSTAMP="$folder/stamp" -P "$script" 2>&1)
  status=$?
  checks=$((checks + 1))
  if [ "$expect" = pass ]; then
    if [ $status -ne 0 ] || [ ! -f "$folder/stamp" ]; then
      echo "FAIL: $name: the check refused good files:"; echo "$output"; failed=$((failed + 1))
    fi
  elif [ $status -eq 0 ] || [[ $output != *"$expect"* ]] || [ -f "$folder/stamp" ]; then
    echo "FAIL: $name: expected a failure saying '$expect', got status $status:"; echo "$output"
    failed=$((failed + 1))
  fi
}
utf8() { printf '%b' "$1"; }
raw() { printf '%b' "$1"; }

run_case good "$english" Lanternwick_de.txt ucs2 '$a\tÄ\r\n$b\tビー\r\n' pass
run_case good-english-only "$english" "" "" "" pass
run_case lacks-a-key "$english" Lanternwick_de.txt ucs2 '$a\tA\r\n' 'Lanternwick_de.txt: lacks $b, a key of Lanternwick_en.txt'
run_case extra-key "$english" Lanternwick_fr.txt ucs2 '$a\tA\r\n$b\tB\r\n$c\tC\r\n' 'Lanternwick_fr.txt: has $c, which Lanternwick_en.txt does not have'
run_case key-twice "$english" Lanternwick_fr.txt ucs2 '$a\tA\r\n$b\tB\r\n$a\tAgain\r\n' 'Lanternwick_fr.txt: $a twice'
run_case bare-lf "$english" Lanternwick_ja.txt ucs2 '$a\tA\n$b\tB\r\n' 'Lanternwick_ja.txt line 1: a bare LF'
run_case cr-inside "$english" Lanternwick_ja.txt ucs2 '$a\tA\rB\r\n$b\tB\r\n' 'Lanternwick_ja.txt line 1: a CR inside the line'
run_case tab-in-text "$english" Lanternwick_ru.txt ucs2 '$a\tA\r\n$b\tB\tC\r\n' 'Lanternwick_ru.txt line 2: a TAB in the text'
run_case no-tab "$english" Lanternwick_ru.txt ucs2 '$a\tA\r\n$b B\r\n' 'Lanternwick_ru.txt line 2: no TAB'
run_case not-a-key "$english" Lanternwick_ru.txt ucs2 '$a\tA\r\n$b\tB\r\nb\tB\r\n' 'Lanternwick_ru.txt line 3: the key is not'
run_case outside-the-plane "$english" Lanternwick_pl.txt ucs2 '$a\tA\r\n$b\t\xF0\x9F\x98\x80\r\n' 'Lanternwick_pl.txt line 2: a unit outside the Basic Multilingual Plane'
run_case no-mark "$english" Lanternwick_it.txt utf8 '$a\tA\r\n$b\tB\r\n' 'Lanternwick_it.txt: no UCS-2 LE byte-order mark'
run_case empty "$english" Lanternwick_it.txt raw '' 'Lanternwick_it.txt: no UCS-2 LE byte-order mark'
run_case odd-byte "$english" Lanternwick_es.txt raw '\xFF\xFE$\x00a\x00\t\x00A\x00\r\x00\n\x00$\x00b\x00\t\x00B\x00\r\x00\n\x00!' 'Lanternwick_es.txt: an odd number of bytes'
run_case last-line-open "$english" Lanternwick_es.txt ucs2 '$a\tA\r\n$b\tB' 'Lanternwick_es.txt: the last line does not end in CR LF'
run_case line-too-long "$english" Lanternwick_ptbr.txt ucs2 "\$a\t$(printf 'x%.0s' {1..600})\r\n\$b\tB\r\n" 'Lanternwick_ptbr.txt line 1: 604 units, more than the 511'
run_case too-wide "$english" Lanternwick_ja.txt ucs2 "\$a\t$(printf '字%.0s' {1..61})\r\n\$b\tB\r\n" 'Lanternwick_ja.txt line 1: $a is 122 columns wide, more than 120'
run_case wide-enough "$english" Lanternwick_ja.txt ucs2 "\$a\t$(printf '字%.0s' {1..60})\r\n\$b\t$(printf 'x%.0s' {1..120})\r\n" pass
run_case broken-english '$a\tA\n$b\tB\r\n' Lanternwick_de.txt ucs2 '$a\tA\r\n$b\tB\r\n' 'Lanternwick_en.txt line 1: a bare LF'

# The shipped files themselves.
checks=$((checks + 1))
if ! output=$("$cmake" -DFOLDER="$root/dist/Interface/Translations" -P "$script" 2>&1); then
  echo "FAIL: the shipped translation files:"; echo "$output"; failed=$((failed + 1))
fi

echo "translation check: $checks cases, $failed failed"
[ $failed -eq 0 ]
