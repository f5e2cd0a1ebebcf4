#!/usr/bin/env bash
# chain-record.sh BIN OUT [SAMPLE]: runs the whole chain with the programs
# in the folder BIN (z4dec, z4calc, z4comp, z4q, z4po, z4patch) over
# generated games, the
# sample game, single runs and folders made to fail, and records each
# command's output and exit status and every file after each step in OUT.
# The games are made by the z4sample program SAMPLE (by default BIN's), so
# that the records of two builds made with one SAMPLE compare with diff -r:
#   scripts/chain-record.sh old-bin old old-bin/z4sample
#   scripts/chain-record.sh new-bin new old-bin/z4sample
#   diff -r old new
set -u
export SOURCE_DATE_EPOCH=1700000000  # the PO files' creation date
bin="$1"; out="$2"; gen="${3:-$1/z4sample}"; root="$(cd "$(dirname "$0")/.." && pwd)"
rm -rf "$out"; mkdir -p "$out"
run() { # run LABEL CMD...: in the current folder
  local label="$1"; shift
  "$@" >"$out/$case.$label.stdout" 2>&1; echo "$?" >"$out/$case.$label.rc"
  (find . -type f ! -name '*.z4tmp*' -print0 | sort -z | xargs -0 sha1sum) >"$out/$case.$label.files"
}
work=$(mktemp -d)
mk() { case="$1"; rm -rf "$work/$case"; mkdir -p "$work/$case"; cd "$work/$case"; }
game() { # game NAME: the generated game or the sample game, in the current folder
  case $1 in
    gen200) "$gen" generate . 200 1 >/dev/null;;
    gen50b) "$gen" generate . 50 7 >/dev/null;;
    sample) cp -a "$root"/sample/game/. .;;
  esac
}
# Generated games and the sample game, the whole chain.
for g in gen200 gen50b sample; do
  mk "$g"
  game "$g"
  run dec "$bin/z4dec" -a
  run edit "$gen" edit .
  run calc "$bin/z4calc" -a
  run comp "$bin/z4comp" -a
  run calc2 "$bin/z4calc" -a
  run comp2 "$bin/z4comp" -a
  [ -f QUOTES.DAT ] && { run qx "$bin/z4q" -x QUOTES.DAT; run qc "$bin/z4q" -c QUOTES.txt; run ex "$bin/z4q" -x ECREDITS.DAT; }
done
# A translation through PO files, of the games as z4dec lists them: every
# one-line msgid translated as itself with a mark, checked, imported,
# rebuilt with the quote files, and handed on as a patch that a player
# applies and reverts.
for g in gen200 gen50b sample; do
  mk "$g-po"
  game "$g"
  run dec "$bin/z4dec" -a
  [ -f QUOTES.DAT ] && { "$bin/z4q" -x QUOTES.DAT >/dev/null; "$bin/z4q" -x ECREDITS.DAT >/dev/null; }
  run poexp "$bin/z4po" export -o t.po
  run posplit "$bin/z4po" export --split po
  awk '/^msgstr ""$/ && id != "" { print "msgstr \"T: " id "\""; id = ""; next }
       { id = ($0 ~ /^msgid ".+"$/) ? substr($0, 8, length($0) - 8) : "" } { print }' t.po >t.po.tmp && mv t.po.tmp t.po
  run pocheck "$bin/z4po" check t.po
  run poimp "$bin/z4po" import t.po
  run calc "$bin/z4calc" -a
  run comp "$bin/z4comp" -a
  [ -f QUOTES.txt ] && { run qc "$bin/z4q" -c QUOTES.txt; run ec "$bin/z4q" -c ECREDITS.txt; }
  run pmake "$bin/z4patch" make -o t.z4p --title chain
  run pinfo "$bin/z4patch" info t.z4p
  mkdir player; cp ./*.cls ./*.DAT index.txt t.z4p player/ 2>/dev/null
  (cd player && run papply "$bin/z4patch" apply t.z4p && run prevert "$bin/z4patch" revert t.z4p)
done
# Single runs on the sample game.
mk single; cp -a "$root"/sample/game/. .
run dec1 "$bin/z4dec" 0044.cls
run dec2 "$bin/z4dec" 0045.cls
sed -i 's/locked/firmly locked shut/' 0044.txt 2>/dev/null
run calc1 "$bin/z4calc" -c 0044.txt
run calc2 "$bin/z4calc" -c 0044.txt -l
run comp1 "$bin/z4comp" 0044.txt.new
run comp0 "$bin/z4comp" 0045.txt.new
run dec3 "$bin/z4dec" nosuch.cls
run calc3 "$bin/z4calc" -c nosuch.txt
run usage1 "$bin/z4dec"
run usage2 "$bin/z4calc"
run usage3 "$bin/z4comp"
run usage4 "$bin/z4q"
run usage5 "$bin/z4po"
run usage6 "$bin/z4patch"
run help1 "$bin/z4dec" --help
run help2 "$bin/z4calc" --help
run help3 "$bin/z4comp" --help
run help4 "$bin/z4q" --help
run help5 "$bin/z4po" --help
run help6 "$bin/z4patch" --help
run poimp0 "$bin/z4po" import nosuch.po
# Folders made to fail.
mk broken; "$gen" generate . 40 3 >/dev/null; "$bin/z4dec" -a >/dev/null; "$gen" edit . >/dev/null
f=$(ls *.txt | grep -v index | head -3 | tail -1); head -c 100 "$f" > x && mv x "$f"
g=$(ls *.txt | grep -v index | head -5 | tail -1); printf 'garbage line\r\n' >> "$g"
run calc "$bin/z4calc" -a
run comp "$bin/z4comp" -a
mk stale; "$gen" generate . 40 4 >/dev/null; "$bin/z4dec" -a >/dev/null; "$gen" edit . >/dev/null; "$bin/z4calc" -a >/dev/null
f=$(ls *.txt | grep -v index | head -2 | tail -1); sed -i '0,/"[A-Za-z]/s/"\([A-Za-z]\)/"X\1/' "$f"
run comp "$bin/z4comp" -a
mk badcls; "$gen" generate . 30 5 >/dev/null
f=$(ls *.cls | head -4 | tail -1); head -c 150 "$f" > x && mv x "$f"
g=$(ls *.cls | head -6 | tail -1); printf '\xff\xff\xff\xff' | dd of="$g" bs=1 seek=4 conv=notrunc 2>/dev/null
run dec "$bin/z4dec" -a
run edit "$gen" edit .
run calc "$bin/z4calc" -a
run comp "$bin/z4comp" -a
rm -rf "$work"
