#!/usr/bin/python3
"""openpyxl's half of the row-height benchmark: load IN, give every row
HEIGHT points, save OUT."""
import sys
import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
height = float(sys.argv[3])
for ws in wb.worksheets:
    for r in range(1, ws.max_row + 1):
        ws.row_dimensions[r].height = height
wb.save(sys.argv[2])
