#!/usr/bin/env python3
"""Prints what openpyxl sees in a workbook: one line per sheet state, merge,
hidden row/column and non-empty cell, in a form the C++ test compares."""
import datetime
import re
import sys
import openpyxl
from openpyxl.utils.datetime import to_excel

# openpyxl leaves _xHHHH_ escapes of inline strings undecoded; the file format
# defines them as the character, which is what Excel shows.
ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")

def fmt(v, epoch):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        # openpyxl keeps date-times to the millisecond: compare dates at that grain.
        return "d:%.7f" % to_excel(v, epoch)
    if isinstance(v, bool):
        return "b:%d" % v
    if isinstance(v, (int, float)):
        return "n:%.15g" % v
    text = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), str(v))
    # Text crosses the engine's interface zero-terminated.
    text = text.split("\0")[0]
    return "s:" + text.replace("\n", "\\n")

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
    # The stored cells only: walking the whole used rectangle of a sparse
    # sheet (one cell in the last row) would visit a million empty ones.
    for key in sorted(ws._cells):
        c = ws._cells[key]
        if c.value is not None:
            print("cell\t%s\t%s" % (c.coordinate, fmt(c.value, wb.epoch)))
