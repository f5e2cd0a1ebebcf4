#!/usr/bin/env bash
# The patch benchmark (run.sh calls it, or run it alone after a build): a
# generated game of 2,000 classes with every twentieth message translated
# through z4po, z4calc -a, z4comp -a and z4q -c; z4patch make on it, the
# patch's size beside the sum of xdelta3 -e -9 -S none deltas of the same
# files, and z4patch apply in a player's folder beside its floor (z4sample
# floor patch-apply: reading the patch and each original, writing each
# result and each kept original under a temporary name and renaming them,
# no byte looked at). Best of five; wall time and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
classes="${1:-2000}"
root="$PWD"
bin="$root/build/default/_Tools"
sample="$root/build/default/sample/z4sample"
work="$root/build/bench-patch"
rm -rf "$work" && mkdir -p "$work/game"
"$sample" generate "$work/game" "$classes" 1 >/dev/null
cp -a "$work/game" "$work/player"
(
  cd "$work/game"
  "$bin/Z4DEC/z4dec" -a >/dev/null
  "$bin/Z4Q/z4q" -x QUOTES.DAT >/dev/null
  "$bin/Z4Q/z4q" -x ECREDITS.DAT >/dev/null
  "$bin/Z4PO/z4po" export -o game.pot >/dev/null
  rm -f table.txt
  /usr/bin/python3 - <<'PY'
import polib
po = polib.pofile("game.pot")
for n, entry in enumerate(po):
    if n % 20 == 0:
        entry.msgstr = "[fr] " + entry.msgid
po.save("fr.po")
PY
  "$bin/Z4PO/z4po" import fr.po >/dev/null
  "$bin/Z4CALC/z4calc" -a >/dev/null
  "$bin/Z4COMP/z4comp" -a >/dev/null
  for quotes in QUOTES ECREDITS; do "$bin/Z4Q/z4q" -c $quotes.txt >/dev/null; done
  "$bin/Z4PATCH/z4patch" make -o ../fr.z4p --title "every twentieth message" >/dev/null
)

# The xdelta3 deltas of the same files, and the patch against their sum
# plus 64 bytes a file (its two checksums).
files=0 xdelta=0
while read -r name; do
  xdelta3 -e -9 -S none -f -s "$work/game/$name" "$work/game/$name.new" "$work/delta"
  xdelta=$((xdelta + $(stat -c %s "$work/delta")))
  files=$((files + 1))
done < <("$bin/Z4PATCH/z4patch" info "$work/fr.z4p" | sed -n 's/^  \([^:]*\): .* patched .*/\1/p')
patch=$(stat -c %s "$work/fr.z4p")
echo "Patch: $files files, $patch bytes; xdelta3 -e -9 -S none: $xdelta bytes," \
     "limit $((xdelta + 64 * files)) bytes"
if [ "$patch" -gt $((xdelta + 64 * files)) ]; then echo "the patch is larger than the limit"; exit 1; fi

# apply and its floor, each in a fresh copy of the player's folder.
cp "$work/fr.z4p" "$work/player/"
rm -rf "$work/applied" && cp -a "$work/player" "$work/applied"
(cd "$work/applied" && "$bin/Z4PATCH/z4patch" apply fr.z4p >/dev/null)
measure() {
  local best="" peak=""
  for _ in 1 2 3 4 5; do
    rm -rf "$work/run" && cp -a "$work/player" "$work/run" && sync
    (cd "$work/run" && /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null)
    read -r w m < "$work/time"
    if [ -z "$best" ] || awk -v a="$w" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$w peak=$m
    fi
  done
  echo "$best $peak"
}
read -r floorWall floorPeak < <(measure "$sample" floor patch-apply . "$work/applied" fr.z4p)
read -r applyWall applyPeak < <(measure "$bin/Z4PATCH/z4patch" apply fr.z4p)
printf '| %-17s | %8s | %8s | %7s |\n' "run" "wall s" "peak MB" "x floor"
printf '|%s|%s|%s|%s|\n' "-------------------" "----------" "----------" "---------"
awk -v fw="$floorWall" -v fp="$floorPeak" -v aw="$applyWall" -v ap="$applyPeak" 'BEGIN {
  printf "| %-17s | %8.2f | %8.1f | %7s |\n", "floor apply", fw, fp / 1024, ""
  printf "| %-17s | %8.2f | %8.1f | %7.2f |\n", "z4patch apply", aw, ap / 1024, (fw > 0 ? aw / fw : 0) }'
