// libFuzzer target for the readers of the demand screens' server tables. The first input byte
// chooses the reader and its options, the rest is the answer in UTF-8. Every answer must either
// read or fail with the system's own exception (a Russian message), never crash, read out of
// range or throw anything else.

#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

zd::Formats serverFormats()
{
    zd::Formats f;
    f.decimalSeparator = QLatin1Char(',');
    f.thousandSeparator = QChar();
    f.dateSeparator = QLatin1Char('.');
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.longTimeFormat = QStringLiteral("h:mm:ss");
    return f;
}

void read(std::uint8_t selector, const QString &answer)
{
    const zd::Formats formats = serverFormats();
    const TDemandScreen screen = (selector & 0x10) ? TDemandScreen::Corrections : TDemandScreen::Demands;
    switch (selector % 5) {
    case 0: {
        TGetDemandsDataModuleThread reader(screen);
        std::int32_t count = 0;
        // Half of the pages are asked with three rows, the rest without a bound.
        const std::int32_t asked = (selector & 0x40) ? 3 : std::numeric_limits<std::int32_t>::max();
        reader.GetAllDemands(answer, 101, count, formats, 5.0 / 1440.0, 2 + (selector >> 5) % 2, asked);
        break;
    }
    case 1: {
        TGetDemandInfoDataModuleThread reader(screen);
        TDemandInfo d;
        d.p_NAME_ENG = (selector & 0x20) ? QStringLiteral("JPY") : QStringLiteral("BYN");
        d.p_ACT_Value = (selector & 0x40) ? QStringLiteral("20") : QStringLiteral("-");
        reader.GetOwnDemandInfo(1, 2 + (selector >> 7), 1, 0, 1, d);
        reader.GetOwnCombinedDemandInfo(2, answer, formats, (selector & 0x80) != 0);
        break;
    }
    case 2: {
        TGetDemandInfoDataModuleThread reader(screen);
        reader.GetOwnCurrency(answer);
        break;
    }
    case 3: {
        TGetAlterDemandsDataModuleThread reader(screen);
        reader.GetAlterDemands(answer, formats);
        break;
    }
    default: {
        TGetAlterDemandInfoDataModuleThread reader;
        reader.GetAlterCombinedDemandInfo(answer, formats);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const bool once = [] {
        zd::Formats regional = serverFormats();
        regional.thousandSeparator = QChar(0x00A0);
        zd::setRegionalFormats(regional);
        CurrencyList = {"933", "BYN", "2", "1", "392", "JPY", "0", "0"};
        return true;
    }();
    (void)once;
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        read(data[0], answer);
    } catch (const zd::Exception &e) {
        if (e.message().isEmpty()) {
            std::fprintf(stderr, "fuzz_demand_readers: a failure without a message\n");
            std::abort();
        }
    }
    return 0;
}
