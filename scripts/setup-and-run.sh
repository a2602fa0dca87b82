#!/usr/bin/env bash
# First run on a fresh machine: installs the dependencies, builds the Release tree and runs
# the smoke program (the data-model tests) until the command-line encoder lands.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build"
"$top/build/tests/TLibCommonTests" --gtest_brief=1
