#!/usr/bin/env bash
# Checks bench/lowdelay-p-benchmark with a stand-in encoder whose low-delay P runs need half the
# rate of its all-intra runs at equal PSNR and twice their time.
#   tests/scripts/lowdelay-p-benchmark.sh
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
bench=$top/bench/lowdelay-p-benchmark
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

mkdir -p "$tmp/testdata"
head -c $((16 * 16 * 3 / 2 * 2)) /dev/zero | xz -c >"$tmp/testdata/tiny_16x16_30fps_2f.yuv.xz"
cat >"$tmp/encoder" <<END
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$tmp/calls.txt"
q= p=0
while [ \$# -gt 0 ]; do
  case \$1 in -q) q=\$2; shift ;; -c) case \$2 in *lowdelay_P*) p=1 ;; esac; shift ;; esac
  shift
done
# Burn CPU time: the low-delay runs twice as long as the all-intra ones.
n=\$((40000 * (1 + p)))
i=0; while [ \$i -lt \$n ]; do i=\$((i + 1)); done
awk -v q="\$q" -v p="\$p" 'BEGIN {
  printf "\n\nSUMMARY --------------------------------------------------------\n"
  printf "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR \n"
  printf "\t %8d    %c %12.4f  %8.4f  %8.4f  %8.4f  %8.4f\n", 2, "a", 1000 * 2 ^ ((37 - q) / 6) * (p == 1 ? 0.5 : 1), 30 + (37 - q) * 0.5, 40, 40, 35
}'
END
chmod +x "$tmp/encoder"
"$bench" --encoder "$tmp/encoder" --models "$tmp/models" --testdata "$tmp/testdata" --repeats 1 >"$tmp/run.log" 2>&1
check "a benchmark run succeeds" test $? -eq 0

reports() {
  [ "$(grep -c 'BD-rate (Y-PSNR) of low-delay P against all-intra -50.00%' "$tmp/run.log")" -eq 2 ] &&
    grep -q 'Mean over 1 sequences, SVMFastIntra 1: BD-rate -50.00%, time x[12]\.' "$tmp/run.log" ||
    { cat "$tmp/run.log"; return 1; }
}
check "BD-rate and time ratio of low-delay P against all-intra, shortcut off and on" reports

runs() {
  local calls=$tmp/calls.txt
  [ "$(wc -l <"$calls")" -eq 16 ] || { echo "  $(wc -l <"$calls") runs, expected 4 QPs x 2 configurations x 2 shortcut settings"; return 1; }
  [ "$(grep -c -- 'encoder_lowdelay_P.cfg' "$calls")" -eq 8 ] &&
    [ "$(grep -c -- "--SVMFastIntra=1 --SVMModelDir=$tmp/models\$" "$calls")" -eq 8 ] &&
    grep -q -- "-wdt 16 -hgt 16 -fr 30 -f 2 -q 22 " "$calls" || { cat "$calls"; return 1; }
}
check "both configurations and shortcut settings at every QP" runs

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
