# Sourced by the script checks: a scratch folder $tmp removed on exit, and check NAME COMMAND...,
# which runs the command and counts it in $passed or $failed.
tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
passed=0 failed=0
check() { # name, then the command that must succeed
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $name"; else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
