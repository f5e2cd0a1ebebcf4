#!/usr/bin/env bash
# Builds the fuzz targets and runs each on a copy of its seed corpus for a
# bounded time (seconds, default 30). Any crash, sanitizer report or hang
# (an input taking over 10 s) fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/setup.sh --ci
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
work="build/fuzz/corpus-run"
status=0
passed=0
failed=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  rm -rf "$work/$target" && mkdir -p "$work/$target"
  cp "$seeds"* "$work/$target/"
  echo "== $target for ${seconds}s"
  ok=1
  # The targets work in scratch folders: a failing input is written here by
  # its full path.
  if ! (cd build/fuzz && "./fuzz/$target" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$PWD/" \
          "corpus-run/$target" 2>&1 | tail -n 12); then
    ok=0
  fi
  # libFuzzer leaves crash-*, leak-*, timeout-* files for a failing input.
  if ls build/fuzz/crash-* build/fuzz/leak-* build/fuzz/timeout-* >/dev/null 2>&1; then
    echo "== $target found a failing input"
    ok=0
  fi
  if [ "$ok" -eq 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi
done
echo "fuzz targets: $passed passed, $failed failed"
exit "$status"
