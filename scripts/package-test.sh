#!/usr/bin/env bash
# The Linux package on its own: makes the .tar.gz of the build of the preset
# given as the argument (default "default"; that build is made first),
# unpacks it in a scratch folder and checks that it holds every program
# stripped, the manual pages, its README and the sample game, and that what
# the README's first lines say to run works from the unpacked folder alone:
# the sample chain and z4sample generate.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
# Its own list of what the package must hold, apart from CMakeLists.txt.
programs=(z4dec z4calc z4comp z4q z4po z4patch z4sample)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target "${programs[@]}"
build="$PWD/build/$preset"
version=$("$build/_Tools/Z4Q/z4q" --version | awk '{ print $NF }')
(cd "$build" && cpack -G TGZ >/dev/null)
unpacked="$build/unpacked"
rm -rf "$unpacked" && mkdir -p "$unpacked"
tar xzf "$build/z4tools-$version-Linux.tar.gz" -C "$unpacked"
top="$unpacked/z4tools-$version-Linux"
failed=0
fail() { echo "the tar.gz: $*"; failed=1; }
for file in share/man/man1/z4comp.1 share/doc/z4tools/README.md share/doc/z4tools/sample-game/index.txt; do
  [ -f "$top/$file" ] || fail "lacks $file"
done
for program in "${programs[@]}"; do
  if [ ! -f "$top/bin/$program" ]; then
    fail "lacks bin/$program"
  # A packed program is stripped: no symbol table, no debugging sections.
  elif ! objdump -t "$top/bin/$program" 2>&1 | grep -q "no symbols" ||
       objdump -h "$top/bin/$program" | grep -q '\.debug'; then
    fail "holds $program unstripped"
  fi
done
grep -q '^z4sample generate' "$top/share/doc/z4tools/README.md" ||
  fail "its README does not start with what to run"

# From the unpacked folder, with nothing of the build on the PATH.
scratch=$(mktemp -d)
(
  cd "$top"
  export PATH="$PWD/bin:/usr/bin:/bin"
  cp -r share/doc/z4tools/sample-game "$scratch/game"
  cd "$scratch/game"
  z4dec -a -q && z4calc -a -q && z4comp -a -q
  for class in 0044 0045 0046; do
    # Unedited listings compile to the very classes they came from.
    cmp -s "$class.cls.new" "$class.cls" || { echo "the sample chain changed $class"; exit 1; }
  done
  z4sample edit . >/dev/null && z4calc -a -q && z4comp -a -q
  z4sample generate "$scratch/big" 40 1 >/dev/null
  cd "$scratch/big"
  [ "$(z4dec -a -q | tail -1)" = "40 classes: 40 written, 0 refused, 0 missing, 0 skipped." ] ||
    { echo "z4sample generate made no game of 40 classes"; exit 1; }
) || fail "the sample chain or z4sample generate failed from the unpacked folder"
rm -rf "$scratch"
[ "$failed" -eq 0 ] &&
  echo "the tar.gz holds what it should, stripped; the sample chain and z4sample generate run from it"
exit "$failed"
