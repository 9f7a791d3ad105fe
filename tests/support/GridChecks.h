#pragma once

#include "platform/ui/StringGrid.h"

#include <QList>

namespace zdtest {

// The rows in view of `grid` whose wrapped text needs more height than its cell has (one pixel
// of margin above and below the text): rows that show a text cut in half.
inline QList<int> cutRows(const ui::StringGrid &grid)
{
    QList<int> cut;
    const int top = grid.rowAt(0);
    for (int r = std::max(top, 0); top >= 0 && r < grid.rowCount(); ++r) {
        if (grid.rowViewportPosition(r) >= grid.viewport()->height())
            break;
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QRect cell = grid.visualRect(grid.model()->index(r, c));
            if (grid.cellLook(c).wrap &&
                grid.textHeight(grid.cell(r, c), cell.width(), grid.cellLook(c)) + 2 > cell.height()) {
                cut << r;
                break;
            }
        }
    }
    return cut;
}

} // namespace zdtest
