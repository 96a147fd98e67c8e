#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the main job: with a display, starts
# Gridlift on the sample table document (a PDF generated at build time); without one,
# converts the sample headless and prints where the workbook was filed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${GRIDLIFT_BUILD_DIR:-$top/build}
"$top/tools/install-deps.sh"
"$top/tools/build.sh"
sample="$build/samples/sample-table.pdf"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "Starting Gridlift on $sample ..."
    echo "Draw a rectangle over the table, then Convert to Excel on the ribbon."
    exec "$build/bin/Gridlift" "$sample"
fi
out="$build/sample-output"
echo "No display: converting $sample without a window ..."
workbook=$(QT_QPA_PLATFORM=offscreen "$build/bin/gridlift-convert" --save-dir "$out" "$sample" | tail -n 1)
echo "Filed workbook: $workbook"
echo "To use the application, run on a display: $build/bin/Gridlift [document]"
