// Reading a large list-shaped server answer: 10,000 rows of 40 fields.
//
// Throughput is reported over the answer's UTF-8 byte size, i.e. the size of the text as the
// server sends it on the wire (not 2 bytes per QChar). Cyrillic letters are 2 UTF-8 bytes but one
// QChar, so the figure is a little above the QChar count per second.

#include "bench/BenchRatio.h"
#include "bench/SampleAnswers.h"
#include "platform/soap/TextTable.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kRows = 10'000;
constexpr int kFields = bench::kTextTableFields;

const QString &answer()
{
    static const QString text = bench::sampleTextTable(kRows);
    return text;
}

const QByteArray &wireAnswer()
{
    static const QByteArray bytes = answer().toUtf8();
    return bytes;
}

// What every reader does with a field: look at its size and first character.
std::size_t touch(QStringView f)
{
    return std::size_t(f.size()) + (f.isEmpty() ? 0 : f.front().unicode());
}

void BM_TextTableConstructAndReadAll(benchmark::State &state)
{
    const QString &text = answer();
    const std::int64_t wireBytes = wireAnswer().size();
    for (auto _ : state) {
        const soap::TextTable table(text);
        std::size_t sum = 0;
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            const int fields = table.fieldCount(r);
            for (int c = 0; c < fields; ++c) {
                sum += touch(table.field(r, c));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * wireBytes);
    state.counters["rows"] = kRows;
    state.counters["fields"] = kFields;
}
BENCHMARK(BM_TextTableConstructAndReadAll)->Unit(benchmark::kMillisecond);

void BM_TextTableConstructOnly(benchmark::State &state)
{
    const QString &text = answer();
    const std::int64_t wireBytes = wireAnswer().size();
    for (auto _ : state) {
        const soap::TextTable table(text);
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * wireBytes);
}
BENCHMARK(BM_TextTableConstructOnly)->Unit(benchmark::kMillisecond);

// For comparison: splitting the same answer the straightforward way (QString::split per row and
// per field, one QString per field).
void BM_NaiveQStringSplit(benchmark::State &state)
{
    const QString &text = answer();
    const std::int64_t wireBytes = wireAnswer().size();
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const QString &row : text.split(u'\n'))
            for (const QString &f : row.split(u'\t'))
                sum += std::size_t(f.size());
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * wireBytes);
}
BENCHMARK(BM_NaiveQStringSplit)->Unit(benchmark::kMillisecond);

// As a reader gets its answer: the wire's UTF-8 bytes converted, split and every field read.
void BM_TextTableFromWire(benchmark::State &state)
{
    const QByteArray &bytes = wireAnswer();
    for (auto _ : state) {
        const soap::TextTable table(QString::fromUtf8(bytes));
        std::size_t sum = 0;
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            const int fields = table.fieldCount(r);
            for (int c = 0; c < fields; ++c)
                sum += touch(table.field(r, c));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TextTableFromWire)->Unit(benchmark::kMillisecond);

// The conversion alone, for reading the two above.
void BM_Utf8Conversion(benchmark::State &state)
{
    const QByteArray &bytes = wireAnswer();
    for (auto _ : state) {
        const QString text = QString::fromUtf8(bytes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Utf8Conversion)->Unit(benchmark::kMillisecond);

// The baseline: memchr over the UTF-8 bytes for rows and fields, each field looked at once.
void BM_MemchrSplit(benchmark::State &state)
{
    const QByteArray &bytes = wireAnswer();
    for (auto _ : state) {
        std::size_t sum = 0;
        const char *p = bytes.constData();
        const char *const end = p + bytes.size();
        while (p < end) {
            const char *eol = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!eol)
                eol = end;
            while (true) {
                const char *tab = static_cast<const char *>(std::memchr(p, '\t', std::size_t(eol - p)));
                const char *fieldEnd = tab ? tab : eol;
                sum += std::size_t(fieldEnd - p) + (fieldEnd > p ? std::size_t(std::uint8_t(*p)) : 0);
                if (!tab)
                    break;
                p = tab + 1;
            }
            p = eol + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MemchrSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The conversion is Qt's, as in the product (the XML reader decodes the answer), so its own
    // ratio bounds the first one; the second is the reader's own share.
    return bench::runWithRatios(argc, argv,
                                {{"BM_TextTableFromWire", "BM_MemchrSplit", 0.5},
                                 {"BM_Utf8Conversion", "BM_MemchrSplit", 0},
                                 {"BM_TextTableConstructAndReadAll", "BM_MemchrSplit", 0}});
}
