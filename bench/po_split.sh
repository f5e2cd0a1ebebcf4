#!/usr/bin/env bash
# The translation cycle of a game of 2,000 classes after a small patch of
# the game, with one PO file and with the split export: export the new
# template, msgmerge --previous the translation against it, import it.
# Prints a table of the wall time of each step. msgmerge of the parts runs
# on one thread each (a part is too small to gain from msgmerge's threads,
# which it starts on every core for one file), once one part after another
# and once on every core.
# Usage: bench/po_split.sh [classes] (the programs built in build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
classes="${1:-2000}"
root="$PWD"
bin="$root/build/default/_Tools"
po="$bin/Z4PO/z4po"
work="$root/build/bench-po"
rm -rf "$work" && mkdir -p "$work/game"
"$root/build/default/sample/z4sample" generate "$work/game" "$classes" 1 >/dev/null
cd "$work/game"
"$bin/Z4DEC/z4dec" -a -q >/dev/null
# The translation a team keeps: every message translated, as msgen gives it.
"$po" -q export -o game.pot >/dev/null
msgen game.pot -o fr.po
"$po" -q export --split fr >/dev/null
for part in fr/*.po; do msgen "$part" -o "$part"; done
# The patch: every 100th class has some of its texts changed.
for listing in $(ls [0-9A-F][0-9A-F][0-9A-F][0-9A-F].txt | awk 'NR % 100 == 1'); do
  awk -F'|' 'BEGIN { OFS = "|" } $1 == "02" && NR % 5 == 0 { $NF = $NF " (v2)" } { print }' \
    "$listing" > patched && mv patched "$listing"
done
"$bin/Z4CALC/z4calc" -a -q >/dev/null
"$bin/Z4COMP/z4comp" -a -q >/dev/null
for new in *.cls.new; do mv "$new" "${new%.new}"; done
rm -f ./*.txt.new
"$bin/Z4DEC/z4dec" -a -q >/dev/null
cp -r fr fr-before

# seconds COMMAND...: runs COMMAND, prints its wall time.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
merge_part() { OMP_NUM_THREADS=1 msgmerge -q --previous "fr/$1" "new/$1" -o "fr/$1"; }
export -f merge_part
merge_in_turn() { for part in new/*.po; do merge_part "${part#new/}"; done; }
merge_on_every_core() {
  (cd new && ls ./*.po) | xargs -P "$(nproc)" -n 20 bash -c 'for p; do merge_part "${p#./}"; done' _
}
one_export=$(seconds "$po" -q export -o game.pot)
one_merge=$(seconds msgmerge -q --previous fr.po game.pot -o fr.po)
one_import=$(seconds "$po" -q import fr.po)
split_export=$(seconds "$po" -q export --split new)
split_merge=$(seconds merge_in_turn)
split_import=$(seconds "$po" -q import fr)
rm -rf fr && cp -r fr-before fr
cores_export=$split_export
cores_merge=$(seconds merge_on_every_core)
cores_import=$(seconds "$po" -q import fr)
echo "$(nproc) cores; $(grep -c '^msgid' game.pot) messages; $(ls new | wc -l) parts"
echo "| cycle | export | msgmerge --previous | import | together |"
echo "| --- | --- | --- | --- | --- |"
for kind in one split cores; do
  e="${kind}_export" m="${kind}_merge" i="${kind}_import"
  total=$(awk -v a="${!e}" -v b="${!m}" -v c="${!i}" 'BEGIN { printf "%.1f", a + b + c }')
  echo "| $kind | ${!e} s | ${!m} s | ${!i} s | $total s |"
done
