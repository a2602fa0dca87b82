#!/bin/bash
# Encodes test sequences with the kernel tables capped to each CPU level (KEST_CPU_LEVEL) and
# checks that the bitstream and the reconstruction have the same MD5 as with the plain tables.
# Usage: same-bits-at-every-level.sh KESTRUN SOURCE_DIR TESTDATA_DIR
set -u
kestrun=$1
source_dir=$2
testdata=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
frames=2

encode() { # level cfg clip qp svm tag
  local level=$1 cfg=$2 clip=$3 qp=$4 svm=$5 tag=$6
  KEST_CPU_LEVEL=$level "$kestrun" -c "$cfg" -i "$work/$clip.yuv" -wdt 416 -hgt 240 -fr 30 -f $frames -q "$qp" \
    --SVMFastIntra="$svm" --SVMModelDir="$source_dir/models" -b "$work/$tag.265" -o "$work/$tag.yuv" \
    > "$work/$tag.log" 2>&1
}

for clip in cup_416x240_30fps_16f meadow_416x240_30fps_16f; do
  if ! xz -dc "$testdata/$clip.yuv.xz" > "$work/$clip.yuv"; then
    echo "cannot unpack $testdata/$clip.yuv.xz"
    failed=$((failed + 1))
    continue
  fi
  for cfg in encoder_intra encoder_lowdelay_P; do
    [ -f "$source_dir/cfg/$cfg.cfg" ] || continue
    for qp in 22 37; do
      for svm in 0 1; do
        case_name="$clip $cfg QP $qp SVMFastIntra $svm"
        if ! encode plain "$source_dir/cfg/$cfg.cfg" "$clip" "$qp" "$svm" plain; then
          if grep -q "not available yet" "$work/plain.log"; then
            echo "$case_name: configuration not available yet"
            continue
          fi
          echo "FAILED $case_name: plain encode failed"; cat "$work/plain.log"
          failed=$((failed + 1))
          continue
        fi
        reference=$(cat "$work/plain.265" "$work/plain.yuv" | md5sum)
        for level in sse41 avx2; do
          if encode "$level" "$source_dir/cfg/$cfg.cfg" "$clip" "$qp" "$svm" "$level" &&
             [ "$(cat "$work/$level.265" "$work/$level.yuv" | md5sum)" = "$reference" ] &&
             cmp -s "$work/plain.265" "$work/$level.265"; then
            passed=$((passed + 1))
          else
            echo "FAILED $case_name: $level differs from plain"
            failed=$((failed + 1))
          fi
        done
      done
    done
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
