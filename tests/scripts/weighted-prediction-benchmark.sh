#!/usr/bin/env bash
# Checks bench/weighted-prediction-benchmark with a stand-in encoder that needs half the rate at
# equal PSNR when weighted prediction codes the fade, and the same rate on the unfaded sequence.
#   tests/scripts/weighted-prediction-benchmark.sh
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
bench=$top/bench/weighted-prediction-benchmark
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

mkdir -p "$tmp/testdata"
for name in cup vtest; do
  head -c $((16 * 16 * 3 / 2 * 3)) /dev/urandom | xz -c >"$tmp/testdata/${name}_16x16_30fps_3f.yuv.xz"
done
cat >"$tmp/encoder" <<END
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$tmp/calls.txt"
q= wp=0 fade=0
while [ \$# -gt 0 ]; do
  case \$1 in
    -q) q=\$2; shift ;;
    -i) case \$2 in */fade.yuv) fade=1; [ -s "\$2" ] || exit 3 ;; esac; shift ;;
    --WeightedPredP=1) wp=1 ;;
  esac
  shift
done
awk -v q="\$q" -v half="\$((wp * fade))" 'BEGIN {
  printf "\n\nSUMMARY --------------------------------------------------------\n"
  printf "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR \n"
  printf "\t %8d    %c %12.4f  %8.4f  %8.4f  %8.4f  %8.4f\n", 2, "a", 1000 * 2 ^ ((37 - q) / 6) * (half ? 0.5 : 1), 30 + (37 - q) * 0.5, 40, 40, 35
}'
END
chmod +x "$tmp/encoder"
"$bench" --encoder "$tmp/encoder" --testdata "$tmp/testdata" --frames 2 --repeats 1 >"$tmp/run.log" 2>&1
check "a benchmark run succeeds" test $? -eq 0

reports() {
  grep -q 'BD-rate (Y-PSNR) of weighted prediction on against off -50.00%' "$tmp/run.log" &&
    grep -q 'BD-rate (Y-PSNR) of weighted prediction on against off +0.00%' "$tmp/run.log" ||
    { cat "$tmp/run.log"; return 1; }
}
check "BD-rate of weighted prediction on the fade and on the unfaded sequence" reports

runs() {
  local calls=$tmp/calls.txt
  [ "$(wc -l <"$calls")" -eq 16 ] || { echo "  $(wc -l <"$calls") runs, expected 4 QPs x 2 settings x 2 sequences"; return 1; }
  [ "$(grep -c -- '--WeightedPredP=1' "$calls")" -eq 8 ] &&
    [ "$(grep -c -- '/fade.yuv ' "$calls")" -eq 8 ] &&
    grep -q -- "-wdt 16 -hgt 16 -fr 30 -f 2 -q 22 " "$calls" || { cat "$calls"; return 1; }
}
check "both settings on both sequences at every QP" runs

"$bench" --encoder "$tmp/encoder" --testdata "$tmp/testdata" --frames 5 >"$tmp/short.log" 2>&1
check "too few pictures ends in an error" grep -q "^Error: .* holds 3 pictures, fewer than --frames 5" "$tmp/short.log"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
