#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite through ctest.
# Extra arguments go to ctest (for example: -R tst_zebcommon).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GRIDLIFT_BUILD_DIR:-$top/build}
"$top/tools/install-deps.sh"
"$top/tools/build.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
