// Reading a large list-shaped server answer: 10,000 rows of 40 fields.
//
// Throughput is reported over the answer's UTF-8 byte size, i.e. the size of the text as the
// server sends it on the wire (not 2 bytes per QChar). Cyrillic letters are 2 UTF-8 bytes but one
// QChar, so the figure is a little above the QChar count per second.

#include "platform/soap/TextTable.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kRows = 10'000;
constexpr int kFields = 40;

// A deterministic answer whose fields look like the trading server's: numbers with a blank group
// separator and a decimal comma, Cyrillic names, dates, times, codes, flags and empty fields.
QString makeAnswer()
{
    static const char *const kNames[] = {"Пшеница продовольственная 3 класса", "Ячмень фуражный", "Овёс",
                                         "Кукуруза на зерно", "Рожь 2 класса", "Подсолнечник"};
    static const char *const kPlaces[] = {"Элеватор \"Северный\", г. Ростов-на-Дону", "ХПП Краснодар",
                                          "Склад №7", "КХП Воронеж"};
    QString text;
    text.reserve(kRows * kFields * 12);
    std::uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int r = 0; r < kRows; ++r) {
        if (r)
            text += u'\n';
        for (int c = 0; c < kFields; ++c) {
            if (c)
                text += u'\t';
            const std::uint32_t v = next();
            switch (c % 10) {
            case 0:
                text += QString::number(r + 1);
                break;
            case 1:
                text += QString::fromUtf8(kNames[v % 6]);
                break;
            case 2: { // "1 234,50"
                const std::uint32_t whole = v % 100000;
                text += whole >= 1000 ? QStringLiteral("%1 %2").arg(whole / 1000).arg(whole % 1000, 3, 10, QChar(u'0'))
                                      : QString::number(whole);
                text += u',';
                text += QStringLiteral("%1").arg(v % 100, 2, 10, QChar(u'0'));
                break;
            }
            case 3:
                text += QStringLiteral("%1.%2.2026")
                            .arg(v % 28 + 1, 2, 10, QChar(u'0'))
                            .arg(v % 12 + 1, 2, 10, QChar(u'0'));
                break;
            case 4:
                text += QStringLiteral("%1:%2:%3")
                            .arg(v % 24)
                            .arg(v % 60, 2, 10, QChar(u'0'))
                            .arg((v / 60) % 60, 2, 10, QChar(u'0'));
                break;
            case 5:
                text += QString::fromUtf8(kPlaces[v % 4]);
                break;
            case 6:
                break; // empty field
            case 7:
                text += QString::number(int(v % 2000000) - 1000000);
                break;
            case 8:
                text += (v & 1) ? QStringLiteral("Да") : QStringLiteral("Нет");
                break;
            default:
                text += QStringLiteral("ZRN-%1").arg(v % 1000000, 6, 10, QChar(u'0'));
                break;
            }
        }
    }
    return text;
}

const QString &answer()
{
    static const QString text = makeAnswer();
    return text;
}

void BM_TextTableConstructAndReadAll(benchmark::State &state)
{
    const QString &text = answer();
    const std::int64_t wireBytes = text.toUtf8().size();
    for (auto _ : state) {
        const soap::TextTable table(text);
        std::size_t sum = 0;
        const int rows = table.rowCount();
        for (int r = 0; r < rows; ++r) {
            const int fields = table.fieldCount(r);
            for (int c = 0; c < fields; ++c) {
                const QStringView f = table.field(r, c);
                sum += std::size_t(f.size());
                if (!f.isEmpty())
                    sum += f.front().unicode();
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
    const std::int64_t wireBytes = text.toUtf8().size();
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
    const std::int64_t wireBytes = text.toUtf8().size();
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

} // namespace

BENCHMARK_MAIN();
