#pragma once

#include "TableRecognitionExport.h"

#include <string>
#include <vector>

namespace gridlift {

// Pixel rectangle in the coordinates of the input picture.
struct TableRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

enum class CellValueType { Empty, Text, Number };

// One cell of the recognised grid; a merged range is one cell whose anchor is
// its top-left grid position, the positions it covers carry no cell.
struct TableCell {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    std::string text;           // UTF-8, lines separated by '\n'
    float confidence = -1.0f;   // 0..1, -1 when the cell is empty
    CellValueType type = CellValueType::Empty;
    double number = 0.0;        // value when type is Number
    std::string numberFormat;   // spreadsheet number format for Number cells
    bool ruledTop = false;      // a drawn line lies on the edge in the picture
    bool ruledBottom = false;
    bool ruledLeft = false;
    bool ruledRight = false;
    int lineCount = 0;          // text lines inside the cell
    TableRect box;
};

// The recognised table: grid geometry plus the anchor cells, row-major.
struct TABLERECOGNITION_EXPORT TableModel {
    int rows = 0;
    int cols = 0;
    std::vector<int> colEdges;  // cols + 1 x positions in the picture
    std::vector<int> rowEdges;  // rows + 1 y positions in the picture
    std::vector<TableCell> cells;
    bool ruled = false;         // the grid came from drawn lines
    int pictureWidth = 0;
    int pictureHeight = 0;
    double skewDegrees = 0.0;
    double textHeight = 0.0;    // typical glyph height in picture pixels

    // The cell covering the grid position, or null.
    const TableCell *cellAt(int row, int col) const;
};

} // namespace gridlift
