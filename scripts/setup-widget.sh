#!/usr/bin/env bash
# Installs what the widget movie and its test need, those that are missing
# only: Haxe (the compiler), Chromium (the browser Ruffle runs in), Node.js
# with npm, fonts for the test's stand-in of the game's font (DejaVu for
# Latin and Cyrillic, Droid Sans Fallback for Japanese and Chinese), and the npm
# packages of widget/test from its lock file. The C++ build needs none of it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/apt-missing.sh
# --build: only what building the movie needs (the packaging uses it).
build_only=0
[ "${1:-}" = --build ] && build_only=1
packages=(haxe fonts-dejavu-core fonts-droid-fallback python3)
if [ $build_only -eq 0 ]; then
  packages+=(chromium)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
install_missing --no-install-recommends "${packages[@]}"
# npm ci starts from scratch each time; the stamp skips it while the lock file
# is the one installed.
[ $build_only -eq 1 ] && exit 0
stamp=widget/test/node_modules/.lock-installed
if ! cmp -s widget/test/package-lock.json "$stamp" 2>/dev/null; then
  (cd widget/test && npm ci --no-audit --no-fund --loglevel=error)
  cp widget/test/package-lock.json "$stamp"
fi
