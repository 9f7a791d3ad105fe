/*
 * Turns the two tab-separated texts about a deal into its buyer and seller records, going through
 * each text once and letting the row's kind choose the side and the fields.
 */
#include "client/account/ZDDealParties.h"

#include "platform/soap/TextTable.h"

TDealParties ReadDealParties(const QString &AFirms, const QString &ATraders)
{
    TDealParties p;
    const soap::TextTable firms(AFirms);
    for (int r = 0; r < firms.rowCount(); ++r) {
        const std::int32_t kind = firms.intFieldDef(r, 0, 0);
        // Odd kinds belong to the buyer and even ones to the seller: kind 3 fills the buyer's
        // client, kind 4 the seller's. An unreadable kind becomes 0, which matches no case.
        TDealParties::Side *side = kind % 2 == 1 ? &p.Buyer : &p.Seller;
        switch (kind) {
        case 1:
        case 2:
            side->RegNumber = firms.fieldString(r, 1);
            side->Information = firms.fieldString(r, 2);
            break;
        case 3:
        case 4:
            side->ClientRegNumber = firms.fieldString(r, 1);
            side->ClientInformation = firms.fieldString(r, 2);
            break;
        case 5:
        case 6:
            side->Subdivision = firms.fieldString(r, 1);
            break;
        default:
            break;
        }
    }
    const soap::TextTable traders(ATraders);
    for (int r = 0; r < traders.rowCount(); ++r) {
        const std::int32_t kind = traders.intFieldDef(r, 0, 0);
        if (kind == 1 || kind == 2)
            (kind == 1 ? p.Buyer : p.Seller).Trader =
                traders.fieldString(r, 1) + QStringLiteral(",  ") + traders.fieldString(r, 2);
    }
    return p;
}
