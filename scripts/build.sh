#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh BUILD_DIR [extra cmake arguments...]
#   KEST_JOBS: parallel compile jobs (default: ninja's own choice)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$top" -B "$dir" -G Ninja "$@"
ninja -C "$dir" ${KEST_JOBS:+-j "$KEST_JOBS"}
