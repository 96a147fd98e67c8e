#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GRIDLIFT_BUILD_DIR:-$top/build}
"$top/tools/install-deps.sh"
"$top/tools/build.sh"
echo "Built into $build/bin:"
ls "$build/bin"
