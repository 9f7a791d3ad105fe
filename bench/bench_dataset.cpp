// A list page of 10,000 rows of 30 fields: the worker's fill (against the same values put into
// plain rows), the main thread's copy, ordering by an index and filtering.

#include "bench/BenchRatio.h"
#include "platform/data/DataSet.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 10'000;
constexpr int kFields = 30;

// Integers, floats and strings in turn; the field names of the copy's destination are the same
// set in reverse order when `reversed`, so that the copy has to map them.
void addFields(data::DataSet &ds, bool reversed = false)
{
    for (int i = 0; i < kFields; ++i) {
        const int f = reversed ? kFields - 1 - i : i;
        const data::FieldType type = f % 3 == 0
                                         ? data::FieldType::Integer
                                         : (f % 3 == 1 ? data::FieldType::Float : data::FieldType::String);
        ds.addField(QStringLiteral("F%1").arg(f), type, 100);
    }
}

// The value of field `f` in turn, as the fill writes it.
QVariant nextValue(int f, std::uint32_t &seed)
{
    seed = seed * 1664525u + 1013904223u;
    switch (f % 3) {
    case 0:
        return QVariant(int(seed >> 12));
    case 1:
        return QVariant(double(seed >> 8) / 100.0);
    default:
        return QVariant(QStringLiteral("Пшеница продовольственная %1").arg(seed >> 20));
    }
}

// As a list reader fills its page: it knows the row count from the answer.
void fill(data::DataSet &ds)
{
    std::vector<data::Field *> fields;
    fields.reserve(kFields);
    for (int f = 0; f < kFields; ++f)
        fields.push_back(&ds.fieldByName(QStringLiteral("F%1").arg(f)));
    ds.reserve(kRows);
    std::uint32_t seed = 12345;
    for (int r = 0; r < kRows; ++r) {
        ds.append();
        for (int f = 0; f < kFields; ++f)
            fields[std::size_t(f)]->setValue(nextValue(f, seed));
        ds.post();
    }
}

const data::DataSet &source()
{
    static const std::unique_ptr<data::DataSet> ds = [] {
        auto d = std::make_unique<data::DataSet>();
        addFields(*d);
        fill(*d);
        return d;
    }();
    return *ds;
}

void BM_Fill(benchmark::State &state)
{
    for (auto _ : state) {
        data::DataSet ds;
        addFields(ds);
        if (state.range(0))
            ds.setIndexFieldNames(QStringLiteral("F0"));
        fill(ds);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Fill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline of the fill: the same values into plain rows, reserved, with nothing checked.
void BM_PlainFill(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<QVariantList> rows;
        rows.reserve(kRows);
        std::uint32_t seed = 12345;
        for (int r = 0; r < kRows; ++r) {
            QVariantList row(kFields);
            for (int f = 0; f < kFields; ++f)
                row[f] = nextValue(f, seed);
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

// The hand-over: the same field layout shares the records, another layout maps every value.
void BM_CopyFrom(benchmark::State &state)
{
    const data::DataSet &src = source();
    data::DataSet ds;
    addFields(ds, state.range(0) != 0);
    for (auto _ : state) {
        ds.copyFrom(src);
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CopyFrom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Copy into a dataset with an active two-field index, then relocate the remembered record.
void BM_CopyIndexedAndLocate(benchmark::State &state)
{
    const data::DataSet &src = source();
    data::DataSet ds;
    addFields(ds);
    ds.setIndexFieldNames(QStringLiteral("F3;F0"));
    for (auto _ : state) {
        ds.copyFrom(src);
        benchmark::DoNotOptimize(ds.locate(QStringLiteral("F0"), {src.valueAt(kRows / 2, 0)}));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CopyIndexedAndLocate)->Unit(benchmark::kMillisecond);

void BM_Filter(benchmark::State &state)
{
    data::DataSet ds;
    addFields(ds);
    ds.copyFrom(source());
    ds.setFilter([](const data::Record &r) { return r.value(0).toInt() % 2 == 0; });
    for (auto _ : state) {
        ds.setFiltered(true);
        ds.setFiltered(false);
    }
    state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWithRatios(argc, argv,
                                {{"BM_Fill/0", "BM_PlainFill", 0.5}, {"BM_Fill/1", "BM_PlainFill", 0}});
}
