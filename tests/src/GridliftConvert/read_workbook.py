#!/usr/bin/python3
"""Prints a workbook as JSON: {"sheets": N, "active": index, "cells": [[...], ...]}
with the active sheet's values as openpyxl reads them (None as "")."""
import json, sys
import openpyxl

wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
ws = wb.active
cells = [["" if v is None else v for v in row] for row in ws.iter_rows(values_only=True)]
print(json.dumps({"sheets": len(wb.sheetnames), "active": wb.index(ws), "cells": cells}, default=str))
