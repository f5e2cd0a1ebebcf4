#!/usr/bin/env bash
# Builds the project and runs every test. An optional argument names the
# CMake preset (default: "default"; CI uses "ci-gcc" and "ci-clang-sanitize").
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
if [ "$preset" = "default" ]; then scripts/setup.sh; else scripts/setup.sh --ci; fi
echo "== building the programs and every test (build/$preset)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
echo "== running every test"
ctest --preset "$preset" -j "$(nproc)" --progress
