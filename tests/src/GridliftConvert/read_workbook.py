#!/usr/bin/python3
"""usage: read_workbook.py WORKBOOK [EXPECTED.csv]

Prints the workbook as JSON: {"sheets": N, "active": index, "cells": [[...]]} with the
active sheet's values as openpyxl reads them (None as ""). With EXPECTED.csv it adds
"matched" and "expected": how many of the expected grid's non-empty cells the active
sheet holds at the same place, text compared with runs of blanks collapsed, numbers
by value (thousands separators, percent signs and accounting brackets understood)."""
import csv, json, re, sys
import openpyxl


def blanks(text):
    return re.sub(r"\s+", " ", str(text)).strip()


def number(text):
    t = blanks(text).replace(",", "").replace(" ", "")
    negative = t.startswith("(") and t.endswith(")")
    if negative:
        t = t[1:-1]
    percent = t.endswith("%")
    if percent:
        t = t[:-1]
    try:
        v = float(t)
    except ValueError:
        return None
    v = -v if negative else v
    return v / 100 if percent else v


def same(expected, got):
    if isinstance(got, (int, float)) and not isinstance(got, bool):
        v = number(expected)
        return v is not None and (abs(v - got) < 1e-9 * max(1.0, abs(v)) or abs(v * 100 - got) < 1e-6)
    return blanks(expected) == blanks(got)


wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws = wb.active
cells = [["" if v is None else v for v in row] for row in ws.iter_rows(values_only=True)]
out = {"sheets": len(wb.sheetnames), "active": wb.index(ws), "cells": cells}
if len(sys.argv) > 2:
    with open(sys.argv[2], encoding="utf-8", newline="") as f:
        grid = list(csv.reader(f))
    total = matched = 0
    for r, row in enumerate(grid):
        for c, text in enumerate(row):
            if not blanks(text):
                continue
            total += 1
            got = cells[r][c] if r < len(cells) and c < len(cells[r]) else ""
            matched += same(text, got)
    out["expected"], out["matched"] = total, matched
print(json.dumps(out, default=str))
