/*
 * Finds the first cell whose row and column spans cover a position, or null when none does.
 */
#include "TableModel.h"

namespace gridlift {

const TableCell *TableModel::cellAt(int row, int col) const
{
    for (const TableCell &cell : cells) {
        if (row >= cell.row && row < cell.row + cell.rowSpan && col >= cell.col
            && col < cell.col + cell.colSpan)
            return &cell;
    }
    return nullptr;
}

} // namespace gridlift
