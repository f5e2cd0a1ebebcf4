#!/usr/bin/env bash
# Installs what building and testing need: cmake, g++, make, GoogleTest,
# gettext, Python's polib and Babel, translate-toolkit and xdelta3;
# with "--ci" also clang with its sanitizer and libFuzzer runtimes and GNU
# time, clang-format and clang-tidy (for the CI builds, the fuzzers, the
# style check and the benchmark); with "--windows" mingw-w64, wine, groff and
# unzip (for the Windows build, its tests and its package). As root it
# installs the missing Debian packages; otherwise it names them and stops.
set -euo pipefail

# gettext, python3-polib, python3-babel and translate-toolkit are what the
# PO tests compare z4po against, and xdelta3 decodes z4patch's deltas in
# its tests; the programs link none of them.
wanted=(cmake g++ make libgtest-dev gettext python3-polib python3-babel translate-toolkit xdelta3)
if [ "${1:-}" = "--ci" ]; then
  wanted+=(clang libclang-rt-14-dev time clang-format clang-tidy)
fi
if [ "${1:-}" = "--windows" ]; then
  wanted+=(g++-mingw-w64-x86-64-posix wine wine64 groff-base unzip)
fi

missing=()
for package in "${wanted[@]}"; do
  if command -v dpkg >/dev/null 2>&1; then
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  else
    case "$package" in
      lib*|*-mingw-*|python3-*) ;;  # libraries and cross tools: no command to test
      translate-toolkit) command -v pocount >/dev/null 2>&1 || missing+=("$package") ;;
      *) command -v "$package" >/dev/null 2>&1 || missing+=("$package") ;;
    esac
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
# apt-get while another install holds the package lock: waits for it, up
# to five minutes, saying so, instead of stopping.
apt_get() {
  local errors waited=0
  errors=$(mktemp)
  # apt-get itself waits for the dpkg lock, and says so on standard error.
  until apt-get -o DPkg::Lock::Timeout=300 "$@" 2> >(tee "$errors" >&2); do
    if [ "$waited" -ge 300 ] || ! grep -q -i 'lock' "$errors"; then
      rm -f "$errors"; return 1
    fi
    echo "Waiting for another package install to finish..."
    sleep 10; waited=$((waited + 10))
  done
  rm -f "$errors"
}
if fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
  echo "Waiting for another package install to finish..."
fi
apt_get update -qq
apt_get install -y -qq "${missing[@]}" >/dev/null
