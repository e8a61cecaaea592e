#!/usr/bin/env bash
# Installs the Debian packages the build needs, those that are missing only.
# With arguments, installs just those packages (scripts/demo.sh needs fewer).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libgtest-dev libbenchmark-dev
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
          clang libclang-rt-14-dev clang-format zip unzip)
(($#)) && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
