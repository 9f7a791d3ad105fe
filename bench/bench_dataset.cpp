// A list page of 10,000 rows of 30 fields: the worker's fill, the main thread's copy, ordering by
// an index and filtering.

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
        const data::FieldType type =
            f % 3 == 0 ? data::FieldType::Integer : (f % 3 == 1 ? data::FieldType::Float : data::FieldType::String);
        ds.addField(QStringLiteral("F%1").arg(f), type, 100);
    }
}

void fill(data::DataSet &ds)
{
    std::vector<data::Field *> fields;
    for (int f = 0; f < kFields; ++f)
        fields.push_back(&ds.fieldByName(QStringLiteral("F%1").arg(f)));
    std::uint32_t seed = 12345;
    for (int r = 0; r < kRows; ++r) {
        ds.append();
        for (data::Field *fp : fields) {
            seed = seed * 1664525u + 1013904223u;
            data::Field &field = *fp;
            switch (field.type()) {
            case data::FieldType::Integer:
                field.setAsInteger(int(seed >> 12));
                break;
            case data::FieldType::Float:
                field.setAsFloat(double(seed >> 8) / 100.0);
                break;
            default:
                field.setAsString(QStringLiteral("Пшеница продовольственная %1").arg(seed >> 20));
                break;
            }
        }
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
    return bench::runWithRatios(argc, argv, {});
}
