#pragma once

#include "platform/data/DataSet.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Formats.h"

#include <QStringView>

// Reading the text tables of the trading server into the records of a dataset, shared by the
// readers of the demands, corrections and deals workers. Every field reader fails with a Russian
// message naming the row and the field when the row is shorter than the position asked for.
namespace table_reading {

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

    // Writes into the record being appended.
    void set(const char *field, const QVariant &value) { fieldOf(field).setValue(value); }
    // The text as the field's own conversion reads it: into an integer field an empty text gives
    // null and a text that is not an integer fails.
    void setText(const char *field, int pos) { fieldOf(field).setAsString(text(pos)); }
    void setNumber(const char *field, int pos) { fieldOf(field).setAsFloat(number(pos)); }
    data::Field &fieldOf(const char *name) { return m_ds.fieldByName(QString::fromLatin1(name)); }

private:
    const soap::TextTable &m_t;
    int m_row;
    data::DataSet &m_ds;
    const zd::Formats &m_formats;
};

// Appends one record per row of `text` (none for an empty text) with `row`, with the views of
// `ds` suspended, and goes to the first record.
template<class RowFn> void ReadRows(data::DataSet &ds, const QString &text, const zd::Formats &formats, RowFn row)
{
    if (text.isEmpty())
        return;
    const soap::TextTable table(text);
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

// Texts joined by `separator`, empty parts included.
inline QString Joined(std::initializer_list<QString> parts, const QString &separator)
{
    return QStringList(parts).join(separator);
}

} // namespace table_reading
