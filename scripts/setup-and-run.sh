#!/usr/bin/env bash
# First run on a fresh machine: installs the dependencies, builds the Release tree, makes the
# bundled sample and encodes it all-intra with the learned intra shortcut and the shipped
# models; the stream is checked with an independent decoder. Level 2.1 holds 416x240 at 30
# pictures a second.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build"

out="$top/build/sample"
mkdir -p "$out"
"$top/scripts/make-sample.sh" "$out/sample_416x240_30fps_8f.yuv"
cd "$out"
"$top/build/bin/kestrun" -c "$top/cfg/encoder_intra.cfg" -i sample_416x240_30fps_8f.yuv -wdt 416 -hgt 240 -fr 30 \
  -f 8 -q 32 --Level=2.1 --SVMFastIntra=1 --SVMModelDir="$top/models" -b sample.265 -o sample_rec.yuv
libde265-dec265 -q -o sample_dec.yuv sample.265 >decode.log 2>&1
if cmp -s sample_dec.yuv sample_rec.yuv; then
  echo "libde265 decodes sample.265 to exactly the reconstruction."
else
  echo "libde265's decoding of sample.265 differs from the reconstruction." >&2
  exit 1
fi
echo "Output in $out: sample.265 (bitstream), sample_rec.yuv (reconstruction)."
echo "The decoder check by hand: cd $out && libde265-dec265 -q -o sample_dec.yuv sample.265 && cmp sample_dec.yuv sample_rec.yuv"
