/*
 * Lays out a record as a card in a table: even columns hold captions, odd ones values, so item n
 * of a row sits in columns 2n and 2n + 1. RecordGridRow objects are handles by row number; they
 * pass style and editable state to the model but keep the editor items themselves, which the
 * delegate fetches through editorOf. Layout runs in a fixed order: column widths from the
 * viewport, then row heights in a deferred pass because text wraps to those widths, then the
 * minimum height that keeps chosen rows in sight.
 */
#include "platform/ui/RecordGridView.h"

#include "platform/ui/GridDelegate.h"
#include "platform/ui/MessageBox.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace ui {

namespace {

// Captions look like row headers; category rows stand out as group titles.
class CardDelegate : public detail::GridDelegate
{
public:
    using GridDelegate::GridDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        GridDelegate::initStyleOption(option, index);
        // Value cells keep the base look; only captions are restyled below.
        if (index.column() % 2 != 0)
            return;
        // The cast holds because the view that installs this delegate sets a DataSetRecordModel as
        // its model.
        const auto *model = static_cast<const data::DataSetRecordModel *>(index.model());
        option->backgroundBrush = option->palette.button();
        // A current caption cell is not painted as selected, so it keeps looking like a header.
        option->state &= ~QStyle::State_Selected;
        if (model->isCategory(index.row())) {
            // darker(115) divides the brightness by 1.15: 230 becomes 200.
            option->backgroundBrush = option->palette.button().color().darker(115);
            option->font.setBold(true);
        }
    }
};

} // namespace

RecordGridRow::RecordGridRow(RecordGridView *grid, int index, const QString &name)
    : QObject(grid), m_index(index)
{
    setObjectName(name);
}

RecordGridView *RecordGridRow::grid() const
{
    // The constructor passes the grid as parent, so the cast is valid as long as the row is not
    // given another parent.
    return static_cast<RecordGridView *>(parent());
}

void RecordGridRow::setVisible(bool visible)
{
    m_visible = visible;
    grid()->setRowHidden(m_index, !visible);
    // Hiding or showing a row changes the height needed at once, without waiting for the next pass
    // over the row heights.
    grid()->keepRowsInSight();
}

void RecordGridRow::setEditable(bool editable)
{
    grid()->recordModel()->setRowEditable(m_index, editable);
}

bool RecordGridRow::isEditable() const
{
    return grid()->recordModel()->rowEditable(m_index);
}

void RecordGridRow::setStyle(std::optional<data::CellStyle> style)
{
    grid()->recordModel()->setRowStyle(m_index, style);
}

std::optional<data::CellStyle> RecordGridRow::style() const
{
    return grid()->recordModel()->rowStyle(m_index);
}

void RecordGridRow::setEditor(EditorItem *editor, int item)
{
    if (item < 0)
        return;
    // Fills the gap with nulls: setting item 2 on an empty list makes three entries, of which the
    // first two have no editor.
    while (m_editors.size() <= item)
        m_editors.append(nullptr);
    // All links are dropped and made anew because one editor may serve several items of the row:
    // cutting only the replaced editor would also silence it for an item that still uses it.
    for (const QPointer<EditorItem> &e : std::as_const(m_editors)) {
        if (e)
            disconnect(e.data(), nullptr, this, nullptr);
    }
    // Held by a QPointer and not owned: an editor deleted elsewhere reads as null here. Passing
    // nullptr clears the item.
    m_editors[item] = editor;
    // A caption or enabled state that changes repaints the card.
    for (const QPointer<EditorItem> &e : std::as_const(m_editors)) {
        if (e)
            connect(e.data(), &EditorItem::lookChanged, this, [this] { grid()->viewport()->update(); });
    }
    grid()->viewport()->update();
    // A spin's row is as high as its arrows need.
    grid()->scheduleRowHeights();
}

EditorItem *RecordGridRow::editor(int item) const
{
    return item >= 0 && item < m_editors.size() ? m_editors[item].data() : nullptr;
}

QString RecordGridRow::caption(int item) const
{
    const data::DataSetRecordModel *model = grid()->recordModel();
    return model->data(model->index(m_index, 2 * item)).toString();
}

QString RecordGridRow::text(int item) const
{
    return grid()->recordModel()->text(m_index, item);
}

bool RecordGridRow::isCategory() const
{
    return grid()->recordModel()->isCategory(m_index);
}

RecordGridView::RecordGridView(data::DataSet *dataSet, QList<data::DataSetRecordModel::Row> rows,
                               QWidget *parent)
    : SteadyView(parent)
{
    // The names are copied first, since the rows are moved into the model below.
    QStringList names;
    for (const data::DataSetRecordModel::Row &r : std::as_const(rows))
        names << r.name;
    m_model = new data::DataSetRecordModel(dataSet, std::move(rows), this);
    setModel(m_model);
    connect(m_model, &data::DataSetRecordModel::writeFailed, this, &ui::reportFailure);
    m_delegate = new CardDelegate(this, [this](const QModelIndex &index) { return editorOf(index); });
    setItemDelegate(m_delegate);
    // A row's position in m_rows equals its model row; editorOf and the row handles rely on this.
    for (int i = 0; i < names.size(); ++i)
        m_rows << new RecordGridRow(this, i, names[i]);

    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only keys open an editor through the triggers; mousePressEvent opens it for the mouse, so
    // that a press on a cell's button does not.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);

    // A row with fewer items than the widest one lets its last value fill the row.
    const int columns = m_model->columnCount();
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_model->isCategory(r)) {
            if (columns > 1)
                setSpan(r, 0, 1, columns);
            continue;
        }
        // Counts the row's items up to the first caption cell without flags. With 4 columns and
        // one item, last is 1 and the value spans the 3 columns 1 to 3.
        int items = 0;
        while (2 * items + 1 < columns && m_model->index(r, 2 * items).flags() != Qt::NoItemFlags)
            ++items;
        const int last = 2 * items - 1;
        if (items > 0 && last < columns - 1)
            setSpan(r, last, 1, columns - last);
    }

    connect(m_model, &QAbstractItemModel::dataChanged, this, &RecordGridView::scheduleRowHeights);
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecordGridView::scheduleRowHeights);
    layoutColumns();
    scheduleRowHeights();
}

// Returns null for an unknown name; with duplicate names the first row wins.
RecordGridRow *RecordGridView::row(const QString &name) const
{
    for (RecordGridRow *r : m_rows) {
        if (r->objectName() == name)
            return r;
    }
    return nullptr;
}

// Null for an invalid index and for caption columns, so callers may pass any index of the view.
// Column 3 is item 1.
EditorItem *RecordGridView::editorOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() % 2 == 0 || index.row() >= m_rows.size())
        return nullptr;
    return m_rows[index.row()]->editor(index.column() / 2);
}

void RecordGridView::setCaptionWidth(int width)
{
    m_captionWidth = width;
    layoutColumns();
}

void RecordGridView::layoutColumns()
{
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    // A narrow card keeps room for its values: the captions of the items after the first take
    // their longest text up to a fifth of the card, the first captions their design width up to
    // two fifths, at least their longest word while the values keep 40 pixels each; captions and
    // values wrap, so the card needs no scrolling sideways.
    const int room = viewport()->width();
    const int values = (columns + 1) / 2;
    int others = 0;
    // Later captions are sized first, because the first caption and the values share what these
    // leave.
    for (int c = 2; c < columns; c += 2) {
        int widest = 0;
        for (int r = 0; r < m_model->rowCount(); ++r)
            widest = std::max(
                widest, fontMetrics().horizontalAdvance(m_model->data(m_model->index(r, c)).toString()));
        const int width = std::min(widest + 12, std::max(40, room / 5));
        setColumnWidth(c, width);
        others += width;
    }
    int word = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        for (const QString &w :
             m_model->data(m_model->index(r, 0)).toString().split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, fontMetrics().horizontalAdvance(w));
    // The values' claim caps the caption, but the outer max is applied last, so the first caption
    // never falls below 60.
    const int caption = std::max(60, std::min(std::max(word + 12, std::min(m_captionWidth, room * 2 / 5)),
                                              room - others - values * 40));
    setColumnWidth(0, caption);
    // The last value column takes the rounding remainder. With room 401, caption 120 and others
    // 62, free is 219: two value columns get 109 and 110.
    const int free = std::max(room - caption - others, values * 40);
    for (int c = 1; c < columns; c += 2)
        setColumnWidth(c, c + 2 < columns ? free / values : free - (values - 1) * (free / values));
}

void RecordGridView::scheduleRowHeights()
{
    if (m_rowHeightsPending)
        return;
    // Once per burst of changes, after the view has taken them in.
    m_rowHeightsPending = true;
    // The view is the timer's context, so the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change that arrives during the resizing can schedule
        // another pass.
        m_rowHeightsPending = false;
        resizeRowsToContents();
        keepRowsInSight();
    });
}

void RecordGridView::setRowsInSight(const QStringList &rowNames)
{
    m_inSight = rowNames;
    keepRowsInSight();
}

// Makes the view at least high enough to show everything down to the lowest visible row named in
// m_inSight, unnamed rows above it included. Rows of 20, 20 (hidden) and 30 with a frame of 1 need
// 20 + 30 + 2 = 52. When no named row is visible the need is 0, which releases the minimum.
void RecordGridView::keepRowsInSight()
{
    int last = -1;
    for (const QString &name : std::as_const(m_inSight)) {
        const RecordGridRow *r = row(name);
        if (r && r->isVisible())
            last = std::max(last, r->index());
    }
    int need = 0;
    if (last >= 0) {
        for (int r = 0; r <= last; ++r)
            need += isRowHidden(r) ? 0 : rowHeight(r);
        need += 2 * frameWidth();
        if (horizontalScrollBar()->isVisible())
            need += horizontalScrollBar()->height();
    }
    // A new minimum can resize the view, and resizeEvent schedules this again; the rounds end once
    // the height settles.
    if (minimumHeight() != need)
        setMinimumHeight(need);
}

void RecordGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    layoutColumns();
    scheduleRowHeights();
}

QRect RecordGridView::buttonRect(const QString &rowName, int item, int part) const
{
    const RecordGridRow *r = row(rowName);
    if (!r)
        return QRect();
    const QModelIndex index = m_model->index(r->index(), 2 * item + 1);
    const EditorItem *editor = r->editor(item);
    // An item without an editor arrives here as null, and the lines below dereference it, so they
    // depend on this check to turn null down.
    if (!detail::GridDelegate::showsButtons(editor, index))
        return QRect();
    using Part = detail::GridDelegate::Part;
    // `part` matters only for a spin: 0 is the up arrow, any other number the down arrow.
    const Part p =
        editor->kind() == EditorItem::Kind::Spin ? (part == 0 ? Part::Up : Part::Down) : Part::Button;
    return detail::GridDelegate::partRect(editor->kind(), visualRect(index), p);
}

void RecordGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Taken before the base handles the press, which may scroll, close an editor or move the
    // current cell. Editing starts only if the same cell is still under the mouse afterwards.
    const QModelIndex pressed = indexAt(pos);
    const bool button = pressed.isValid() && m_delegate->partAt(pressed, visualRect(pressed), pos) !=
                                                 detail::GridDelegate::Part::None;
    QTableView::mousePressEvent(event);
    // An editable value opens its editor on the first click; a list drops down at once.
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && !button && index.isValid() && index == pressed &&
        index.flags().testFlag(Qt::ItemIsEditable) && state() != QAbstractItemView::EditingState) {
        const EditorItem *item = editorOf(index);
        // Must come before edit(), which creates the editor that is to drop down.
        if (item && item->kind() == EditorItem::Kind::List)
            m_delegate->dropDownNextList();
        edit(index);
    }
}

void RecordGridView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const EditorItem *item = editorOf(current);
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    // Only a closed, editable spin takes the arrows; elsewhere they go to the base. An empty cell
    // counts as 0 for the step.
    if (arrow && item && item->kind() == EditorItem::Kind::Spin &&
        state() != QAbstractItemView::EditingState && current.flags().testFlag(Qt::ItemIsEditable)) {
        // On a spin the arrows are its buttons; the focus stays on the row.
        item->stepBy(event->key() == Qt::Key_Up ? 1 : -1, current.data(Qt::EditRole).toDouble());
        event->accept();
        return;
    }
    SteadyView::keyPressEvent(event);
}

} // namespace ui
