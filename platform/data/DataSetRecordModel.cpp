/*
 * Presents a dataset's current record as a table of caption and value cells. The constructor
 * resolves field names to indexes and wires the signals of the dataset and its lookup sources to
 * one slot, which announces the whole table as changed. Views then ask for cells again, and each
 * read goes through the item lookup to the record under the cursor, so no values are cached here.
 * Writes go straight to the dataset, whose own signals bring the repaint.
 */
#include "platform/data/DataSetRecordModel.h"

#include "platform/data/ModelSupport.h"
#include "platform/sys/Exception.h"

#include <QFont>
#include <QtDebug>
#include <algorithm>

namespace data {

// Binds names to indexes first and connects signals only afterwards, so a name that is refused
// throws before any connection exists. With a null dataset the field indexes stay -1 and the
// values show empty.
DataSetRecordModel::DataSetRecordModel(DataSet *dataSet, QList<Row> rows, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    // Holds each lookup source once, even when several items share it; otherwise one change in
    // that source would repaint the table once per item.
    QList<DataSet *> sources;
    for (Row &row : rows) {
        BoundRow bound;
        bound.name = row.name;
        bound.category = row.category;
        for (Item &item : row.items) {
            BoundItem b;
            if (dataSet && !item.field.isEmpty())
                b.field = dataSet->fieldIndex(item.field);
            if (item.lookup) {
                const Lookup &l = *item.lookup;
                if (!l.source)
                    throw zd::Exception(
                        QStringLiteral("Не задан набор данных подстановки для поля «%1»").arg(item.field));
                b.lookupKey = l.source->fieldIndex(l.keyField);
                b.lookupResult = l.source->fieldIndex(l.resultField);
                b.source = l.source;
                if (!sources.contains(l.source))
                    sources.append(l.source);
            }
            // The move comes last because the lookup reference above points into this item.
            b.def = std::move(item);
            bound.items.append(std::move(b));
        }
        // The widest row sets the table's width: a row of three items gives 6 columns, one of a
        // single item gives 2. A category without items still needs 1 column for its caption.
        m_columns =
            std::max(m_columns, std::max(int(bound.items.size()) * 2, bound.category.isEmpty() ? 0 : 1));
        m_rows.append(std::move(bound));
    }

    // The slot takes no arguments, so the positions the signals carry are dropped: a cursor move
    // or a write by a hook can alter several cells at once.
    if (m_dataSet) {
        DataSet *ds = m_dataSet.data();
        connect(ds, &DataSet::reset, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::rowInserted, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::rowRemoved, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::rowMoved, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::valueChanged, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::recordsChanged, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::cursorMoved, this, &DataSetRecordModel::valuesChanged);
        connect(ds, &DataSet::aboutToBeDestroyed, this, [this] {
            // The pointer must still be set for the disconnect, and must be null before the
            // repaint, so that views asking for values again get empty ones instead of reading a
            // dying dataset.
            disconnect(m_dataSet.data(), nullptr, this, nullptr);
            m_dataSet = nullptr;
            valuesChanged();
        });
    }
    for (DataSet *source : sources) {
        connect(source, &DataSet::reset, this, &DataSetRecordModel::valuesChanged);
        connect(source, &DataSet::valueChanged, this, &DataSetRecordModel::valuesChanged);
        connect(source, &DataSet::recordsChanged, this, &DataSetRecordModel::valuesChanged);
        connect(source, &DataSet::rowInserted, this, &DataSetRecordModel::valuesChanged);
        connect(source, &DataSet::rowRemoved, this, &DataSetRecordModel::valuesChanged);
        connect(source, &DataSet::rowMoved, this, &DataSetRecordModel::valuesChanged);
        connect(source, &DataSet::aboutToBeDestroyed, this, [this, source] {
            // Clears the source in each item that uses it before the repaint, which leaves those
            // lookup cells blank.
            for (BoundRow &row : m_rows) {
                for (BoundItem &item : row.items) {
                    if (item.source == source)
                        item.source = nullptr;
                }
            }
            disconnect(source, nullptr, this, nullptr);
            valuesChanged();
        });
    }
}

DataSetRecordModel::~DataSetRecordModel() = default;

void DataSetRecordModel::valuesChanged()
{
    // Without rows or columns the corner indexes below would be invalid.
    if (m_rows.isEmpty() || m_columns == 0)
        return;
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_columns - 1));
}

// With duplicate names the first row wins.
int DataSetRecordModel::rowOf(const QString &name) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name == name)
            return i;
    }
    return -1;
}

// The row must exist. The empty role list tells views that anything may have changed, as
// editability shows in the flags and not in a data role.
void DataSetRecordModel::setRowEditable(int row, bool editable)
{
    m_rows[row].editable = editable;
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1), {});
}

void DataSetRecordModel::setRowStyle(int row, std::optional<CellStyle> style)
{
    m_rows[row].style = style;
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

// Maps a cell to its item: column 5 gives item 5 / 2 = 2, and the odd column marks its value.
// Returns null for cells beyond a shorter row's items and for category rows, and then leaves
// isValue untouched.
const DataSetRecordModel::BoundItem *DataSetRecordModel::itemAt(const QModelIndex &index, bool *isValue) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return nullptr;
    const BoundRow &row = m_rows[index.row()];
    const int item = index.column() / 2;
    if (item >= row.items.size())
        return nullptr;
    *isValue = index.column() % 2 == 1;
    return &row.items[item];
}

QVariant DataSetRecordModel::itemValue(const BoundItem &item) const
{
    if (!m_dataSet || m_dataSet->isEmpty())
        return QVariant();
    // recNo() counts from 1 while valueAt() counts from 0, hence the - 1 here and in the other
    // reads and writes.
    const QVariant own = m_dataSet->valueAt(m_dataSet->recNo() - 1, item.field);
    if (!item.def.lookup)
        return own;
    // The field's own value serves as the key searched for in the source.
    return detail::lookupValue(item.source.data(), item.lookupKey, item.lookupResult, own);
}

QString DataSetRecordModel::text(int row, int item) const
{
    if (row < 0 || row >= m_rows.size() || item < 0 || item >= m_rows[row].items.size())
        return QString();
    const BoundItem &b = m_rows[row].items[item];
    const QVariant value = itemValue(b);
    // A formatter takes precedence and also runs when there is no record, so it has to cope with a
    // null value.
    if (b.def.format)
        return b.def.format(value);
    // The plain text follows the type of the result field, not that of the key.
    if (b.def.lookup)
        return b.source ? plainText(value, b.source->field(b.lookupResult).type()) : QString();
    return m_dataSet && b.field >= 0 ? plainText(value, m_dataSet->field(b.field).type()) : QString();
}

int DataSetRecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataSetRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DataSetRecordModel::data(const QModelIndex &index, int role) const
{
    bool isValue = false;
    const BoundItem *item = itemAt(index, &isValue);
    if (!item) {
        const bool categoryCaption = index.isValid() && index.column() == 0 && isCategory(index.row());
        return categoryCaption && role == Qt::DisplayRole ? QVariant(m_rows[index.row()].category)
                                                          : QVariant();
    }
    // Formatters can throw, and an exception must not travel through Qt's view code; the cell is
    // logged and left blank instead.
    try {
        if (!isValue)
            return role == Qt::DisplayRole ? QVariant(item->def.caption) : QVariant();
        const BoundRow &row = m_rows[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column() / 2);
        // Editors get the raw field value, which for a lookup item is the key and not the text
        // shown.
        case Qt::EditRole:
            return m_dataSet && !m_dataSet->isEmpty()
                       ? m_dataSet->valueAt(m_dataSet->recNo() - 1, item->field)
                       : QVariant();
        case EditTextRole:
            if (!m_dataSet || m_dataSet->isEmpty() || item->field < 0)
                return QString();
            return plainText(m_dataSet->valueAt(m_dataSet->recNo() - 1, item->field),
                             m_dataSet->field(item->field).type());
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole:
            // Caption cells have already returned above, so the row style reaches value cells
            // only.
            return row.style ? cellStyleData(*row.style, role) : QVariant();
        default:
            return QVariant();
        }
    } catch (const std::exception &e) {
        qWarning("dataset record model: %s", e.what());
        return QVariant();
    }
}

Qt::ItemFlags DataSetRecordModel::flags(const QModelIndex &index) const
{
    bool isValue = false;
    const BoundItem *item = itemAt(index, &isValue);
    // A category caption is enabled but cannot be selected; the unused cells beside it or past a
    // short row get no flags.
    if (!item)
        return index.isValid() && index.column() == 0 && isCategory(index.row()) ? Qt::ItemIsEnabled
                                                                                 : Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isValue && m_rows[index.row()].editable && item->field >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// Refusals at the first check return false silently; only a write that throws also emits
// writeFailed. For a lookup item the value written is the key.
bool DataSetRecordModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    bool isValue = false;
    const BoundItem *item = itemAt(index, &isValue);
    if (role != Qt::EditRole || !item || !isValue || item->field < 0 || !m_rows[index.row()].editable ||
        !m_dataSet || m_dataSet->isEmpty())
        return false;
    const int field = item->field;
    const std::exception_ptr failure =
        detail::failureOf([&] { detail::writeValue(*m_dataSet, m_dataSet->recNo() - 1, field, value); });
    if (failure)
        Q_EMIT writeFailed(failure);
    return !failure;
}

} // namespace data
