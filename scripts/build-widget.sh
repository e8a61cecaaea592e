#!/usr/bin/env bash
# Builds the widget movie build/widget/Lanternwick.swf and the test's stand-in
# HUD movie build/widget/test/hud.swf, whose font stands in for the game's:
# DejaVu Sans (Latin, Cyrillic) with Droid Sans Fallback's CJK glyphs, for
# every character of the shipped translation files and the transcripts.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/widget/test
haxe widget/build.hxml
python3 widget/test/make_font.py build/widget/test/MAIN_Font.ttf '$MAIN_Font' \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf \
  dist/Interface/Translations/Lanternwick_*.txt tests/scenarios/*.expected.jsonl
haxe widget/test/build.hxml
