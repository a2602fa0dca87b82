#!/usr/bin/env bash
# Installs the dependencies, builds the Release tree and a sanitizer tree (ASan + UBSan) outside
# the checkout, and runs every test in both. Everything the tests need is installed here, so a
# test that skips fails the run (KEST_NO_SKIP), and so does a missing program at configure time.
#   KEST_BUILD_ROOT: where the two trees go (default: a folder of this checkout under $TMPDIR)
#   KEST_JOBS:       parallel compile and test jobs (default: nproc)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KEST_JOBS:-$(nproc)}
root=${KEST_BUILD_ROOT:-${TMPDIR:-/tmp}/kestrun-build-$(id -u)-$(printf %s "$top" | md5sum | cut -c1-12)}
export KEST_JOBS=$jobs KEST_NO_SKIP=1

# ctest counts a skipped test as passed: its list of tests that did not run fails the run.
run_ctest() {
  local log
  log=$(mktemp)
  local status=0
  ctest "$@" --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=$?
  if grep -q "The following tests did not run" "$log"; then
    echo "run-tests: tests were skipped (listed above); everything they need is installed here" >&2
    status=1
  fi
  rm -f "$log"
  return "$status"
}

"$top/scripts/install-deps.sh"
echo "run-tests: build trees in $root"
"$top/scripts/build.sh" "$root/release" -DKEST_WERROR=ON -DKEST_REQUIRE_TEST_TOOLS=ON
run_ctest --test-dir "$root/release"
"$top/scripts/build.sh" "$root/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_SANITIZE=ON -DKEST_WERROR=ON \
  -DKEST_REQUIRE_TEST_TOOLS=ON
# The conformance encodes run in the Release tree only: under the sanitizers they take minutes.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest --test-dir "$root/sanitize" -LE conformance
