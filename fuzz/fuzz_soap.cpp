// libFuzzer target for the SOAP reader: the input bytes are an answer body. Any input must end
// in a decoded value or zd::Exception, never a crash, a hang or unbounded memory.

#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapReader.h"
#include "platform/sys/Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const soap::Envelope env = soap::Envelope::parse(xml);
        (void)env.faultString();
        (void)env.partNames();
        soap::Value result;
        env.readResult(soap::Type::Bool(), result);
        const auto &demand = TDemandInfo::soapBinding();
        soap::Value v = soap::Value::defaultOf(demand.type());
        if (env.readPart(QStringLiteral("v_DemandInfo"), demand.type(), v)) {
            TDemandInfo d;
            demand.fromValue(v, d);
        }
        soap::Value period = soap::Value::defaultOf(TPeriodData::soapBinding().type());
        env.readPart(QStringLiteral("PeriodData"), TPeriodData::soapBinding().type(), period);
        soap::Value text = soap::Value::ofString({});
        env.readPart(QStringLiteral("Response"), soap::Type::String(), text);
        soap::Value code = soap::Value::ofInt(0);
        env.readPart(QStringLiteral("ErrCode"), soap::Type::Int(), code);
        soap::Value header = soap::Value::defaultOf(TTraderHeader::soapBinding().type());
        env.readHeader(QStringLiteral("TTraderHeader"), TTraderHeader::soapBinding().type(), header);
    } catch (const zd::Exception &) {
    }
    return 0;
}
