#!/usr/bin/env bash
# Runs the kestrun examples of README.md as they stand (the indented command lines starting with
# build/bin/kestrun, with their continuation lines) on the bundled sample and a 10-bit rendering
# of it: each must encode without a warning, the level warning included.
#   tests/scripts/readme-examples.sh KESTRUN
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
kestrun=${1:?usage: readme-examples.sh KESTRUN}
command -v ffmpeg >/dev/null || { echo "missing ffmpeg"; exit 77; }
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

# Where the examples expect them: the built program, the cfg files, the models and the inputs.
mkdir -p "$tmp/build/bin"
ln -s "$(cd "$(dirname "$kestrun")" && pwd)/$(basename "$kestrun")" "$tmp/build/bin/kestrun"
ln -s "$top/cfg" "$tmp/cfg"
ln -s "$top/models" "$tmp/models"
"$top/scripts/make-sample.sh" "$tmp/in.yuv"
ffmpeg -nostdin -v error -f rawvideo -pix_fmt yuv420p -s 416x240 -i "$tmp/in.yuv" -pix_fmt yuv420p10le \
  -f rawvideo "$tmp/in10.yuv"

# One example per line, continuation lines joined.
awk '/^    build\/bin\/kestrun / || joining {
       line = substr($0, 5); joining = sub(/ *\\$/, " ", line); command = command line
       if (!joining) { print command; command = "" }
     }' "$top/README.md" >"$tmp/examples.txt"
check "the README has its two kestrun examples" test "$(wc -l <"$tmp/examples.txt")" -ge 2

n=0
while IFS= read -r example; do
  n=$((n + 1))
  encodes() {
    (cd "$tmp" && bash -c "$example") >"$tmp/example$n.log" 2>&1 || { tail -n 5 "$tmp/example$n.log"; return 1; }
    if grep -i "warning" "$tmp/example$n.log"; then
      return 1
    fi
  }
  check "example $n encodes without a warning: $example" encodes
done <"$tmp/examples.txt"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
