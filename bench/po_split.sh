#!/usr/bin/env bash
# The translation cycle of a game of 2,000 classes, with one PO file and
# with the split export: export a new template, msgmerge --previous the
# translation against it, import it. Prints the wall time of each step.
# Usage: bench/po_split.sh [classes] (the programs built in build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
classes="${1:-2000}"
root="$PWD"
po="$root/build/default/_Tools/Z4PO/z4po"
work="$root/build/bench-po"
rm -rf "$work" && mkdir -p "$work/game"
"$root/build/default/sample/z4sample" generate "$work/game" "$classes" 1 >/dev/null
cd "$work/game"
"$root/build/default/_Tools/Z4DEC/z4dec" -a -q >/dev/null
# The translation a team keeps: every message translated, as msgen gives it.
"$po" -q export -o game.pot >/dev/null
msgen game.pot -o fr.po
"$po" -q export --split fr >/dev/null
for part in fr/*.po; do msgen "$part" -o "$part"; done

# seconds COMMAND...: runs COMMAND, prints its wall time.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
merge_parts() {
  for part in new/*.po; do
    msgmerge -q --previous "fr/${part#new/}" "$part" -o "fr/${part#new/}"
  done
}
one_export=$(seconds "$po" -q export -o game.pot)
one_merge=$(seconds msgmerge -q --previous fr.po game.pot -o fr.po)
one_import=$(seconds "$po" -q import fr.po)
split_export=$(seconds "$po" -q export --split new)
split_merge=$(seconds merge_parts)
split_import=$(seconds "$po" -q import fr)
echo "| cycle | export | msgmerge --previous | import | together |"
echo "| --- | --- | --- | --- | --- |"
for kind in one split; do
  e="${kind}_export" m="${kind}_merge" i="${kind}_import"
  total=$(awk -v a="${!e}" -v b="${!m}" -v c="${!i}" 'BEGIN { printf "%.1f", a + b + c }')
  echo "| $kind | ${!e} s | ${!m} s | ${!i} s | $total s |"
done
