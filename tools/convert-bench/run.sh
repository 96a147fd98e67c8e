#!/usr/bin/env bash
# Batch throughput of gridlift-convert: every page of every document of a folder
# (default: the ICDAR-2013 documents of the shared test data), tables found on each
# page and written as CSV, at several --jobs counts. Prints pages per minute, the
# peak memory of the largest process (GNU time's maximum resident set size) and the
# scaling from one job to four.
#
#   tools/convert-bench/run.sh [FOLDER] [JOBS...]      (default jobs: 1 4 16)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
convert=${GRIDLIFT_CONVERT:-$top/build/bin/gridlift-convert}
shared=${GRIDLIFT_SHARED_TESTDATA:-/work/shared/testdata}
folder=${1:-$shared/tables/icdar2013}
shift || true
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 4 16)
if [ ! -d "$folder" ]; then
    echo "convert-bench: no folder $folder (shared test data absent); nothing measured"
    exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
export GRIDLIFT_SETTINGS_FILE="$scratch/Gridlift.ini"
printf '[Option]\nLanguage=English\n' > "$GRIDLIFT_SETTINGS_FILE"

declare -A rate
printf '%-6s %8s %8s %8s %12s %14s\n' jobs pages tables seconds pages/min peak-MB
for n in "${jobs[@]}"; do
    out="$scratch/out-$n"
    set +e
    /usr/bin/time -v -o "$scratch/time-$n" "$convert" --pages all --format csv --output "$out" \
        --jobs "$n" --report "$scratch/report-$n.json" "$folder" > /dev/null 2> "$scratch/err-$n"
    set -e
    summary=$(grep -E '^gridlift-convert: [0-9]+ pages' "$scratch/err-$n" | tail -1)
    pages=$(sed -E 's/.*: ([0-9]+) pages.*/\1/' <<< "$summary")
    tables=$(sed -E 's/.* ([0-9]+) tables.*/\1/' <<< "$summary")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/{print $2}' "$scratch/time-$n" \
        | awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
    peak=$(awk -F': ' '/Maximum resident set size/{printf "%.0f", $2 / 1024}' "$scratch/time-$n")
    rate[$n]=$(awk -v p="$pages" -v s="$wall" 'BEGIN { printf "%.1f", p * 60 / s }')
    printf '%-6s %8s %8s %8s %12s %14s\n' "$n" "$pages" "$tables" "$wall" "${rate[$n]}" "$peak"
done
if [ -n "${rate[1]:-}" ] && [ -n "${rate[4]:-}" ]; then
    awk -v a="${rate[1]}" -v b="${rate[4]}" 'BEGIN { printf "scaling 1 -> 4 jobs: %.2fx\n", b / a }'
fi
