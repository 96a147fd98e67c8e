#!/usr/bin/python3
"""Compares two workbooks as packages and as openpyxl reads them.

compare_books.py BEFORE AFTER [--owned REGEX ...] [--selection-only REGEX ...] [--new-sheet NAME]

Every zip entry of BEFORE must be in AFTER byte for byte, except entries whose
name matches an --owned pattern (parts the engine may rewrite). openpyxl must
read the same sheets, values, formulas, merges, comments, defined names and
freeze panes from both; with --new-sheet, AFTER has that sheet in addition, as
its active sheet. Prints one line per difference; exit 0 when there is none,
1 when there are differences, 2 when openpyxl cannot read BEFORE.
"""
import argparse
import re
import sys
import warnings
import zipfile

warnings.simplefilter("ignore")
import openpyxl  # noqa: E402


def entries(path):
    with zipfile.ZipFile(path) as z:
        return {i.filename: z.read(i.filename) for i in z.infolist()}


def view(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": [ws.title for ws in wb.worksheets], "active": wb.active.title if wb.active else None}
    names = []
    for dn in wb.defined_names.definedName:
        names.append((dn.name, dn.localSheetId, dn.attr_text))
    out["names"] = sorted(names, key=str)
    for ws in wb.worksheets:
        cells = {}
        comments = {}
        for key in sorted(ws._cells):
            c = ws._cells[key]
            if c.value is not None:
                cells[c.coordinate] = repr(c.value)
            if c.comment is not None:
                comments[c.coordinate] = c.comment.text
        out["sheet:" + ws.title] = {
            "cells": cells,
            "comments": comments,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "freeze": ws.freeze_panes,
            "autofilter": ws.auto_filter.ref,
            "print_area": ws.print_area if hasattr(ws, "print_area") else None,
        }
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--owned", action="append", default=[])
    ap.add_argument("--new-sheet")
    ap.add_argument("--active", help="the sheet AFTER must have active (default: BEFORE's)")
    ap.add_argument("--selection-only", action="append", default=[],
                    help="entries that may differ only in giving up the tab selection")
    args = ap.parse_args()
    owned = [re.compile(p, re.I) for p in args.owned]
    selection = [re.compile(p, re.I) for p in args.selection_only]
    unselect = re.compile(rb'\s+tabSelected="(1|true)"')
    problems = []
    a, b = entries(args.before), entries(args.after)
    for name, data in a.items():
        plain = name.replace("\\", "/")  # some packages name parts with backslashes
        if any(p.fullmatch(plain) for p in owned):
            continue
        if name not in b:
            problems.append("entry missing: " + name)
        elif b[name] != data:
            if any(p.fullmatch(plain) for p in selection) and unselect.sub(b"", data) == unselect.sub(b"", b[name]):
                continue
            problems.append("entry changed: " + name)
    try:
        va = view(args.before)
        if not va["sheets"]:
            raise ValueError("no worksheets seen (Strict namespaces?)")
    except Exception as e:  # openpyxl cannot read the original: nothing to compare
        for p in problems:
            print(p)
        print("openpyxl cannot read %s: %s" % (args.before, e))
        return 1 if problems else 2
    try:
        vb = view(args.after)
    except Exception as e:
        problems.append("openpyxl cannot read the result: %s" % e)
        vb = None
    if vb is not None:
        sheets = list(va["sheets"])
        if args.new_sheet:
            sheets.append(args.new_sheet)
            if vb["active"] != args.new_sheet:
                problems.append("active sheet is %r, not the new sheet" % vb["active"])
        elif vb["active"] != (args.active or va["active"]):
            problems.append("active sheet %r became %r" % (args.active or va["active"], vb["active"]))
        if vb["sheets"] != sheets:
            problems.append("sheets %r became %r" % (va["sheets"], vb["sheets"]))
        if va["names"] != vb["names"]:
            problems.append("defined names differ: %r / %r" % (va["names"], vb["names"]))
        for key, value in va.items():
            if key.startswith("sheet:") and vb.get(key) != value:
                for what in value:
                    if vb.get(key) is None or vb[key][what] != value[what]:
                        problems.append("%s %s differ" % (key, what))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
