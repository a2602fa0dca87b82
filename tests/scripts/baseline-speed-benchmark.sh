#!/usr/bin/env bash
# Checks bench/baseline-speed-benchmark with stand-in encoders: a baseline that burns twice the CPU
# time of the new encoder and writes the same files, and one that writes another stream in
# low-delay B.
#   tests/scripts/baseline-speed-benchmark.sh
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
bench=$top/bench/baseline-speed-benchmark
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

mkdir -p "$tmp/testdata"
head -c $((16 * 16 * 3 / 2 * 2)) /dev/zero | xz -c >"$tmp/testdata/tiny_16x16_30fps_2f.yuv.xz"
stand_in() { # file, loop count, text added to the low-delay B stream
  cat >"$1" <<END
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"\$(dirname "\$0")/calls.txt"
b= o= c=
while [ \$# -gt 0 ]; do
  case \$1 in -b) b=\$2; shift ;; -o) o=\$2; shift ;; -c) c=\$2; shift ;; esac
  shift
done
i=0; while [ \$i -lt $2 ]; do i=\$((i + 1)); done
extra=; case \$c in *lowdelay_B*) extra="$3" ;; esac
printf 'stream %s%s' "\$(basename "\$c")" "\$extra" >"\$b"
printf 'picture' >"\$o"
END
  chmod +x "$1"
}
stand_in "$tmp/new" 20000 ""
stand_in "$tmp/baseline" 40000 ""
stand_in "$tmp/other" 40000 " changed"

"$bench" --encoder "$tmp/new" --baseline "$tmp/baseline" --models "$tmp/models" --testdata "$tmp/testdata" \
  --repeats 3 --qps 22,37 >"$tmp/run.log" 2>&1
check "a benchmark run with equal streams succeeds" test $? -eq 0

ratios() {
  local log=$tmp/run.log
  for setting in "random access" "low-delay B" "all-intra shortcut" "all-intra full search"; do
    grep -q "^  $setting: .* x0\.[2-8][0-9]* (.* the target x0\.[0-9]*)$" "$log" || { cat "$log"; return 1; }
  done
  [ "$(grep -c 'streams identical' "$log")" -eq 8 ] &&
    grep -q "Every bitstream and reconstruction equals the baseline's." "$log" || { cat "$log"; return 1; }
}
check "the time ratio of every setting, near one half, and the streams identical" ratios

runs() {
  local calls=$tmp/calls.txt
  [ "$(wc -l <"$calls")" -eq 48 ] || { echo "  $(wc -l <"$calls") runs, expected 4 settings x 2 QPs x 2 encoders x 3"; return 1; }
  [ "$(grep -c -- 'encoder_randomaccess.cfg' "$calls")" -eq 12 ] &&
    [ "$(grep -c -- 'encoder_lowdelay_B.cfg' "$calls")" -eq 12 ] &&
    [ "$(grep -c -- "encoder_intra.cfg .*--SVMFastIntra=1 --SVMModelDir=$tmp/models\$" "$calls")" -eq 12 ] &&
    [ "$(grep -c -- "encoder_intra.cfg .*--SVMFastIntra=0\$" "$calls")" -eq 12 ] &&
    grep -q -- "-wdt 16 -hgt 16 -fr 30 -f 2 -q 37 " "$calls" || { cat "$calls"; return 1; }
}
check "every setting at every QP, both encoders, three runs each" runs

rm -f "$tmp/calls.txt"
"$bench" --encoder "$tmp/new" --baseline "$tmp/other" --models "$tmp/models" --testdata "$tmp/testdata" \
  --repeats 1 >"$tmp/differ.log" 2>&1
status=$?
differs() {
  [ "$status" -eq 1 ] && [ "$(grep -c 'STREAMS DIFFER' "$tmp/differ.log")" -eq 1 ] &&
    grep -q "^1 runs differ from the baseline:" "$tmp/differ.log" &&
    grep -q "tiny_16x16_30fps_2f.yuv.xz low-delay B QP 27" "$tmp/differ.log" || { cat "$tmp/differ.log"; return 1; }
}
check "a stream that differs from the baseline's is named and fails the run" differs

"$bench" --encoder "$tmp/new" --baseline-commit no-such-commit --testdata "$tmp/testdata" >"$tmp/build.log" 2>&1
status=$?
bad_commit() {
  [ "$status" -eq 1 ] && grep -q "^Error: cannot export commit no-such-commit" "$tmp/build.log" || { cat "$tmp/build.log"; return 1; }
}
check "a baseline commit that does not exist stops the run with its name" bad_commit

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
