#!/usr/bin/env python3
"""The reference run: openpyxl loads and saves the same workbook."""
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb.save(sys.argv[2])
