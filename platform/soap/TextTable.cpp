#include "platform/soap/TextTable.h"

#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <algorithm>
#include <bit>
#include <climits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
//
// So a row's fields end at the row's separators in order, and the index is just the list of
// separator positions. The scan looks at 32 characters at a time and hands the builder the
// separators among them as bit masks.
class TextTableBuilder
{
public:
    TextTableBuilder(TextTable &t, std::uint32_t length) : m_t(t)
    {
        // Sized for fields of eight characters on average; the index grows when they are shorter.
        m_t.m_ends.resize(std::size_t(length) / 8 + 64);
        m_t.m_ends[0] = std::uint32_t(-1);
    }

    // The separators among the 32 characters from `base` on, one bit per character (bit 0
    // first); `breaks` marks the LF and CR among them.
    [[gnu::always_inline]] inline void block(const char16_t *text, std::uint32_t base, std::uint32_t all,
                                             std::uint32_t breaks)
    {
        std::uint32_t count = m_count; // kept out of memory the stores below might alias
        if (m_t.m_ends.size() - count < 32)
            m_t.m_ends.resize(m_t.m_ends.size() * 2);
        std::uint32_t *const out = m_t.m_ends.data() + count;
        // Writes a fixed number of positions first: most blocks hold few separators, and a loop
        // of a varying length would be mispredicted. Positions past the count are overwritten
        // later or cut off at the end.
        const auto n = std::uint32_t(std::popcount(all));
        std::uint32_t m = all;
        for (int k = 0; k < 4; ++k, m &= m - 1)
            out[k] = base + std::uint32_t(std::countr_zero(m));
        if (n > 4) {
            for (std::uint32_t k = 4; k < n; ++k, m &= m - 1)
                out[k] = base + std::uint32_t(std::countr_zero(m));
        }
        for (; breaks; breaks &= breaks - 1) { // rows end here: rare
            const int bit = std::countr_zero(breaks);
            const std::uint32_t index =
                count + std::uint32_t(std::popcount(all & ((std::uint32_t(1) << bit) - 1)));
            closeRow(index, text[base + std::uint32_t(bit)] == u'\n');
        }
        m_count = count + n;
    }

    void finish(std::uint32_t end)
    {
        std::uint32_t *const ends = m_t.m_ends.data();
        if (end > ends[m_rowFirstEnd - 1] + 1) { // the final piece, not followed by any break
            // It keeps its last part when that is not empty; when the piece ends with a TAB that
            // empty part was dropped: the one mended field.
            if (end > ends[m_count - 1] + 1) {
                if (m_t.m_ends.size() == m_count)
                    m_t.m_ends.resize(m_count + 1);
                m_t.m_ends[m_count++] = end;
            } else {
                m_t.m_finalLostEmptyLast = true;
            }
            m_t.m_rows.push_back(TextTable::Row{m_rowFirstEnd, m_count - m_rowFirstEnd});
        }
        m_t.m_ends.resize(m_count);
        if (m_t.m_ends.capacity() / 2 > m_count) // long fields: the estimate was far too high
            m_t.m_ends.shrink_to_fit();
    }

private:
    // The break at m_ends[index] ends a row.
    void closeRow(std::uint32_t index, bool lf)
    {
        const std::uint32_t *const ends = m_t.m_ends.data();
        std::uint32_t count = index + 1 - m_rowFirstEnd;
        // A piece ended by LF keeps its empty last part (the implicit TAB's); one ended by CR
        // drops it.
        if (!lf && ends[index] == ends[index - 1] + 1)
            --count;
        m_t.m_rows.push_back(TextTable::Row{m_rowFirstEnd, count});
        m_rowFirstEnd = index + 1;
    }

    TextTable &m_t;
    std::uint32_t m_count = 1; // positions recorded, the one before the text included
    std::uint32_t m_rowFirstEnd = 1;
};

namespace {

// Positions must fit 32 bits and counts an int.
constexpr qsizetype kMaxLength = qsizetype(INT_MAX) - 1;

// The masks of 32 characters at a time, one character after another: the last block, and the
// whole text where no vector unit is at hand.
void scanRest(const char16_t *text, std::uint32_t i, std::uint32_t n, TextTableBuilder &b)
{
    while (i < n) {
        const std::uint32_t len = std::min<std::uint32_t>(32, n - i);
        std::uint32_t all = 0, breaks = 0;
        for (std::uint32_t k = 0; k < len; ++k) {
            const char16_t c = text[i + k];
            if (c == u'\t')
                all |= std::uint32_t(1) << k;
            else if (c == u'\n' || c == u'\r')
                breaks |= std::uint32_t(1) << k;
        }
        all |= breaks;
        if (all)
            b.block(text, i, all, breaks);
        i += len;
    }
}

#if defined(__x86_64__)

// Packing works per 128-bit lane; the permutation puts the characters back in order.
__attribute__((target("avx2"))) inline std::uint32_t bitsAvx2(__m256i lo, __m256i hi)
{
    return std::uint32_t(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(lo, hi), 0xD8)));
}

__attribute__((target("avx2"))) std::uint32_t scanAvx2(const char16_t *text, std::uint32_t n,
                                                       TextTableBuilder &b)
{
    const __m256i tab = _mm256_set1_epi16('\t'), lf = _mm256_set1_epi16('\n'), cr = _mm256_set1_epi16('\r');
    std::uint32_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + i + 16));
        const __m256i breakLo = _mm256_or_si256(_mm256_cmpeq_epi16(lo, lf), _mm256_cmpeq_epi16(lo, cr));
        const __m256i breakHi = _mm256_or_si256(_mm256_cmpeq_epi16(hi, lf), _mm256_cmpeq_epi16(hi, cr));
        const __m256i anyLo = _mm256_or_si256(breakLo, _mm256_cmpeq_epi16(lo, tab));
        const __m256i anyHi = _mm256_or_si256(breakHi, _mm256_cmpeq_epi16(hi, tab));
        const std::uint32_t all = bitsAvx2(anyLo, anyHi);
        if (all)
            b.block(text, i, all, bitsAvx2(breakLo, breakHi));
    }
    return i;
}

// The blocks a vector unit can take; the rest is left to scanRest.
std::uint32_t scanVector(const char16_t *text, std::uint32_t n, TextTableBuilder &b)
{
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2 ? scanAvx2(text, n, b) : 0;
}

#else

std::uint32_t scanVector(const char16_t *, std::uint32_t, TextTableBuilder &)
{
    return 0;
}

#endif

} // namespace

TextTable::TextTable(QString text) : m_text(std::move(text))
{
    const qsizetype n = m_text.size();
    if (n == 0)
        return;
    // Positions are 32-bit and rowCount()/fieldCount() are int: refuse what they cannot address.
    if (n > kMaxLength)
        throw zd::Exception(QStringLiteral("Ответ сервера слишком велик (%1 символов)").arg(n));

    const char16_t *const data = QStringView(m_text).utf16();
    const auto length = std::uint32_t(n);
    TextTableBuilder b(*this, length);
    scanRest(data, scanVector(data, length, b), length, b);
    b.finish(length);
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

QStringView TextTable::fieldBeyond(int row, int col) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size())
        throw noRow(row, m_rows.size());
    if (m_finalLostEmptyLast && std::size_t(row) + 1 == m_rows.size() && col >= 0 &&
        std::uint32_t(col) == m_rows[std::size_t(row)].count)
        return QStringView(u"", 0);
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
