#pragma once

#include "platform/data/DataSetModel.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace data {

// The current record of a dataset as rows of caption and value (a card). A row shows one or
// more fields side by side: item k of a row is in columns 2k (caption) and 2k + 1 (value).
// The rows are fixed; every change of the dataset (a write, a cursor move, a reset; once when
// its controls are enabled again) repaints the values. An empty dataset, or one destroyed
// before the model, shows captions with empty values.
class DataSetRecordModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Item
    {
        Item(QString field = QString(), QString caption = QString())
            : field(std::move(field)), caption(std::move(caption))
        {}

        QString field; // empty: an unbound item, a caption with no value
        QString caption;
        Formatter format;             // default: the field's plain text
        std::optional<Lookup> lookup; // shows a field of another dataset, keyed by this field
    };
    struct Row
    {
        QString name; // for rowOf()
        QList<Item> items;
        // A category row has no items: it shows this caption in its first column and groups
        // the rows below it.
        QString category{};
    };

    // Throws zd::Exception when an item names a field that the dataset (or the lookup source)
    // does not have.
    DataSetRecordModel(DataSet *dataSet, QList<Row> rows, QObject *parent = nullptr);
    ~DataSetRecordModel() override;

    DataSet *dataSet() const { return m_dataSet; }
    int rowOf(const QString &name) const; // -1 when none

    // Editable rows accept writes into the current record (posted at once); all start read-only.
    void setRowEditable(int row, bool editable);
    bool rowEditable(int row) const { return m_rows.at(row).editable; }
    // The look of a row's value cells; nullopt for the view's default.
    void setRowStyle(int row, std::optional<CellStyle> style);
    std::optional<CellStyle> rowStyle(int row) const { return m_rows.at(row).style; }

    QString text(int row, int item = 0) const; // display text of a value cell
    bool isCategory(int row) const
    {
        return m_rows.at(row).items.isEmpty() && !m_rows.at(row).category.isEmpty();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // As DataSetModel::setData, on the current record.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void writeFailed(std::exception_ptr failure); // as DataSetModel's

private:
    struct BoundItem
    {
        Item def;
        int field = -1;
        int lookupKey = -1;
        int lookupResult = -1;
        QPointer<DataSet> source;
    };
    struct BoundRow
    {
        QString name;
        QString category;
        QList<BoundItem> items;
        bool editable = false;
        std::optional<CellStyle> style;
    };

    void valuesChanged();
    const BoundItem *itemAt(const QModelIndex &index, bool *isValue) const;
    QVariant itemValue(const BoundItem &item) const;

    QPointer<DataSet> m_dataSet;
    QList<BoundRow> m_rows;
    int m_columns = 0;
};

} // namespace data
