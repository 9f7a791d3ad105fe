#pragma once

#include "platform/data/DataSet.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QStringView>
#include <algorithm>
#include <limits>

// Reading the text tables of the trading server into the records of a dataset, shared by the
// readers of the demands, corrections and deals workers. Every field reader fails with a Russian
// message naming the row and the field when the row is shorter than the position asked for.
//
// What an answer may bring is bounded so that a broken or hostile server cannot stall the screens
// that take it over: a text far beyond its field's declared size fails the reading (values that
// go back to the server are never cut), and a paged list longer than the page asked for fails too.
namespace table_reading {

// The longest text a string field of declared size `size` takes: four times that size, never
// below 256 characters; a field without a declared size takes any text.
inline qsizetype TextLimit(int size)
{
    return size > 0 ? std::max<qsizetype>(qsizetype(size) * 4, 256) : std::numeric_limits<qsizetype>::max();
}

// A text put into a string field of a record the server sent (not a table): beyond the field's
// limit (TextLimit) it fails, naming the field and the text's length.
inline void CheckRecordText(const data::Field &f, const QVariant &value)
{
    if (f.type() != data::FieldType::String || value.typeId() != QMetaType::QString)
        return;
    const qsizetype length = value.toString().size();
    if (length > TextLimit(f.size()))
        throw zd::Exception(
            QStringLiteral("Неверный формат ответа сервера: слишком длинное поле %1 (%2 символов)")
                .arg(f.name())
                .arg(length));
}

// A row of a text table being read into the current record of a dataset.
class TRowReader
{
public:
    TRowReader(const soap::TextTable &table, int row, data::DataSet &ds, const zd::Formats &formats)
        : m_t(table), m_row(row), m_ds(ds), m_formats(formats)
    {}

    QString text(int pos) const { return m_t.fieldString(m_row, pos); }
    // Lenient readers: 0 when the text is empty or not a number.
    std::int32_t intOr0(int pos) const { return m_t.intFieldDef(m_row, pos, 0); }
    double number(int pos) const { return zd::StrToFloatDef(text(pos), 0.0, m_formats); }
    double dateTime(int pos) const { return zd::StrToDateTimeDef(text(pos), 0.0, m_formats); }

    // Writes into the record being appended; a text beyond the field's limit (TextLimit) fails.
    void set(const data::FieldKey &field, const QVariant &value) { set(fieldOf(field), value); }
    // A text that is only shown (never sent back): beyond the field's declared size it is held to
    // that size, ending in "…", so a grid lays it out quickly. Beyond the limit it fails as above.
    void setShown(const data::FieldKey &field, const QString &value) { setShown(fieldOf(field), value); }
    // The text as the field's own conversion reads it: into an integer field an empty text gives
    // null and a text that is not an integer fails.
    void setText(const data::FieldKey &field, int pos) { setText(fieldOf(field), pos); }
    void setNumber(const data::FieldKey &field, int pos) { fieldOf(field).setAsFloat(number(pos)); }
    data::Field &fieldOf(const data::FieldKey &key) { return m_ds.field(key); }

    int row() const { return m_row; }

private:
    void set(data::Field &f, const QVariant &value)
    {
        checkLength(f, value);
        f.setValue(value);
    }
    void setShown(data::Field &f, const QString &value)
    {
        checkLength(f, value);
        if (f.size() > 0 && value.size() > f.size())
            f.setValue(QStringView(value).first(f.size() - 1).toString() + QChar(0x2026));
        else
            f.setValue(value);
    }
    void setText(data::Field &f, int pos)
    {
        const QString value = text(pos);
        checkLength(f, value);
        f.setAsString(value);
    }
    void checkLength(const data::Field &f, const QVariant &value) const
    {
        if (f.type() != data::FieldType::String || value.typeId() != QMetaType::QString)
            return;
        const qsizetype length = value.toString().size();
        if (length > TextLimit(f.size()))
            throw zd::Exception(
                QStringLiteral(
                    "Неверный формат ответа сервера: в строке %1 слишком длинное поле (%2 символов)")
                    .arg(m_row + 1)
                    .arg(length));
    }

    const soap::TextTable &m_t;
    int m_row;
    data::DataSet &m_ds;
    const zd::Formats &m_formats;
};

// Appends one record per row of `text` (none for an empty text) with `row`, with the views of
// `ds` suspended, and goes to the first record. A text of more than `maxRows` rows fails before
// any row is read.
template<class RowFn>
void ReadRows(data::DataSet &ds, const QString &text, const zd::Formats &formats, int maxRows, RowFn row)
{
    if (text.isEmpty())
        return;
    const soap::TextTable table(text);
    if (table.rowCount() > maxRows)
        throw zd::Exception(
            QStringLiteral("Неверный формат ответа сервера: строк в ответе: %1, запрошено не более %2")
                .arg(table.rowCount())
                .arg(maxRows));
    data::ControlsDisabled quiet(ds);
    ds.reserve(ds.recordCount() + table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        TRowReader reader(table, r, ds, formats);
        ds.append();
        row(reader, r);
        ds.post();
    }
    ds.first();
}
template<class RowFn>
void ReadRows(data::DataSet &ds, const QString &text, const zd::Formats &formats, RowFn row)
{
    ReadRows(ds, text, formats, std::numeric_limits<int>::max(), row);
}

// Texts joined by `separator`, empty parts included.
inline QString Joined(std::initializer_list<QString> parts, const QString &separator)
{
    return QStringList(parts).join(separator);
}

} // namespace table_reading
