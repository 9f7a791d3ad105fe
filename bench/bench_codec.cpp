// Encoding and decoding a demand with 50 goods, as the demand card and its sending do.
// Bytes processed are the UTF-8 size of the envelope.

#include "client/core/PolevodIntf.h"
#include "platform/soap/SoapReader.h"
#include "platform/soap/SoapWriter.h"

#include <benchmark/benchmark.h>

namespace {

TDemandInfo sampleDemand()
{
    TDemandInfo d;
    d.p_ID_Demand = 120034;
    d.p_ID_GOOD = 5501;
    d.p_NUM_LOT = 17;
    d.p_START_PRICE = 845.5;
    d.p_PRICE = 850.25;
    d.p_LOT_VALUE = 1200;
    d.p_NAME_GOOD = QStringLiteral("Пшеница продовольственная 3 класса");
    d.p_DELIVERY_CONDITION = QStringLiteral("FCA ст. Барановичи");
    d.p_USL_OPL = QStringLiteral("Предоплата 50%, остаток в течение 10 банковских дней");
    d.p_ADD_INFORMATION = QStringLiteral("Натура не менее 750 г/л\r\nКлейковина 23%");
    d.p_CODE_VAL = QStringLiteral("933");
    for (int k = 0; k < 50; ++k) {
        TGoodInfo g;
        g.p_ID_GOOD = 6000 + k;
        g.p_PRICE = 800 + k * 0.25;
        g.p_LOT_VALUE = 10.5 * k;
        g.p_NAME_GOOD = QStringLiteral("Ячмень пивоваренный, партия %1").arg(k);
        g.p_OKSMT_MADE = QStringLiteral("112");
        g.p_SORT = QStringLiteral("1 сорт");
        g.p_STANDART = QStringLiteral("СТБ 1234-2010");
        g.p_CODE_TNVED = QStringLiteral("1003900000");
        g.p_ED_IZM = QStringLiteral("т");
        g.p_PLACE_DESTINATION = QStringLiteral("Минская обл., г. Слуцк, склад №%1").arg(k);
        g.p_Code_Country = QStringLiteral("BY");
        d.p_Arr_TGoodInfo.push_back(g);
    }
    TFirmCargo c;
    c.p_ID_GOOD = 5501;
    c.p_LOCATION = QStringLiteral("Гродно");
    c.p_CARGO_VALUE = 1200;
    d.p_Arr_TFirmCargo.push_back(c);
    return d;
}

soap::Message demandMessage(const TDemandInfo &d)
{
    soap::Message m;
    m.ns = PolevodService().ns;
    m.name = QStringLiteral("GetDemandInfoResponse");
    m.parts.push_back({QStringLiteral("return"), soap::Type::Bool(), soap::Value::ofBool(true)});
    m.parts.push_back({QStringLiteral("v_DemandInfo"), TDemandInfo::soapBinding().type(),
                       TDemandInfo::soapBinding().toValue(d)});
    return m;
}

void BM_EncodeDemand(benchmark::State &state)
{
    const TDemandInfo d = sampleDemand();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray xml = soap::writeEnvelope(demandMessage(d));
        bytes += xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeDemand);

void BM_DecodeDemand(benchmark::State &state)
{
    const QByteArray xml = soap::writeEnvelope(demandMessage(sampleDemand()));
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
BENCHMARK(BM_DecodeDemand);

} // namespace

BENCHMARK_MAIN();
