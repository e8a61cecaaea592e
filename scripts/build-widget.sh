#!/usr/bin/env bash
# Builds the widget movie build/widget/Lanternwick.swf and the test's stand-in
# HUD movie build/widget/test/hud.swf.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/widget/test
haxe widget/build.hxml
python3 widget/test/rename_font.py /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
  build/widget/test/MAIN_Font.ttf '$MAIN_Font'
haxe widget/test/build.hxml
