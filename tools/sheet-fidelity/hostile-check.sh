#!/usr/bin/env bash
# Hostile workbooks (decompression bombs, millions of strings or cells, a cell
# in the far corner, an encrypted compound file, damaged legacy files named
# .xlsx) through Sheetfix under a 2 GiB address-space limit: each must end in
# at most 60 s with a result or a refusal, never a crash.
# Usage: hostile-check.sh [EXTRA-FILES...]
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
sheetfix=${SHEETFIX:-$top/build/bin/Sheetfix}
samples=${GRIDLIFT_SHARED_TESTDATA:-$top/../shared/testdata}/xlsx/xls
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$top/tools/sheet-fidelity/make_hostile.py" "$work/in" $( [ -d "$samples" ] && echo "$samples" )
crashed=0 refused=0 saved=0 slow=0
for f in "$work"/in/* "$@"; do
    name=$(basename "$f")
    start=$(date +%s.%N)
    ( ulimit -v 2097152; timeout -s KILL 60 "$sheetfix" "$f" "$work/out.xlsx" ) >"$work/log" 2>&1
    rc=$?
    took=$(echo "$(date +%s.%N) - $start" | bc)
    if [ "$rc" -ge 128 ]; then
        crashed=$((crashed + 1)); echo "CRASH/KILLED $name (exit $rc after ${took}s): $(tail -1 "$work/log")"
    elif [ "$rc" -eq 0 ]; then
        saved=$((saved + 1))
    else
        refused=$((refused + 1))
    fi
    case $name in damaged-*) ;; *) printf '%-20s exit %d, %.1f s\n' "$name" "$rc" "$took" ;; esac
    awk -v t="$took" 'BEGIN { exit !(t > 30) }' && slow=$((slow + 1))
    rm -f "$work/out.xlsx"
done
echo "hostile files: saved $saved, refused $refused, crashed or killed $crashed, over 30 s $slow"
[ "$crashed" -eq 0 ]
