#!/usr/bin/env bash
# Installs what building and testing need: cmake, g++ and GoogleTest, and
# with "--ci" also clang (for the sanitizer build). As root it installs the
# missing Debian packages; otherwise it names them and stops.
set -euo pipefail

packages=()
command -v cmake >/dev/null 2>&1 || packages+=(cmake)
command -v g++ >/dev/null 2>&1 || packages+=(g++)
command -v make >/dev/null 2>&1 || packages+=(make)
[ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
if [ "${1:-}" = "--ci" ]; then
  command -v clang++ >/dev/null 2>&1 || packages+=(clang)
fi

if [ ${#packages[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${packages[*]}"
  echo "Install them with: sudo apt-get install ${packages[*]}"
  exit 1
fi
echo "Installing ${packages[*]}..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${packages[@]}" >/dev/null
