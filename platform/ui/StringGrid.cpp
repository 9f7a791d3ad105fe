/*
 * Draws a table of texts through a delegate and a header of its own, and sets row heights from the
 * same text layout that painting uses. The shared helpers choose a column's look, trim the text,
 * take off margins and break lines, so measured and painted heights agree. Changes to the model,
 * the column widths or the grid's size do not measure at once: they ask for one deferred pass,
 * which may first put rows back to the default height and then fits the rows in view. Scrolling
 * fits them immediately. The pending, reset and fitting flags join requests together and keep a
 * running pass from starting itself again.
 */
#include "platform/ui/StringGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <utility>

namespace ui {

namespace {

// Measuring and painting both use these margins. A height returned by textHeight leaves out the
// vertical ones, so its callers add 2 * kMarginY.
constexpr int kMarginX = 2;
constexpr int kMarginY = 1;

const GridCellLook &lookAt(const std::vector<GridCellLook> &looks, int column)
{
    // Static, because a reference to it is returned. The column is tested for being negative
    // before the cast, since -1 as size_t would be a huge index.
    static const GridCellLook fallback;
    return column >= 0 && size_t(column) < looks.size() ? looks[size_t(column)] : fallback;
}

QTextOption optionOf(const GridCellLook &look)
{
    // Only the horizontal part of the alignment goes to the text layout; drawGridText works out
    // the vertical part itself.
    QTextOption o(look.align & Qt::AlignHorizontal_Mask);
    o.setWrapMode(look.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}

// Lays `text` out in lines `width` wide; returns the height of all lines.
qreal layOut(QTextLayout &layout, qreal width)
{
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Each line starts where the lines before it end, so `height` is both the next line's
        // position and the running total.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QString shownText(const QString &text, const GridCellLook &look)
{
    return look.trimmed ? text.trimmed() : text;
}

QRect textRect(const QRect &cell, const GridCellLook &look)
{
    // The indent comes off the width as well as moving the left edge, so it also affects wrapping:
    // a cell 100 wide with indent 10 leaves 100 - 12 - 2 = 86 pixels.
    return cell.adjusted(kMarginX + look.indent, kMarginY, -kMarginX, -kMarginY);
}

class StringGridDelegate : public QStyledItemDelegate
{
public:
    explicit StringGridDelegate(StringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        painter->setFont(option.font);
        // A null pixmap means that the column has none, and the cell's text is drawn instead.
        const QPixmap pixmap = m_grid->columnPixmap(index.column());
        if (!pixmap.isNull()) {
            const QSize size = pixmap.deviceIndependentSize().toSize();
            const QPoint at(option.rect.x() + (option.rect.width() - size.width()) / 2,
                            option.rect.y() + (option.rect.height() - size.height()) / 2);
            painter->drawPixmap(at, pixmap);
        } else {
            drawGridText(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
                         m_grid->cellLook(index.column()));
        }
        painter->restore();
    }

private:
    StringGrid *m_grid;
};

// The fixed header row: the grid's header colour, a frame per cell, the columns' header looks,
// as high as its tallest wrapped text.
class StringGridHeader : public QHeaderView
{
public:
    explicit StringGridHeader(StringGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        // A header view made by hand is not clickable by default, unlike the one a table creates
        // for itself.
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // The height of one line is the least the header takes, even with no texts. With a font 16
        // high that is 16 + 2 + 4 = 22, and a wrapped text of three such lines raises it to 48 + 2
        // + 4 = 54.
        int height = fontMetrics().height() + 2 * kMarginY + 4;
        for (int c = 0; c < count(); ++c) {
            if (isSectionHidden(c))
                continue;
            const GridCellLook &look = m_grid->headerLook(c);
            if (look.wrap)
                height = std::max(height, m_grid->textHeight(m_grid->headerText(c), sectionSize(c), look) +
                                              2 * kMarginY + 4);
        }
        s.setHeight(height);
        return s;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, m_grid->headerColor().isValid() ? QBrush(m_grid->headerColor())
                                                                : palette().button());
        painter->setPen(palette().mid().color());
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // shrunk to keep the right and bottom edges inside the section.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(palette().buttonText().color());
        drawGridText(*painter, rect, m_grid->headerText(logicalIndex), m_grid->headerLook(logicalIndex));
        painter->restore();
    }

private:
    StringGrid *m_grid;
};

} // namespace

// Lays the text out with the painter's current font, so the caller sets font and pen first. The
// block of lines is then placed by the vertical alignment; without a centre or bottom flag it
// starts at the top.
void drawGridText(QPainter &painter, const QRect &rect, const QString &text, const GridCellLook &look)
{
    const QString shown = shownText(text, look);
    if (shown.isEmpty())
        return;
    const QRect area = textRect(rect, look);
    QTextLayout layout(shown, painter.font(), painter.device());
    layout.setTextOption(optionOf(look));
    const qreal height = layOut(layout, area.width());
    qreal top = area.top();
    if (look.align & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (look.align & Qt::AlignBottom)
        top += area.height() - height;
    painter.save();
    // Intersecting keeps whatever clip the view has already set, and the one-pixel inset keeps
    // text off the frame.
    painter.setClipRect(rect.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    layout.draw(&painter, QPointF(area.left(), top));
    painter.restore();
}

StringGrid::StringGrid(int columns, QWidget *parent)
    : SteadyView(0, columns, parent), m_cellLooks(size_t(columns)), m_headerLooks(size_t(columns))
{
    // Comes before the connections below, because replacing the header deletes the old one
    // together with anything connected to it.
    setHorizontalHeader(new StringGridHeader(this));
    // Columns take the widths the screens give them, narrow ones (an image column) too.
    horizontalHeader()->setMinimumSectionSize(2 * kMarginX + 4);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // This default is also the least height of a row: resetRowHeights returns to it and
    // neededRowHeight starts from it.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * kMarginY + 6);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    setItemDelegate(new StringGridDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // A new column width can change how header texts wrap, and this makes the table ask the
        // header for its height again.
        updateGeometries();
        scheduleLayout(true);
    });
    // Rows that come into view are measured before they are seen.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fitRowsInView(); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model(), signal, this, [this] { scheduleLayout(false); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { scheduleLayout(false); });
    connect(model(), &QAbstractItemModel::layoutChanged, this, [this] { scheduleLayout(false); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { scheduleLayout(false); });
}

// Connections with this object as context would last until the QObject base is destroyed, by which
// time the members that the lambdas use are gone.
StringGrid::~StringGrid()
{
    // The table's model, header and scroll bar still signal while the base class tears them down.
    for (QObject *source : std::initializer_list<QObject *>{model(), horizontalHeader(), verticalScrollBar()})
        disconnect(source, nullptr, this, nullptr);
}

void StringGrid::setHeaderTexts(const QStringList &texts)
{
    setHorizontalHeaderLabels(texts);
    updateGeometries();
}

QString StringGrid::headerText(int column) const
{
    const QTableWidgetItem *item = horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

void StringGrid::setHeaderColor(data::TColor color)
{
    m_headerColor = data::colorFromTColor(color);
    horizontalHeader()->viewport()->update();
}

void StringGrid::setHeaderLook(int column, const GridCellLook &look)
{
    // A column outside the grid is ignored.
    if (column >= 0 && size_t(column) < m_headerLooks.size())
        m_headerLooks[size_t(column)] = look;
    updateGeometries();
}

void StringGrid::setCellLook(int column, const GridCellLook &look)
{
    if (column >= 0 && size_t(column) < m_cellLooks.size())
        m_cellLooks[size_t(column)] = look;
    viewport()->update();
}

void StringGrid::setColumnPixmap(int column, const QPixmap &pixmap)
{
    m_pixmaps[column] = pixmap;
    viewport()->update();
}

const GridCellLook &StringGrid::cellLook(int column) const
{
    return lookAt(m_cellLooks, column);
}

const GridCellLook &StringGrid::headerLook(int column) const
{
    return lookAt(m_headerLooks, column);
}

QPixmap StringGrid::columnPixmap(int column) const
{
    const auto it = m_pixmaps.find(column);
    return it == m_pixmaps.end() ? QPixmap() : it->second;
}

QString StringGrid::cell(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int row, int column, const QString &text)
{
    // Changing the existing item, not replacing it, keeps the row value that column 0 may hold. A
    // new item belongs to the table.
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

QVariant StringGrid::rowData(int row) const
{
    // The value lives in the item of column 0 under Qt::UserRole, which is why sorting carries it
    // along with the row.
    const QTableWidgetItem *it = item(row, 0);
    return it ? it->data(Qt::UserRole) : QVariant();
}

// The row must exist. Its first cell gets an empty item when it has none, so a value can be set
// before any text.
void StringGrid::setRowData(int row, const QVariant &value)
{
    if (!item(row, 0))
        setItem(row, 0, new QTableWidgetItem());
    item(row, 0)->setData(Qt::UserRole, value);
}

void StringGrid::clearRow(int row)
{
    for (int c = 0; c < columnCount(); ++c) {
        if (QTableWidgetItem *it = item(row, c)) {
            it->setText(QString());
            // In column 0 this also drops the value set by setRowData.
            it->setData(Qt::UserRole, QVariant());
        }
    }
}

int StringGrid::currentDataRow() const
{
    return currentRow();
}

void StringGrid::selectDataRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        setCurrentCell(-1, -1);
        return;
    }
    // With no current cell the column is -1, which would make the index invalid, so column 0 is
    // used then.
    setCurrentCell(row, std::max(0, currentColumn()));
}

void StringGrid::sortRows(int column, bool ascending)
{
    // Texts are compared by character codes; the items' sort is stable.
    sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    viewport()->update();
}

void StringGrid::resetRowHeights()
{
    const int standard = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < rowCount(); ++r) {
        if (rowHeight(r) != standard)
            setRowHeight(r, standard);
    }
    fitRowsInView();
}

int StringGrid::neededRowHeight(int row) const
{
    // The text gets the cell less its grid line and margins (as the delegate paints it).
    const int grid = showGrid() ? 1 : 0;
    // Takes the tallest wrapped text of the row. With a font 16 high the default is 16 + 2 + 6 =
    // 24: one line needs 16 + 2 + 1 = 19 and stays at 24, three lines need 48 + 2 + 1 = 51.
    int needed = verticalHeader()->defaultSectionSize();
    for (int c = 0; c < columnCount(); ++c) {
        const GridCellLook &look = cellLook(c);
        // Single-line texts are clipped, and hidden or pixmap columns show no text, so none of
        // them can make a row higher.
        if (!look.wrap || isColumnHidden(c) || m_pixmaps.count(c))
            continue;
        const int text = textHeight(cell(row, c), columnWidth(c) - grid, look);
        if (text > 0)
            needed = std::max(needed, text + 2 * kMarginY + grid);
    }
    return needed;
}

bool StringGrid::rowInView(int row) const
{
    const int y = rowViewportPosition(row);
    // One visible pixel is enough to count as in view.
    return !isRowHidden(row) && y + rowHeight(row) > 0 && y < viewport()->height();
}

void StringGrid::fitRowsInView()
{
    // Geometry updates and scrolling inside the pass can move the scroll bar, whose signal calls
    // this method again; the loop below already deals with such moves.
    if (m_fitting || rowCount() == 0)
        return;
    m_fitting = true;
    const int current = currentRow();
    // Noted before any height changes, since the growing rows may themselves push the current row
    // out.
    const bool keepCurrent = current >= 0 && rowInView(current);
    // Grown rows push others out of view and keeping the current row in view scrolls others in:
    // measure until nothing moves (each pass fits the rows it finds, so few passes are needed).
    for (int pass = 0; pass < 8; ++pass) {
        // The scroll range and offset follow the heights set so far (at the end of the range the
        // view aligns the last row with its bottom, which brings rows above into view).
        updateGeometries();
        const int top = rowAt(0);
        // No row lies at the top of the viewport, so there is nothing to measure.
        if (top < 0)
            break;
        bool moved = false;
        int y = rowViewportPosition(top);
        for (int r = top; r < rowCount() && y < viewport()->height(); ++r) {
            if (isRowHidden(r))
                continue;
            const int h = neededRowHeight(r);
            if (rowHeight(r) != h) {
                setRowHeight(r, h);
                moved = true;
            }
            // Counts with the new height, so the walk stops at the true bottom edge. In a viewport
            // 100 high, rows of 24 give five to measure; if the first grows to 51, the rows start
            // at 0, 51, 75 and 99, and four are enough.
            y += h;
        }
        // Only a current row pushed wholly out of sight is brought back: rows never move under
        // a mouse that points at a row shown in part.
        if (keepCurrent && rowViewportPosition(current) >= viewport()->height()) {
            // The scroll range must include the grown rows first, or the scroll could stop short
            // of the current row.
            updateGeometries();
            const int before = verticalScrollBar()->value();
            scrollTo(model()->index(current, 0), QAbstractItemView::PositionAtBottom);
            moved = moved || verticalScrollBar()->value() != before;
        }
        // Neither a height nor the scroll position changed, so another pass would find the same
        // rows. The limit of eight ends the loop if they keep changing.
        if (!moved)
            break;
    }
    m_fitting = false;
}

int StringGrid::textHeight(const QString &text, int width, const GridCellLook &look) const
{
    const QString shown = shownText(text, look);
    if (shown.isEmpty())
        return 0;
    QTextLayout layout(shown, font());
    layout.setTextOption(optionOf(look));
    const QRect area = textRect(QRect(0, 0, width, 0), look);
    // Rounded up so that a fractional line height is not cut off. The width is kept at 1 or more
    // because margins and indent can exceed a narrow column.
    return int(std::ceil(layOut(layout, std::max(1, area.width()))));
}

void StringGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    scheduleLayout(true);
}

void StringGrid::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    scheduleLayout(false);
}

void StringGrid::scheduleLayout(bool reset)
{
    // One pass for everything asked meanwhile; a reset fits the rows in view as well.
    m_resetWanted = m_resetWanted || reset;
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change signalled during the pass can ask for another one.
        // As the timer's context is this grid, the call is dropped if the grid is destroyed first.
        m_layoutPending = false;
        if (std::exchange(m_resetWanted, false)) {
            resetRowHeights();
            viewport()->update();
        } else {
            fitRowsInView();
        }
    });
}

} // namespace ui
