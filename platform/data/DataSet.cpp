/*
 * Keeps records in memory and works on them through one cursor, an optional filter and an optional
 * sort index. Values live in m_rows in storage order, while m_view lists the storage rows that are
 * shown, in display order, and m_pos is a position in m_view, or -1 when there is no current
 * record. A change starts with edit or append, goes through Field::setValue, which converts the
 * value with toStorage and writes it straight into storage, and ends with post or cancel.
 * Navigation, locating, index changes and active filter changes post a pending record first,
 * because posting can move or hide it. Changes are signalled at once, or gathered between
 * disableControls and enableControls and reported together at the end.
 */
#include "platform/data/DataSet.h"

#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace data {

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text);
}

// An unnamed dataset gives an empty string, so the whole clause drops out of the message instead
// of showing empty quotes.
QString inDataSet(const QString &dataSetName)
{
    return dataSetName.isEmpty() ? QString() : QStringLiteral(" в наборе данных %1").arg(quoted(dataSetName));
}

[[noreturn]] void badValue(const QVariant &value, const QString &fieldName)
{
    throw zd::Exception(QStringLiteral("%1 — недопустимое значение для поля %2")
                            .arg(quoted(value.toString()), quoted(fieldName)));
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// Bool is not in the list, so toStorage refuses a boolean for all four field types instead of
// turning it into 0 or 1.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Floats and date-times as text use the user's regional formats, as the original platform's
// AsString did, so that a text written by one part reads back in another.
QString floatText(double value)
{
    return zd::FloatToStr(value, zd::regionalFormats());
}

QString dateTimeText(double dayCount)
{
    return zd::DateTimeToStr(dayCount, zd::regionalFormats());
}

// Empty text counts as null, so a String field never stores an empty string and a search for an
// empty string finds the null cells.
bool isNullValue(const QVariant &v)
{
    if (!v.isValid())
        return true;
    if (isText(v))
        return v.toString().isEmpty();
    return false;
}

// Order of stored values of one type, nulls first.
int compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    const bool aNull = !a.isValid();
    const bool bNull = !b.isValid();
    // Two nulls are equal, and a null against a value gives -1, or 1 the other way round.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    switch (type) {
    case FieldType::Integer: {
        const int x = a.toInt();
        const int y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Float:
    case FieldType::DateTime: {
        // toStorage refuses NaN and infinities given as numbers or text. A NaN would compare as
        // equal to everything here and break the ordering that the sort needs.
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::String:
        // Compares by character code and not by the user's locale, so "Z" sorts before "a".
        return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
    }
    return 0;
}

// A null matches only another null. The case rule applies to String fields alone; the other types
// use the same comparison as the sort.
bool equalValues(const QVariant &a, const QVariant &b, FieldType type, Qt::CaseSensitivity cs)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (type == FieldType::String)
        return QString::compare(a.toString(), b.toString(), cs) == 0;
    return compareValues(a, b, type) == 0;
}

// toStorage that reports failure instead of throwing (search values that do not convert simply
// match nothing).
bool tryStorage(const QVariant &value, FieldType type, QVariant &out)
{
    // The field name is left empty because the message is thrown away with the exception. On
    // failure out keeps its old value.
    try {
        out = toStorage(value, type, QString());
        return true;
    } catch (const zd::Exception &) {
        return false;
    }
}

// Blank parts are skipped, so "a; ;b" gives two names, and a text of separators alone gives an
// empty list, which means no index to setIndexFieldNames and is an error to find.
QStringList splitNames(const QString &fieldNames)
{
    QStringList names;
    for (const QString &part : fieldNames.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace

// Brings a value to the one form its field type is stored in: Integer as int, Float and DateTime
// as double, String as non-empty text, and null as an invalid QVariant. The comparisons, plainText
// and the typed getters rely on this form. A value that does not fit throws through badValue,
// which uses fieldName only for the message.
QVariant toStorage(const QVariant &value, FieldType type, const QString &fieldName)
{
    if (isNullValue(value))
        return QVariant();
    switch (type) {
    case FieldType::Integer: {
        if (value.typeId() == QMetaType::Int)
            return value;
        if (isIntegral(value)) {
            bool ok = false;
            const qlonglong v = value.toLongLong(&ok);
            // A large unsigned value wraps when read as signed: 2^64-1 would become -1 and pass
            // the range test below. It is therefore compared while still unsigned.
            const bool unsignedTooBig =
                (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) &&
                value.toULongLong() > quint64(std::numeric_limits<qint32>::max());
            if (ok && !unsignedTooBig && v >= std::numeric_limits<qint32>::min() &&
                v <= std::numeric_limits<qint32>::max())
                return QVariant(int(v));
            badValue(value, fieldName);
        }
        if (isFloating(value)) {
            const double d = value.toDouble();
            // Only whole numbers in range pass: 3.0 becomes 3, while 3.5 throws instead of being
            // rounded. The range has to be tested before the cast, since casting an out-of-range
            // double to int is undefined.
            if (std::isfinite(d) && std::trunc(d) == d && d >= std::numeric_limits<qint32>::min() &&
                d <= std::numeric_limits<qint32>::max())
                return QVariant(int(d));
            badValue(value, fieldName);
        }
        // Text that does not parse falls through to the badValue after this block.
        if (isText(value)) {
            int v = 0;
            if (zd::TryStrToInt(value.toString(), v))
                return QVariant(v);
        }
        badValue(value, fieldName);
    }
    case FieldType::Float: {
        if (isIntegral(value))
            return QVariant(value.toDouble());
        if (isFloating(value)) {
            const double d = value.toDouble();
            if (std::isfinite(d))
                return QVariant(d);
            badValue(value, fieldName);
        }
        if (isText(value)) {
            double d = 0;
            // The finite test is repeated on the parsed number, so text cannot bring in a value
            // that the numeric branch refuses.
            if (zd::TryStrToFloat(value.toString(), d, zd::regionalFormats()) && std::isfinite(d))
                return QVariant(d);
        }
        badValue(value, fieldName);
    }
    case FieldType::String: {
        if (isText(value))
            return value;
        if (isIntegral(value))
            return QVariant(QString::number(value.toLongLong()));
        if (isFloating(value))
            return QVariant(floatText(value.toDouble()));
        badValue(value, fieldName);
    }
    case FieldType::DateTime: {
        // A number is taken as a day count as it stands. There is no branch for text, so any
        // non-empty text ends in badValue.
        if (isIntegral(value) || isFloating(value)) {
            const double d = value.toDouble();
            if (std::isfinite(d))
                return QVariant(d);
            badValue(value, fieldName);
        }
        // An invalid QDateTime or QDate inside a valid QVariant is not null here; it falls through
        // to the error.
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (dt.isValid())
                return QVariant(zd::dayCountFromDateTime(dt));
        }
        if (value.typeId() == QMetaType::QDate) {
            const QDate d = value.toDate();
            if (d.isValid())
                return QVariant(zd::dayCountFromDate(d));
        }
        badValue(value, fieldName);
    }
    }
    badValue(value, fieldName);
}

// Expects a value already in the stored form for this type. Null gives empty text, which toStorage
// turns back into null.
QString plainText(const QVariant &stored, FieldType type)
{
    if (!stored.isValid())
        return QString();
    switch (type) {
    case FieldType::Integer:
        return QString::number(stored.toInt());
    case FieldType::Float:
        return floatText(stored.toDouble());
    case FieldType::String:
        return stored.toString();
    case FieldType::DateTime:
        return dateTimeText(stored.toDouble());
    }
    return QString();
}

// ---- HandlerDetach ----

HandlerDetach::HandlerDetach(std::shared_ptr<int> count) : m_count(std::move(count))
{
    // The counter is shared with the field, so several holders can overlap, and handlers run again
    // only when the last one is gone. Shared ownership also lets a holder outlive the field.
    ++*m_count;
}

HandlerDetach &HandlerDetach::operator=(HandlerDetach &&other) noexcept
{
    // Gives back this object's own hold before taking over the other's. Without the self check, a
    // move onto itself would lower the count while the hold is still in use.
    if (this != &other) {
        if (m_count)
            --*m_count;
        m_count = std::move(other.m_count);
    }
    return *this;
}

HandlerDetach::~HandlerDetach()
{
    // A moved-from object has an empty pointer and must not lower the count a second time.
    if (m_count)
        --*m_count;
}

// ---- Field ----

Field::Field(DataSet *dataSet, QString name, FieldType type, int size, int index)
    : m_dataSet(dataSet), m_name(std::move(name)), m_type(type), m_size(size), m_index(index)
{}

QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

// Null reads as 0, because an invalid QVariant converts to 0. Other values follow the toStorage
// rules: the text "12" gives 12, but a Float of 2.5 throws.
std::int32_t Field::asInteger() const
{
    return toStorage(value(), FieldType::Integer, m_name).toInt();
}

double Field::asFloat() const
{
    return toStorage(value(), FieldType::Float, m_name).toDouble();
}

QString Field::asString() const
{
    return plainText(value(), m_type);
}

double Field::asDateTime() const
{
    return toStorage(value(), FieldType::DateTime, m_name).toDouble();
}

// Works only in Edit or Insert state. The value is converted before anything is written, so a
// refused value leaves the record as it was. The change handler runs last, after the new value is
// stored, and it runs even if the value is the same as before. A handler that sets this same field
// comes back here unless it holds a detachOnChange result.
void Field::setValue(const QVariant &value)
{
    if (m_dataSet->state() == DataSet::State::Browse)
        throw zd::Exception(
            QStringLiteral("Набор данных %1 не в режиме редактирования").arg(quoted(m_dataSet->name())));
    m_dataSet->setCurrentValue(m_index, toStorage(value, m_type, m_name));
    runChangeHandler();
}

void Field::setAsDateTime(double dayCount)
{
    setValue(QVariant(dayCount));
}

void Field::setOnChange(ChangeHandler handler)
{
    m_onChange = std::move(handler);
}

HandlerDetach Field::detachOnChange()
{
    return HandlerDetach(m_detached);
}

void Field::runChangeHandler()
{
    // The count is above zero while at least one HandlerDetach is alive.
    if (*m_detached > 0 || !m_onChange)
        return;
    // A copy: the handler may replace itself while it runs.
    const ChangeHandler handler = m_onChange;
    handler(*this);
}

// ---- Record ----

QVariant Record::value(int field) const
{
    // An index out of range reads as null, whereas the overload taking a name throws for an
    // unknown field. m_row is a storage row, so sorting or filtering the view does not change
    // which record this is.
    if (field < 0 || field >= m_dataSet->fieldCount())
        return QVariant();
    return m_dataSet->storedValue(m_row, field);
}

QVariant Record::value(const QString &field) const
{
    return value(m_dataSet->fieldIndex(field));
}

std::int32_t Record::asInteger(const QString &field) const
{
    return toStorage(value(field), FieldType::Integer, field).toInt();
}

double Record::asFloat(const QString &field) const
{
    return toStorage(value(field), FieldType::Float, field).toDouble();
}

QString Record::asString(const QString &field) const
{
    // The index is looked up once and used for both the value and its type, which saves a second
    // search by name.
    const int index = m_dataSet->fieldIndex(field);
    return plainText(value(index), m_dataSet->field(index).type());
}

QVariant Record::value(const FieldKey &key) const
{
    return value(m_dataSet->field(key).index());
}

std::int32_t Record::asInteger(const FieldKey &key) const
{
    const Field &f = m_dataSet->field(key);
    return toStorage(value(f.index()), FieldType::Integer, f.name()).toInt();
}

double Record::asFloat(const FieldKey &key) const
{
    const Field &f = m_dataSet->field(key);
    return toStorage(value(f.index()), FieldType::Float, f.name()).toDouble();
}

QString Record::asString(const FieldKey &key) const
{
    const Field &f = m_dataSet->field(key);
    return plainText(value(f.index()), f.type());
}

// ---- FieldKey ----

int FieldKey::assignSlot() const
{
    // Slots are numbered across the whole process, in order of first use, and -1 marks a key that
    // has none yet. DataSet uses the slot as an index into m_keyFields. Relaxed ordering is
    // enough, since the number is the only thing passed between threads. When the exchange fails,
    // it puts the winner's number into expected, so both threads return the same slot.
    static std::atomic<int> next{0};
    int expected = -1;
    const int mine = next.fetch_add(1, std::memory_order_relaxed);
    // Two threads may race for the first use; the loser's number is simply never used.
    return m_slot.compare_exchange_strong(expected, mine, std::memory_order_relaxed) ? mine : expected;
}

// ---- DataSet ----

DataSet::DataSet(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

DataSet::~DataSet()
{
    // Views let go while the dataset is still whole.
    Q_EMIT aboutToBeDestroyed();
}

// Names must be unique without regard to case. Fields can be added only while there are no rows,
// because append gives a row its cells from the field count of that moment. The returned reference
// stays valid when more fields are added, since each Field has its own heap object.
Field &DataSet::addField(const QString &name, FieldType type, int size)
{
    if (findField(name))
        throw zd::Exception(QStringLiteral("Поле %1 уже есть%2").arg(quoted(name), inDataSet(this->name())));
    if (!m_rows.isEmpty())
        throw zd::Exception(QStringLiteral("Нельзя добавить поле %1: набор данных %2 не пуст")
                                .arg(quoted(name), quoted(this->name())));
    const int index = fieldCount();
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, type, size, index)));
    return *m_fields.back();
}

Field &DataSet::addField(const FieldKey &key, FieldType type, int size)
{
    // The first key added ties the dataset to its shape, and keys of another shape are refused
    // before a field is created.
    if (m_shape && m_shape != &key.shape())
        refuseKey(key);
    Field &f = addField(QString(key.name()), type, size);
    // Set only after addField succeeds, so a failed first add leaves the dataset free to take
    // another shape.
    m_shape = &key.shape();
    const std::size_t slot = std::size_t(key.slot());
    // Entries with -1 mark slots that have no field here. If the first key has slot 7, the table
    // grows to 8 entries and the first seven stay -1.
    if (slot >= m_keyFields.size())
        m_keyFields.resize(slot + 1, -1);
    m_keyFields[slot] = f.index();
    return f;
}

// Always throws; the test only picks the message. Differing shapes are reported as a mismatch, and
// a matching shape means that this dataset lacks the field.
void DataSet::refuseKey(const FieldKey &key) const
{
    if (m_shape != &key.shape())
        throw zd::Exception(QStringLiteral("Ключ поля %1 формы %2 не подходит набору данных %3 формы %4")
                                .arg(quoted(QString(key.name())),
                                     quoted(QString::fromLatin1(key.shape().name)), quoted(name()),
                                     quoted(m_shape ? QString::fromLatin1(m_shape->name) : QString())));
    throw zd::Exception(
        QStringLiteral("Поле %1 не найдено%2").arg(quoted(QString(key.name())), inDataSet(name())));
}

Field &DataSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw zd::Exception(QStringLiteral("Нет поля с номером %1%2").arg(index).arg(inDataSet(name())));
    return *m_fields[std::size_t(index)];
}

// Positions count from 0 in the view, but the message shows the record number counted from 1. The
// Record gets the storage row, not the position.
Record DataSet::recordAt(int pos) const
{
    if (pos < 0 || pos >= recordCount())
        throw zd::Exception(QStringLiteral("Нет записи с номером %1%2").arg(pos + 1).arg(inDataSet(name())));
    return Record(*this, m_view[std::size_t(pos)]);
}

Field *DataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (QString::compare(f->name(), name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field &DataSet::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return *f;
    throw zd::Exception(QStringLiteral("Поле %1 не найдено%2").arg(quoted(name), inDataSet(this->name())));
}

int DataSet::fieldIndex(const QString &name) const
{
    return fieldByName(name).index();
}

const QVariant &DataSet::storedValue(int storageRow, int field) const
{
    return m_rows.at(storageRow).at(field);
}

QVariant DataSet::currentValue(int field) const
{
    if (m_pos < 0)
        return QVariant();
    return m_rows.at(m_view[std::size_t(m_pos)]).at(field);
}

void DataSet::setCurrentValue(int field, QVariant value)
{
    // Needs a current record, which Field::setValue ensures by refusing Browse state. Writing
    // through the non-const operator detaches rows shared by copyFrom, so the other dataset keeps
    // its values.
    QVariant &cell = m_rows[m_view[std::size_t(m_pos)]][field];
    // Only the first write to a field during an edit saves the old value: going from 5 to 6 to 7
    // saves 5, which is what cancel must restore. An inserted record saves nothing, because cancel
    // removes it whole.
    if (m_state == State::Edit && std::none_of(m_saved.begin(), m_saved.end(),
                                               [field](const auto &saved) { return saved.first == field; }))
        m_saved.emplace_back(field, cell);
    cell = std::move(value);
    if (controlsDisabled())
        changedWhileDisabled(m_pos);
    else
        Q_EMIT valueChanged(m_pos, field);
}

// Positions or fields out of range read as null instead of throwing.
QVariant DataSet::valueAt(int pos, int field) const
{
    if (pos < 0 || pos >= recordCount() || field < 0 || field >= fieldCount())
        return QVariant();
    return m_rows.at(m_view[std::size_t(pos)]).at(field);
}

// Keeps the order of the names, which becomes the sort priority for an index and the pairing with
// values for a search. An unknown name throws.
std::vector<int> DataSet::resolveFields(const QString &fieldNames) const
{
    std::vector<int> fields;
    for (const QString &name : splitNames(fieldNames))
        fields.push_back(fieldIndex(name));
    return fields;
}

int DataSet::compareRows(int a, int b) const
{
    for (const int f : m_indexFields) {
        const int c = compareValues(m_rows.at(a).at(f), m_rows.at(b).at(f), m_fields[std::size_t(f)]->type());
        if (c != 0)
            return c;
    }
    // Equal keys fall back to storage order. This makes the order total, so std::sort, which is
    // not stable, gives a repeatable result, and post finds exactly one place for a record.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The filter counts only when it is both switched on and set. It reads the storage row directly,
// so it sees values that are not posted yet.
bool DataSet::accepts(int storageRow) const
{
    return !m_filtered || !m_filter || m_filter(Record(*this, storageRow));
}

int DataSet::positionOf(int storageRow) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), storageRow);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

// Builds the list of shown rows again and places the cursor on keepStorageRow, or on the first
// record if that is -1 or no longer shown. It emits nothing; the callers send the signals.
void DataSet::rebuildView(int keepStorageRow)
{
    // Built aside and swapped in only when complete, so a filter that throws leaves m_view and the
    // cursor untouched. setFilter and setFiltered depend on this.
    std::vector<int> view;
    view.reserve(std::size_t(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        if (accepts(r))
            view.push_back(r);
    }
    if (!m_indexFields.empty())
        std::sort(view.begin(), view.end(), [this](int a, int b) { return compareRows(a, b) < 0; });
    m_view = std::move(view);
    const int keep = keepStorageRow >= 0 ? positionOf(keepStorageRow) : -1;
    if (keep >= 0)
        moveTo(keep, false, false);
    else if (m_view.empty())
        moveTo(-1, true, true);
    else
        moveTo(0, true, false);
}

// Only sets the fields. A caller has to keep the old position and call emitCursor itself.
void DataSet::moveTo(int pos, bool bof, bool eof)
{
    m_pos = pos;
    m_bof = bof;
    m_eof = eof;
}

// force is for a removed record: the position number may stay the same while a different record
// now stands there.
void DataSet::emitCursor(int oldPos, bool force)
{
    if (controlsDisabled() || (!force && oldPos == m_pos))
        return;
    Q_EMIT cursorMoved(oldPos, m_pos);
}

// Leaving a pending record posts it; only cancel, empty and copyFrom drop the changes. After this
// call the positions and the record count may differ, so callers must read them afterwards.
void DataSet::browseMode()
{
    if (m_state != State::Browse)
        post();
}

void DataSet::setRecNo(int recNo)
{
    if (recNo < 1 || recNo > recordCount())
        return;
    // The record meant is the one numbered so now, before a pending edit moves anything.
    const int target = m_view[std::size_t(recNo - 1)];
    browseMode();
    // Only a post that moved or hid a record sends us looking for it.
    int pos = recNo - 1;
    // With view rows 4, 7, 9 and recNo 3, the target is row 9. If posting row 4 hides it, the view
    // is 7, 9, position 2 no longer exists, and the search finds row 9 at position 1.
    if (pos >= recordCount() || m_view[std::size_t(pos)] != target)
        pos = positionOf(target);
    // Reached when the target was the pending record itself and the filter hid it on posting. The
    // cursor stays where post put it.
    if (pos < 0)
        return;
    const int old = m_pos;
    moveTo(pos, false, false);
    emitCursor(old);
}

void DataSet::first()
{
    browseMode();
    const int old = m_pos;
    if (m_view.empty())
        moveTo(-1, true, true);
    else
        moveTo(0, true, false);
    emitCursor(old);
}

void DataSet::last()
{
    browseMode();
    const int old = m_pos;
    if (m_view.empty())
        moveTo(-1, true, true);
    else
        moveTo(recordCount() - 1, false, true);
    emitCursor(old);
}

void DataSet::next()
{
    browseMode();
    if (m_view.empty()) {
        moveTo(-1, true, true);
        return;
    }
    if (m_pos < recordCount() - 1) {
        const int old = m_pos;
        moveTo(m_pos + 1, false, false);
        emitCursor(old);
    } else {
        // The cursor stays on the last record and only the flag changes, so no cursorMoved is
        // sent. A loop that runs until the end flag is set thus handles the last record before it
        // stops.
        m_bof = false;
        m_eof = true;
    }
}

void DataSet::prior()
{
    browseMode();
    if (m_view.empty()) {
        moveTo(-1, true, true);
        return;
    }
    if (m_pos > 0) {
        const int old = m_pos;
        moveTo(m_pos - 1, false, false);
        emitCursor(old);
    } else {
        // Mirrors next: the cursor stays on the first record and only the flags change.
        m_bof = true;
        m_eof = false;
    }
}

// Adds a row of nulls at the end of storage and of the view. It stays at the end, whatever the
// index or filter says, until post puts it in place or hides it. cancel relies on it being the
// last storage row.
void DataSet::append()
{
    browseMode();
    m_rows.append(Row(fieldCount()));
    const int storageRow = int(m_rows.size()) - 1;
    const int pos = recordCount();
    const bool notify = !controlsDisabled();
    // The first signal goes out before m_view changes and the second after it, so receivers can
    // tell the old positions from the new. m_pos still points at the old record during both.
    if (notify)
        Q_EMIT rowAboutToBeInserted(pos);
    else
        reshapedWhileDisabled();
    m_view.push_back(storageRow);
    if (notify)
        Q_EMIT rowInserted(pos);
    const int old = m_pos;
    moveTo(pos, false, false);
    m_state = State::Insert;
    emitCursor(old);
}

void DataSet::edit()
{
    if (m_state != State::Browse)
        return;
    // With no record to edit, a new one is appended, so the state becomes Insert and not Edit.
    if (m_view.empty()) {
        append();
        return;
    }
    m_saved.clear();
    m_state = State::Edit;
}

void DataSet::post()
{
    if (m_state == State::Browse)
        return;
    const int storageRow = m_view[std::size_t(m_pos)];
    // The filter runs before any state changes, so if it throws, the record is still pending and
    // can be corrected or cancelled.
    const bool accepted = accepts(storageRow);
    m_state = State::Browse;
    m_saved.clear();
    const bool notify = !controlsDisabled();

    if (!accepted) {
        // The filter rejects the posted record: it leaves the view, the cursor takes its place.
        const int pos = m_pos;
        if (notify)
            Q_EMIT rowAboutToBeRemoved(pos);
        else
            reshapedWhileDisabled();
        // Only the view loses the record. Its row stays in storage and shows again when the filter
        // allows it.
        m_view.erase(m_view.begin() + pos);
        if (notify)
            Q_EMIT rowRemoved(pos);
        // The next record moves into the freed position. If the last of three was removed, min(2,
        // 1) puts the cursor on the new last one.
        if (m_view.empty())
            moveTo(-1, true, true);
        else
            moveTo(std::min(pos, recordCount() - 1), false, false);
        emitCursor(pos, true);
        return;
    }
    // Without an index the record stays where it is, and a new one stays at the end.
    if (m_indexFields.empty())
        return;

    // Binary search among the other records for the posted record's place in the index.
    const int from = m_pos;
    const int others = recordCount() - 1;
    int lo = 0;
    int hi = others;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Skips the posted record, the only one that may be out of order. Take keys 10, 20, 30, 40
        // with 20 changed to 35, so from is 1 and others is 3. mid 1 reads index 2 (30, smaller),
        // so lo is 2; mid 2 reads index 3 (40, not smaller), so hi is 2. The result 2 gives 10,
        // 30, 35, 40.
        const int other = m_view[std::size_t(mid < from ? mid : mid + 1)];
        if (compareRows(other, storageRow) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int to = lo;
    if (to == from)
        return;
    if (notify)
        Q_EMIT rowAboutToBeMoved(from, to);
    else
        reshapedWhileDisabled();
    // The target was counted without this record, so it is exact once the record is erased and
    // needs no correction when from is smaller than to. Inserting before erasing would be off by
    // one in that case.
    m_view.erase(m_view.begin() + from);
    m_view.insert(m_view.begin() + to, storageRow);
    moveTo(to, false, false);
    if (notify)
        Q_EMIT rowMoved(from, to);
    emitCursor(from);
}

void DataSet::cancel()
{
    if (m_state == State::Browse)
        return;
    const bool notify = !controlsDisabled();
    if (m_state == State::Edit) {
        m_state = State::Browse;
        // Puts back the saved old values; fields that were not written have no entry and are left
        // alone.
        Row &row = m_rows[m_view[std::size_t(m_pos)]];
        for (auto &[field, value] : m_saved)
            row[field] = std::move(value);
        m_saved.clear();
        // Field -1 stands for the whole record, as several fields may have been restored.
        if (notify)
            Q_EMIT valueChanged(m_pos, -1);
        else
            changedWhileDisabled(m_pos);
        return;
    }
    // Insert: the appended record is the last of the storage and goes away.
    m_state = State::Browse;
    const int pos = m_pos;
    if (notify)
        Q_EMIT rowAboutToBeRemoved(pos);
    else
        reshapedWhileDisabled();
    m_view.erase(m_view.begin() + pos);
    // Safe to take the last row because append put this record there, and another append would
    // have posted it first. Storage rows held in m_view keep their meaning, since none of them
    // follows the removed one.
    m_rows.removeLast();
    if (notify)
        Q_EMIT rowRemoved(pos);
    if (m_view.empty())
        moveTo(-1, true, true);
    else
        moveTo(std::min(pos, recordCount() - 1), false, false);
    emitCursor(pos, true);
}

void DataSet::reserve(int records)
{
    if (records <= 0)
        return;
    m_rows.reserve(records);
    m_view.reserve(std::size_t(records));
}

// Drops the rows and any pending change without posting. Fields, index and filter settings stay
// and apply to records added later.
void DataSet::empty()
{
    m_state = State::Browse;
    m_saved.clear();
    m_rows.clear();
    m_view.clear();
    moveTo(-1, true, true);
    if (controlsDisabled())
        reshapedWhileDisabled();
    else
        Q_EMIT reset();
}

// Matches fields by name, and the source may have more of them. All checks come before the first
// change, so a missing field or a differing type leaves this dataset as it was.
void DataSet::copyFrom(const DataSet &source)
{
    if (&source == this)
        return;
    // Map every field of ours to the source's before touching anything.
    std::vector<int> map;
    map.reserve(m_fields.size());
    // True only if the count is the same and each field has the same index on both sides, since
    // only then can whole rows be shared.
    bool sameLayout = source.fieldCount() == fieldCount();
    for (const auto &f : m_fields) {
        const Field *sf = source.findField(f->name());
        if (!sf)
            throw zd::Exception(
                QStringLiteral("Поле %1 не найдено%2").arg(quoted(f->name()), inDataSet(source.name())));
        if (sf->type() != f->type())
            throw zd::Exception(
                QStringLiteral("Несовпадение типов поля %1 при копировании из набора данных %2")
                    .arg(quoted(f->name()), quoted(source.name())));
        if (sf->index() != f->index())
            sameLayout = false;
        map.push_back(sf->index());
    }

    QList<Row> rows;
    if (sameLayout) {
        rows = source.m_rows; // shares the values until either side writes
    } else {
        rows.reserve(source.m_rows.size());
        for (const Row &src : source.m_rows) {
            Row row;
            row.reserve(qsizetype(map.size()));
            // Reads storage and not the source's view, so rows hidden by its filter and values
            // still being edited are copied too.
            for (const int s : map)
                row.append(src.at(s));
            rows.append(std::move(row));
        }
    }

    m_state = State::Browse;
    m_saved.clear();
    m_rows = std::move(rows);
    // Our own index and filter are applied to the new rows, and the cursor starts at the first
    // record shown.
    rebuildView(-1);
    if (controlsDisabled())
        reshapedWhileDisabled();
    else
        Q_EMIT reset();
}

// Scans the view from the given position and returns the first match or -1, so hidden records are
// not found. Each value is converted once to its field's stored form: the text "12" finds 12 in an
// Integer field. One value that does not convert means no match at all. values must have an entry
// for each field.
int DataSet::matchRow(const std::vector<int> &fields, const QVariantList &values, Qt::CaseSensitivity cs,
                      int from) const
{
    QVariantList keys;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QVariant key;
        if (!tryStorage(values.at(qsizetype(i)), m_fields[std::size_t(fields[i])]->type(), key))
            return -1;
        keys.append(key);
    }
    for (int pos = from; pos < recordCount(); ++pos) {
        const Row &row = m_rows.at(m_view[std::size_t(pos)]);
        bool match = true;
        for (std::size_t i = 0; i < fields.size() && match; ++i) {
            const int f = fields[i];
            match = equalValues(row.at(f), keys.at(qsizetype(i)), m_fields[std::size_t(f)]->type(), cs);
        }
        if (match)
            return pos;
    }
    return -1;
}

// Does not move the cursor or post. A wrong number of values throws, unlike a value that is simply
// not found.
int DataSet::find(const QString &fieldNames, const QVariantList &values, Qt::CaseSensitivity cs) const
{
    const std::vector<int> fields = resolveFields(fieldNames);
    if (fields.empty() || std::size_t(values.size()) != fields.size())
        throw zd::Exception(
            QStringLiteral("Число значений поиска не совпадает с числом полей (%1)").arg(fieldNames));
    return matchRow(fields, values, cs, 0);
}

int DataSet::find(int field, const QVariant &value, Qt::CaseSensitivity cs) const
{
    // A bad index finds nothing, while the overloads taking a name or a key throw for an unknown
    // field.
    if (field < 0 || field >= fieldCount())
        return -1;
    return matchRow({field}, {value}, cs, 0);
}

bool DataSet::locate(const QString &fieldNames, const QVariantList &values, Qt::CaseSensitivity cs)
{
    // Posting comes first, as it can shift records and make a position found earlier wrong. The
    // pending record stays posted even if nothing is found.
    browseMode();
    return locateAt(find(fieldNames, values, cs));
}

int DataSet::find(const FieldKey &key, const QVariant &value, Qt::CaseSensitivity cs) const
{
    return matchRow({field(key).index()}, {value}, cs, 0);
}

bool DataSet::locate(const FieldKey &key, const QVariant &value, Qt::CaseSensitivity cs)
{
    browseMode();
    return locateAt(find(key, value, cs));
}

// Takes a position from find. A negative one leaves the cursor where it is.
bool DataSet::locateAt(int pos)
{
    if (pos < 0)
        return false;
    const int old = m_pos;
    moveTo(pos, false, false);
    emitCursor(old);
    return true;
}

// Only stores the definition; the order of the view changes when setIndexName selects it.
void DataSet::addIndex(const QString &name, const QString &fieldNames)
{
    resolveFields(fieldNames); // unknown fields fail now, not when the index is used
    for (const IndexDef &def : m_indexDefs) {
        if (QString::compare(def.name, name, Qt::CaseInsensitive) == 0)
            throw zd::Exception(
                QStringLiteral("Индекс %1 уже есть%2").arg(quoted(name), inDataSet(this->name())));
    }
    m_indexDefs.push_back({name, fieldNames});
}

// An empty name removes the index and brings back storage order. An unknown name throws before
// anything changes.
void DataSet::setIndexName(const QString &name)
{
    QString fieldNames;
    if (!name.isEmpty()) {
        const auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(), [&](const IndexDef &def) {
            return QString::compare(def.name, name, Qt::CaseInsensitive) == 0;
        });
        if (it == m_indexDefs.end())
            throw zd::Exception(
                QStringLiteral("Индекс %1 не найден%2").arg(quoted(name), inDataSet(this->name())));
        fieldNames = it->fieldNames;
    }
    setIndexFieldNames(fieldNames);
    // Must follow the call above, which clears m_indexName because an order given by fields has no
    // name.
    m_indexName = name;
}

void DataSet::setIndexFieldNames(const QString &fieldNames)
{
    // Resolved before posting, so an unknown field throws while the pending record is still
    // pending.
    std::vector<int> fields = resolveFields(fieldNames);
    browseMode();
    // Read after posting, which may have moved the cursor, and kept as a storage row because
    // sorting changes positions.
    const int keep = m_pos >= 0 ? m_view[std::size_t(m_pos)] : -1;
    m_indexFields = std::move(fields);
    m_indexFieldNames = fieldNames;
    m_indexName.clear();
    rebuildView(keep);
    if (controlsDisabled())
        reshapedWhileDisabled();
    else
        Q_EMIT reset();
}

bool DataSet::findKey(const QVariantList &values)
{
    if (m_indexFields.empty())
        throw zd::Exception(QStringLiteral("У набора данных %1 нет активного индекса").arg(quoted(name())));
    // Fewer values than index fields are allowed and match the leading ones: with an index on two
    // fields, one value finds the first record having it in the first field.
    if (values.isEmpty() || std::size_t(values.size()) > m_indexFields.size())
        throw zd::Exception(QStringLiteral("Число значений ключа не совпадает с индексом набора данных %1")
                                .arg(quoted(name())));
    // The search below needs a sorted view, and a pending record may be out of place until it is
    // posted.
    browseMode();
    QVariantList keys;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVariant key;
        if (!tryStorage(values.at(i), m_fields[std::size_t(m_indexFields[std::size_t(i)])]->type(), key))
            return false;
        keys.append(key);
    }
    const auto compareKey = [&](int storageRow) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const int f = m_indexFields[std::size_t(i)];
            const int c =
                compareValues(m_rows.at(storageRow).at(f), keys.at(i), m_fields[std::size_t(f)]->type());
            if (c != 0)
                return c;
        }
        return 0;
    };
    // The 0 is a dummy, since compareKey already holds the keys. lower_bound gives the first
    // record not below the key, so a separate test for equality has to follow. Text is compared
    // with regard to case, as in the sort.
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), 0,
                                     [&](int storageRow, int) { return compareKey(storageRow) < 0; });
    if (it == m_view.end() || compareKey(*it) != 0)
        return false;
    const int old = m_pos;
    moveTo(int(it - m_view.begin()), false, false);
    emitCursor(old);
    return true;
}

void DataSet::setFilter(Filter filter)
{
    // With filtering off, the predicate is only stored: the view stays as it is and a pending
    // record is not posted.
    if (!m_filtered) {
        m_filter = std::move(filter);
        return;
    }
    browseMode();
    // After the swap, filter holds the old predicate, ready to be put back if the new one throws.
    std::swap(m_filter, filter);
    try {
        rebuildView(-1);
    } catch (...) {
        std::swap(m_filter, filter); // a failing predicate leaves the view as it was
        throw;
    }
    if (controlsDisabled())
        reshapedWhileDisabled();
    else
        Q_EMIT reset();
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    browseMode();
    m_filtered = on;
    try {
        // Passing -1 puts the cursor on the first record shown and does not try to keep the
        // current one.
        rebuildView(-1);
    } catch (...) {
        m_filtered = !on; // a failing predicate leaves the view as it was
        throw;
    }
    if (controlsDisabled())
        reshapedWhileDisabled();
    else
        Q_EMIT reset();
}

void DataSet::changedWhileDisabled(int pos)
{
    // After a reshape a full reset is due, so single positions are not needed. Comparing with the
    // last entry cheaply drops repeated writes to one record.
    if (m_reshaped || (!m_changed.empty() && m_changed.back() == pos))
        return;
    m_changed.push_back(pos);
    // Records written again and again in one stretch: keep the list within the page's size.
    if (m_changed.size() > 2 * m_view.size() + 64) {
        // With 100 records shown, this runs when the list passes 264 entries and leaves at most
        // 100, so the cost of sorting is spread over many writes.
        std::sort(m_changed.begin(), m_changed.end());
        m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    }
}

void DataSet::reshapedWhileDisabled()
{
    // Positions noted so far may now mean other records, so they are dropped in favour of one
    // reset.
    m_reshaped = true;
    m_changed.clear();
}

void DataSet::disableControls()
{
    // Calls nest, and only the outermost one starts a new stretch and notes the cursor position.
    if (m_disableCount++ == 0) {
        m_reshaped = false;
        m_changed.clear();
        m_posAtDisable = m_pos;
    }
}

void DataSet::enableControls()
{
    // An extra call without a matching disableControls is ignored, so the count cannot go below
    // zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // The reset stands for value changes and cursor movement together, so nothing else is sent.
    if (m_reshaped) {
        m_reshaped = false;
        m_changed.clear();
        Q_EMIT reset();
        return;
    }
    // Copied because a receiver of recordsChanged may call disableControls, which overwrites
    // m_posAtDisable.
    const int posAtDisable = m_posAtDisable;
    if (!m_changed.empty()) {
        // Taken out first: a receiver may start another stretch while it is told.
        std::vector<int> changed = std::move(m_changed);
        m_changed.clear();
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        Q_EMIT recordsChanged(changed);
        // The buffer goes back only if no receiver left new entries or an open stretch, as it
        // would otherwise overwrite a list in use.
        if (m_changed.empty() && m_disableCount == 0) {
            changed.clear();
            m_changed = std::move(changed); // the buffer serves the next stretch
        }
    }
    if (m_pos != posAtDisable)
        Q_EMIT cursorMoved(posAtDisable, m_pos);
}

} // namespace data
