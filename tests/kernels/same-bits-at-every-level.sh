#!/bin/bash
# Encodes test sequences with the kernel tables capped to each CPU level (KEST_CPU_LEVEL) and
# checks that the bitstream and the reconstruction have the same MD5 as with the plain tables:
# every shipped configuration, the intra shortcut on and off, 8 bits and 10 bits (a 10-bit
# rendering of cup made with ffmpeg).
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

encode() { # level cfg input bits qp svm tag
  local level=$1 cfg=$2 input=$3 bits=$4 qp=$5 svm=$6 tag=$7
  local depth=()
  [ "$bits" = 10 ] && depth=(--InputBitDepth=10 --InternalBitDepth=10 --Profile=main10)
  KEST_CPU_LEVEL=$level "$kestrun" -c "$cfg" -i "$input" -wdt 416 -hgt 240 -fr 30 -f $frames -q "$qp" "${depth[@]}" \
    --SVMFastIntra="$svm" --SVMModelDir="$source_dir/models" -b "$work/$tag.265" -o "$work/$tag.yuv" \
    > "$work/$tag.log" 2>&1
}

check() { # input bits qps...
  local input=$1 bits=$2
  shift 2
  for cfg in encoder_intra encoder_lowdelay_P encoder_lowdelay_B encoder_randomaccess; do
    if [ ! -f "$source_dir/cfg/$cfg.cfg" ]; then
      echo "FAILED no $source_dir/cfg/$cfg.cfg"
      failed=$((failed + 1))
      continue
    fi
    for qp in "$@"; do
      for svm in 0 1; do
        local case_name="$(basename "$input") $bits bits $cfg QP $qp SVMFastIntra $svm"
        if ! encode plain "$source_dir/cfg/$cfg.cfg" "$input" "$bits" "$qp" "$svm" plain; then
          echo "FAILED $case_name: plain encode failed"; cat "$work/plain.log"
          failed=$((failed + 1))
          continue
        fi
        local reference
        reference=$(cat "$work/plain.265" "$work/plain.yuv" | md5sum)
        for level in sse41 avx2; do
          if encode "$level" "$source_dir/cfg/$cfg.cfg" "$input" "$bits" "$qp" "$svm" "$level" &&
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
}

unpack() { # clip
  xz -dc "$testdata/$1.yuv.xz" > "$work/$1.yuv" || { echo "FAILED cannot unpack $testdata/$1.yuv.xz"; return 1; }
}

if unpack cup_416x240_30fps_16f; then
  check "$work/cup_416x240_30fps_16f.yuv" 8 22 37
  if ! command -v ffmpeg > /dev/null; then
    echo "FAILED ffmpeg is missing: no 10-bit input"
    failed=$((failed + 1))
  elif ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 416x240 -i "$work/cup_416x240_30fps_16f.yuv" \
       -frames:v $frames -f rawvideo -pix_fmt yuv420p10le -y "$work/cup_10bit.yuv"; then
    check "$work/cup_10bit.yuv" 10 27
  else
    echo "FAILED ffmpeg could not make the 10-bit input"
    failed=$((failed + 1))
  fi
else
  failed=$((failed + 1))
fi
if unpack meadow_416x240_30fps_16f; then
  check "$work/meadow_416x240_30fps_16f.yuv" 8 32
else
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
