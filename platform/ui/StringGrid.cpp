#include "platform/ui/StringGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>

namespace ui {

namespace {

constexpr int kMarginX = 2;
constexpr int kMarginY = 1;

const GridCellLook &lookAt(const std::vector<GridCellLook> &looks, int column)
{
    static const GridCellLook fallback;
    return column >= 0 && size_t(column) < looks.size() ? looks[size_t(column)] : fallback;
}

QTextOption optionOf(const GridCellLook &look)
{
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
        const QPixmap pixmap = m_grid->columnPixmap(index.column());
        if (!pixmap.isNull()) {
            const QSize size = pixmap.deviceIndependentSize().toSize();
            const QPoint at(option.rect.x() + (option.rect.width() - size.width()) / 2,
                            option.rect.y() + (option.rect.height() - size.height()) / 2);
            painter->drawPixmap(at, pixmap);
        } else {
            const GridCellLook &look = m_grid->cellLook(index.column());
            const QString text = index.data(Qt::DisplayRole).toString();
            drawGridText(*painter, option.rect, text, look);
            if (look.wrap) {
                const int needed = m_grid->textHeight(text, option.rect.width(), look) + 2 * kMarginY + 1;
                if (needed > m_grid->rowHeight(index.row()))
                    m_grid->growRow(index.row(), needed);
            }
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
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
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
        painter->fillRect(rect, m_grid->headerColor().isValid() ? QBrush(m_grid->headerColor()) : palette().button());
        painter->setPen(palette().mid().color());
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(palette().buttonText().color());
        drawGridText(*painter, rect, m_grid->headerText(logicalIndex), m_grid->headerLook(logicalIndex));
        painter->restore();
    }

private:
    StringGrid *m_grid;
};

} // namespace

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
    painter.setClipRect(rect.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    layout.draw(&painter, QPointF(area.left(), top));
    painter.restore();
}

StringGrid::StringGrid(int columns, QWidget *parent)
    : QTableWidget(0, columns, parent), m_cellLooks(size_t(columns)), m_headerLooks(size_t(columns))
{
    setHorizontalHeader(new StringGridHeader(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * kMarginY + 6);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    setItemDelegate(new StringGridDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        scheduleReset();
    });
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
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

QVariant StringGrid::rowData(int row) const
{
    const QTableWidgetItem *it = item(row, 0);
    return it ? it->data(Qt::UserRole) : QVariant();
}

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
}

void StringGrid::growRow(int row, int height)
{
    int &wanted = m_growth[row];
    wanted = std::max(wanted, height);
    if (!m_growthPending) {
        m_growthPending = true;
        QTimer::singleShot(0, this, [this] { applyGrowth(); });
    }
}

void StringGrid::applyGrowth()
{
    m_growthPending = false;
    const std::map<int, int> growth = std::exchange(m_growth, {});
    for (const auto &[row, height] : growth) {
        if (row < rowCount() && rowHeight(row) < height)
            setRowHeight(row, height);
    }
}

int StringGrid::textHeight(const QString &text, int width, const GridCellLook &look) const
{
    const QString shown = shownText(text, look);
    if (shown.isEmpty())
        return 0;
    QTextLayout layout(shown, font());
    layout.setTextOption(optionOf(look));
    const QRect area = textRect(QRect(0, 0, width, 0), look);
    return int(std::ceil(layOut(layout, std::max(1, area.width()))));
}

void StringGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    scheduleReset();
}

void StringGrid::scheduleReset()
{
    if (m_resetPending)
        return;
    m_resetPending = true;
    QTimer::singleShot(0, this, [this] {
        m_resetPending = false;
        // Growth asked for at the old widths is stale; the repaint asks again.
        m_growth.clear();
        resetRowHeights();
        viewport()->update();
    });
}

} // namespace ui
