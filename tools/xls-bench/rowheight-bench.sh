#!/usr/bin/env bash
# Paired benchmark: load a 200,000-cell workbook, give every row a height and
# save it, as a whole process of ours against one of python3-openpyxl doing
# the same; wall time and peak memory from /usr/bin/time -v, and a check that
# both results hold the same content.
# Usage: tools/xls-bench/rowheight-bench.sh [rounds] [cells]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=${GRIDLIFT_PROGRAM_DIR:-$top/build/bin}
rounds=${1:-3}
cells=${2:-200000}
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/xls-rowheights" make "$work/input.xlsx" "$cells"
measure() { # label, command...: prints "seconds kilobytes"
    local label=$1; shift
    /usr/bin/time -v "$@" 2>"$work/$label.time" >/dev/null
    awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; w=s}
                /Maximum resident set size/ {m=$2} END {printf "%.3f %d\n", w, m}' "$work/$label.time"
}
ours_total=0 theirs_total=0
for i in $(seq 1 "$rounds"); do
    read -r os om < <(measure ours "$bin/xls-rowheights" fit "$work/input.xlsx" "$work/ours.xlsx" 18)
    read -r ps pm < <(measure openpyxl "$python" "$here/openpyxl_rowheights.py" "$work/input.xlsx" "$work/openpyxl.xlsx" 18)
    printf 'round %d: ours %.3f s, %d KiB peak; openpyxl %.3f s, %d KiB peak; ratio %.1fx\n' \
        "$i" "$os" "$om" "$ps" "$pm" "$(echo "$ps / $os" | bc -l)"
    ours_total=$(echo "$ours_total + $os" | bc -l)
    theirs_total=$(echo "$theirs_total + $ps" | bc -l)
done
"$python" "$here/same_content.py" "$work/ours.xlsx" "$work/openpyxl.xlsx" 18 && echo "same content: yes"
ratio=$(echo "$theirs_total / $ours_total" | bc -l)
printf 'cells: %d, rounds: %d, mean ours %.3f s, mean openpyxl %.3f s, ratio %.1fx\n' "$cells" "$rounds" \
    "$(echo "$ours_total / $rounds" | bc -l)" "$(echo "$theirs_total / $rounds" | bc -l)" "$ratio"
awk -v r="$ratio" 'BEGIN { exit !(r >= 10) }' || { echo "ours is less than 10 times faster"; exit 1; }
