#!/usr/bin/env bash
# The benchmark: a generated game of 2,000 classes in a scratch folder, run
# through z4dec -a, the scripted edit, z4calc -a and z4comp -a as whole
# processes, each beside a plain cp of the same class files measured in the
# same run; then scaling probes at n and 2n. Prints wall time, CPU time, peak
# memory and megabytes of class data per second.
set -euo pipefail
cd "$(dirname "$0")/.."
classes="${1:-2000}"
scripts/setup.sh --ci
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
root="$PWD"
bin="$root/build/default/_Tools"
sample="$root/build/default/sample/z4sample"
work="$root/build/bench"
rm -rf "$work" && mkdir -p "$work/game"
"$sample" generate "$work/game" "$classes" 1
megabytes=$(du -cb "$work"/game/*.cls | tail -1 | awk '{ printf "%.2f", $1 / 1048576 }')

# measure NAME COMMAND...: runs COMMAND in the game folder, records its wall
# time, CPU time and peak memory.
declare -A wall cpu peak
measure() {
  local name="$1"; shift
  local report="$work/time.$name"
  (cd "$work/game" && /usr/bin/time -f "%e %U %S %M" -o "$report" "$@" >/dev/null)
  read -r w u s m < "$report"
  wall[$name]=$w
  cpu[$name]=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
  peak[$name]=$(awk -v m="$m" 'BEGIN { printf "%.1f", m / 1024 }')
}
copy() { rm -rf ../copy && mkdir ../copy && cp ./*.cls ../copy/; }

measure "cp" bash -c "$(declare -f copy); copy"
measure "z4dec -a" "$bin/Z4DEC/z4dec" -a
measure "edit" "$sample" edit .
measure "z4calc -a" "$bin/Z4CALC/z4calc" -a
measure "z4comp -a" "$bin/Z4COMP/z4comp" -a
# z4po reads the listings (and the classes, for the original texts): its
# copy is that of the listings, measured in the same run.
copyListings() { rm -rf ../copy && mkdir ../copy && cp ./*.txt ../copy/; }
measure "cp .txt" bash -c "$(declare -f copyListings); copyListings"
measure "z4po export" "$bin/Z4PO/z4po" export -o game.po
# Every message translated as a translator would: its text, escapes kept,
# after a word of the translation.
msgen -o "$work/game/fr.po" "$work/game/game.po"
sed -i '/^msgctxt/,/^$/s/^msgstr "/msgstr "[fr] /' "$work/game/fr.po"
measure "z4po import" "$bin/Z4PO/z4po" import fr.po

echo
echo "Game: $classes classes, $megabytes MB of class data ($(nproc) cores)"
echo
printf '| %-11s | %8s | %8s | %12s | %8s | %10s |\n' "run" "wall s" "CPU s" "peak MB" "MB/s" "x cp"
printf '|%s|%s|%s|%s|%s|%s|\n' "-------------" "----------" "----------" "--------------" "----------" "------------"
for name in "cp" "z4dec -a" "edit" "z4calc -a" "z4comp -a" "cp .txt" "z4po export" "z4po import"; do
  base="${wall[cp]}"
  case "$name" in "z4po "*) base="${wall[cp .txt]}" ;; esac
  awk -v n="$name" -v w="${wall[$name]}" -v c="${cpu[$name]}" -v p="${peak[$name]}" \
      -v mb="$megabytes" -v base="$base" 'BEGIN {
    rate = w > 0 ? mb / w : 0; ratio = base > 0 ? w / base : 0
    printf "| %-11s | %8.2f | %8.2f | %12s | %8.1f | %10.2f |\n", n, w, c, p, rate, ratio }'
done

# Scaling probes: best of five runs at n and 2n, and t(2n)/t(n).
best() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    local t=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
probe() {
  local kind="$1" n="$2" dir="$work/probe-$1-$2"
  rm -rf "$dir" && "$sample" probe "$kind" "$n" "$dir"
  cd "$dir"
  "$bin/Z4DEC/z4dec" 0200.cls >/dev/null
  case "$kind" in
    jumps)
      sed -i 's/^\(02|....|....|\)\(.*\)$/\1\2 and more/' 0200.txt
      "$bin/Z4CALC/z4calc" -c 0200.txt >/dev/null
      echo $(( $(best "$bin/Z4DEC/z4dec" 0200.cls) + $(best "$bin/Z4CALC/z4calc" -c 0200.txt) \
               + $(best "$bin/Z4COMP/z4comp" 0200.txt.new) )) ;;
    calls)
      "$bin/Z4DEC/z4dec" 0201.cls >/dev/null
      sed -i 's/^\(02|....|....|\)\(.*\)$/\1\2 more/' 0201.txt
      "$bin/Z4CALC/z4calc" -c 0201.txt >/dev/null
      best "$bin/Z4CALC/z4calc" -c 0200.txt -l ;;
    spawns)
      sed -i 's/^\(02|....|....|\)\(.*\)$/\1\2 more/' 0200.txt
      best "$bin/Z4CALC/z4calc" -c 0200.txt ;;
  esac
  cd "$root"
}
echo
printf '| %-62s | %8s | %8s | %8s |\n' "scaling probe" "t(n) ms" "t(2n) ms" "ratio"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------------------------" "----------" "----------" "----------"
for probe_line in "jumps 8000 dense long jumps, few strings (z4dec, z4calc, z4comp)" \
            "calls 5000 calls into a class with a large listing (z4calc -l)" \
            "spawns 2500 type-7 spawns (z4calc)"; do
  read -r kind n label <<< "$probe_line"
  t1=$(probe "$kind" "$n")
  t2=$(probe "$kind" $((2 * n)))
  awk -v l="$kind n=$n: $label" -v a="$t1" -v b="$t2" 'BEGIN {
    printf "| %-62s | %8.2f | %8.2f | %8.2f |\n", l, a / 1000, b / 1000, b / a }'
done
