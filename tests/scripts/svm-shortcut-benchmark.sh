#!/usr/bin/env bash
# Checks bench/svm-shortcut-benchmark: its BD-rate routine on hand-checked cases (--self-test) and
# a whole run with a stand-in encoder whose shortcut costs exactly 5% more rate at equal PSNR.
#   tests/scripts/svm-shortcut-benchmark.sh
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
bench=$top/bench/svm-shortcut-benchmark
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

"$bench" --self-test >"$tmp/self.log" 2>&1
check "BD-rate and summary parsing self-test" test $? -eq 0
grep "^FAILED" "$tmp/self.log"

mkdir -p "$tmp/testdata" "$tmp/models"
head -c $((16 * 16 * 3 / 2)) /dev/zero | xz -c >"$tmp/testdata/tiny_16x16_30fps_1f.yuv.xz"
for d in 0 1 2 3; do : >"$tmp/models/model${d}0.txt"; : >"$tmp/models/model${d}1.txt"; : >"$tmp/models/scale-para$d.txt"; done
# Rate doubles every 6 QP steps, PSNR falls 0.5 dB per step; the shortcut's rate is 5% higher.
cat >"$tmp/encoder" <<END
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$tmp/calls.txt"
[ -z "\$(ls)" ] || { echo "working folder not empty" >&2; exit 2; }
: >ONTrain_result_0.txt
q= mode=
while [ \$# -gt 0 ]; do
  case \$1 in -q) q=\$2; shift ;; --SVMFastIntra=*) mode=\${1#*=} ;; esac
  shift
done
awk -v q="\$q" -v m="\$mode" 'BEGIN {
  printf "\n\nSUMMARY --------------------------------------------------------\n"
  printf "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR \n"
  printf "\t %8d    %c %12.4f  %8.4f  %8.4f  %8.4f  %8.4f\n", 1, "a", 1000 * 2 ^ ((37 - q) / 6) * (m == 1 ? 1.05 : 1), 30 + (37 - q) * 0.5, 40, 40, 35
  if (m == 1) for (d = 0; d < 4; d++) printf "SVM verdicts depth %d: stop here %d, skip unsplit 2, undecided 3, online stops 0\n", d, 10 + d
}'
END
chmod +x "$tmp/encoder"
"$bench" --encoder "$tmp/encoder" --models "$tmp/models" --testdata "$tmp/testdata" --repeats 2 >"$tmp/run.log" 2>&1
check "a benchmark run succeeds" test $? -eq 0

reports() {
  grep -q 'BD-rate (Y-PSNR) +5.00%' "$tmp/run.log" &&
    grep -q 'depth 3: stop here 52, skip unsplit 8, undecided 12, online stops 0' "$tmp/run.log" &&
    grep -q 'Mean over 1 sequences' "$tmp/run.log" || { cat "$tmp/run.log"; return 1; }
}
check "BD-rate of the shortcut and its verdict counts over the four QPs" reports

runs() {
  local calls=$tmp/calls.txt
  [ "$(wc -l <"$calls")" -eq 16 ] || { echo "  $(wc -l <"$calls") runs, expected 4 QPs x 2 modes x 2 repeats"; return 1; }
  [ "$(grep -c -- "--SVMFastIntra=1 --SVMModelDir=$tmp/models\$" "$calls")" -eq 8 ] &&
    [ "$(grep -c -- '--SVMFastIntra=0$' "$calls")" -eq 8 ] &&
    grep -q -- "-wdt 16 -hgt 16 -fr 30 -f 1 -q 22 " "$calls" || { cat "$calls"; return 1; }
}
check "both modes at every QP, the shortcut with the model folder" runs

# A 10-bit sequence in a second folder: coded at 10 bits, all of its pictures.
mkdir -p "$tmp/deep"
head -c $((16 * 16 * 3 / 2 * 2 * 3)) /dev/zero | xz -c >"$tmp/deep/tiny_16x16_25fps_3f_10bit.yuv.xz"
echo "notes" >"$tmp/deep/README.md"
: >"$tmp/calls.txt"
"$bench" --encoder "$tmp/encoder" --models "$tmp/models" --testdata "$tmp/testdata" --testdata "$tmp/deep" \
  --repeats 1 >"$tmp/deep.log" 2>&1
ten_bits() {
  local calls=$tmp/calls.txt
  [ "$(wc -l <"$calls")" -eq 16 ] || { echo "  $(wc -l <"$calls") runs, expected 2 sequences x 4 QPs x 2 modes"; return 1; }
  [ "$(grep -c -- "-wdt 16 -hgt 16 -fr 25 -f 3 -q .* --InputBitDepth=10 --Profile=main10" "$calls")" -eq 8 ] &&
    [ "$(grep -c -- "-fr 30 -f 1 -q .*InputBitDepth" "$calls")" -eq 0 ] &&
    grep -q "tiny_16x16_25fps_3f_10bit (3 frames)" "$tmp/deep.log" && grep -q 'Mean over 2 sequences' "$tmp/deep.log" &&
    grep -q "not sequences, not used: $tmp/deep/README.md" "$tmp/deep.log" || { cat "$calls" "$tmp/deep.log"; return 1; }
}
check "10-bit sequences are coded at 10 bits with all their pictures; other files are listed" ten_bits

refuses() { # file name, its content size in bytes, then what the error must say
  rm -rf "$tmp/bad"
  mkdir -p "$tmp/bad"
  cp "$tmp/testdata/tiny_16x16_30fps_1f.yuv.xz" "$tmp/bad/"
  head -c "$2" /dev/zero | xz -c >"$tmp/bad/$1"
  : >"$tmp/calls.txt"
  ! "$bench" --encoder "$tmp/encoder" --models "$tmp/models" --testdata "$tmp/bad" >"$tmp/bad.log" 2>&1 &&
    grep -qF "$tmp/bad/$1: $3" "$tmp/bad.log" && [ ! -s "$tmp/calls.txt" ] || { cat "$tmp/bad.log"; return 1; }
}
check "a sequence name without size is refused before any run" refuses "tiny_30fps_1f.yuv.xz" 384 "the name does not read"
check "a 12-bit sequence name is refused" refuses "tiny_16x16_30fps_1f_12bit.yuv.xz" 768 "the name does not read"
check "a raw .yuv file is refused" refuses "tiny_16x16_30fps_1f.yuv" 384 "the name does not read"
check "a size that does not match the name is refused" refuses "short_16x16_30fps_2f.yuv.xz" 384 \
  "384 bytes unpacked, its name gives 768"
check "a 10-bit name on 8-bit samples is refused" refuses "half_16x16_30fps_1f_10bit.yuv.xz" 384 \
  "384 bytes unpacked, its name gives 768"

missing_models() {
  rm "$tmp/models/scale-para2.txt"
  ! "$bench" --encoder "$tmp/encoder" --models "$tmp/models" --testdata "$tmp/testdata" >"$tmp/missing.log" 2>&1 &&
    grep -q 'scale-para2.txt missing' "$tmp/missing.log"
}
check "missing model files are reported before any run" missing_models

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
