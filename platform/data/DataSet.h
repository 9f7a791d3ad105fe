#pragma once

#include "platform/data/FieldKey.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace data {

class DataSet;

enum class FieldType
{
    Integer,
    Float,
    String,
    DateTime
};

// Values are held as QVariant: Integer as int, Float as double, String as QString, DateTime as a
// day count (double, see platform/sys/DayCount.h). An invalid QVariant is null. An empty string
// is stored as null, so "" and null read the same.
//
// Conversions (used by every typed read and write); texts go through platform/sys/Formats.h
// with the user's regional formats, as the original platform's AsString did:
// - to Integer: integers in 32-bit range, integral doubles, texts that StrToInt reads; an empty
//   text is null;
// - to Float: numbers, texts that StrToFloat reads (regional decimal separator, no groups);
// - to String: texts; integers in decimal, floats as FloatToStr writes them;
// - to DateTime: numbers (day counts), QDateTime and QDate values; as text, DateTimeToStr.
// Anything else throws zd::Exception naming the field. Typed reads of null give 0 / "" / 0.0.

// Converts `value` to the storage form of `type` (null stays null); throws zd::Exception
// naming `fieldName` when it cannot.
QVariant toStorage(const QVariant &value, FieldType type, const QString &fieldName);
// Plain text of a stored value of `type`: what Field::asString gives ("" for null).
QString plainText(const QVariant &stored, FieldType type);

// Keeps a field's change handler detached while it lives (nests; see Field::detachOnChange).
class HandlerDetach
{
public:
    HandlerDetach() = default;
    HandlerDetach(HandlerDetach &&other) noexcept = default;
    HandlerDetach &operator=(HandlerDetach &&other) noexcept;
    HandlerDetach(const HandlerDetach &) = delete;
    HandlerDetach &operator=(const HandlerDetach &) = delete;
    ~HandlerDetach();

private:
    friend class Field;
    explicit HandlerDetach(std::shared_ptr<int> count);
    std::shared_ptr<int> m_count; // the field's detach count, shared so a late guard is harmless
};

// A typed column of a dataset, read and written on the dataset's current record. Field objects
// live as long as their dataset and keep their identity across copyFrom and empty.
class Field
{
public:
    using ChangeHandler = std::function<void(Field &)>;

    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    const QString &name() const { return m_name; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; } // declared string length: metadata, never enforced
    int index() const { return m_index; }
    DataSet &dataSet() const { return *m_dataSet; }

    // Current record; an empty dataset reads as null.
    QVariant value() const;
    bool isNull() const { return !value().isValid(); }
    std::int32_t asInteger() const;
    double asFloat() const;
    QString asString() const;
    double asDateTime() const;

    // Writes need the dataset in edit or insert state (zd::Exception otherwise). Every write,
    // even of an equal value, runs the change handler unless it is detached.
    void setValue(const QVariant &value);
    void setAsInteger(std::int32_t value) { setValue(QVariant(value)); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsString(const QString &value) { setValue(QVariant(value)); }
    void setAsDateTime(double dayCount);
    void clear() { setValue(QVariant()); }

    // The one change handler of the field (an empty function removes it). It runs after the
    // value is stored; an exception it throws propagates out of the write.
    void setOnChange(ChangeHandler handler);
    // Detaches the handler until the returned guard is destroyed, also when the scope is left
    // by an exception. Guards nest.
    [[nodiscard]] HandlerDetach detachOnChange();

private:
    friend class DataSet;
    Field(DataSet *dataSet, QString name, FieldType type, int size, int index);
    void runChangeHandler();

    DataSet *m_dataSet;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_index;
    ChangeHandler m_onChange;
    std::shared_ptr<int> m_detached = std::make_shared<int>(0);
};

// A read-only view of one record, for filters and the views' hooks.
class Record
{
public:
    Record(const DataSet &dataSet, int storageRow) : m_dataSet(&dataSet), m_row(storageRow) {}

    QVariant value(int field) const;            // null when out of range
    QVariant value(const QString &field) const; // throws zd::Exception for an unknown field
    bool isNull(const QString &field) const { return !value(field).isValid(); }
    std::int32_t asInteger(const QString &field) const;
    double asFloat(const QString &field) const;
    QString asString(const QString &field) const;
    // By key, refused as DataSet::field(const FieldKey &) refuses.
    QVariant value(const FieldKey &key) const;
    std::int32_t asInteger(const FieldKey &key) const;
    double asFloat(const FieldKey &key) const;
    QString asString(const FieldKey &key) const;

private:
    const DataSet *m_dataSet;
    int m_row;
};

// An in-memory table of typed records with one cursor, which the views attached to it share.
//
// Ordering: records are kept in insertion order unless an index is active; an index orders by
// its fields ascending, nulls first, equal keys in insertion order. Filtering hides records for
// which the predicate is false. Positions (recNo, the views' rows) count the visible records.
//
// Notifications: the signals below tell the views what changed. While controls are disabled
// (nested disableControls/enableControls) none is emitted. The last enableControls emits one
// reset when the stretch changed the records as a whole (an insert, a removal, a move by the
// index, copyFrom, empty, a filter or index change). When it only rewrote values of records in
// place it emits one recordsChanged with those records, then a cursorMoved when the cursor ends
// on another record than where it stood when controls were disabled: a cursor walk that comes
// back, as a per-second rewrite of a column does, is not seen by the views.
//
// Threads: a dataset belongs to one thread at a time. copyFrom reads the source without
// changing it; the copy shares the source's values through Qt's implicit sharing, which is safe
// once the call has returned even if the source is refilled on its own thread afterwards.
class DataSet : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Browse,
        Edit,
        Insert
    };
    using Filter = std::function<bool(const Record &)>;

    explicit DataSet(const QString &name = QString(), QObject *parent = nullptr);
    ~DataSet() override;

    QString name() const { return objectName(); }

    // Structure. Fields can be added while the dataset holds no record.
    Field &addField(const QString &name, FieldType type, int size = 0);
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const;                 // throws zd::Exception when out of range
    Field *findField(const QString &name) const;   // case-insensitive; nullptr when absent
    Field &fieldByName(const QString &name) const; // throws zd::Exception when absent
    int fieldIndex(const QString &name) const;     // throws zd::Exception when absent

    // Fields by key. The first field added by key gives the dataset the key's shape; a field
    // added by a key of another shape, and a key of another shape read, throw zd::Exception (a
    // programming error, never a silent wrong field), as does a key whose field this dataset
    // lacks (shapes differ a little between screens).
    Field &addField(const FieldKey &key, FieldType type, int size = 0);
    Field &field(const FieldKey &key) const
    {
        const std::size_t slot = std::size_t(key.slot());
        if (slot < m_keyFields.size() && m_keyFields[slot] >= 0)
            return *m_fields[std::size_t(m_keyFields[slot])];
        refuseKey(key);
    }
    const Shape *shape() const { return m_shape; }

    // Cursor. bof/eof as usual: first() sets bof, last() sets eof, next() past the last record
    // sets eof and stays on it, prior() before the first sets bof. Moving posts a pending edit.
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int recNo() const { return m_pos + 1; } // 1-based; 0 when empty
    void setRecNo(int recNo);               // ignored when out of range
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    // Editing. edit() on an empty dataset appends (as the original platform did). post() puts
    // the record in its place in the active index and drops it from view when the filter
    // rejects it. cancel() restores the record (or removes the appended one).
    State state() const { return m_state; }
    void append();
    void edit();
    void post();
    void cancel();

    // Makes room for `records` records in all, so that appending that many allocates only the
    // records themselves (a reader that knows its row count). Changes nothing else.
    void reserve(int records);

    // Removes every record. No change handler runs.
    void empty();
    // Replaces the records with every record of `source` (filtered ones too), matching fields
    // by name; each field of this dataset must exist in the source with the same type (extra
    // source fields are ignored), else zd::Exception and nothing changes. A pending edit here is
    // dropped, no change handler runs and the cursor goes to the first record.
    void copyFrom(const DataSet &source);

    // Searching among the visible records, first match in view order. `fieldNames` is a
    // ";"-separated list; values are compared after conversion to each field's type (a value
    // that does not convert matches nothing). find() leaves the cursor alone and returns the
    // 0-based position or -1; locate() moves to the match and leaves the cursor where it was
    // when there is none.
    int find(const QString &fieldNames, const QVariantList &values,
             Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    int find(int field, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool locate(const QString &fieldNames, const QVariantList &values,
                Qt::CaseSensitivity cs = Qt::CaseSensitive);
    int find(const FieldKey &key, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool locate(const FieldKey &key, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Indexes. setIndexFieldNames("NumLot; IdGood") activates an ad-hoc index; named indexes are
    // declared with addIndex and activated with setIndexName; an empty name or list restores
    // insertion order. The cursor stays on its record.
    void addIndex(const QString &name, const QString &fieldNames);
    void setIndexName(const QString &name);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString &fieldNames);
    QString indexFieldNames() const { return m_indexFieldNames; }
    // Exact match on the first values.size() fields of the active index (zd::Exception when no
    // index is active); moves the cursor and returns true, or leaves it and returns false.
    bool findKey(const QVariantList &values);

    // Filtering. Turning it on or changing the predicate while on goes to the first record.
    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Random access by visible position, without moving the cursor (for the views).
    QVariant valueAt(int pos, int field) const;
    Record recordAt(int pos) const; // throws zd::Exception when out of range

Q_SIGNALS:
    void rowAboutToBeInserted(int pos);
    void rowInserted(int pos);
    void rowAboutToBeRemoved(int pos);
    void rowRemoved(int pos);
    void rowAboutToBeMoved(int from, int to); // `to`: the position after the move
    void rowMoved(int from, int to);
    void valueChanged(int pos, int field); // field -1: the whole record
    // Values of the records at `positions` (ascending, each once) changed while controls were
    // disabled.
    void recordsChanged(const std::vector<int> &positions);
    void cursorMoved(int oldPos, int newPos);
    void reset(); // contents, order or filter changed as a whole
    void aboutToBeDestroyed();

private:
    friend class Field;
    friend class Record;
    using Row = QList<QVariant>;

    [[noreturn]] void refuseKey(const FieldKey &key) const;
    bool locateAt(int pos);
    const QVariant &storedValue(int storageRow, int field) const;
    QVariant currentValue(int field) const;
    void setCurrentValue(int field, QVariant value);
    std::vector<int> resolveFields(const QString &fieldNames) const;
    int compareRows(int a, int b) const;
    bool accepts(int storageRow) const;
    void rebuildView(int keepStorageRow);
    void browseMode();
    void moveTo(int pos, bool bof, bool eof);
    void emitCursor(int oldPos, bool force = false);
    int positionOf(int storageRow) const;
    void changedWhileDisabled(int pos);
    void reshapedWhileDisabled();
    int matchRow(const std::vector<int> &fields, const QVariantList &values, Qt::CaseSensitivity cs,
                 int from) const;

    std::vector<std::unique_ptr<Field>> m_fields;
    const Shape *m_shape = nullptr; // set by the first field added by key
    std::vector<int> m_keyFields;   // by key slot: the field's index, -1 for none
    QList<Row> m_rows;              // storage, in insertion order
    std::vector<int> m_view;        // visible records in order: indexes into m_rows
    int m_pos = -1;                 // cursor: index into m_view
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Browse;
    // The values edit() has overwritten so far, as they were before it, for cancel(): saving
    // only what changes leaves the record unshared, so writing one cell copies no other.
    std::vector<std::pair<int, QVariant>> m_saved;

    struct IndexDef
    {
        QString name;
        QString fieldNames;
    };
    std::vector<IndexDef> m_indexDefs;
    QString m_indexName;
    QString m_indexFieldNames;
    std::vector<int> m_indexFields;

    Filter m_filter;
    bool m_filtered = false;

    int m_disableCount = 0;
    bool m_reshaped = false;    // the records changed as a whole while controls were disabled
    std::vector<int> m_changed; // else: positions whose values changed (repeats until compacted)
    int m_posAtDisable = -1;
};

// Disables a dataset's controls for its lifetime, so that they are enabled again in every case.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(DataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.disableControls(); }
    ~ControlsDisabled() { m_dataSet.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    DataSet &m_dataSet;
};

} // namespace data
