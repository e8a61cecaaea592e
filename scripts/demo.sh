#!/usr/bin/env bash
# Builds the plugin and the simulator for Linux and runs the simulator's demo
# session: a player starting the game twice with the real plugin loaded, told
# as a story on standard output. Installation and build progress go to
# standard error, so standard output holds the demo alone. Arguments go to the
# simulator (say --transcript FILE for the JSON lines).
set -euo pipefail
cd "$(dirname "$0")/.."
{
  scripts/setup.sh cmake ninja-build g++ nlohmann-json3-dev
  cmake --preset demo
  cmake --build --preset demo
} >&2
exec build/demo/lanternwick-sim "$@"
