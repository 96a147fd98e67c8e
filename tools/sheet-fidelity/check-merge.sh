#!/usr/bin/env bash
# Merges a small result workbook into a copy of every workbook of a folder
# (sheet-merge, the engine's merge) and checks that every earlier entry other
# than the workbook-level parts the engine owns is byte-identical, that
# openpyxl reads the earlier sheets the same and the new sheet as present and
# active, and (with --calc) that LibreOffice Calc converts every sheet of the
# result to CSV. Usage: check-merge.sh [--calc] [FOLDER]
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
calc=0
if [ "${1:-}" = --calc ]; then calc=1; shift; fi
folder=${1:-${GRIDLIFT_SHARED_TESTDATA:-$top/../shared/testdata}/xlsx}
bin=${GRIDLIFT_PROGRAM_DIR:-$top/build/bin}
python=/usr/bin/python3
if [ ! -d "$folder" ] || ! /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
    echo "skipped: no workbooks in $folder or no python3-openpyxl"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/xls-rowheights" make "$work/result.xlsx" 60 || exit 2
owned=(--owned '.*workbook[^/]*\.xml' --owned '.*_rels/workbook[^/]*\.xml\.rels' --owned '\[Content_Types\]\.xml'
       --owned '.*styles\.xml' --owned '.*calcChain\.xml'
       --selection-only '.*(worksheets|chartsheets)/[^/]*\.xml')
if [ "$calc" = 1 ]; then
    # The first start makes the profile and restarts itself: done once, here.
    timeout -k 5 120 soffice --headless -env:UserInstallation=file://$work/lo --terminate_after_init >/dev/null 2>&1
fi
csv() { # every sheet of a workbook to CSV with LibreOffice Calc
    rm -rf "$work/csv" && mkdir -p "$work/csv"
    timeout -k 5 60 soffice --headless -env:UserInstallation=file://$work/lo --convert-to \
        'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
        --outdir "$work/csv" "$1" >"$work/calc.log" 2>&1 && ls "$work/csv"/*.csv >/dev/null 2>&1
}
total=0 merged=0 same=0 differ=0 unreadable=0 refused=0 calcok=0 calcfail=0 calcskip=0
for f in "$folder"/*.xlsx; do
    total=$((total + 1))
    name=$(basename "$f")
    out="$work/$name"
    if ! sheet=$(timeout 60 "$bin/sheet-merge" "$f" "$work/result.xlsx" "$out" 2>"$work/log"); then
        refused=$((refused + 1))
        echo "REFUSED $name: $(tail -1 "$work/log")"
        continue
    fi
    merged=$((merged + 1))
    # Worksheets may only give up the tab selection; the new sheet is added.
    "$python" "$top/tools/sheet-fidelity/compare_books.py" "$f" "$out" "${owned[@]}" --new-sheet "$sheet" \
        >"$work/cmp" 2>&1
    case $? in
        0) same=$((same + 1)) ;;
        2) unreadable=$((unreadable + 1)); echo "OPENPYXL-CANNOT-READ-SOURCE $name" ;;
        *) differ=$((differ + 1)); echo "DIFFERS $name"; sed 's/^/    /' "$work/cmp" ;;
    esac
    if [ "$calc" = 1 ]; then
        if csv "$out"; then
            calcok=$((calcok + 1))
        elif ! csv "$f"; then
            # Calc cannot convert the original either (a sheet of a million rows).
            calcskip=$((calcskip + 1)); echo "CALC-SKIPPED $name: the original does not convert either"
        else
            calcfail=$((calcfail + 1)); echo "CALC-FAILED $name: $(tail -1 "$work/calc.log")"
        fi
    fi
done
echo "workbooks: $total, merged: $merged, kept: $same, differing: $differ, source unreadable by openpyxl:" \
     "$unreadable, refused: $refused"
[ "$calc" = 1 ] && echo "LibreOffice converted: $calcok, failed: $calcfail, skipped: $calcskip"
[ "$differ" -eq 0 ] && [ "$calcfail" -eq 0 ]
