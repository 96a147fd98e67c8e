#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the main job: converts the sample
# table document (a PDF generated at build time) and prints where the workbook was filed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GRIDLIFT_BUILD_DIR:-$top/build}
"$top/tools/install-deps.sh"
"$top/tools/build.sh"
sample="$build/samples/sample-table.pdf"
out="$build/sample-output"
echo "Converting $sample ..."
workbook=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/gridlift-convert" --save-dir "$out" "$sample" | tail -n 1)
echo "Filed workbook: $workbook"
