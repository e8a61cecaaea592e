#!/usr/bin/env bash
# Installs the Debian packages the build needs, those that are missing only.
# With arguments, installs just those packages (scripts/demo.sh needs fewer).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/apt-missing.sh"
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libgtest-dev libbenchmark-dev
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
          clang libclang-rt-14-dev clang-format zip unzip)
(($#)) && packages=("$@")
install_missing "${packages[@]}"
