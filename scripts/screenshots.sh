#!/usr/bin/env bash
# Regenerates the widget's pictures in docs/images/ from the simulator's
# expected transcripts (the test harness takes them while it replays).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs/images
scripts/test-widget.sh --screenshots docs/images
