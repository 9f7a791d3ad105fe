// Encoding and decoding SOAP answers: a demand card with 50 goods as usual, one with 5,000 as a
// record-heavy answer, and a list answer of 10,000 rows in its Response text. Decoding is
// measured against a bare QXmlStreamReader pass over the same bytes, the least any reader built
// on it can do. Bytes processed are the envelope's size.

#include "bench/BenchRatio.h"
#include "bench/SampleAnswers.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapReader.h"
#include "platform/soap/SoapWriter.h"

#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// Builds each size once and keeps it for the whole process, so the callers' timed loops do not pay
// for it. An empty entry means not built yet. References into a std::map survive later insertions,
// so one handed out for 50 goods stays valid when 5,000 is added.
const QByteArray &demandBytes(int goods)
{
    static std::map<int, QByteArray> answers;
    QByteArray &xml = answers[goods];
    if (xml.isEmpty())
        xml = bench::demandAnswer(bench::sampleDemand(goods));
    return xml;
}

const QByteArray &listBytes()
{
    static const QByteArray xml = bench::listAnswer(bench::sampleTextTable(10'000));
    return xml;
}

void BM_EncodeDemand(benchmark::State &state)
{
    // Made before the loop; the timing covers turning the structure into SOAP values and writing
    // the envelope.
    const TDemandInfo d = bench::sampleDemand(50);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray xml = bench::demandAnswer(d);
        bytes += xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeDemand);

// Times the full path from bytes to structure: parse the envelope, read the part into a generic
// value, then let the binding fill a TDemandInfo.
void BM_DecodeDemand(benchmark::State &state)
{
    const QByteArray &xml = demandBytes(int(state.range(0)));
    const auto &b = TDemandInfo::soapBinding();
    for (auto _ : state) {
        const soap::Envelope env = soap::Envelope::parse(xml);
        soap::Value v = soap::Value::defaultOf(b.type());
        env.readPart(QStringLiteral("v_DemandInfo"), b.type(), v);
        TDemandInfo out;
        b.fromValue(v, out);
        benchmark::DoNotOptimize(out.p_Arr_TGoodInfo.data());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}
BENCHMARK(BM_DecodeDemand)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// Ends at the string value; splitting it into rows is not measured.
void BM_DecodeList(benchmark::State &state)
{
    const QByteArray &xml = listBytes();
    for (auto _ : state) {
        const soap::Envelope env = soap::Envelope::parse(xml);
        soap::Value v = soap::Value::ofString({});
        env.readPart(QStringLiteral("Response"), soap::Type::String(), v);
        benchmark::DoNotOptimize(v.s.constData());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}
BENCHMARK(BM_DecodeList)->Unit(benchmark::kMillisecond);

// The baseline: every token read, nothing kept.
void bareXmlPass(benchmark::State &state, const QByteArray &xml)
{
    for (auto _ : state) {
        // A reader at its end cannot be reused, so each iteration makes its own.
        QXmlStreamReader r(xml);
        qint64 tokens = 0;
        // A parse error also makes atEnd() true, so malformed input ends the loop and is caught by
        // the check below.
        while (!r.atEnd()) {
            r.readNext();
            ++tokens;
        }
        // Marks the run as failed, which RatioReporter leaves out, so no ratio is printed against
        // a partial pass.
        if (r.hasError())
            state.SkipWithError("the answer is not well-formed");
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}

void BM_BareXmlPassDemand(benchmark::State &state)
{
    // The same cached bytes as BM_DecodeDemand, so the two differ only in the work done.
    bareXmlPass(state, demandBytes(int(state.range(0))));
}
BENCHMARK(BM_BareXmlPassDemand)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BareXmlPassList(benchmark::State &state)
{
    bareXmlPass(state, listBytes());
}
BENCHMARK(BM_BareXmlPassList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Names must include the argument as registered, or the pair is silently dropped. A goal of
    // 0.85 lets decoding take about 1.18 times the bare pass, 0.8 lets it take 1.25 times.
    // BM_EncodeDemand has no baseline and shows only in the console report.
    return bench::runWithRatios(argc, argv,
                                {{"BM_DecodeDemand/50", "BM_BareXmlPassDemand/50", 0.85},
                                 {"BM_DecodeDemand/5000", "BM_BareXmlPassDemand/5000", 0.85},
                                 {"BM_DecodeList", "BM_BareXmlPassList", 0.8}});
}
