#!/usr/bin/env bash
# The widget suite: builds Lanternwick.swf and replays the widget calls of
# the simulator's expected transcripts into it in Ruffle under headless
# Chromium. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup-widget.sh || { echo "0 passed, 1 failed"; exit 1; }
scripts/build-widget.sh || { echo "widget: build failed"; echo "0 passed, 1 failed"; exit 1; }
node widget/test/run.js "$@"
