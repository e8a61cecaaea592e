#!/usr/bin/env bash
# Builds everything for Linux and runs the simulator's demo session: a player
# starting the game with the real plugin loaded, transcript on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/lanternwick-sim "$@"
