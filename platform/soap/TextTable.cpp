#include "platform/soap/TextTable.h"

#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <climits>
#include <limits>

namespace soap {

// The splitting rule of the header, done in one pass. Step 2 (LF -> TAB CR LF) makes every
// original LF a CR LF break preceded by a TAB, and leaves every original CR a lone-CR break (an
// original CR is never directly followed by a LF after the replacement: a TAB comes between).
// So the lines of step 3 are exactly the pieces between single CR or LF characters of the
// original text:
//   - a piece ended by LF carries an implicit trailing TAB;
//   - a piece ended by CR carries nothing;
//   - the final, unterminated piece carries nothing and is dropped when empty ("a break at the
//     very end adds no empty line").
// Step 4 splits a piece at its TABs and drops the last part when it is empty. For a piece ended
// by LF that dropped part is the implicit TAB's, so all of the piece's own parts survive.
TextTable::TextTable(QString text) : m_text(std::move(text))
{
    const qsizetype n = m_text.size();
    if (n == 0)
        return;
    // Spans are 32-bit and rowCount()/fieldCount() are int: refuse what they cannot address.
    if (n > qsizetype(INT_MAX) - 1)
        throw zd::Exception(QStringLiteral("Ответ сервера слишком велик (%1 символов)").arg(n));

    const char16_t *const data = QStringView(m_text).utf16();
    std::uint32_t rowStart = 0;   // first character of the current piece
    std::uint32_t fieldStart = 0; // first character of the current field
    std::uint32_t rowFirstField = 0;

    const auto closeRow = [&](bool lostEmptyLast) {
        const auto count = static_cast<std::uint32_t>(m_fields.size()) - rowFirstField;
        m_rows.push_back(Row{rowFirstField, count, lostEmptyLast});
        rowFirstField = static_cast<std::uint32_t>(m_fields.size());
    };

    const auto end = static_cast<std::uint32_t>(n);
    for (std::uint32_t i = 0; i < end; ++i) {
        const char16_t c = data[i];
        if (c > u'\r') // the common case: an ordinary character
            continue;
        if (c == u'\t') {
            m_fields.push_back(Span{fieldStart, i - fieldStart});
            fieldStart = i + 1;
        } else if (c == u'\n') {
            // The implicit TAB closes the last part, which survives even when empty.
            m_fields.push_back(Span{fieldStart, i - fieldStart});
            closeRow(false);
            rowStart = fieldStart = i + 1;
        } else if (c == u'\r') {
            // The last part survives only when it is not empty.
            if (i > fieldStart)
                m_fields.push_back(Span{fieldStart, i - fieldStart});
            closeRow(false);
            rowStart = fieldStart = i + 1;
        }
    }
    if (end > rowStart) { // the final piece, not followed by any line break
        if (end > fieldStart)
            m_fields.push_back(Span{fieldStart, end - fieldStart});
        // When the piece ends with a TAB its empty last part was dropped: the one mended field.
        closeRow(fieldStart == end);
    }
}

int TextTable::rowCount() const
{
    return static_cast<int>(m_rows.size());
}

static zd::Exception noRow(int row, std::size_t rowCount)
{
    return zd::Exception(QStringLiteral("Неверный формат ответа сервера: нет строки %1 (строк в ответе: %2)")
                             .arg(qint64(row) + 1)
                             .arg(rowCount));
}

int TextTable::fieldCount(int row) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        throw noRow(row, m_rows.size());
    return static_cast<int>(m_rows[std::size_t(row)].count);
}

QStringView TextTable::field(int row, int col) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        throw noRow(row, m_rows.size());
    const Row &r = m_rows[std::size_t(row)];
    if (col >= 0) {
        if (std::uint32_t(col) < r.count) {
            const Span &s = m_fields[r.firstField + std::uint32_t(col)];
            return QStringView(m_text).sliced(s.pos, s.len);
        }
        if (r.lostEmptyLast && std::uint32_t(col) == r.count)
            return QStringView(u"", 0);
    }
    throw zd::Exception(QStringLiteral("Неверный формат ответа сервера: в строке %1 нет поля %2")
                            .arg(qint64(row) + 1)
                            .arg(qint64(col) + 1));
}

static zd::Exception notAnInteger(QStringView text)
{
    constexpr qsizetype kShown = 64; // a broken answer may put a whole page into one field
    QString shown = text.size() > kShown ? text.first(kShown).toString() + QChar(0x2026) : text.toString();
    return zd::Exception(QStringLiteral("\"%1\" не является целым числом").arg(shown));
}

std::int32_t TextTable::intField(int row, int col) const
{
    const QStringView text = field(row, col);
    std::int32_t value = 0;
    if (!parseInt(text, value))
        throw notAnInteger(text);
    return value;
}

std::int32_t TextTable::intFieldDef(int row, int col, std::int32_t def) const
{
    std::int32_t value = 0;
    return parseInt(field(row, col), value) ? value : def;
}

bool TextTable::parseInt(QStringView text, std::int32_t &out)
{
    return zd::TryStrToInt(text, out);
}

} // namespace soap
