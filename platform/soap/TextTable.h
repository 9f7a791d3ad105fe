#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace soap {

// A list-shaped server answer: rows separated by line feeds, fields by tabulators, addressed by
// 0-based position, no header row, no quoting.
//
// Splitting follows the server's long-standing convention: every line feed becomes
// "tab CR LF", the text is split into lines (CR LF, lone CR or lone LF end a line; a break at
// the very end adds no empty line), then every tab of a line becomes CR LF and the line is split
// into fields by the same rule. So a row followed by a line feed keeps an empty last field, the
// final row of the answer loses it, an empty row reads as one empty field and a field holding a
// carriage return is split in two.
//
// One mend: when the final row lost its empty last field that way, addressing that one field
// reads it as empty. Any other field beyond a row's end fails with zd::Exception.
class TextTable
{
public:
    TextTable() = default;
    explicit TextTable(QString text);

    int rowCount() const;
    int fieldCount(int row) const;

    // Field text; throws zd::Exception when the row has no such field.
    QStringView field(int row, int col) const;
    QString fieldString(int row, int col) const { return field(row, col).toString(); }

    // Strict integer: optional blanks, sign, decimal digits (or $/0x hex); anything else,
    // or a value outside 32 bits, throws zd::Exception.
    std::int32_t intField(int row, int col) const;
    // Lenient integer: `def` when the field is not an integer (the field itself must exist).
    std::int32_t intFieldDef(int row, int col, std::int32_t def) const;

    // The same conversions on a bare text, for readers that take fields apart themselves.
    static bool parseInt(QStringView text, std::int32_t &out);

    const QString &text() const { return m_text; }

private:
    struct Row
    {
        std::uint32_t firstField = 0; // index into m_fields
        std::uint32_t count = 0;
        bool lostEmptyLast = false;
    };
    struct Span
    {
        std::uint32_t pos = 0;
        std::uint32_t len = 0;
    };

    QString m_text;
    std::vector<Row> m_rows;
    std::vector<Span> m_fields;
};

} // namespace soap
