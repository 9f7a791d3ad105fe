/*
 * Shows a DataSet to Qt views as a flat table and keeps a selection model's current row in step
 * with the dataset's cursor. Columns are bound to field indexes on construction and again in
 * setDataSet; after that the dataset's signals drive the model's notices and m_rowCount, the
 * number of rows the views have been told of. Reads pass through data or multiData to cellValue,
 * which may follow a key into a second dataset, and edits pass from setData to detail::writeValue.
 * Cursor moves travel both ways, with m_syncing stopping one side from echoing the other.
 */
#include "platform/data/DataSetModel.h"

#include "platform/data/ModelSupport.h"
#include "platform/sys/Exception.h"

#include <QFont>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QtDebug>

namespace data {

// Red is in the low byte and blue in the third: 0xFF8000 gives QColor(0, 128, 255). A value with a
// bit set in the top byte is no plain RGB colour and gives an invalid QColor.
QColor colorFromTColor(TColor color)
{
    if (color & 0xFF000000u)
        return QColor();
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// What the style leaves unset gives an invalid QVariant, so the view falls back on its own palette
// and font.
QVariant cellStyleData(const CellStyle &style, int role)
{
    switch (role) {
    case Qt::BackgroundRole:
        return style.background ? QVariant(colorFromTColor(*style.background)) : QVariant();
    case Qt::ForegroundRole:
        return style.foreground ? QVariant(colorFromTColor(*style.foreground)) : QVariant();
    case Qt::FontRole: {
        if (!style.bold)
            return QVariant();
        // Only the weight is set here; Qt's styled delegate resolves family and size from the
        // view's font.
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return QVariant();
    }
}

namespace detail {

// A null key gives null without a search. The search uses find, not locate, so the source's cursor
// stays put, and it sees only visible records: a key that the source's filter hides gives null
// too.
QVariant lookupValue(const DataSet *source, int keyField, int resultField, const QVariant &key)
{
    if (!source || !key.isValid())
        return QVariant();
    const int pos = source->find(keyField, key);
    return pos < 0 ? QVariant() : source->valueAt(pos, resultField);
}

void writeValue(DataSet &dataSet, int pos, int field, const QVariant &value)
{
    Field &f = dataSet.field(field);
    // Converted before the cursor moves, so a value that does not fit the field throws with the
    // dataset untouched.
    const QVariant stored = toStorage(value, f.type(), f.name());
    dataSet.setRecNo(pos + 1);
    if (dataSet.recNo() != pos + 1)
        return; // the record is gone (a pending edit elsewhere was posted away)
    dataSet.edit();
    try {
        f.setValue(stored);
    } catch (...) {
        // The change handler runs after the value is stored, so when it throws the new value is
        // already in the record. Posting keeps that value and ends the edit before the exception
        // goes on to the caller.
        dataSet.post();
        throw;
    }
    dataSet.post();
}

// Turns whatever f throws into a pointer, null on success, so that a caller inside a view's event
// can first restore its own flags and then report the failure by signal instead of throwing
// through Qt.
std::exception_ptr failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace detail

// An unknown field name, or a lookup without a source, throws out of the constructor.
DataSetModel::DataSetModel(DataSet *dataSet, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    for (Column &def : columns) {
        BoundColumn c;
        if (dataSet && !def.field.isEmpty())
            c.field = dataSet->fieldIndex(def.field);
        if (def.lookup) {
            const Lookup &l = *def.lookup;
            if (!l.source)
                throw zd::Exception(
                    QStringLiteral("Не задан набор данных подстановки для поля «%1»").arg(def.field));
            c.lookupKey = l.source->fieldIndex(l.keyField);
            c.lookupResult = l.source->fieldIndex(l.resultField);
            c.source = l.source;
        }
        // Moved last, because the binding and the error text above still read def.
        c.def = std::move(def);
        m_columns.append(std::move(c));
    }
    if (m_dataSet) {
        m_rowCount = m_dataSet->recordCount();
        connectDataSet();
    }
    // Each source is listed once even when several columns look values up in it, so one change in
    // it causes one call of onSourceChanged, which covers all its columns.
    QList<DataSet *> sources;
    for (const BoundColumn &c : std::as_const(m_columns)) {
        if (c.source && !sources.contains(c.source.data()))
            sources.append(c.source.data());
    }
    for (DataSet *source : sources) {
        const auto changed = [this, source] { onSourceChanged(source); };
        // The source's cursorMoved is left out on purpose: a looked-up value depends on the
        // source's records, not on where its cursor stands.
        connect(source, &DataSet::reset, this, changed);
        connect(source, &DataSet::valueChanged, this, changed);
        connect(source, &DataSet::recordsChanged, this, changed);
        connect(source, &DataSet::rowInserted, this, changed);
        connect(source, &DataSet::rowRemoved, this, changed);
        connect(source, &DataSet::rowMoved, this, changed);
        connect(source, &DataSet::aboutToBeDestroyed, this, [this, source] { onSourceDestroyed(source); });
    }
}

DataSetModel::~DataSetModel() = default;

// Maps the dataset's "about to" and "done" signals onto Qt's begin and end calls, which must come
// in pairs. Used for the first dataset and for each later one, after the old one is disconnected.
void DataSetModel::connectDataSet()
{
    DataSet *ds = m_dataSet.data();
    connect(ds, &DataSet::rowAboutToBeInserted, this,
            [this](int pos) { beginInsertRows(QModelIndex(), pos, pos); });
    connect(ds, &DataSet::rowInserted, this, [this] {
        // Counted between the begin and end calls, so that rowCount() already gives the new number
        // when endInsertRows tells the views.
        ++m_rowCount;
        endInsertRows();
        Q_EMIT footerChanged();
    });
    connect(ds, &DataSet::rowAboutToBeRemoved, this,
            [this](int pos) { beginRemoveRows(QModelIndex(), pos, pos); });
    connect(ds, &DataSet::rowRemoved, this, [this] {
        --m_rowCount;
        endRemoveRows();
        Q_EMIT footerChanged();
    });
    // The dataset gives the position after the move, while Qt wants the row to insert before,
    // counted before the move. Moving row 2 to position 5 therefore passes 6, but moving row 5 to
    // position 2 passes 2. beginMoveRows returns false when the row would stay where it is, and -1
    // records that.
    connect(ds, &DataSet::rowAboutToBeMoved, this, [this](int from, int to) {
        m_pendingMoveFrom =
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to) ? from : -1;
    });
    connect(ds, &DataSet::rowMoved, this, [this] {
        // endMoveRows may run only after a move that Qt accepted; otherwise a reset brings the
        // views up to date.
        if (m_pendingMoveFrom >= 0) {
            m_pendingMoveFrom = -1;
            endMoveRows();
        } else {
            onReset();
        }
    });
    // The whole row is announced, not just the changed field, since a style or text hook is given
    // the row and may use its other fields.
    connect(ds, &DataSet::valueChanged, this, [this](int pos) {
        rowChanged(pos);
        Q_EMIT footerChanged();
    });
    connect(ds, &DataSet::recordsChanged, this, &DataSetModel::onRecordsChanged);
    connect(ds, &DataSet::cursorMoved, this, &DataSetModel::onCursorMoved);
    connect(ds, &DataSet::reset, this, &DataSetModel::onReset);
    connect(ds, &DataSet::aboutToBeDestroyed, this, &DataSetModel::detachDataSet);
}

// The lookup sources stay as they were bound on construction; only the columns' own fields are
// bound anew. A null dataset leaves an empty model with its columns.
void DataSetModel::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Every field is bound first, so a dataset that does not fit leaves the model as it was.
    QList<int> fields;
    for (const BoundColumn &c : std::as_const(m_columns))
        fields << (dataSet && !c.def.field.isEmpty() ? dataSet->fieldIndex(c.def.field) : -1);
    beginResetModel();
    if (m_dataSet)
        disconnect(m_dataSet.data(), nullptr, this, nullptr);
    m_dataSet = dataSet;
    for (int i = 0; i < m_columns.size(); ++i)
        m_columns[i].field = fields[i];
    m_rowCount = dataSet ? dataSet->recordCount() : 0;
    if (dataSet)
        connectDataSet();
    endResetModel();
    Q_EMIT footerChanged();
    // A model reset clears the selection model's current index, so the current row is put back on
    // the cursor's record.
    syncSelection();
}

// Runs while the dataset is being destroyed. The pointer and the row count are cleared before
// endResetModel, so views that read again at once find an empty model and do not reach the
// dataset.
void DataSetModel::detachDataSet()
{
    beginResetModel();
    if (m_dataSet)
        disconnect(m_dataSet.data(), nullptr, this, nullptr);
    m_dataSet = nullptr;
    m_rowCount = 0;
    endResetModel();
    Q_EMIT footerChanged();
}

// Here the model catches up after controls were disabled: m_rowCount is read afresh, since rows
// may have come and gone without a notice.
void DataSetModel::onReset()
{
    beginResetModel();
    m_rowCount = m_dataSet ? m_dataSet->recordCount() : 0;
    endResetModel();
    Q_EMIT footerChanged();
    syncSelection();
}

// Positions outside the rows the views know are ignored, among them the -1 that stands for the
// cursor of an empty dataset.
void DataSetModel::rowChanged(int pos)
{
    if (pos < 0 || pos >= m_rowCount || m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(pos, 0), index(pos, int(m_columns.size()) - 1));
}

// Relies on positions being ascending and without repeats: 2, 3, 4, 7 gives one notice for rows 2
// to 4 and one for row 7.
void DataSetModel::onRecordsChanged(const std::vector<int> &positions)
{
    if (m_columns.isEmpty())
        return;
    // One notice per run of neighbouring rows: a page rewritten every second stays cheap.
    const int last = int(m_columns.size()) - 1;
    std::size_t i = 0;
    while (i < positions.size()) {
        const int first = positions[i];
        int end = first;
        // The increment also happens on the test that ends the run, so i is left on the first
        // position of the next run.
        while (++i < positions.size() && positions[i] == end + 1)
            ++end;
        if (first >= 0 && end < m_rowCount)
            Q_EMIT dataChanged(index(first, 0), index(end, last));
    }
    Q_EMIT footerChanged();
}

void DataSetModel::onCursorMoved(int oldPos, int newPos)
{
    // Without a style hook no cell depends on the cursor, so moving it needs no repaint from here.
    if (m_styleHook) {
        // The current row's look may differ from the others'.
        rowChanged(oldPos);
        rowChanged(newPos);
    }
    syncSelection();
}

// Any row may hold the key of the changed record, so each column that uses this source is
// announced over its full height.
void DataSetModel::onSourceChanged(const DataSet *source)
{
    if (m_rowCount == 0)
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].source == source)
            Q_EMIT dataChanged(index(0, i), index(m_rowCount - 1, i));
    }
    Q_EMIT footerChanged();
}

// The pointers are cleared before the notices go out, so cells read again in response show an
// empty lookup and do not search the dying source.
void DataSetModel::onSourceDestroyed(const DataSet *source)
{
    for (BoundColumn &c : m_columns) {
        if (c.source == source)
            c.source = nullptr;
    }
    disconnect(source, nullptr, this, nullptr);
    for (int i = 0; i < m_columns.size() && m_rowCount > 0; ++i) {
        // The source pointers are already null, so the affected columns can no longer be told
        // apart; every lookup column is announced.
        if (m_columns[i].def.lookup)
            Q_EMIT dataChanged(index(0, i), index(m_rowCount - 1, i));
    }
    Q_EMIT footerChanged();
}

// Gives the first column bound to the field, ignoring case as the dataset's own name search does,
// or -1.
int DataSetModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (QString::compare(m_columns[i].def.field, field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The column must be a valid index; it is not checked here, nor in setColumnEditable.
void DataSetModel::setColumnCaption(int column, const QString &caption)
{
    m_columns[column].def.caption = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setColumnEditable(int column, bool editable)
{
    m_columns[column].def.editable = editable;
    // Qt has no signal for changed flags. An empty role list means that anything may have changed,
    // which makes the views ask again.
    if (m_rowCount > 0)
        Q_EMIT dataChanged(index(0, column), index(m_rowCount - 1, column), {});
}

void DataSetModel::setStyleHook(StyleHook hook)
{
    m_styleHook = std::move(hook);
    if (m_rowCount > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

// Replaces the selection model attached before; null only detaches it. The model must belong to
// this one, because the indexes handed to it are created here.
void DataSetModel::attachSelectionModel(QItemSelectionModel *selectionModel)
{
    if (m_selection)
        disconnect(m_selection.data(), nullptr, this, nullptr);
    m_selection = selectionModel;
    if (!selectionModel)
        return;
    if (selectionModel->model() != this)
        throw zd::Exception(QStringLiteral("Модель выделения относится к другой модели"));
    connect(selectionModel, &QItemSelectionModel::currentRowChanged, this,
            &DataSetModel::onCurrentRowChanged);
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this, &DataSetModel::onSelectionChanged);
    syncSelection();
}

// Carries the dataset's cursor to the view. When the current index is already on the right row
// nothing is touched, so the user's selection and column survive; otherwise the row changes and
// the column is kept.
void DataSetModel::syncSelection()
{
    if (!m_selection || !m_dataSet || m_syncing || m_columns.isEmpty())
        return;
    const int pos = m_dataSet->recNo() - 1;
    // While controls are disabled the cursor may stand on a row that the views have not been told
    // of yet.
    if (pos < 0 || pos >= m_rowCount)
        return;
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid() && current.row() == pos)
        return;
    m_syncing = true;
    m_selection->setCurrentIndex(index(pos, current.isValid() ? current.column() : 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

// Carries the view's current row to the dataset, the opposite way to syncSelection.
void DataSetModel::onCurrentRowChanged(const QModelIndex &current)
{
    if (m_syncing || !m_dataSet || !current.isValid())
        return;
    const int row = current.row();
    if (row >= m_dataSet->recordCount() || m_dataSet->recNo() == row + 1)
        return;
    // While this is set, the cursorMoved caused by setRecNo does not touch the selection in the
    // middle of the move.
    m_syncing = true;
    // Moving posts a pending edit, whose change handlers may fail.
    if (const std::exception_ptr failure = detail::failureOf([&] { m_dataSet->setRecNo(row + 1); }))
        Q_EMIT writeFailed(failure);
    // Must be cleared before syncSelection, which returns at once while it is set. After a failed
    // move that call also takes the view back to the row where the cursor really is.
    m_syncing = false;
    // Posting may have reordered the rows: the view follows the record.
    syncSelection();
}

void DataSetModel::onSelectionChanged()
{
    if (m_syncing || m_followingSelection || !m_selection || !m_dataSet)
        return;
    // A selection of one row that is not the current one (an accessibility tool selects
    // without moving the focus): the current row goes there, by the path a click takes.
    int row = -1;
    // One row may be selected as several ranges of cells, so ranges are accepted as long as each
    // covers the same single row. Rows 3 and 5 together, or a range from 3 to 5, end the search,
    // and an empty selection leaves row at -1.
    for (const QItemSelectionRange &range : m_selection->selection()) {
        if (range.top() != range.bottom() || (row >= 0 && range.top() != row))
            return;
        row = range.top();
    }
    const QModelIndex current = m_selection->currentIndex();
    if (row < 0 || row >= m_rowCount || (current.isValid() && current.row() == row))
        return;
    // Stops the selection change made below from entering this method again. m_syncing would not
    // do, because onCurrentRowChanged must still run to move the dataset's cursor.
    const QScopedValueRollback following(m_followingSelection, true);
    m_selection->setCurrentIndex(index(row, current.isValid() ? current.column() : 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// For a lookup column the field's own value is only the key, and the result comes from the source.
QVariant DataSetModel::cellValue(int row, const BoundColumn &c) const
{
    const QVariant own = m_dataSet ? m_dataSet->valueAt(row, c.field) : QVariant();
    if (!c.def.lookup)
        return own;
    return detail::lookupValue(c.source.data(), c.lookupKey, c.lookupResult, own);
}

// The format function gets the raw value and takes precedence; without it the value is written as
// its field's type requires, for a lookup the type of the result field. The column's text hook
// comes last and has the final say, so it can also fill a column that has no field.
QString DataSetModel::text(int row, int column) const
{
    if (!m_dataSet || row < 0 || row >= m_dataSet->recordCount() || column < 0 || column >= m_columns.size())
        return QString();
    const BoundColumn &c = m_columns[column];
    const QVariant value = cellValue(row, c);
    QString text;
    if (c.def.format) {
        text = c.def.format(value);
    } else if (c.def.lookup) {
        text = c.source ? plainText(value, c.source->field(c.lookupResult).type()) : QString();
    } else if (c.field >= 0) {
        text = plainText(value, m_dataSet->field(c.field).type());
    }
    return c.def.text ? c.def.text(row, text) : text;
}

// Adds up the values the column shows, so a lookup column sums its results, not its keys. The
// values "2", null, "abc" and 3.5 give 5.5. Each call walks all visible records, with a search in
// the source for each lookup.
double DataSetModel::columnSum(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size())
        return 0;
    const BoundColumn &c = m_columns[column];
    double sum = 0;
    const int rows = m_dataSet->recordCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant v = cellValue(row, c);
        if (!v.isValid())
            continue;
        try {
            sum += toStorage(v, FieldType::Float, c.def.field).toDouble();
        } catch (const zd::Exception &) {
            // a text that is not a number adds nothing
        }
    }
    return sum;
}

// A footer format receives a double for a sum and an int for a count. Without a dataset both are
// zero.
QString DataSetModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const Column &def = m_columns[column].def;
    switch (def.footer) {
    case Footer::None:
        return QString();
    case Footer::Sum: {
        const double sum = columnSum(column);
        return def.footerFormat ? def.footerFormat(QVariant(sum))
                                : plainText(QVariant(sum), FieldType::Float);
    }
    case Footer::Count: {
        const int count = m_dataSet ? m_dataSet->recordCount() : 0;
        return def.footerFormat ? def.footerFormat(QVariant(count)) : QString::number(count);
    }
    }
    return QString();
}

// Returns the count the views were told, not recordCount(), which may run ahead while controls are
// disabled. Qt requires it to change only between a begin and an end call. A valid parent has no
// children, as the table is flat.
int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // While the dataset's controls are disabled its rows may be fewer than the views know.
    if (!index.isValid() || !m_dataSet || index.row() >= m_dataSet->recordCount())
        return QVariant();
    const BoundColumn &c = m_columns[index.column()];
    try {
        switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::EditRole:
            // The field's own stored value, so in a lookup column an editor gets the key, which is
            // also what setData writes.
            return m_dataSet->valueAt(index.row(), c.field);
        // The same stored value as plain text, without the column's format or text hook.
        case EditTextRole:
            return c.field >= 0
                       ? plainText(m_dataSet->valueAt(index.row(), c.field), m_dataSet->field(c.field).type())
                       : QString();
        case Qt::TextAlignmentRole:
            // Zero means no alignment was chosen, and the invalid value leaves it to the view.
            return c.def.alignment ? QVariant(int(c.def.alignment)) : QVariant();
        case Qt::AccessibleTextRole:
            return m_accessibleTextHook ? QVariant(m_accessibleTextHook(index.row(), index.column()))
                                        : QVariant();
        case Qt::DecorationRole:
            return c.def.decoration ? c.def.decoration(cellValue(index.row(), c)) : QVariant();
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            const std::optional<CellStyle> style = cellStyle(index);
            return style ? cellStyleData(*style, role) : QVariant();
        }
        default:
            return QVariant();
        }
    } catch (const std::exception &e) {
        // Painting must go on; a hook that fails shows an empty cell.
        qWarning("dataset model: %s", e.what());
        return QVariant();
    }
}

// The hook's last argument tells whether the row is the cursor's. Exceptions are caught here as
// well as in data(), because multiData calls this method directly.
std::optional<CellStyle> DataSetModel::cellStyle(const QModelIndex &index) const
{
    if (!m_styleHook || !index.isValid() || !m_dataSet || index.row() >= m_dataSet->recordCount())
        return std::nullopt;
    try {
        return m_styleHook(index.row(), index.column(), index.row() == m_dataSet->recNo() - 1);
    } catch (const std::exception &e) {
        qWarning("dataset model: %s", e.what());
        return std::nullopt;
    }
}

// Calls the style hook at most once per cell and request, where asking data() for each look role
// would call it three times.
void DataSetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    // A view asks for the three look roles of every cell it paints.
    std::optional<CellStyle> style;
    // Kept apart from style, since an empty style is a valid answer of the hook and must not cause
    // another call.
    bool styled = false;
    for (QModelRoleData &roleData : roleDataSpan) {
        const int role = roleData.role();
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole) {
            roleData.setData(data(index, role));
            continue;
        }
        if (!styled) {
            style = cellStyle(index);
            styled = true;
        }
        roleData.setData(style ? cellStyleData(*style, role) : QVariant());
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns[section].def.caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A column without a field of its own is never editable, whatever its definition says, as there is
// nowhere to store the value.
Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const BoundColumn &c = m_columns[index.column()];
    if (c.def.editable && c.field >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// A failure reaches the user through writeFailed and a false result, not as an exception: "abc"
// typed into an Integer column is refused by toStorage before the cursor moves. No dataChanged is
// emitted here, because the dataset's own signals bring the notice through connectDataSet.
bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_dataSet || index.row() >= m_dataSet->recordCount())
        return false;
    const BoundColumn &c = m_columns[index.column()];
    if (!c.def.editable || c.field < 0)
        return false;
    const std::exception_ptr failure =
        detail::failureOf([&] { detail::writeValue(*m_dataSet, index.row(), c.field, value); });
    if (failure)
        Q_EMIT writeFailed(failure);
    return !failure;
}

} // namespace data
