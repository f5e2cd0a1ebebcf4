#!/usr/bin/env bash
# The Windows build: cross-compiles z4dec.exe, z4calc.exe, z4comp.exe,
# z4q.exe, z4po.exe and z4patch.exe with mingw-w64, then runs the end-to-end
# tests against them under wine, and checks that both builds write the same
# class and quote files for the sample game and apply one patch alike. The native test build of the preset given as the
# argument (default "default", the one scripts/test.sh makes) is built first
# when it is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
native="${1:-default}"
if [ "$native" = "default" ]; then scripts/setup.sh; else scripts/setup.sh --ci; fi
scripts/setup.sh --windows
cmake --preset "$native" >/dev/null
cmake --build --preset "$native" -j "$(nproc)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
exe="$PWD/build/windows/install"
rm -rf "$exe"
cmake --install build/windows --prefix "$exe" --strip >/dev/null
export WINEDEBUG=-all
wine wineboot -i >/dev/null 2>&1 || true
if ! wine "$exe/z4q.exe" --version >/dev/null 2>&1; then
  # On a developer's machine without a working wine the build alone is
  # checked; CI must run the programs.
  if [ -n "${CI:-}" ]; then
    echo "wine cannot run the Windows programs; CI needs it to"
    exit 1
  fi
  echo "wine cannot run the Windows programs here: built only"
  exit 0
fi

echo "== end-to-end tests against the Windows programs"
# wine now and then fails to start one of many programs started at once; a
# test is run up to three times, so only one that fails every time counts.
Z4_TEST_EXE_DIR="$exe" Z4_TEST_RUNNER=wine \
  ctest --test-dir "build/$native" -R 'Program\.|Clients\.|SampleChain\.|BatchRuns' \
        --output-on-failure -j "$(nproc)" --repeat until-pass:3

echo "== the sample game through both builds"
native_bin="$PWD/build/$native/_Tools"
work="$PWD/build/windows/compare"
rm -rf "$work" && mkdir -p "$work"
for side in native windows; do
  mkdir -p "$work/$side" && cp sample/game/* "$work/$side/"
  (
    cd "$work/$side"
    run() {
      if [ "$side" = native ]; then "$native_bin/$1/$2" "${@:3}"; else wine "$exe/$2.exe" "${@:3}"; fi
    }
    run Z4DEC z4dec -a >/dev/null
    "$PWD/../../../$native/sample/z4sample" edit . >/dev/null
    run Z4CALC z4calc -a >/dev/null
    run Z4COMP z4comp -a >/dev/null
    run Z4Q z4q -x QUOTES.DAT >/dev/null
    run Z4Q z4q -c QUOTES.txt >/dev/null
  )
done
different=0
for file in "$work"/native/*.cls.new "$work"/native/*.DAT.new "$work"/native/QUOTES.txt; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$work/windows/$name"; then
    echo "differs between the builds: $name"
    different=1
  fi
done
[ "$different" -eq 0 ] && echo "every class and quote file is the same from both builds"

echo "== one patch applied by both builds"
# The patch of the native side's rebuilt classes and quote file, made by
# each build, applied by each to a fresh copy of the originals.
for side in native windows; do
  (
    cd "$work/native"
    if [ "$side" = native ]; then "$native_bin/Z4PATCH/z4patch" make -o made.z4p >/dev/null
    else wine "$exe/z4patch.exe" make -o made.z4p >/dev/null; fi
    mv made.z4p "$work/$side.z4p"
  ) || { echo "z4patch make failed on the $side side"; different=1; }
done
cmp -s "$work/native.z4p" "$work/windows.z4p" ||
  { echo "the patch differs between the builds"; different=1; }
for side in native windows; do
  rm -rf "$work/player-$side" && mkdir -p "$work/player-$side" && cp sample/game/* "$work/player-$side/"
  cp "$work/native.z4p" "$work/player-$side/fr.z4p"
  (
    cd "$work/player-$side"
    if [ "$side" = native ]; then "$native_bin/Z4PATCH/z4patch" apply fr.z4p >/dev/null
    else wine "$exe/z4patch.exe" apply fr.z4p >/dev/null; fi
  ) || { echo "z4patch apply failed on the $side side"; different=1; }
done
for file in "$work"/native/*.cls.new "$work"/native/QUOTES.DAT.new; do
  name=$(basename "$file" .new)
  for side in native windows; do
    cmp -s "$file" "$work/player-$side/$name" ||
      { echo "the $side apply did not give $name the translator's bytes"; different=1; }
  done
done
(cd "$work/player-windows" && wine "$exe/z4patch.exe" revert fr.z4p >/dev/null) ||
  { echo "z4patch revert failed on the windows side"; different=1; }
for file in sample/game/*; do
  cmp -s "$file" "$work/player-windows/$(basename "$file")" ||
    { echo "the windows revert did not give back $(basename "$file")"; different=1; }
done
[ "$different" -eq 0 ] && echo "both builds make the same patch, and apply and revert it alike"

echo "== the packages"
version=$(wine "$exe/z4q.exe" --version | tr -d '\r' | awk '{ print $NF }')
(cd build/windows && cpack -G ZIP >/dev/null)
zip="build/windows/z4tools-$version-win64.zip"
# A packed program is stripped: no symbol table, no debugging sections.
stripped() {
  local symbols
  symbols=$("$1" -t "$2" 2>&1) && grep -q "no symbols" <<< "$symbols" &&
    ! "$1" -h "$2" | grep -q '\.debug'
}
# The tar.gz on its own, run with the native programs it holds.
scripts/package-test.sh "$native" || different=1
# The zip unpacked into a fresh folder, and the sample game run from it.
unpacked="$PWD/build/windows/unpacked"
rm -rf "$unpacked" && mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
top="$unpacked/z4tools-$version-win64"
programs=(z4dec z4calc z4comp z4q z4po z4patch z4sample)
for file in "${programs[@]/%/.exe}" README.md manuals/z4comp.txt sample-game/index.txt; do
  [ -f "$top/$file" ] || { echo "the zip lacks $file"; different=1; }
done
for program in "${programs[@]}"; do
  [ ! -f "$top/$program.exe" ] || stripped x86_64-w64-mingw32-objdump "$top/$program.exe" ||
    { echo "the zip holds $program.exe unstripped"; different=1; }
done
grep -q $'\r$' "$top/manuals/z4comp.txt" || { echo "the manual pages lack CR LF line ends"; different=1; }
(
  cd "$top/sample-game"
  wine ../z4dec.exe -a >/dev/null
  wine ../z4calc.exe -a >/dev/null
  wine ../z4comp.exe -a >/dev/null
  wine ../z4sample.exe generate big 20 1 >/dev/null
  [ -f big/index.txt ] || { echo "z4sample.exe generate made no game"; exit 1; }
) || different=1
for class in 0044 0045 0046; do
  cmp -s "$top/sample-game/$class.cls.new" "$top/sample-game/$class.cls" ||
    { echo "the sample chain from the zip changed $class"; different=1; }
done
[ "$different" -eq 0 ] &&
  echo "the zip holds what it should, stripped; the sample chain and z4sample generate run from it"
exit "$different"
