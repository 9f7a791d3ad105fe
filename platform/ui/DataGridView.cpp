/*
 * Shows a dataset in a table: the model supplies texts and flags, the delegate works with the
 * editor item picked for each cell, and a footer widget writes the columns' totals under the rows.
 * Column objects keep the wanted widths and editors and push changes to the grid, which turns them
 * into header section sizes. Section widths decide the height of wrapped captions, and that height
 * goes into the height of the grid, so one change can run through several fitting methods; flags
 * and comparisons with the present size end the circle.
 */
#include "platform/ui/DataGridView.h"

#include "platform/ui/GridDelegate.h"
#include "platform/ui/MessageBox.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QtDebug>
#include <algorithm>
#include <cstdlib>

namespace ui {

namespace detail {

// The footer row under the columns: their sums and counts, following the columns' positions.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(DataGridView *grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("footer"));
    }

    // The 6 extra pixels hold the rule along the top edge and some air around the text.
    int rowHeight() const { return fontMetrics().height() + 6; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().buttonText().color());
        const data::DataSetModel *model = m_grid->dataModel();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (m_grid->isColumnHidden(c) || model->column(c).footer == data::DataSetModel::Footer::None)
                continue;
            // columnViewportPosition already counts the sideways scroll, and the footer starts at
            // the viewport's left edge, so the position fits unchanged. Three pixels stay free on
            // each side: a column at 100, 80 wide, gets its text from 103, 74 wide.
            const QRect cell(m_grid->columnViewportPosition(c) + 3, 1, m_grid->columnWidth(c) - 6,
                             height() - 1);
            // Only the horizontal part of the column's alignment counts here; a column that names
            // none is drawn to the right.
            const Qt::Alignment h = model->column(c).alignment & Qt::AlignHorizontal_Mask;
            const QString text = fontMetrics().elidedText(model->footerText(c), Qt::ElideRight, cell.width());
            p.drawText(cell, int(h ? h : Qt::AlignRight) | Qt::AlignVCenter, text);
        }
    }

private:
    DataGridView *m_grid;
};

} // namespace detail

DataGridColumn::DataGridColumn(DataGridView *grid, int index, const QString &name)
    : QObject(grid), m_index(index)
{
    setObjectName(name);
}

DataGridView *DataGridColumn::grid() const
{
    // The cast holds because the constructor makes the grid the parent; a column must not be given
    // another one.
    return static_cast<DataGridView *>(parent());
}

// The header has to know the new state first: both fitting steps skip hidden columns, so they
// share the width and measure the captions anew.
void DataGridColumn::setVisible(bool visible)
{
    m_visible = visible;
    grid()->setColumnHidden(m_index, !visible);
    grid()->fitColumns();
    grid()->fitHeaderHeight();
}

void DataGridColumn::setEditable(bool editable)
{
    grid()->dataModel()->setColumnEditable(m_index, editable);
}

bool DataGridColumn::isEditable() const
{
    return grid()->dataModel()->column(m_index).editable;
}

void DataGridColumn::setCaption(const QString &caption)
{
    grid()->dataModel()->setColumnCaption(m_index, caption);
}

QString DataGridColumn::caption() const
{
    return grid()->dataModel()->column(m_index).caption;
}

void DataGridColumn::setWidth(int width)
{
    // This is the wanted width, not the one on screen: applyWidth may raise it to the minimum, or
    // treat it as a share when the columns fill the grid.
    m_width = width;
    grid()->applyWidth(this);
}

void DataGridColumn::setMinWidth(int width)
{
    m_minWidth = width;
    grid()->applyWidth(this);
}

void DataGridColumn::setEditor(EditorItem *item)
{
    // Without this a replaced item would go on repainting the grid. Naming this column as the
    // receiver leaves other objects' connections to the item alone.
    if (m_editor)
        disconnect(m_editor.data(), nullptr, this, nullptr);
    m_editor = item;
    if (item)
        connect(item, &EditorItem::lookChanged, this, [this] { grid()->viewport()->update(); });
    grid()->viewport()->update();
}

void DataGridColumn::setRowEditor(std::function<EditorItem *(int row)> editorOf)
{
    m_rowEditor = std::move(editorOf);
    grid()->viewport()->update();
}

EditorItem *DataGridColumn::editorAt(int row) const
{
    // The row's own choice wins. A null from it, like an exception, leads on to the column's item,
    // which may be null as well, so callers check the result.
    if (m_rowEditor) {
        try {
            if (EditorItem *item = m_rowEditor(row))
                return item;
        } catch (const std::exception &e) {
            // Asked while painting: the cell falls back to the column's item.
            qWarning("grid column %s: %s", qPrintable(objectName()), e.what());
        }
    }
    return m_editor.data();
}

QString DataGridColumn::text(int row) const
{
    return grid()->dataModel()->text(row, m_index);
}

// The order of the steps matters: setModel creates the selection model that is attached and
// connected afterwards, and the header has sections to hide or size only once the model is set.
DataGridView::DataGridView(data::DataSet *dataSet, QList<Column> columns, QWidget *parent)
    : SteadyView(parent)
{
    QList<data::DataSetModel::Column> defs;
    for (const Column &c : std::as_const(columns))
        defs << c.def;
    m_model = new data::DataSetModel(dataSet, defs, this);
    setModel(m_model);
    connect(m_model, &data::DataSetModel::writeFailed, this, &ui::reportFailure);
    m_model->attachSelectionModel(selectionModel());
    // The column is looked up at the time of the call, because m_columns is still empty here.
    m_delegate = new detail::GridDelegate(this, [this](const QModelIndex &index) {
        return m_columns.at(index.column())->editorAt(index.row());
    });
    setItemDelegate(m_delegate);
    // A button's caption lives in its editor item, not in the dataset, so the model has to ask for
    // it; other cells answer with an empty string.
    m_model->setAccessibleTextHook([this](int row, int column) {
        const EditorItem *item = m_columns.at(column)->editorAt(row);
        return item && item->kind() == EditorItem::Kind::Button ? item->caption() : QString();
    });

    verticalHeader()->hide();
    // Lowers the limit first, so that a larger minimum from the style cannot stand in the way of
    // rows of kRowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    // Captions read from their start and end in an ellipsis when the column is narrow.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only keys are named here; opening an editor with the mouse is the work of mousePressEvent.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);

    for (int i = 0; i < columns.size(); ++i) {
        auto *column = new DataGridColumn(this, i, columns[i].name);
        // The starting values go straight into the fields, since the setters would run the grid's
        // fitting for each column while the list is still being filled.
        column->m_width = columns[i].width;
        column->m_minWidth = columns[i].minWidth;
        column->m_visible = columns[i].visible;
        m_columns << column;
        setColumnHidden(i, !column->m_visible);
        applyWidth(column);
    }

    m_footer = new detail::GridFooter(this);
    m_footer->setVisible(hasFooter());
    connect(m_model, &data::DataSetModel::footerChanged, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // Connected after the footer is made, because the handler uses it unchecked. A column with
    // minimum 60 dragged to 40 is set back to 60; that resize calls the handler once more, finds
    // nothing too narrow and ends.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        m_footer->update();
        fitHeaderHeight();
        const DataGridColumn *c = section < m_columns.size() ? m_columns[section] : nullptr;
        // Hiding a section first resizes it to 0 and only then marks it hidden: holding it at
        // its minimum there would leave a blank strip in the header under its old caption.
        if (c && size > 0 && size < minimumWidth(c) && !m_fitting && !isColumnHidden(section))
            horizontalHeader()->resizeSection(section, minimumWidth(c));
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (m_onFocusedRowChanged) {
                    const int from = previous.isValid() ? previous.row() : -1;
                    const int to = current.isValid() ? current.row() : -1;
                    guarded([&] { m_onFocusedRowChanged(from, to); });
                }
            });
    // These changes can alter the height a row needs; the slot returns at once while automatic row
    // height is off.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGridView::scheduleRowHeights);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGridView::scheduleRowHeights);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGridView::scheduleRowHeights);
}

DataGridView::~DataGridView()
{
    // The base class destructors still run after this one and may change the selection; with the
    // handler and the connections gone, nothing calls into a half-destroyed grid.
    m_onFocusedRowChanged = nullptr;
    disconnect(selectionModel(), nullptr, this, nullptr);
}

DataGridColumn *DataGridView::column(const QString &name) const
{
    for (DataGridColumn *c : m_columns) {
        if (c->objectName() == name)
            return c;
    }
    return nullptr;
}

void DataGridView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void DataGridView::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    // Fixed stops only the user's dragging; resizeSection still works from code. Switching back
    // gives each column its wanted width again, as fitting never overwrites m_width.
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Fixed : QHeaderView::Interactive);
    if (on)
        fitColumns();
    else
        for (DataGridColumn *c : std::as_const(m_columns))
            applyWidth(c);
}

void DataGridView::setRowAutoHeight(bool on)
{
    // Rows keep a height once it is set, so switching off puts each one back by hand. A pass still
    // waiting in the timer sees the cleared flag and does nothing.
    m_rowAutoHeight = on;
    setWordWrap(on);
    if (on)
        scheduleRowHeights();
    else
        for (int r = 0; r < m_model->rowCount(); ++r)
            setRowHeight(r, kRowHeight);
}

void DataGridView::setHeaderAutoHeight(bool on)
{
    m_headerAutoHeight = on;
    QHeaderView *header = horizontalHeader();
    header->setDefaultAlignment(on ? Qt::AlignLeft | Qt::AlignVCenter | Qt::Alignment(Qt::TextWordWrap)
                                   : Qt::AlignLeft | Qt::AlignVCenter);
    header->setTextElideMode(on ? Qt::ElideNone : Qt::ElideRight);
    if (on) {
        connect(m_model, &QAbstractItemModel::headerDataChanged, this, &DataGridView::fitHeaderHeight,
                Qt::UniqueConnection);
        // A new caption may need a wider column.
        connect(m_model, &QAbstractItemModel::headerDataChanged, this, &DataGridView::fitColumns,
                Qt::UniqueConnection);
        // Widths come before the height, because the place where a caption wraps depends on its
        // column's width.
        for (DataGridColumn *c : std::as_const(m_columns))
            applyWidth(c);
        fitHeaderHeight();
    } else {
        // Undoes the fixed height, so the header follows its own size hint again.
        header->setMinimumHeight(0);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void DataGridView::fitHeaderHeight()
{
    if (!m_headerAutoHeight)
        return;
    QHeaderView *header = horizontalHeader();
    const QFontMetrics fm(header->font());
    // The style's margins around a caption, as a one-line caption needs them.
    const int margins = std::max(0, header->sizeHint().height() - fm.height());
    int text = fm.height();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        // The room for text is the section less the style's margin on both sides and 2 pixels:
        // with a margin of 4, a section of 100 wraps at 90. The floor of 8 keeps a squeezed column
        // from giving a width of zero or less.
        const int width =
            std::max(8, header->sectionSize(c) -
                            2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) - 2);
        const QString caption = m_model->headerData(c, Qt::Horizontal).toString();
        text =
            std::max(text, fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, caption).height());
    }
    const int height = text + margins;
    // Acting only on a real change matters, since this runs at every section resize and the new
    // height leads to another fitting of the grid.
    if (header->height() != height || header->minimumHeight() != height) {
        header->setFixedHeight(height);
        fitHeightToRows();
    }
}

int DataGridView::minimumWidth(const DataGridColumn *column) const
{
    if (!m_headerAutoHeight)
        return column->m_minWidth;
    // Wrapped captions break at blanks only: the column holds its caption's longest word.
    QHeaderView *header = horizontalHeader();
    const QFontMetrics fm(header->font());
    int word = 0;
    for (const QString &w :
         m_model->headerData(column->m_index, Qt::Horizontal).toString().split(u' ', Qt::SkipEmptyParts))
        word = std::max(word, fm.horizontalAdvance(w));
    // Adds 4 pixels where fitHeaderHeight takes off 2, so the longest word has 2 to spare when
    // wrapped. With a style margin of 4, a word of 52 pixels needs 64, which beats an own minimum
    // of 50; an empty caption asks for nothing.
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    return std::max(column->m_minWidth, word > 0 ? word + margins : 0);
}

void DataGridView::scheduleRowHeights()
{
    if (!m_rowAutoHeight || m_rowHeightsPending)
        return;
    // Once per burst of changes, after the views have taken them in.
    m_rowHeightsPending = true;
    // The grid is the timer's context, so the call is dropped if the grid goes first. The flag is
    // cleared before measuring, so changes made meanwhile can order another pass.
    QTimer::singleShot(0, this, [this] {
        m_rowHeightsPending = false;
        if (m_rowAutoHeight)
            resizeRowsToContents();
    });
}

void DataGridView::applyWidth(DataGridColumn *column)
{
    // When the columns share the grid's width, a change to one shifts the others, so they are
    // fitted together.
    if (m_autoWidth) {
        fitColumns();
        return;
    }
    // Width 0 with minimum 70 gives 70; when both are 0 the section keeps the header's default
    // size.
    const int width = std::max(column->m_width, minimumWidth(column));
    if (width > 0)
        horizontalHeader()->resizeSection(column->m_index, width);
}

void DataGridView::fitColumns()
{
    if (!m_autoWidth || m_fitting)
        return;
    const int available = viewport()->width();
    QList<DataGridColumn *> shown;
    int total = 0;
    for (DataGridColumn *c : std::as_const(m_columns)) {
        if (isColumnHidden(c->m_index))
            continue;
        shown << c;
        total += c->m_width > 0 ? c->m_width : horizontalHeader()->defaultSectionSize();
    }
    if (shown.isEmpty() || total <= 0 || available <= 0)
        return;
    // Resizing a section can change the header's and the grid's height and come back here through
    // resizeEvent. The flag ends that circle, and keeps the sectionResized handler from correcting
    // widths halfway.
    m_fitting = true;
    // A column held at its minimum leaves the rest of the width to the others, shared in
    // proportion to their widths; the last free column takes what rounding leaves.
    const auto design = [this](const DataGridColumn *c) {
        return c->m_width > 0 ? c->m_width : horizontalHeader()->defaultSectionSize();
    };
    const auto minimum = [this](const DataGridColumn *c) { return std::max(minimumWidth(c), 1); };
    std::vector<bool> held(std::size_t(shown.size()), false);
    std::vector<int> widths(std::size_t(shown.size()), 0);
    // Take 300 pixels for widths 100, 100 and 200 with minimums 120, 50 and 50. The first pass
    // gives 75, 75 and 150, so the first column is held at 120. The second shares the remaining
    // 180 as 60 and 120, and the loop ends. Each repeat holds at least one more column, so there
    // is at most one pass more than there are columns.
    for (bool again = true; again;) {
        again = false;
        int free = available;
        int freeDesign = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (held[std::size_t(i)])
                free -= minimum(shown[i]);
            else
                freeDesign += design(shown[i]);
        }
        int last = -1;
        for (int i = 0; i < shown.size(); ++i)
            last = held[std::size_t(i)] ? last : i;
        int used = 0;
        for (int i = 0; i < shown.size(); ++i) {
            DataGridColumn *c = shown[i];
            if (held[std::size_t(i)]) {
                widths[std::size_t(i)] = minimum(c);
                continue;
            }
            // The product is taken in 64 bits, as two widths multiplied may pass the int range.
            // When the held minimums use up the room, free counts as 0: the others get 0, fall
            // below their minimum of at least 1 and are held too, so the columns end up wider than
            // the viewport.
            const int width = i == last
                                  ? std::max(free, 0) - used
                                  : int(qint64(design(c)) * std::max(free, 0) / std::max(freeDesign, 1));
            used += i == last ? 0 : width;
            widths[std::size_t(i)] = width;
            if (width < minimum(c)) {
                held[std::size_t(i)] = true;
                again = true;
            }
        }
    }
    for (int i = 0; i < shown.size(); ++i)
        horizontalHeader()->resizeSection(shown[i]->m_index,
                                          std::max(widths[std::size_t(i)], minimum(shown[i])));
    m_fitting = false;
}

void DataGridView::setHeightByRows(int minRows, int maxRows)
{
    // A negative minimum counts as 0 and a maximum below the minimum is raised to it: 5 and 3
    // become 5 and 5. With both 0, fitHeightToRows leaves the height alone.
    m_minRows = std::max(0, minRows);
    m_maxRows = std::max(m_minRows, maxRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGridView::fitHeightToRows,
            Qt::UniqueConnection);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &DataGridView::fitHeightToRows,
            Qt::UniqueConnection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGridView::fitHeightToRows,
            Qt::UniqueConnection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGridView::fitHeightToRows,
            Qt::UniqueConnection);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DataGridView::fitHeightToRows,
            Qt::UniqueConnection);
    fitHeightToRows();
}

void DataGridView::fitHeightToRows()
{
    if (m_maxRows <= 0)
        return;
    const int rows = std::clamp(m_model->rowCount(), m_minRows, m_maxRows);
    const QHeaderView *header = horizontalHeader();
    int height = 2 * frameWidth();
    // A minimum height above 0 is the one set by fitHeaderHeight; otherwise the size hint serves,
    // which does not depend on the layout having run.
    if (!header->isHidden())
        height += header->minimumHeight() > 0 ? header->minimumHeight() : header->sizeHint().height();
    // Rows that exist count with their real height, those missing up to the minimum with
    // kRowHeight: 3 plain rows and a minimum of 5 make 95 pixels.
    for (int r = 0; r < rows; ++r)
        height += r < m_model->rowCount() ? rowHeight(r) : kRowHeight;
    if (hasFooter())
        height += m_footer->rowHeight();
    if (header->length() > viewport()->width())
        height += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, horizontalScrollBar());
    // Setting the height only when it differs lets the chain of resizes come to rest.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

bool DataGridView::hasFooter() const
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->column(c).footer != data::DataSetModel::Footer::None)
            return true;
    }
    return false;
}

void DataGridView::updateGeometries()
{
    // The base class goes first because it sets the margins for the headers; only the bottom one
    // is replaced below. It can also run before the constructor has made the footer, hence the
    // null check.
    QTableView::updateGeometries();
    if (!m_footer)
        return;
    // The base class lays out the header margins; the footer takes a strip under the rows.
    const int footer = hasFooter() ? m_footer->rowHeight() : 0;
    const QMargins margins = viewportMargins();
    // New margins lay out the viewport again, which can lead back here, so they are set only when
    // the footer's height differs.
    if (margins.bottom() != footer)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    const QRect area = viewport()->geometry();
    // QRect::bottom() is the last row of pixels inside: a viewport from 20 with height 100 ends at
    // 119, and the footer starts at 120.
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), footer);
    m_footer->setVisible(footer > 0);
}

void DataGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
    // Only the width counts, since it decides whether the scroll bar needs room; answering height
    // changes would mean answering fitHeightToRows itself.
    if (event->size().width() != event->oldSize().width())
        fitHeightToRows();
}

int DataGridView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGridView::moveFocus(int delta)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const int from = currentRow();
    // With no current row the count starts from row 0, so a delta of 1 lands on row 1. In 10 rows,
    // 8 plus 5 stops at 9.
    const int to = std::clamp((from < 0 ? 0 : from) + delta, 0, rows - 1);
    if (to == from)
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    selectionModel()->setCurrentIndex(m_model->index(to, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    showCurrent(); // the wheel moves the focus as the keys do
}

QRect DataGridView::buttonRect(int row, int column, int part) const
{
    const QModelIndex index = m_model->index(row, column);
    // An index outside the model is caught before the column list is asked, which would not take a
    // column out of range.
    const EditorItem *item = index.isValid() ? m_columns.at(column)->editorAt(row) : nullptr;
    if (!detail::GridDelegate::showsButtons(item, index))
        return QRect();
    using Part = detail::GridDelegate::Part;
    const Part p =
        item->kind() == EditorItem::Kind::Spin ? (part == 0 ? Part::Up : Part::Down) : Part::Button;
    return detail::GridDelegate::partRect(item->kind(), visualRect(index), p);
}

void DataGridView::setOnFocusedRowChanged(std::function<void(int, int)> handler)
{
    m_onFocusedRowChanged = std::move(handler);
}

bool DataGridView::onButton(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() &&
           m_delegate->partAt(index, visualRect(index), pos) != detail::GridDelegate::Part::None;
}

void DataGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_pressed = indexAt(pos);
    // Asked before the base class handles the press, because what the press sets off may change
    // the cell. m_pressed is a persistent index, so it follows its row if rows move before the
    // release.
    const bool button = onButton(pos);
    QTableView::mousePressEvent(event);
    // An editable cell opens its editor on the first click; a list drops down at once.
    const QModelIndex index = indexAt(pos);
    // The cell is looked up again after the base class, and the editor opens only if the pointer
    // is still over the pressed cell and no editor is open yet.
    if (event->button() == Qt::LeftButton && !button && index.isValid() && index == m_pressed &&
        index.flags().testFlag(Qt::ItemIsEditable) && state() != QAbstractItemView::EditingState) {
        const EditorItem *item = m_columns.at(index.column())->editorAt(index.row());
        // Has to come before edit(), which creates the editor that is to drop down.
        if (item && item->kind() == EditorItem::Kind::List)
            m_delegate->dropDownNextList();
        edit(index);
    }
}

void DataGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Settled before the base class runs, as are row and column: the release may set off changes
    // in the model, and the handler should get the cell that was clicked. A release over another
    // cell is no click.
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
    const int row = index.row();
    const int column = index.column();
    QTableView::mouseReleaseEvent(event);
    if (click && m_onCellClick)
        guarded([&] { m_onCellClick(row, column); });
}

void DataGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // As in the press and the release, the cell and its button are read before the base class can
    // change them.
    const bool button = onButton(pos);
    const int row = index.row();
    const int column = index.column();
    QTableView::mouseDoubleClickEvent(event);
    // A double click on a cell's button is one click of the button (its second half does
    // nothing, so no action runs twice) and no double click of the row.
    if (event->button() == Qt::LeftButton && index.isValid() && !button && m_onCellDblClick)
        guarded([&] { m_onCellDblClick(row, column); });
}

void DataGridView::wheelEvent(QWheelEvent *event)
{
    if (!m_onMouseWheel) {
        QTableView::wheelEvent(event);
        return;
    }
    event->accept();
    m_wheelRemainder += event->angleDelta().y();
    // One call per notch (120); fine-grained wheels add up to one.
    while (std::abs(m_wheelRemainder) >= 120) {
        // Three steps of -50 add up to -150: one call with down true, and -30 stays for the next
        // event. A fast turn of 240 makes two calls. The notch is taken off before the handler
        // runs, so a failing handler does not get it twice.
        const bool down = m_wheelRemainder < 0;
        m_wheelRemainder += down ? 120 : -120;
        guarded([&] { m_onMouseWheel(down); });
    }
}

void DataGridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (m_model->rowCount() > 0 || m_emptyText.isEmpty())
        return;
    // Drawn after the base class has painted, so the text lies on top of the empty background.
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop, m_emptyText);
}

bool DataGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const EditorItem *item = m_columns.at(index.column())->editorAt(index.row());
            if (item && item->kind() == EditorItem::Kind::Button) {
                tip = item->hint();
            } else if (m_cellHints) {
                const QString text = index.data().toString();
                // The 8 pixels allow for space beside the text: 95 pixels of text in a cell of 100
                // count as cut off and show the tip.
                if (fontMetrics().horizontalAdvance(text) + 8 > visualRect(index).width())
                    tip = text;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        // The event ends here even without a tip, so the base class does not offer one of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace ui
