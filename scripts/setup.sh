#!/usr/bin/env bash
# Installs what building and testing need: cmake, g++, make and GoogleTest;
# with "--ci" also clang with its sanitizer and libFuzzer runtimes and GNU
# time (for the CI builds, the fuzzers and the benchmark). As root it
# installs the missing Debian packages; otherwise it names them and stops.
set -euo pipefail

wanted=(cmake g++ make libgtest-dev)
if [ "${1:-}" = "--ci" ]; then
  wanted+=(clang libclang-rt-14-dev time)
fi

missing=()
for package in "${wanted[@]}"; do
  if command -v dpkg >/dev/null 2>&1; then
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  elif [ "$package" != libgtest-dev ] && [ "$package" != libclang-rt-14-dev ]; then
    command -v "$package" >/dev/null 2>&1 || missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing Debian packages: ${missing[*]}"
  echo "Install them with: sudo apt-get install ${missing[*]}"
  exit 1
fi
echo "Installing ${missing[*]}..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
