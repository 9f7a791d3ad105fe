#pragma once

#include "platform/data/DataSetModel.h"
#include "platform/ui/SteadyView.h"

#include <QPixmap>
#include <QTableWidget>

namespace ui {

// How the text of a grid cell is laid out. Wrapped texts break at word boundaries (a word
// longer than the cell anywhere); a single-line text is clipped.
struct GridCellLook
{
    Qt::Alignment align = Qt::AlignCenter;
    bool wrap = false;
    bool trimmed = false; // leading and trailing blanks are not drawn
    int indent = 0;       // pixels from the cell's left edge, for left-aligned texts
};

// A grid of texts with one fixed header row, as the screens' string grids: whole-row selection,
// no editing, a frame around every cell, the header row in a colour of its own, each column's
// header and data cells laid out by their looks. Every row goes back to the default height when
// the grid or a column is resized, and the rows in view are then as high as their wrapped texts
// need (plus 1), never lower than the default: they are measured whenever they come into view
// (a resize, a scroll, new or changed rows, a sort), so rows fit their texts without measuring
// rows nobody sees, whenever (and whether) the grid is painted. Data rows are counted from 0
// below the header.
class StringGrid : public SteadyView<QTableWidget>
{
public:
    StringGrid(int columns, QWidget *parent = nullptr);
    ~StringGrid() override;

    void setHeaderTexts(const QStringList &texts);
    QString headerText(int column) const;
    void setHeaderColor(data::TColor color);
    void setHeaderLook(int column, const GridCellLook &look);
    void setCellLook(int column, const GridCellLook &look);
    // Every data cell of `column` shows `pixmap` centred instead of a text.
    void setColumnPixmap(int column, const QPixmap &pixmap);

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // A value kept with a row; it moves with the row when the grid is sorted.
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &value);
    // Empties every data cell of the row, keeping the row.
    void clearRow(int row);

    // The current data row, or -1.
    int currentDataRow() const;
    // Makes `row` the current, selected row (none for -1).
    void selectDataRow(int row);

    // Sorts the data rows by the column's text, comparing character codes; rows move whole and
    // rows with equal texts keep their order.
    void sortRows(int column, bool ascending);

    // Every row back to the default height, then the rows in view fitted to their texts.
    void resetRowHeights();
    // The rows in view (from the top row down to the viewport's bottom) get the heights their
    // wrapped texts need; the current row, when it was in view, is kept in view.
    void fitRowsInView();
    // The height row `row` needs for its wrapped texts at the current column widths (at least
    // the default height).
    int neededRowHeight(int row) const;

    // The look of a cell (for the delegate).
    const GridCellLook &cellLook(int column) const;
    const GridCellLook &headerLook(int column) const;
    QColor headerColor() const { return m_headerColor; }
    QPixmap columnPixmap(int column) const;
    // The height a text needs in a cell `width` pixels wide with `look`.
    int textHeight(const QString &text, int width, const GridCellLook &look) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // After the events at hand: the rows back to the default height (`reset`) or not, then the
    // rows in view fitted.
    void scheduleLayout(bool reset);
    bool rowInView(int row) const;

    std::vector<GridCellLook> m_cellLooks;
    std::vector<GridCellLook> m_headerLooks;
    std::map<int, QPixmap> m_pixmaps;
    QColor m_headerColor;
    bool m_layoutPending = false;
    bool m_resetWanted = false;
    bool m_fitting = false;
};

// Draws `text` into `rect` with `look` (the frame and background are the caller's).
void drawGridText(QPainter &painter, const QRect &rect, const QString &text, const GridCellLook &look);

} // namespace ui
