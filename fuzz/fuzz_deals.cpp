// libFuzzer target for the deals screen's readers of server answers: the deal list, its units and
// the firms and traders texts of the deal report. The input bytes are one answer in UTF-8, read
// by each reader in turn. Besides the sanitizers it checks what the readers promise: a reading
// either fails with the system's own exception or takes every row, and a row's values stay within
// what the row held.

#include "client/account/ZDDealParties.h"
#include "client/account/ZDGetDealsDataModuleThread.h"
#include "fuzz/FuzzCheck.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const soap::TextTable table(text);
    zd::Formats formats;
    formats.decimalSeparator = u',';
    formats.dateSeparator = u'.';
    formats.shortDateFormat = QStringLiteral("dd.MM.yyyy");

    TGetDealsDataModuleThread module;
    try {
        module.GetAllDeals(text, formats);
        const data::DataSet &deals = module.cdsDealsThread;
        CHECK(deals.recordCount() == table.rowCount());
        // Every row's code is one of the listed rows' column 2 (the dataset orders them).
        for (int r = 0; r < deals.recordCount(); ++r) {
            const QString reg = deals.valueAt(r, deals.fieldIndex(QStringLiteral("RegNumber"))).toString();
            bool found = false;
            for (int t = 0; t < table.rowCount() && !found; ++t)
                found = table.fieldString(t, 2) == reg;
            CHECK(found);
        }
    } catch (const zd::Exception &) {
    }
    try {
        module.GetDealUnits(text);
        CHECK(module.cdsDealUnitsThread.recordCount() == table.rowCount());
    } catch (const zd::Exception &) {
    }
    try {
        const TDealParties parties = ReadDealParties(text, text);
        // The trader's text is two fields joined: never shorter than the separator.
        CHECK(parties.Buyer.Trader.isEmpty() || parties.Buyer.Trader.contains(QStringLiteral(",  ")));
        CHECK(parties.Seller.Trader.isEmpty() || parties.Seller.Trader.contains(QStringLiteral(",  ")));
    } catch (const zd::Exception &) {
    }
    return 0;
}
