#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <utility>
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

    // Field text, a view into text(); throws zd::Exception when the row has no such field.
    QStringView field(int row, int col) const
    {
        if (unsigned(row) < m_rows.size()) {
            const Row &r = m_rows[unsigned(row)];
            if (unsigned(col) < r.count) {
                const std::uint32_t *const end = m_ends.data() + r.firstEnd + unsigned(col);
                const std::uint32_t begin = end[-1] + 1;
                return QStringView(m_text.constData() + begin, qsizetype(end[0] - begin));
            }
        }
        return fieldBeyond(row, col);
    }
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
    friend class TextTableBuilder;

    struct Row
    {
        std::uint32_t firstEnd = 0; // index into m_ends of the end of field 0
        std::uint32_t count = 0;
    };

    // The index is written ahead of its count and cut to size at the end: growing it must not
    // zero what is about to be overwritten.
    template<class T> struct Uninitialised : std::allocator<T>
    {
        template<class U> struct rebind
        {
            using other = Uninitialised<U>;
        };
        Uninitialised() = default;
        template<class U> Uninitialised(const Uninitialised<U> &) noexcept {}
        template<class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
        template<class U, class... Args> void construct(U *p, Args &&...args)
        {
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
        }
    };

    // The fields beyond a row's end: the mended one or a failure.
    QStringView fieldBeyond(int row, int col) const;

    QString m_text;
    std::vector<Row> m_rows;
    // Position -1 (a break before the text), every TAB, LF and CR position of the text in order,
    // then the text's end when the final row is not followed by a break: field c of a row ends
    // at m_ends[row.firstEnd + c] and begins after the end before it.
    std::vector<std::uint32_t, Uninitialised<std::uint32_t>> m_ends;
    // The final row lost an empty last field (see the mend above).
    bool m_finalLostEmptyLast = false;
};

} // namespace soap
