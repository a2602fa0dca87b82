#!/usr/bin/env bash
# Checks scripts/run-tests.sh with stand-ins for the dependency installer, the build and ctest:
# its closing lines per tree and verdict, that a failing Release tree still runs the sanitizer
# tree, that a skipped test fails the run, and that the trees go unless KEST_KEEP_BUILD=1.
#   tests/scripts/run-tests.sh
set -uo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=check-helpers.sh
. "$top/tests/scripts/check-helpers.sh"

mkdir -p "$tmp/top/scripts" "$tmp/bin"
cp "$top/scripts/run-tests.sh" "$tmp/top/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$tmp/top/scripts/install-deps.sh"
printf '#!/usr/bin/env bash\nmkdir -p "$1" && : >"$1/object.o"\n' >"$tmp/top/scripts/build.sh"
# ctest: per tree (the folder name) "tests failures skipped" from $STUB_<tree>, as ctest reports them.
cat >"$tmp/bin/ctest" <<'END'
#!/usr/bin/env bash
junit= dir=
while [ $# -gt 0 ]; do
  case $1 in --output-junit) junit=$2; shift ;; --test-dir) dir=$2; shift ;; esac
  shift
done
tree=$(basename "$dir")
var=STUB_$tree
read -r tests failures skipped <<<"${!var}"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="Linux-c++"\n\ttests="%s"\n\tfailures="%s"\n\tdisabled="0"\n\tskipped="%s"\n\t>\n</testsuite>\n' \
  "$tests" "$failures" "$skipped" >"$junit"
passed=$((tests - failures - skipped))
echo "$((100 * passed / tests))% tests passed, $failures tests failed out of $tests"
[ "$skipped" -eq 0 ] || printf 'The following tests did not run:\n\t  7 - a.test (Skipped)\n'
[ "$failures" -eq 0 ]
END
chmod +x "$tmp/top/scripts/"*.sh "$tmp/bin/ctest"

# run NAME RELEASE SANITIZE [VAR=VALUE...]: runs the script into $tmp/NAME.log, its status in $tmp/NAME.status.
run() {
  local name=$1 release=$2 sanitize=$3; shift 3
  env PATH="$tmp/bin:$PATH" KEST_BUILD_ROOT="$tmp/$name-trees" KEST_JOBS=1 STUB_release="$release" \
    STUB_sanitize="$sanitize" "$@" bash "$tmp/top/scripts/run-tests.sh" >"$tmp/$name.log" 2>&1
  echo $? >"$tmp/$name.status"
}
has_line() { grep -qxF -- "$2" "$tmp/$1.log" || { echo "  no line '$2' in:"; sed 's/^/  | /' "$tmp/$1.log"; return 1; }; }
last_line() { [ "$(tail -n 1 "$tmp/$1.log")" = "$2" ] || { echo "  last line: $(tail -n 1 "$tmp/$1.log")"; return 1; }; }
status() { [ "$(cat "$tmp/$1.status")" = "$2" ] || { echo "  status $(cat "$tmp/$1.status"), expected $2"; return 1; }; }

run pass "3 0 0" "2 0 0"
pass() {
  status pass 0 && has_line pass "100% tests passed, 0 tests failed out of 3" &&
    has_line pass "run-tests: release tree: 3 passed, 0 failed, 0 skipped" &&
    has_line pass "run-tests: sanitize tree: 2 passed, 0 failed, 0 skipped" &&
    last_line pass "run-tests: PASSED: 5 passed, 0 failed, 0 skipped"
}
check "all passed: ctest's lines, one line per tree and the verdict last" pass
check "the build trees are removed at the end" test ! -e "$tmp/pass-trees"

run fail "4 1 0" "2 0 0"
fail() {
  status fail 1 && has_line fail "run-tests: release tree: 3 passed, 1 failed, 0 skipped" &&
    has_line fail "run-tests: sanitize tree: 2 passed, 0 failed, 0 skipped" &&
    last_line fail "run-tests: FAILED: 5 passed, 1 failed, 0 skipped"
}
check "a failure in the Release tree: the sanitizer tree still runs, the run fails" fail
check "the build trees are removed after a failure too" test ! -e "$tmp/fail-trees"

run skip "3 0 0" "3 0 1"
skip() {
  status skip 1 && has_line skip "run-tests: sanitize tree: 2 passed, 0 failed, 1 skipped" &&
    last_line skip "run-tests: FAILED: 5 passed, 0 failed, 1 skipped"
}
check "a skipped test fails the run" skip

run keep "3 0 0" "2 0 0" KEST_KEEP_BUILD=1
check "KEST_KEEP_BUILD=1 keeps the trees" test -e "$tmp/keep-trees/release/object.o" -a -e "$tmp/keep-trees/sanitize/object.o"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
