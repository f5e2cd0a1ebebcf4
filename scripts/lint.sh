#!/usr/bin/env bash
# The checked-in style: every source file as .clang-format has it, and the
# product's sources free of the .clang-tidy findings. The argument names the
# CMake preset whose compile_commands.json clang-tidy reads (default
# "default"); that build is configured first.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh --ci
cmake --preset "$preset" >/dev/null
status=0
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
  echo "clang-format: the files above differ from .clang-format (run clang-format -i on them)"
  status=1
fi
if ! git ls-files '_Tools/*.cpp' | grep -v '_test\.cpp$' |
     xargs -P "$(nproc)" -n 4 clang-tidy -p "build/$preset" --quiet 2>/dev/null; then
  echo "clang-tidy: findings above"
  status=1
fi
[ "$status" -eq 0 ] && echo "lint: clang-format and clang-tidy clean"
exit "$status"
