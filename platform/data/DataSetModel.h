#pragma once

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class QItemSelectionModel;

namespace data {

// A Windows colour value, 0x00BBGGRR (15658734 = RGB 238, 238, 238).
using TColor = std::uint32_t;
constexpr TColor tcolorFromRgb(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
// The colour of a TColor value; an invalid QColor for the system-colour range (high byte set).
QColor colorFromTColor(TColor color);

// The named colours the screens use.
constexpr TColor kBlack = 0;
constexpr TColor kWhite = tcolorFromRgb(255, 255, 255);
constexpr TColor kSilver = tcolorFromRgb(192, 192, 192);
constexpr TColor kRed = tcolorFromRgb(255, 0, 0);

// The look of a cell: colours and font weight; unset parts keep the view's default.
struct CellStyle
{
    std::optional<TColor> background;
    std::optional<TColor> foreground;
    bool bold = false;
};

// The data of `role` (background, foreground, font) that a cell style gives; null otherwise.
QVariant cellStyleData(const CellStyle &style, int role);

// The text an editor starts from: the field's plain text (no display format), "" for an unbound
// cell. Both dataset models answer it.
constexpr int EditTextRole = Qt::UserRole + 1;

// Display text of a value. The default (an empty function) is the field's plain text.
using Formatter = std::function<QString(const QVariant &value)>;

// Shows a field of another dataset: the first visible record of `source` whose `keyField`
// equals the cell's own value, its `resultField`. No match, or a source that is gone, shows
// nothing. The source is watched: its changes repaint the column.
struct Lookup
{
    DataSet *source = nullptr;
    QString keyField;
    QString resultField;

    // By the source's keys, refused as DataSet::field(const FieldKey &) refuses.
    static Lookup byKeys(DataSet &source, const FieldKey &keyField, const FieldKey &resultField)
    {
        return {&source, source.field(keyField).name(), source.field(resultField).name()};
    }
};

// A table model over a dataset: one row per visible record, in the dataset's order, one column
// per Column. The dataset's cursor and the view's current row follow each other once a
// selection model is attached. Model signals follow the dataset's: rows inserted, removed and
// moved by append/cancel/post, dataChanged for every write (whole row, since hooks may read
// other fields), a reset for copyFrom, empty, filter and index changes, and nothing while the
// dataset's controls are disabled: when they are enabled again, dataChanged for the rows whose
// values were rewritten, or one reset after a change of the rows as a whole. A dataset or lookup
// source destroyed before the model leaves it empty (or the column blank); the model never
// reads a destroyed dataset.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Footer
    {
        None,
        Sum,
        Count
    };

    struct Column
    {
        Column(QString field = QString(), QString caption = QString())
            : field(std::move(field)), caption(std::move(caption))
        {}

        // The dataset field shown (the lookup's own key for a lookup column); empty for an unbound
        // column, which shows nothing of its own and is never written (a button column, say).
        QString field;
        QString caption;  // header text
        Formatter format; // of the value, or of the looked-up value
        std::optional<Lookup> lookup;
        // Replaces the formatted text of a row (for texts built from several fields).
        std::function<QString(int row, const QString &text)> text;
        // DecorationRole of a value (an icon for a state code, say).
        std::function<QVariant(const QVariant &value)> decoration;
        Qt::Alignment alignment = {};
        bool editable = false;
        Footer footer = Footer::None;
        Formatter footerFormat; // of the sum (a double) or the count (an int)
    };

    // The style of a cell, or nullopt for the view's default. `current`: the row is the
    // dataset's current record.
    using StyleHook = std::function<std::optional<CellStyle>(int row, int column, bool current)>;
    // What a screen reader reads in a cell in place of its text (a button drawn in the cell reads
    // its caption); an empty text leaves the cell's own.
    using AccessibleTextHook = std::function<QString(int row, int column)>;

    // Throws zd::Exception when a column names a field that the dataset (or the lookup source)
    // does not have.
    DataSetModel(DataSet *dataSet, QList<Column> columns, QObject *parent = nullptr);
    ~DataSetModel() override;

    DataSet *dataSet() const { return m_dataSet; }
    // Shows another dataset with the same columns (a form whose callers choose what its grid
    // shows). Throws zd::Exception, changing nothing, when the dataset lacks a column's field.
    void setDataSet(DataSet *dataSet);
    const Column &column(int column) const { return m_columns.at(column).def; }
    int columnOf(const QString &field) const; // first column on the field, -1 when none

    void setColumnCaption(int column, const QString &caption);
    void setColumnEditable(int column, bool editable);
    void setStyleHook(StyleHook hook);
    void setAccessibleTextHook(AccessibleTextHook hook) { m_accessibleTextHook = std::move(hook); }

    // Keeps the dataset's cursor and this selection model's current row in step, both ways; a
    // selection of one other row, however made, makes that row the current one.
    void attachSelectionModel(QItemSelectionModel *selectionModel);

    QString text(int row, int column) const; // the display text of a cell
    double columnSum(int column) const;      // sum of the column's field, nulls skipped
    QString footerText(int column) const;    // empty for Footer::None

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // As data() for each role, with one call of the style hook per cell.
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes the value into the row's record at once (edit, assign, post). A failure, a bad
    // value or one thrown by a change handler, returns false and goes to writeFailed.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void footerChanged();
    // A write, or a move of the cursor that the selection asked for (it posts a pending edit),
    // failed: the view reports it, the model shows nothing.
    void writeFailed(std::exception_ptr failure);

private:
    struct BoundColumn
    {
        Column def;
        int field = -1;     // in the dataset
        int lookupKey = -1; // in the lookup source
        int lookupResult = -1;
        QPointer<DataSet> source;
    };

    void connectDataSet();
    void detachDataSet();
    void onReset();
    void onRecordsChanged(const std::vector<int> &positions);
    void onCursorMoved(int oldPos, int newPos);
    void onSourceChanged(const DataSet *source);
    void onSourceDestroyed(const DataSet *source);
    void rowChanged(int pos);
    void syncSelection();
    void onCurrentRowChanged(const QModelIndex &current);
    void onSelectionChanged();
    QVariant cellValue(int row, const BoundColumn &c) const;
    std::optional<CellStyle> cellStyle(const QModelIndex &index) const; // nullopt also on a failing hook

    QPointer<DataSet> m_dataSet;
    QList<BoundColumn> m_columns;
    StyleHook m_styleHook;
    AccessibleTextHook m_accessibleTextHook;
    QPointer<QItemSelectionModel> m_selection;
    int m_rowCount = 0; // as the views know it; the dataset may be ahead while controls are off
    int m_pendingMoveFrom = -1;
    bool m_syncing = false;
    bool m_followingSelection = false;
};

} // namespace data
