#!/usr/bin/env bash
# Checks bench/lowdelay-p-benchmark with a stand-in encoder that at equal PSNR needs half the rate
# of its all-intra runs in low-delay P, 0.4 of it in low-delay B and a quarter in random access,
# the inter runs taking twice the time; the shortcut costs 1% rate and halves the time.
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
printf '%s\n' "\$*" >>"\$(dirname "\$0")/calls.txt"
q= f=1 p=0 s=0
for a in "\$@"; do case \$a in --SVMFastIntra=1) s=1 ;; esac; done
while [ \$# -gt 0 ]; do
  case \$1 in
    -q) q=\$2; shift ;;
    -c) case \$2 in *lowdelay_P*) f=0.5 p=1 ;; *lowdelay_B*) f=0.4 p=1 ;; *randomaccess*) f=0.25 p=1 ;; esac; shift ;;
  esac
  shift
done
# Burn CPU time: the inter runs twice as long as the all-intra ones, the shortcut halves it.
n=\$((40000 * (1 + p) / (1 + s)))
i=0; while [ \$i -lt \$n ]; do i=\$((i + 1)); done
awk -v q="\$q" -v f="\$f" -v s="\$s" 'BEGIN {
  printf "\n\nSUMMARY --------------------------------------------------------\n"
  printf "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR \n"
  printf "\t %8d    %c %12.4f  %8.4f  %8.4f  %8.4f  %8.4f\n", 2, "a", 1000 * 2 ^ ((37 - q) / 6) * f * (s == 1 ? 1.01 : 1), 30 + (37 - q) * 0.5, 40, 40, 35
}'
END
chmod +x "$tmp/encoder"
"$bench" --encoder "$tmp/encoder" --models "$tmp/models" --testdata "$tmp/testdata" --repeats 1 >"$tmp/run.log" 2>&1
check "a benchmark run succeeds" test $? -eq 0

reports() {
  local log=$tmp/run.log
  [ "$(grep -c 'BD-rate (Y-PSNR) of low-delay P against all-intra -50.00%' "$log")" -eq 2 ] &&
    [ "$(grep -c 'BD-rate (Y-PSNR) of low-delay B against all-intra -60.00%' "$log")" -eq 2 ] &&
    [ "$(grep -c 'BD-rate (Y-PSNR) of random access against all-intra -75.00%' "$log")" -eq 2 ] &&
    [ "$(grep -c 'BD-rate (Y-PSNR) of low-delay B against low-delay P -20.00%' "$log")" -eq 2 ] &&
    [ "$(grep -c 'BD-rate (Y-PSNR) of random access against low-delay P -50.00%' "$log")" -eq 2 ] &&
    grep -q 'Mean over 1 sequences, SVMFastIntra 1, low-delay P against all-intra: BD-rate -50.00%, time x[12]\.' "$log" &&
    grep -q 'Mean over 1 sequences, SVMFastIntra 0, random access against all-intra: BD-rate -75.00%, time x[12]\.' "$log" ||
    { cat "$log"; return 1; }
}
check "BD-rate and time ratio of every inter configuration, shortcut off and on" reports

shortcut() {
  grep -q 'Mean over 1 sequences: BD-rate +1.00%, time saving [1-7][0-9]\.[0-9]%' "$tmp/run.log" ||
    { cat "$tmp/run.log"; return 1; }
}
check "the shortcut's BD-rate and time saving in random access" shortcut

runs() {
  local calls=$tmp/calls.txt
  [ "$(wc -l <"$calls")" -eq 32 ] || { echo "  $(wc -l <"$calls") runs, expected 4 QPs x 4 configurations x 2 shortcut settings"; return 1; }
  [ "$(grep -c -- 'encoder_lowdelay_P.cfg' "$calls")" -eq 8 ] &&
    [ "$(grep -c -- 'encoder_lowdelay_B.cfg' "$calls")" -eq 8 ] &&
    [ "$(grep -c -- 'encoder_randomaccess.cfg' "$calls")" -eq 8 ] &&
    [ "$(grep -c -- "--SVMFastIntra=1 --SVMModelDir=$tmp/models\$" "$calls")" -eq 16 ] &&
    grep -q -- "-wdt 16 -hgt 16 -fr 30 -f 2 -q 22 " "$calls" || { cat "$calls"; return 1; }
}
check "every configuration and shortcut setting at every QP" runs

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
