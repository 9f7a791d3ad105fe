// libFuzzer target for soap::TextTable: the input bytes are a server answer in UTF-8.
//
// Besides touching every field and every failure path under ASan/UBSan, it is a differential
// fuzzer: the single-pass reader must agree with a literal implementation of the splitting rule
// (and the integer conversion with a literal implementation of its grammar). A disagreement
// aborts, so libFuzzer keeps the input as a crash artifact.

#include "fuzz/FuzzCheck.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "tests/support/TextTableOracle.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The integer grammar written out literally: blanks, sign, then decimal digits or "$"/"0x" hex
// digits, nothing else; the value must fit 32 bits signed.
bool referenceParseInt(QStringView text, std::int32_t &out)
{
    static const QRegularExpression grammar(
        QStringLiteral("\\A *([+-]?)(?:([0-9]+)|(?:\\$|0[xX])([0-9A-Fa-f]+))\\z"));
    const QRegularExpressionMatch m = grammar.match(text);
    if (!m.hasMatch())
        return false;
    const bool negative = m.capturedView(1) == u"-";
    const bool hex = m.capturedView(3).size() > 0;
    QString digits = (hex ? m.captured(3) : m.captured(2));
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    if (digits.size() > (hex ? 8 : 10))
        return false;
    bool ok = false;
    const qint64 magnitude = digits.toLongLong(&ok, hex ? 16 : 10);
    if (!ok)
        fuzzFail("reference digits did not convert");
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

template<typename F> bool throwsZd(F &&f)
{
    try {
        f();
    } catch (const zd::Exception &e) {
        CHECK(!e.message().isEmpty());
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const soap::TextTable table(text);
    CHECK(table.text() == text);

    const std::vector<QStringList> expected = zdtest::referenceSplit(text);
    const int rows = table.rowCount();
    CHECK(rows == int(expected.size()));

    const bool mended = zdtest::referenceMended(text);
    const QChar *const begin = table.text().constData();
    const QChar *const end = begin + table.text().size();

    for (int r = 0; r < rows; ++r) {
        const int fields = table.fieldCount(r);
        CHECK(fields == int(expected[std::size_t(r)].size()));
        for (int c = 0; c < fields; ++c) {
            const QStringView f = table.field(r, c);
            CHECK(f == expected[std::size_t(r)][c]);
            // A view into the kept text, never a copy.
            CHECK(f.isEmpty() || (f.data() >= begin && f.data() + f.size() <= end));

            std::int32_t strict = 0;
            const bool isInt = !throwsZd([&] { strict = table.intField(r, c); });
            std::int32_t bare = 0;
            CHECK(soap::TextTable::parseInt(f, bare) == isInt);
            std::int32_t ref = 0;
            CHECK(referenceParseInt(f, ref) == isInt);
            if (isInt) {
                CHECK(strict == bare && strict == ref);
                CHECK(table.intFieldDef(r, c, 12345) == strict);
            } else {
                CHECK(table.intFieldDef(r, c, 12345) == 12345);
            }
        }

        // One beyond the last field: the mend on the final row only, a failure elsewhere.
        if (r == rows - 1 && mended) {
            CHECK(table.field(r, fields).isEmpty());
            CHECK(table.intFieldDef(r, fields, 7) == 7);
            CHECK(throwsZd([&] { (void)table.intField(r, fields); }));
            CHECK(throwsZd([&] { (void)table.field(r, fields + 1); }));
        } else {
            CHECK(throwsZd([&] { (void)table.field(r, fields); }));
            CHECK(throwsZd([&] { (void)table.intFieldDef(r, fields, 0); }));
        }
        CHECK(throwsZd([&] { (void)table.field(r, -1); }));
    }
    CHECK(throwsZd([&] { (void)table.field(rows, 0); }));
    CHECK(throwsZd([&] { (void)table.fieldCount(rows); }));
    CHECK(throwsZd([&] { (void)table.field(-1, 0); }));

    // The bare conversion on the whole input as well (texts with breaks and tabs included).
    std::int32_t bare = 0;
    std::int32_t ref = 0;
    const bool bareOk = soap::TextTable::parseInt(text, bare);
    CHECK(bareOk == referenceParseInt(text, ref));
    CHECK(!bareOk || bare == ref);
    return 0;
}
