"""The same merge as the result filing, done with openpyxl: append every sheet
of RESULT to EXISTING as "Sheet<n>" with widths, heights, hidden flags, merges,
cell styles and values, make the last sheet active and save EXISTING.
Prints the seconds the merge took (interpreter start excluded)."""
import sys
import time
from copy import copy

import openpyxl


def merge(existing_path, result_path):
    target = openpyxl.load_workbook(existing_path)
    source = openpyxl.load_workbook(result_path)
    for src in source.worksheets:
        dst = target.create_sheet("Sheet%d" % (len(target.sheetnames) + 1))
        for key, dim in src.column_dimensions.items():
            dst.column_dimensions[key].width = dim.width
            dst.column_dimensions[key].hidden = dim.hidden
        for key, dim in src.row_dimensions.items():
            dst.row_dimensions[key].height = dim.height
            dst.row_dimensions[key].hidden = dim.hidden
        for merged in src.merged_cells.ranges:
            dst.merge_cells(str(merged))
        # Each distinct source style is translated once and reused, as the
        # engine-side copy does with formats; copying the style objects for
        # every cell is many times slower.
        styles = {}
        for row in src.iter_rows():
            for cell in row:
                if cell.value is None and not cell.has_style:
                    continue
                if type(cell).__name__ == "MergedCell":
                    continue
                out = dst.cell(row=cell.row, column=cell.column, value=cell.value)
                if not cell.has_style:
                    continue
                key = tuple(cell._style)
                translated = styles.get(key)
                if translated is None:
                    out.font = copy(cell.font)
                    out.border = copy(cell.border)
                    out.fill = copy(cell.fill)
                    out.number_format = cell.number_format
                    out.alignment = copy(cell.alignment)
                    out.protection = copy(cell.protection)
                    styles[key] = copy(out._style)
                else:
                    out._style = copy(translated)
    target.active = len(target.sheetnames) - 1
    target.save(existing_path)


if __name__ == "__main__":
    started = time.perf_counter()
    merge(sys.argv[1], sys.argv[2])
    print("%.6f" % (time.perf_counter() - started))
