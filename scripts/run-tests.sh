#!/usr/bin/env bash
# Installs the dependencies, builds the Release tree and a sanitizer tree (ASan + UBSan) outside
# the checkout, and runs every test in both. Everything the tests need is installed here, so a
# test that skips fails the run (KEST_NO_SKIP), and so does a missing program at configure time.
# Ends with one line per tree (passed, failed, skipped) and the verdict as the last line.
#   KEST_BUILD_ROOT: where the two trees go (default: a folder of this checkout under $TMPDIR)
#   KEST_JOBS:       parallel compile and test jobs (default: nproc)
#   KEST_KEEP_BUILD: 1 keeps the two trees (about 1.3 GB); by default they are removed at the end
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KEST_JOBS:-$(nproc)}
root=${KEST_BUILD_ROOT:-${TMPDIR:-/tmp}/kestrun-build-$(id -u)-$(printf %s "$top" | md5sum | cut -c1-12)}
keep=${KEST_KEEP_BUILD:-0}
export KEST_JOBS=$jobs KEST_NO_SKIP=1

remove_trees() {
  if [ "$keep" != 1 ]; then
    rm -rf -- "$root/release" "$root/sanitize"
    rmdir -- "$root" 2>/dev/null || true
  fi
}
trap remove_trees EXIT

summary=()
total_passed=0 total_failed=0 total_skipped=0

# Runs ctest in one tree and adds its line to the summary. ctest counts a skipped test as neither
# passed nor failed: here a skip fails the run, as its list of tests that did not run says.
run_ctest() {
  local name=$1; shift
  local log junit status=0
  log=$(mktemp)
  junit=$(mktemp)
  ctest "$@" --output-on-failure -j "$jobs" --output-junit "$junit" 2>&1 | tee "$log" || status=$?
  if grep -q "The following tests did not run" "$log"; then
    echo "run-tests: tests were skipped (listed above); everything they need is installed here" >&2
    status=1
  fi
  # The counts are attributes of the report's <testsuite> element, which spans several lines.
  local suite
  suite=$(tr '\n\t' '  ' <"$junit" | grep -o '<testsuite [^>]*>' || true)
  count() { printf '%s' "$suite" | sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p"; }
  local tests failures skipped disabled
  tests=$(count tests) failures=$(count failures) skipped=$(count skipped) disabled=$(count disabled)
  if [ -z "$tests" ] && [ "$status" -eq 0 ]; then
    status=1 # no results to count
  fi
  skipped=$((${skipped:-0} + ${disabled:-0}))
  failures=${failures:-0}
  local passed=$((${tests:-0} - failures - skipped))
  summary+=("run-tests: $name tree: $passed passed, $failures failed, $skipped skipped")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failures))
  total_skipped=$((total_skipped + skipped))
  rm -f "$log" "$junit"
  return "$status"
}

"$top/scripts/install-deps.sh"
echo "run-tests: build trees in $root"
verdict=0
"$top/scripts/build.sh" "$root/release" -DKEST_WERROR=ON -DKEST_REQUIRE_TEST_TOOLS=ON
run_ctest release --test-dir "$root/release" || verdict=1
"$top/scripts/build.sh" "$root/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_SANITIZE=ON -DKEST_WERROR=ON \
  -DKEST_REQUIRE_TEST_TOOLS=ON
# The conformance encodes run in the Release tree only: under the sanitizers they take minutes.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest sanitize --test-dir "$root/sanitize" \
  -LE conformance || verdict=1

echo
printf '%s\n' "${summary[@]}"
if [ "$keep" = 1 ]; then
  echo "run-tests: the build trees stay in $root (KEST_KEEP_BUILD=1)"
else
  echo "run-tests: removing the build trees in $root (KEST_KEEP_BUILD=1 keeps them)"
fi
counts="$total_passed passed, $total_failed failed, $total_skipped skipped"
if [ "$verdict" -eq 0 ]; then
  echo "run-tests: PASSED: $counts"
else
  echo "run-tests: FAILED: $counts"
fi
exit "$verdict"
