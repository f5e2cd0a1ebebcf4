#!/usr/bin/env bash
# The benchmark: a generated game of 2,000 classes in a scratch folder, run
# through z4dec -a, the scripted edit, z4calc -a, z4comp -a and z4po as whole
# processes, each measured in the same run beside two baselines: its floor
# (z4sample floor: the same file work with no computation, each input read
# once, each output written at its real size under a temporary name and
# renamed, each kept file renamed to its backup) and a plain cp of the files
# it reads. Then scaling probes at n and 2n. Prints wall time, CPU time,
# peak memory, megabytes of class data per second, and each step's time
# over its floor and over its copy: once pinned to one core (taskset -c 0,
# where the batch runs take one thread) and once on every core, with each
# unpinned step's time over its pinned time beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
classes="${1:-2000}"
scripts/setup.sh --ci
cmake --preset default >/dev/null
cmake --build --preset default -j 8 >/dev/null
root="$PWD"
bin="$root/build/default/_Tools"
sample="$root/build/default/sample/z4sample"
work="$root/build/bench"
rm -rf "$work" && mkdir -p "$work/game"
"$sample" generate "$work/game" "$classes" 1
megabytes=$(du -cb "$work"/game/*.cls | tail -1 | awk '{ printf "%.2f", $1 / 1048576 }')

# Each run starts from a copy of the folder its step needs, taken before
# the step first ran, so that every repetition does the same work; the best
# of five counts (runs on one machine differ by some tenths of a second).
# measure NAME STATE COMMAND...: runs COMMAND in a fresh copy of the folder
# STATE, records its wall time, CPU time and peak memory under the name
# "$pass:NAME", pinned to the cores $cores when set.
declare -A wall cpu peak
pass="" cores=""
measure() {
  local name="$pass:$1" state="$2"; shift 2
  if [ -n "$cores" ]; then set -- taskset -c "$cores" "$@"; fi
  local report="$work/time" best=""
  for _ in 1 2 3 4 5; do
    rm -rf "$work/run" "$work/copy" && cp -a "$work/$state" "$work/run" && sync
    (cd "$work/run" && /usr/bin/time -f "%e %U %S %M" -o "$report" "$@" >/dev/null)
    read -r w u s m < "$report"
    if [ -z "$best" ] || awk -v a="$w" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$w
      wall[$name]=$w
      cpu[$name]=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
      peak[$name]=$(awk -v m="$m" 'BEGIN { printf "%.1f", m / 1024 }')
    fi
  done
}
# step STATE NEXT COMMAND...: makes the folder NEXT by running COMMAND once
# in a copy of STATE.
step() {
  local state="$1" next="$2"; shift 2
  rm -rf "$work/$next" && cp -a "$work/$state" "$work/$next"
  (cd "$work/$next" && "$@" >/dev/null)
}
# The copy of what a step reads, as a plain cp of the same files beside it.
copy() { mkdir ../copy && cp "$@" ../copy/; }
copyOf() { echo "$(declare -f copy); copy $*"; }

step game decompiled "$bin/Z4DEC/z4dec" -a
step decompiled edited "$sample" edit .
step edited recalculated "$bin/Z4CALC/z4calc" -a
step recalculated compiled "$bin/Z4COMP/z4comp" -a
step decompiled exported "$bin/Z4PO/z4po" export -o game.po
# z4po: a translation of the listings as z4dec wrote them, every message
# translated as a translator would (its text, escapes kept, after a word of
# the translation), in a game without table.txt, as a game translated
# through PO files is.
step decompiled translated "$bin/Z4PO/z4po" export -o game.pot
(cd "$work/translated" && rm -f table.txt && msgen -o fr.po game.pot &&
  sed -i '/^msgctxt/,/^$/s/^msgstr "/msgstr "[fr] /' fr.po)
step translated imported "$bin/Z4PO/z4po" import fr.po

# The files of a folder with their sizes, one a line.
sizes() { (cd "$1" && find . -maxdepth 1 -type f -printf '%f %s\n' | sort); }
# floor NAME STATE RESULT STEP [ARGS]: measures the floor of STEP in STATE,
# with the real step's result RESULT as its reference, and checks that it
# left the same files at the same sizes as the real step did.
floor() {
  local name="$1" state="$2" result="$3"; shift 3
  measure "$name" "$state" "$sample" floor "$1" . "$work/$result" "${@:2}"
  if ! diff <(sizes "$work/run") <(sizes "$work/$result") >"$work/floor.diff"; then
    echo "the floor of $1 did not leave the files the real step left:"
    cat "$work/floor.diff"
    exit 1
  fi
}

# measureAll: every step, its floor and its copy.
measureAll() {
  measure "cp .cls" game bash -c "$(copyOf "./*.cls")"
  floor "floor dec" game decompiled dec
  measure "z4dec -a" game "$bin/Z4DEC/z4dec" -a
  measure "edit" decompiled "$sample" edit .
  measure "cp .txt .cls" edited bash -c "$(copyOf "./*.txt" "./*.cls")"
  floor "floor calc" edited recalculated calc
  measure "z4calc -a" edited "$bin/Z4CALC/z4calc" -a
  measure "cp .cls .new .txt" recalculated bash -c "$(copyOf "./*.cls" "./*.txt.new" "./*.txt")"
  floor "floor comp" recalculated compiled comp
  measure "z4comp -a" recalculated "$bin/Z4COMP/z4comp" -a
  measure "cp .cls .txt" decompiled bash -c "$(copyOf "./*.cls" "./*.txt")"
  floor "floor export" decompiled exported po-export game.po
  measure "z4po export" decompiled "$bin/Z4PO/z4po" export -o game.po
  measure "cp .po .cls .txt" translated bash -c "$(copyOf "./fr.po" "./*.cls" "./*.txt")"
  floor "floor import" translated imported po-import fr.po
  measure "z4po import" translated "$bin/Z4PO/z4po" import fr.po
}
# table TITLE: the figures of the pass $pass.
table() {
  echo
  printf '| %-17s | %8s | %8s | %8s | %8s | %7s | %6s | %8s |\n' "run ($1)" "wall s" "CPU s" "peak MB" "MB/s" "x floor" "x copy" "x 1 core"
  printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' "-------------------" "----------" "----------" "----------" "----------" "---------" "--------" "----------"
  # Each step after its copy and its floor.
  for row in "cp .cls" "floor dec" "z4dec -a|floor dec|cp .cls" "edit" \
             "cp .txt .cls" "floor calc" "z4calc -a|floor calc|cp .txt .cls" \
             "cp .cls .new .txt" "floor comp" "z4comp -a|floor comp|cp .cls .new .txt" \
             "cp .cls .txt" "floor export" "z4po export|floor export|cp .cls .txt" \
             "cp .po .cls .txt" "floor import" "z4po import|floor import|cp .po .cls .txt"; do
    IFS='|' read -r name floorName copyName <<< "$row"
    floorWall=0 copyWall=0
    oneCore=0
    if [ -n "$floorName" ]; then
      floorWall="${wall[$pass:$floorName]}" copyWall="${wall[$pass:$copyName]}"
      if [ "$pass" = all ]; then oneCore="${wall[one:$name]}"; fi
    fi
    awk -v n="$name" -v w="${wall[$pass:$name]}" -v c="${cpu[$pass:$name]}" \
        -v p="${peak[$pass:$name]}" -v mb="$megabytes" -v fw="$floorWall" -v cw="$copyWall" \
        -v ow="$oneCore" 'BEGIN {
      rate = w > 0 ? mb / w : 0
      overFloor = fw > 0 ? sprintf("%.2f", w / fw) : ""
      overCopy = cw > 0 ? sprintf("%.2f", w / cw) : ""
      overOne = ow > 0 ? sprintf("%.2f", w / ow) : ""
      printf "| %-17s | %8.2f | %8.2f | %8s | %8.1f | %7s | %6s | %8s |\n", n, w, c, p, rate, overFloor, overCopy, overOne }'
  done
}

pass=one cores=0 measureAll
pass=all cores="" measureAll
echo
echo "Game: $classes classes, $megabytes MB of class data ($(nproc) cores)"
pass=one table "1 core"
pass=all table "all cores"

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

# z4patch: the patch's size beside xdelta3's, and apply beside its floor.
echo
bench/patch.sh "$classes"
