#!/usr/bin/env bash
# Runs Sheetfix SOURCE DEST on every workbook of a folder and checks that
# only the parts it must rewrite changed and that openpyxl reads the same
# content back. Usage: check-sheetfix.sh [FOLDER] (default: the shared samples).
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:-${GRIDLIFT_SHARED_TESTDATA:-$top/../shared/testdata}/xlsx}
sheetfix=${SHEETFIX:-$top/build/bin/Sheetfix}
python=/usr/bin/python3
if [ ! -d "$folder" ] || ! /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
    echo "skipped: no workbooks in $folder or no python3-openpyxl"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Sheetfix fits the rows of the active sheet: worksheets and the workbook-level
# parts the engine owns may change.
owned=(--owned '.*worksheets/[^/]*\.xml' --owned '.*workbook[^/]*\.xml' --owned '.*_rels/workbook[^/]*\.xml\.rels'
       --owned '\[Content_Types\]\.xml' --owned '.*styles\.xml' --owned '.*calcChain\.xml')
total=0 loaded=0 same=0 differ=0 unreadable=0 refused=0
for f in "$folder"/*.xlsx; do
    total=$((total + 1))
    name=$(basename "$f")
    out="$work/$name"
    if ! timeout 60 "$sheetfix" "$f" "$out" >"$work/log" 2>&1; then
        refused=$((refused + 1))
        echo "REFUSED $name: $(tail -1 "$work/log")"
        continue
    fi
    loaded=$((loaded + 1))
    "$python" "$top/tools/sheet-fidelity/compare_books.py" "$f" "$out" "${owned[@]}" >"$work/cmp" 2>&1
    case $? in
        0) same=$((same + 1)) ;;
        2) unreadable=$((unreadable + 1)); echo "OPENPYXL-CANNOT-READ-SOURCE $name" ;;
        *) differ=$((differ + 1)); echo "DIFFERS $name"; sed 's/^/    /' "$work/cmp" ;;
    esac
done
echo "workbooks: $total, saved by Sheetfix: $loaded, identical: $same, differing: $differ," \
     "source unreadable by openpyxl: $unreadable, refused: $refused"
[ "$differ" -eq 0 ]
