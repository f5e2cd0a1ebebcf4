#!/usr/bin/env bash
# The main job on the bundled sample game: builds the programs it runs (and
# nothing else, showing the build's progress), copies the game to a scratch
# folder and runs the tool chain there, showing what each tool printed and
# wrote. An optional argument names the CMake preset (default "default",
# whose build the tests share; CI uses "demo", a folder of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh
echo "== building z4dec, z4calc, z4comp, z4q, z4po and z4sample (build/$preset)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target z4dec z4calc z4comp z4q z4po z4sample
bin="$PWD/build/$preset/_Tools"

scratch="$PWD/scratch/game"
rm -rf "$scratch"
mkdir -p "$scratch"
cp sample/game/* "$scratch/"
cd "$scratch"

echo "== z4dec -a (in $scratch)"
"$bin/Z4DEC/z4dec" -a
echo "-- listings written: $(echo [0-9A-F][0-9A-F][0-9A-F][0-9A-F].txt)"
echo "-- 0044.txt (the door class)"
cat 0044.txt

echo
for listing in [0-9A-F][0-9A-F][0-9A-F][0-9A-F].txt; do cp "$listing" "$listing.orig"; done
echo "== z4sample edit: the scripted edit makes strings longer and shorter"
"$bin/../sample/z4sample" edit .
echo "-- 0044.txt after the edit"
cat 0044.txt

echo
echo "== z4calc -a"
"$bin/Z4CALC/z4calc" -a
echo "-- 0044.txt.new (bytes of the game's character set from table.txt show as M-x)"
cat -v 0044.txt.new

echo
echo "== z4comp -a"
"$bin/Z4COMP/z4comp" -a

echo
echo "== The rebuilt classes, decompiled again: their strings beside the originals"
echo "   (bytes of the game's character set from table.txt show as M-x)"
mkdir -p rebuilt
for class in 0044 0045 0046; do
  cp "$class.cls.new" "rebuilt/$class.cls"
  "$bin/Z4DEC/z4dec" "rebuilt/$class.cls" >/dev/null
  echo "-- $class.cls ($(wc -c < "$class.cls") bytes) and $class.cls.new ($(wc -c < "$class.cls.new") bytes)"
  paste -d '\t' <(grep -a '^02|' "$class.txt.orig" | cut -c14-) <(grep -a '^02|' "rebuilt/$class.txt" | cut -c14- | cat -v) |
    while IFS=$'\t' read -r before after; do printf '   %-28s -> %s\n' "\"$before\"" "\"$after\""; done
done

echo
for quote in ECREDITS QUOTES; do
  echo "== z4q -x $quote.DAT, then z4q -c $quote.txt"
  "$bin/Z4Q/z4q" -x "$quote.DAT"
  echo "-- $quote.txt (zero bytes shown as |)"
  tr '\0' '|' < "$quote.txt"; echo
  "$bin/Z4Q/z4q" -c "$quote.txt"
  if cmp -s "$quote.DAT" "$quote.DAT.new"; then
    echo "-- $quote.DAT.new equals $quote.DAT byte for byte"
  else
    echo "-- $quote.DAT.new differs from $quote.DAT"
  fi
done

echo
echo "== z4po: the same game translated through a PO file"
cp "$OLDPWD/sample/game/"*.cls "$OLDPWD/sample/game/index.txt" "$OLDPWD/sample/game/charmap.txt" . 2>/dev/null || true
rm -f ./*.txt.new ./*.cls.new ./*.txt.~*~ table.txt
"$bin/Z4DEC/z4dec" -a >/dev/null
"$bin/Z4PO/z4po" export -o fr.po
echo "-- a message of fr.po, and one of QUOTES.DAT"
grep -B5 -A2 -m1 'msgid "The door is locked."' fr.po
grep -B3 -A2 'msgctxt "QUOTES.DAT"' fr.po | head -6
# The door's first string and the first quote, translated as in a PO editor.
awk '/^msgid "The door is locked."$/ && !done[context]++ { print; getline; print "msgstr \"La porte est ferm\303\251e, cherchez la cl\303\251.\""; next }
     /^msgctxt / { context = $0 } { print }' fr.po > fr.po.tmp && mv fr.po.tmp fr.po
"$bin/Z4PO/z4po" import fr.po
"$bin/Z4CALC/z4calc" -a | tail -1
"$bin/Z4COMP/z4comp" -a | tail -1
"$bin/Z4Q/z4q" -c QUOTES.txt
echo "-- the first text of QUOTES.DAT.new (the game's byte E9 shows as M-i)"
"$bin/Z4Q/z4q" -x QUOTES.DAT.new >/dev/null && tr '\0' '\n' < QUOTES.txt | head -1 | cat -v
mkdir -p translated && cp 0044.cls.new translated/0044.cls
"$bin/Z4DEC/z4dec" translated/0044.cls >/dev/null
echo "-- the first string of the rebuilt door class (the game's byte E9 shows as M-i)"
grep -a '^02|' translated/0044.txt | head -1 | cat -v
