#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "tests/support/TextTableOracle.h"

#include <QStringList>
#include <climits>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using soap::TextTable;

namespace {

using Rows = std::vector<QStringList>;
using zdtest::referenceMended;
using zdtest::referenceSplit;

Rows readAll(const TextTable &t)
{
    Rows rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < t.fieldCount(r); ++c)
            fields.push_back(t.fieldString(r, c));
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::string show(const QString &s)
{
    std::string out = "\"";
    for (QChar c : s) {
        if (c == u'\t')
            out += "\\t";
        else if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else
            out += QString(c).toStdString();
    }
    return out + "\"";
}

std::string show(const Rows &rows)
{
    std::string out = "[";
    for (const auto &row : rows) {
        out += "[";
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                out += ',';
            out += show(row[i]);
        }
        out += "]";
    }
    return out + "]";
}

// Checks one answer against the reference, the mend included.
void expectMatchesReference(const QString &answer)
{
    SCOPED_TRACE(show(answer));
    const TextTable t(answer);
    const Rows expected = referenceSplit(answer);
    ASSERT_EQ(show(readAll(t)), show(expected));
    const bool mended = referenceMended(answer);
    for (int r = 0; r < t.rowCount(); ++r) {
        const int n = t.fieldCount(r);
        const bool last = r == t.rowCount() - 1;
        if (last && mended) {
            EXPECT_TRUE(t.field(r, n).isEmpty());
            EXPECT_THROW(t.field(r, n + 1), zd::Exception);
        } else {
            EXPECT_THROW(t.field(r, n), zd::Exception);
        }
        EXPECT_THROW(t.field(r, -1), zd::Exception);
    }
    EXPECT_THROW(t.field(t.rowCount(), 0), zd::Exception);
    EXPECT_THROW(t.fieldCount(t.rowCount()), zd::Exception);
    EXPECT_THROW(t.field(-1, 0), zd::Exception);
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct SplitCase
{
    const char *answer;
    Rows rows;   // expected, written by hand from the rule
    bool mended; // the final row's lost empty field is readable
};

// Readable, stable names for the parameterised cases (the CTest names carry them): control
// characters as {TAB}, {CR}, {LF}, nothing that CMake or a regex would treat specially.
std::string label(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p == '\t')
            out += "{TAB}";
        else if (*p == '\r')
            out += "{CR}";
        else if (*p == '\n')
            out += "{LF}";
        else if (*p == ' ')
            out += "{SP}";
        else if (std::strchr("\"\\;[]", *p))
            out += '{' + std::string(1, *p) + '}';
        else
            out += *p;
    }
    return out.empty() ? std::string("{EMPTY}") : out;
}

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << label(c.answer);
}

class TextTableSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(TextTableSplit, ReadsAsTheRuleSays)
{
    const SplitCase &c = GetParam();
    const QString answer = q(c.answer);
    SCOPED_TRACE(show(answer));
    const TextTable t(answer);
    EXPECT_EQ(show(readAll(t)), show(c.rows));
    EXPECT_EQ(show(referenceSplit(answer)), show(c.rows))
        << "the hand-written expectation disagrees with the "
           "reference rule";
    EXPECT_EQ(referenceMended(answer), c.mended);
    expectMatchesReference(answer);
}

// clang-format off
const SplitCase kSplitCases[] = {
    // Empty answer: no rows.
    {"", {}, false},
    // A row of two letters each followed by a tab, followed by a LF: three fields, the last empty.
    {"a\tb\t\n", {{"a", "b", ""}}, false},
    // The same row at the end of the answer: two fields (the third is mended).
    {"a\tb\t", {{"a", "b"}}, true},
    // An answer that ends with a LF has no extra empty row.
    {"a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}, false},
    {"a\tb\nc\td", {{"a", "b"}, {"c", "d"}}, false},
    // An empty row in the middle reads as one empty field.
    {"a\n\nb", {{"a"}, {""}, {"b"}}, false},
    {"a\n\n\nb\n", {{"a"}, {""}, {""}, {"b"}}, false},
    {"\n", {{""}}, false},
    {"\n\n", {{""}, {""}}, false},
    // A field holding a CR is split in two.
    {"ab\rcd\tx\n", {{"ab"}, {"cd", "x"}}, false},
    // CR LF: the CR ends a row of its own, the LF adds an empty row.
    {"a\tb\r\nc", {{"a", "b"}, {""}, {"c"}}, false},
    {"a\r\n", {{"a"}, {""}}, false},
    // Lone CRs: an empty line has no fields at all; a CR at the very end adds nothing.
    {"\r", {{}}, false},
    {"\r\r", {{}, {}}, false},
    {"a\r", {{"a"}}, false},
    {"a\t\r", {{"a"}}, false},
    {"\r\n", {{}, {""}}, false},
    {"\n\r", {{""}, {}}, false},
    {"\n\ra", {{""}, {}, {"a"}}, false},
    // Tabs at the edges.
    {"\t", {{""}}, true},
    {"\t\t", {{"", ""}}, true},
    {"\ta", {{"", "a"}}, false},
    {"\t\n", {{"", ""}}, false},
    {"\ta\t\n\tb\t", {{"", "a", ""}, {"", "b"}}, true},
    {"a\t\t\tb", {{"a", "", "", "b"}}, false},
    // A single field.
    {"x", {{"x"}}, false},
    // Cyrillic and a number with a blank group separator.
    {"Пшеница 3 класса\t1 234,50\n", {{"Пшеница 3 класса", "1 234,50"}}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, TextTableSplit, ::testing::ValuesIn(kSplitCases));

// Every answer of up to seven characters over {a, TAB, CR, LF}: the single pass agrees with the
// literal rule on all 21,845 of them, the mend included.
TEST(TextTableReference, ExhaustiveShortAnswers)
{
    const QChar alphabet[] = {u'a', u'\t', u'\r', u'\n'};
    for (int len = 0; len <= 7; ++len) {
        int total = 1;
        for (int i = 0; i < len; ++i)
            total *= 4;
        for (int code = 0; code < total; ++code) {
            QString s;
            for (int i = 0, k = code; i < len; ++i, k /= 4)
                s += alphabet[k % 4];
            expectMatchesReference(s);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(TextTableReference, LongerMixedAnswers)
{
    for (const char *a : {"1\tПшеница\t1 234,50\t\n2\tЯчмень\t\t\n3\tОвёс\t0\t",
                          "\n\n\t\t\r\n\r\r\n\t\tx\ty\r", "\t\n\t\n\t\n\t", "строка\rещё\r\nи\tещё\t\r\t"})
        expectMatchesReference(q(a));
}

// The reader takes the text 32 characters at a time: separators and breaks at every place of
// a block and across blocks, blocks full of separators, rows longer than a block and answers of
// every length around the block size, put together at random (a fixed seed) and checked against
// the literal rule.
TEST(TextTableReference, AnswersAcrossBlocks)
{
    static const char *const kPieces[] = {"a",  "7",    " ",  "\t", "\t", "\t", "\n",
                                          "\r", "\r\n", "Пш", "ё",  "№",  "😀",  "\t\t\t\t\t\t"};
    std::uint32_t seed = 20240611;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 1200; ++i) {
        const std::uint32_t pieces = next(i % 10 == 0 ? 400 : 60);
        QString answer;
        for (std::uint32_t k = 0; k < pieces; ++k)
            answer += q(kPieces[next(std::size(kPieces))]);
        expectMatchesReference(answer);
        if (::testing::Test::HasFailure())
            return;
    }
    // One separator or break at each place of the first blocks.
    for (const char16_t sep : {u'\t', u'\n', u'\r'}) {
        for (int at = 0; at < 70; ++at) {
            QString answer(70, u'x');
            answer[at] = sep;
            expectMatchesReference(answer);
        }
    }
}

// Far more fields than the reader expects of a text that size, and far fewer.
TEST(TextTableReference, OnlySeparatorsAndOneLongField)
{
    const TextTable tabs(QString(100'000, u'\t'));
    ASSERT_EQ(tabs.rowCount(), 1);
    EXPECT_EQ(tabs.fieldCount(0), 100'000);
    EXPECT_TRUE(tabs.field(0, 99'999).isEmpty());
    EXPECT_TRUE(tabs.field(0, 100'000).isEmpty()); // the mend
    const TextTable rows(QString(100'000, u'\n'));
    ASSERT_EQ(rows.rowCount(), 100'000);
    EXPECT_EQ(rows.fieldCount(99'999), 1);
    const QString longField = QString(100'000, u'я') + u'\t' + u'x';
    const TextTable wide(longField);
    ASSERT_EQ(wide.rowCount(), 1);
    EXPECT_EQ(wide.field(0, 0), QString(100'000, u'я'));
    EXPECT_EQ(wide.field(0, 1), QStringView(u"x"));
}

TEST(TextTableMend, FinalRowLostEmptyFieldReadsEmpty)
{
    const TextTable t(q("1\tДа\t\n2\tНет\t"));
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.fieldCount(0), 3);
    EXPECT_EQ(t.fieldCount(1), 2);
    EXPECT_EQ(t.fieldString(0, 2), QString());
    EXPECT_TRUE(t.field(1, 2).isEmpty());
    EXPECT_EQ(t.fieldString(1, 2), QString(""));
    EXPECT_EQ(t.intFieldDef(1, 2, 7), 7);
    EXPECT_THROW(t.intField(1, 2), zd::Exception);
    // One field beyond the mended one still fails.
    EXPECT_THROW(t.field(1, 3), zd::Exception);
    EXPECT_THROW(t.field(0, 3), zd::Exception);
}

TEST(TextTableMend, ShortNonFinalRowThrows)
{
    const TextTable t(q("1\t2\t3\n4\t5\n6\t7\t8"));
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.fieldCount(1), 2);
    EXPECT_THROW(t.field(1, 2), zd::Exception);
    try {
        t.field(1, 6);
        FAIL() << "no exception";
    } catch (const zd::Exception &e) {
        EXPECT_EQ(e.message(), q("Неверный формат ответа сервера: в строке 2 нет поля 7"));
    }
}

TEST(TextTableMend, FinalRowWithoutTrailingTabIsNotMended)
{
    const TextTable t(q("a\tb"));
    EXPECT_THROW(t.field(0, 2), zd::Exception);
    // A final row ended by a CR is followed by a break: not mended either.
    const TextTable cr(q("a\tb\t\r"));
    ASSERT_EQ(cr.rowCount(), 1);
    EXPECT_EQ(cr.fieldCount(0), 2);
    EXPECT_THROW(cr.field(0, 2), zd::Exception);
}

TEST(TextTableAccess, RowOutOfRangeThrows)
{
    const TextTable t(q("a\nb"));
    EXPECT_THROW(t.field(2, 0), zd::Exception);
    EXPECT_THROW(t.field(-1, 0), zd::Exception);
    EXPECT_THROW(t.fieldCount(2), zd::Exception);
    EXPECT_THROW(t.field(INT_MAX, INT_MAX), zd::Exception);
    EXPECT_THROW(t.field(0, INT_MIN), zd::Exception);
    try {
        t.field(4, 0);
        FAIL() << "no exception";
    } catch (const zd::Exception &e) {
        EXPECT_TRUE(e.message().startsWith(q("Неверный формат ответа сервера: нет строки 5"))) << e.what();
    }
    const TextTable empty;
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_THROW(empty.field(0, 0), zd::Exception);
    const TextTable emptyText{QString()};
    EXPECT_EQ(emptyText.rowCount(), 0);
}

TEST(TextTableAccess, KeepsTheTextAndViewsIntoIt)
{
    const QString answer = q("абв\tгде\n");
    const TextTable t(answer);
    EXPECT_EQ(t.text(), answer);
    EXPECT_EQ(t.field(0, 1), QStringView(u"где"));
    EXPECT_EQ(t.field(0, 1).data(), t.text().constData() + 4); // no copy per field
}

struct IntCase
{
    const char *text;
    bool ok;
    std::int32_t value;
};

void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << label(c.text);
}

class TextTableInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(TextTableInt, StrictAndLenient)
{
    const IntCase &c = GetParam();
    const QString text = q(c.text);
    SCOPED_TRACE(show(text));
    std::int32_t out = 12345;
    EXPECT_EQ(TextTable::parseInt(text, out), c.ok);
    if (c.ok) {
        EXPECT_EQ(out, c.value);
    }

    // The same text as the middle field of a row that is not the last.
    const TextTable t(q("x\t") + text + q("\ty\nz"));
    ASSERT_EQ(t.fieldCount(0), 3);
    if (c.ok) {
        EXPECT_EQ(t.intField(0, 1), c.value);
        EXPECT_EQ(t.intFieldDef(0, 1, -77), c.value);
    } else {
        EXPECT_THROW(t.intField(0, 1), zd::Exception);
        EXPECT_EQ(t.intFieldDef(0, 1, -77), -77);
    }
}

// clang-format off
const IntCase kIntCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"007", true, 7},
    {"  42", true, 42},
    {"+5", true, 5},
    {"-5", true, -5},
    {"  -17", true, -17},
    {"2147483647", true, INT32_MAX},
    {"-2147483648", true, INT32_MIN},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999999", false, 0},
    {" +7", true, 7},
    {"  0x10", true, 16},
    {"+$1f", true, 31},
    {"$FF", true, 255},
    {"$ff", true, 255},
    {"0x1A", true, 26},
    {"0X1a", true, 26},
    {"-$10", true, -16},
    {"$7FFFFFFF", true, INT32_MAX},
    {"-$80000000", true, INT32_MIN},
    {"$80000000", false, 0},
    {"$FFFFFFFF", false, 0},
    {"", false, 0},
    {" ", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"12a", false, 0},
    {"abc", false, 0},
    {"42 ", false, 0},
    {"4 2", false, 0},
    {"1 234", false, 0},
    {"- 5", false, 0},
    {"--5", false, 0},
    {"+-5", false, 0},
    {"$G", false, 0},
    {"0x-1", false, 0},
    {"1.0", false, 0},
    {"1,5", false, 0},
    {"1e3", false, 0},
    {"x1", false, 0},
    {"٣", false, 0},   // an Arabic-Indic digit is not a decimal digit here
    {"４２", false, 0}, // nor are full-width digits
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, TextTableInt, ::testing::ValuesIn(kIntCases));

TEST(TextTableIntMessages, NamesTheText)
{
    const TextTable t(q("abc\t"));
    try {
        t.intField(0, 0);
        FAIL() << "no exception";
    } catch (const zd::Exception &e) {
        EXPECT_EQ(e.message(), q("\"abc\" не является целым числом"));
    }
}

TEST(TextTableIntMessages, MissingFieldThrowsEvenWhenLenient)
{
    const TextTable t(q("1\t2\n3"));
    EXPECT_THROW(t.intFieldDef(1, 1, 0), zd::Exception);
    EXPECT_THROW(t.intFieldDef(2, 0, 0), zd::Exception);
    EXPECT_THROW(t.intField(0, 2), zd::Exception);
    EXPECT_EQ(t.intFieldDef(1, 0, 0), 3);
}

} // namespace
