#!/usr/bin/python3
"""The peer's side of pdf_bench.py: pdfplumber extracts the table of one area
(PDF points from the page's top-left corner) and writes it as a workbook.
usage: pdfplumber_table.py DOCUMENT PAGE X,Y,W,H OUT.xlsx"""
import sys
import openpyxl
import pdfplumber

doc, page, area, out = sys.argv[1], int(sys.argv[2]), [float(v) for v in sys.argv[3].split(",")], sys.argv[4]
with pdfplumber.open(doc) as pdf:
    crop = pdf.pages[page - 1].crop((area[0], area[1], area[0] + area[2], area[1] + area[3]))
    rows = crop.extract_table() or []
book = openpyxl.Workbook()
for row in rows:
    book.active.append(["" if v is None else v for v in row])
book.save(out)
