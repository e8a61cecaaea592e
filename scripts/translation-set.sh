#!/usr/bin/env bash
# Sets keys in a translation file, which the game reads as UCS-2 LE with a
# byte-order mark and CR LF line ends. Each argument is KEY=TEXT; a key already
# in the file gets the new text in its place, a new key is appended. Every
# other line stays as it was.
#   scripts/translation-set.sh dist/Interface/Translations/Lanternwick_en.txt '$val=Value'
set -euo pipefail
file=$1
shift
tmp=$(mktemp)
trap 'rm -f "$tmp" "$tmp.new"' EXIT
if [ -s "$file" ]; then
  # Drop the mark and the CRs; work in UTF-8.
  iconv -f UTF-16LE -t UTF-8 "$file" | sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' >"$tmp"
fi
for pair in "$@"; do
  key=${pair%%=*}
  text=${pair#*=}
  case $key in
    \$*) ;;
    *) echo "translation-set: key '$key' does not begin with \$" >&2; exit 1 ;;
  esac
  if [[ $text == *$'\t'* || $text == *$'\n'* ]]; then
    echo "translation-set: the text of $key holds a TAB or a line break" >&2; exit 1
  fi
  # Through the environment, so awk does not read escapes in the text.
  KEY=$key TEXT=$text awk -F '\t' '
    BEGIN { key = ENVIRON["KEY"]; text = ENVIRON["TEXT"] }
    $1 == key { if (!done) print key "\t" text; done = 1; next }
    { print }
    END { if (!done) print key "\t" text }' "$tmp" >"$tmp.new"
  mv "$tmp.new" "$tmp"
done
{ printf '\xFF\xFE'; sed 's/$/\r/' "$tmp" | iconv -f UTF-8 -t UTF-16LE; } >"$file"
