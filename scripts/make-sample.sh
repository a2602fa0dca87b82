#!/usr/bin/env bash
# Makes the bundled sample: 8 pictures of 416x240 4:2:0 8-bit video drawn by ffmpeg's own
# generators (a slow Mandelbrot zoom), so nothing is copied from anywhere.
#   scripts/make-sample.sh OUTPUT.yuv
set -euo pipefail
out=${1:?usage: make-sample.sh OUTPUT.yuv}
ffmpeg -nostdin -v error -y -f lavfi -i "mandelbrot=size=416x240:rate=30:start_scale=2:end_scale=0.05" \
  -frames:v 8 -pix_fmt yuv420p -f rawvideo "$out"
