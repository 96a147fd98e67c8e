#!/usr/bin/env python3
"""Prints what openpyxl sees in a workbook: one line per sheet state, merge,
hidden row/column and non-empty cell, in a form the C++ test compares."""
import sys
import openpyxl

def fmt(v):
    if isinstance(v, bool):
        return "b:%d" % v
    if isinstance(v, (int, float)):
        return "n:%.15g" % v
    return "s:" + str(v).replace("\n", "\\n")

wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
for ws in wb.worksheets:
    print("sheet\t%s\t%s" % (ws.title, ws.sheet_state))
    for m in sorted(str(r) for r in ws.merged_cells.ranges):
        print("merge\t%s" % m)
    for r, d in sorted(ws.row_dimensions.items()):
        if d.hidden:
            print("hiddenrow\t%d" % r)
    cols = set()
    for d in ws.column_dimensions.values():
        if d.hidden and d.min and d.max:
            cols.update(range(d.min, d.max + 1))
    for c in sorted(cols):
        print("hiddencol\t%d" % c)
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print("cell\t%s\t%s" % (c.coordinate, fmt(c.value)))
