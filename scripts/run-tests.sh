#!/usr/bin/env bash
# Installs the dependencies, builds the Release tree and a sanitizer tree (ASan + UBSan),
# and runs every test in both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build" -DKEST_WERROR=ON
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"
"$top/scripts/build.sh" "$top/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_SANITIZE=ON -DKEST_WERROR=ON
# The conformance encodes run in the Release tree only: under the sanitizers they take minutes.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs" -LE conformance
