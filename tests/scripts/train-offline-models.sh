#!/usr/bin/env bash
# Checks scripts/train-offline-models on small synthetic feature dumps (no encoder needed):
# complete and loadable output, range files with every feature of the depth (also a constant one),
# learnt labels, determinism, and refusal of malformed dumps. Skips (exit 77) when libsvm-tools
# is missing, or fails when KEST_NO_SKIP is set.
#   tests/scripts/train-offline-models.sh
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
train=$top/scripts/train-offline-models
for t in svm-train svm-scale svm-predict; do
  command -v "$t" >/dev/null || { echo "SKIP: $t missing (libsvm-tools)"; [ -z "${KEST_NO_SKIP:-}" ] || exit 1; exit 77; }
done
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

# Synthetic dump in the encoder's format: the label is +1 when f1 (texture) exceeds a threshold
# that grows with the depth, with 5% of the labels flipped; f2 is constant (8) at depth 2.
# Split CUs are the minority at depths 0 and 3, so the balancing has work to do. The costs agree
# with the label, so local labels equal the final ones.
make_dump() { # file, lines per depth, seed
  awk -v n="$2" -v seed="$3" 'BEGIN {
    srand(seed)
    for (d = 0; d < 4; d++) {
      for (i = 0; i < n; i++) {
        f1 = rand() * 40
        label = (f1 > 12 + 14 * (d == 0 || d == 3)) ? 1 : -1
        if (rand() < 0.05) label = -label
        line = sprintf("%+d 1:%.17g 2:%.17g 3:%.17g", label, rand() * 500, f1, d == 2 ? 8 : int(rand() * 9))
        if (d < 2) line = line sprintf(" 4:%.17g 5:%.17g 6:%.17g", rand() * 3, rand() * 1e5 - 5e4, rand() * 200 + 1)
        unsplitCost = 100 + rand() * 900
        splitCost = unsplitCost * (label > 0 ? 1 - rand() * 0.2 : 1 + rand() * 0.2)
        printf "%s # depth=%d poc=0 ctu=%d slot=0 unsplit=%.17g split=%.17g cbf=1\n", line, d, i, unsplitCost, splitCost
      }
    }
  }' >"$1"
}

# Mild class weights: these checks are about learning, not about the shipped operating point.
fast=(--samples-per-class 400 --weights-a 2,1 --weights-b 1,2 --grid-c 1,8 --grid-gamma 0.5 --jobs 4 --seed 7)
make_dump "$tmp/dump.txt" 1500 3
"$train" --dump "$tmp/dump.txt" --out "$tmp/m1" "${fast[@]}" >"$tmp/run1.log" 2>&1
check "training on a synthetic dump succeeds" test $? -eq 0

outputs_complete() {
  local d k
  for d in 0 1 2 3; do
    for k in 0 1; do
      grep -qx 'svm_type c_svc' "$1/model$d$k.txt" && grep -qx 'nr_class 2' "$1/model$d$k.txt" &&
        grep -Eqx 'label (1 -1|-1 1)' "$1/model$d$k.txt" || { echo "  model$d$k.txt is no two-class +1/-1 model"; return 1; }
    done
    # Header "x" and "-1 1", then features 1..K in order, K = 6 at depths 0-1, 3 at depths 2-3.
    awk -v k=$((d < 2 ? 6 : 3)) 'NR == 1 && $0 != "x" { exit 1 } NR == 2 && $0 != "-1 1" { exit 1 }
      NR > 2 { if ($1 != NR - 2 || NF != 3 || !($2 + 0 < $3 + 0)) exit 1 } END { exit NR != k + 2 }' \
      "$1/scale-para$d.txt" || { echo "  scale-para$d.txt is not a range file with $((d < 2 ? 6 : 3)) features"; return 1; }
  done
  grep -q 'Cross-validation' "$1/MANIFEST.md"
}
check "eight two-class models, four full range files and a manifest" outputs_complete "$tmp/m1"

constant_neutralised() { # f2 of depth 2 is 8 everywhere: its range must centre on 8 so it scales to 0
  awk 'NR == 5 { exit !($2 + 0 == 7 && $3 + 0 == 9) }' "$1/scale-para2.txt" &&
    grep -q 'depth 2: feature 3 (f2) is constant' "$1/MANIFEST.md"
}
check "a constant feature keeps its place in the range file and is reported" constant_neutralised "$tmp/m1"

learnt() { # every chosen machine's cross-validation accuracy is far above chance
  local acc
  acc=$(grep -Eo 'CV accuracy A [0-9.]+%|B [0-9.]+% \(C' "$tmp/run1.log" | grep -Eo '[0-9.]+%' | tr -d %)
  [ "$(wc -w <<<"$acc")" -eq 8 ] || { echo "  expected 8 accuracies in the log"; return 1; }
  for a in $acc; do awk -v a="$a" 'BEGIN { exit !(a > 80) }' || { echo "  accuracy $a% too low"; return 1; }; done
}
check "the machines learn the label from the feature" learnt

predicts_direction() { # a clearly textured CU at depth 1 is split by both machines, a flat one by neither
  local d=1 k
  printf '+1 1:250 2:39 3:4 4:1.5 5:0 6:100\n-1 1:250 2:1 3:4 4:1.5 5:0 6:100\n' >"$tmp/probe.txt"
  svm-scale -r "$1/scale-para$d.txt" "$tmp/probe.txt" >"$tmp/probe.scaled"
  for k in 0 1; do
    svm-predict -q "$tmp/probe.scaled" "$1/model$d$k.txt" "$tmp/probe.out" >/dev/null &&
      [ "$(tr '\n' ' ' <"$tmp/probe.out")" = "1 -1 " ] || { echo "  model$d$k.txt predicts $(tr '\n' ' ' <"$tmp/probe.out")"; return 1; }
  done
}
check "the trained machines split textured and keep flat CUs" predicts_direction "$tmp/m1"

biased() { # on CUs of every texture at depth 3, machine A votes split more often than machine B
  local splits=()
  make_dump "$tmp/probe3.txt" 400 11
  grep 'depth=3 ' "$tmp/probe3.txt" | sed 's/ #.*//' >"$tmp/probe3.lib"
  svm-scale -r "$1/scale-para3.txt" "$tmp/probe3.lib" >"$tmp/probe3.scaled"
  for k in 0 1; do
    svm-predict -q "$tmp/probe3.scaled" "$1/model3$k.txt" "$tmp/probe3.out" >/dev/null
    splits+=("$(grep -cx 1 "$tmp/probe3.out")")
  done
  [ "${splits[0]}" -gt "${splits[1]}" ] || { echo "  split votes: A ${splits[0]}, B ${splits[1]}"; return 1; }
}
check "machine A leans towards split, machine B towards no split" biased "$tmp/m1"

"$train" --dump "$tmp/dump.txt" --out "$tmp/m2" "${fast[@]}" >/dev/null 2>&1
same_output() {
  local f
  for f in model00 model01 model10 model11 model20 model21 model30 model31 scale-para0 scale-para1 scale-para2 scale-para3; do
    cmp -s "$tmp/m1/$f.txt" "$tmp/m2/$f.txt" || { echo "  $f.txt differs between two runs"; return 1; }
  done
}
check "the same dump and seed give the same files" same_output

fewer_b() { # machine B of depths 2-3 on 100 samples per class; everything else as before
  "$train" --dump "$tmp/dump.txt" --out "$tmp/mb" "${fast[@]}" --samples-per-class-b 400,400,100,100 >/dev/null 2>&1 ||
    { echo "  training failed"; return 1; }
  local f d sv
  for f in model00 model01 model10 model11 model20 model30 scale-para2 scale-para3; do
    cmp -s "$tmp/m1/$f.txt" "$tmp/mb/$f.txt" || { echo "  $f.txt changed"; return 1; }
  done
  for d in 2 3; do
    sv=$(awk '$1 == "total_sv" { print $2 }' "$tmp/mb/model${d}1.txt")
    [ "$sv" -le 200 ] || { echo "  machine B of depth $d has $sv support vectors"; return 1; }
  done
  grep -q '| 2 | 3 | .* | 400 (B: 100) |' "$tmp/mb/MANIFEST.md" || { echo "  manifest lacks B's samples"; return 1; }
}
check "machine B can train on fewer samples per class" fewer_b

rejects() { # dump text, then what the error must mention
  printf '%s\n' "$1" >"$tmp/bad.txt"
  head -n 2000 "$tmp/dump.txt" >>"$tmp/bad.txt"
  rm -rf "$tmp/bad-out"
  if "$train" --dump "$tmp/bad.txt" --out "$tmp/bad-out" "${fast[@]}" >"$tmp/bad.log" 2>&1; then
    echo "  accepted: $1"; return 1
  fi
  grep -q "$2" "$tmp/bad.log" && [ ! -e "$tmp/bad-out" ] || { echo "  wrong error for: $1"; cat "$tmp/bad.log"; return 1; }
}
check "a line with too few features for its depth is refused" rejects '+1 1:1 2:2 3:3 # depth=0' 'bad.txt:1:'
check "a line without depth tag is refused" rejects '-1 1:1 2:2 3:3' 'malformed'
check "features out of order are refused" rejects '-1 2:1 1:2 3:3 # depth=3' 'bad.txt:1:'
check "a non-finite feature is refused" rejects '-1 1:nan 2:2 3:3 # depth=2' 'bad.txt:1:'
check "a label other than +1/-1 is refused" rejects '2 1:1 2:2 3:3 # depth=2' 'bad.txt:1:'

only_one_class() {
  grep -v '^-1' "$tmp/dump.txt" >"$tmp/positive.txt"
  ! "$train" --dump "$tmp/positive.txt" --out "$tmp/one" "${fast[@]}" >"$tmp/one.log" 2>&1 &&
    grep -q 'training samples with label -1' "$tmp/one.log" && [ ! -e "$tmp/one" ]
}
check "a dump without no-split samples is refused" only_one_class

local_labels() { # every final label -1: only the costs tell split from no-split
  sed 's/^+1 /-1 /' "$tmp/dump.txt" >"$tmp/unsplit.txt"
  ! "$train" --dump "$tmp/unsplit.txt" --out "$tmp/final" "${fast[@]}" --labels final >/dev/null 2>&1 &&
    "$train" --dump "$tmp/unsplit.txt" --out "$tmp/local" "${fast[@]}" --labels local >"$tmp/local.log" 2>&1 &&
    predicts_direction "$tmp/local"
}
check "local labels come from the costs, not from the final decision" local_labels

costs_needed() { # a dump line without costs: refused where labels or tie dropping need them
  sed 's/ poc=.*//' "$tmp/dump.txt" >"$tmp/plain.txt"
  ! "$train" --dump "$tmp/plain.txt" --out "$tmp/p1" "${fast[@]}" --labels final --drop-ties 0.5 >"$tmp/p1.log" 2>&1 &&
    grep -q 'no unsplit/split costs' "$tmp/p1.log" && [ ! -e "$tmp/p1" ] &&
    "$train" --dump "$tmp/plain.txt" --out "$tmp/p2" "${fast[@]}" --labels final --drop-ties 0 >/dev/null 2>&1 &&
    outputs_complete "$tmp/p2"
}
check "costs are needed only for local labels and tie dropping" costs_needed

# The encoding half with a stand-in encoder that logs its arguments and writes a synthetic dump.
mkdir -p "$tmp/content"
head -c $((64 * 64 * 3 / 2 * 2)) /dev/zero >"$tmp/content/flat_64x64_30fps_2f.yuv"
head -c $((128 * 64 * 3 / 2 * 3)) /dev/zero >"$tmp/content/wide_128x64_25fps_3f.yuv"
head -c $((64 * 64 * 3 / 2 * 2 * 2)) /dev/zero >"$tmp/content/deep_64x64_30fps_2f_10bit.yuv"
declare -f make_dump >"$tmp/make-dump.sh"
cat >"$tmp/encoder" <<END
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$tmp/encoder-calls.txt"
pwd >>"$tmp/encoder-dirs.txt"
dump=
for a in "\$@"; do case \$a in --SVMFeatureDumpFile=*) dump=\${a#*=} ;; esac; done
[ -n "\$dump" ] || exit 3
: >str.bin
source "$tmp/make-dump.sh"
make_dump "\$dump" 200 "\$RANDOM"
END
chmod +x "$tmp/encoder"
"$train" --encoder "$tmp/encoder" --content "$tmp/content" --out "$tmp/m3" --frames 2 "${fast[@]}" >"$tmp/run3.log" 2>&1
check "training with the encoder succeeds" test $? -eq 0

encoder_runs() {
  local calls=$tmp/encoder-calls.txt q
  [ "$(wc -l <"$calls")" -eq 12 ] || { echo "  $(wc -l <"$calls") encoder runs, expected 3 sequences x 4 QPs"; return 1; }
  [ "$(sort -u "$tmp/encoder-dirs.txt" | wc -l)" -eq 12 ] || { echo "  runs share a working folder"; return 1; }
  for q in 22 27 32 37; do
    grep -q -- "-c $top/cfg/encoder_intra.cfg -i $tmp/content/wide_128x64_25fps_3f.yuv -wdt 128 -hgt 64 -fr 25 -f 2 -q $q -b .* -o .* --SVMFastIntra=0 --SVMFeatureDumpFile=[^ ]*\$" "$calls" ||
      { echo "  no 8-bit all-intra run of wide at QP $q with 2 frames:"; cat "$calls"; return 1; }
    grep -q -- "-i $tmp/content/deep_64x64_30fps_2f_10bit.yuv -wdt 64 -hgt 64 -fr 30 -f 2 -q $q .* --SVMFeatureDumpFile=[^ ]* --InputBitDepth=10 --Profile=main10\$" "$calls" ||
      { echo "  no 10-bit all-intra run of deep at QP $q:"; cat "$calls"; return 1; }
  done
  grep -q 'wide_128x64_25fps_3f.yuv | 128x64 | 8 | 2 |' "$tmp/m3/MANIFEST.md" &&
    grep -q 'deep_64x64_30fps_2f_10bit.yuv | 64x64 | 10 | 2 |' "$tmp/m3/MANIFEST.md" && outputs_complete "$tmp/m3"
}
check "one all-intra run per sequence and QP at its bit depth, each in its own folder" encoder_runs

reused_dumps() { # with --work, a complete dump of the same command is not encoded again
  local calls=$tmp/encoder-calls.txt
  : >"$calls"
  "$train" --encoder "$tmp/encoder" --content "$tmp/content" --out "$tmp/w1" --work "$tmp/work" --frames 2 "${fast[@]}" >/dev/null 2>&1 &&
    [ "$(wc -l <"$calls")" -eq 12 ] || { echo "  first run: $(wc -l <"$calls") encodes"; return 1; }
  rm "$tmp/work/encode/flat_64x64_30fps_2f_q27/complete"
  "$train" --encoder "$tmp/encoder" --content "$tmp/content" --out "$tmp/w2" --work "$tmp/work" --frames 2 "${fast[@]}" >/dev/null 2>&1 &&
    [ "$(wc -l <"$calls")" -eq 13 ] && grep -q 'flat_64x64_30fps_2f.yuv .* -q 27 ' <(tail -n 1 "$calls") ||
    { echo "  second run: $(wc -l <"$calls") encodes in all"; return 1; }
  "$train" --encoder "$tmp/encoder" --content "$tmp/content" --out "$tmp/w3" --work "$tmp/work" --frames 1 "${fast[@]}" >/dev/null 2>&1 &&
    [ "$(wc -l <"$calls")" -eq 25 ] || { echo "  other options: $(wc -l <"$calls") encodes in all"; return 1; }
  outputs_complete "$tmp/w3"
}
check "complete dumps in --work are reused for the same encoder command only" reused_dumps

failing_encoder() {
  printf '#!/bin/sh\necho "Error: cannot open input" >&2\nexit 1\n' >"$tmp/bad-encoder"
  chmod +x "$tmp/bad-encoder"
  ! "$train" --encoder "$tmp/bad-encoder" --content "$tmp/content" --out "$tmp/m4" "${fast[@]}" >"$tmp/run4.log" 2>&1 &&
    grep -q 'cannot open input' "$tmp/run4.log" && [ ! -e "$tmp/m4" ]
}
check "a failing encoder run stops the training and shows its message" failing_encoder

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
