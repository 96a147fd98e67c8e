#!/usr/bin/python3
"""same_content.py A B [HEIGHT]: both workbooks hold the same cell values and,
with HEIGHT, every row of both is HEIGHT points high. Exit 0 when so."""
import sys
import openpyxl

a = openpyxl.load_workbook(sys.argv[1], read_only=False)
b = openpyxl.load_workbook(sys.argv[2], read_only=False)
height = float(sys.argv[3]) if len(sys.argv) > 3 else None
ok = a.sheetnames == b.sheetnames
for name in a.sheetnames:
    wa, wb = a[name], b[name]
    va = {k: c.value for k, c in wa._cells.items() if c.value is not None}
    vb = {k: c.value for k, c in wb._cells.items() if c.value is not None}
    if va != vb:
        print("values differ on", name)
        ok = False
    for ws, label in ((wa, sys.argv[1]), (wb, sys.argv[2])) if height is not None else ():
        rows = {r for (r, _c) in ws._cells}
        bad = [r for r in rows if ws.row_dimensions[r].height != height]
        if bad:
            print("%s: %d rows not %g points high" % (label, len(bad), height))
            ok = False
sys.exit(0 if ok else 1)
