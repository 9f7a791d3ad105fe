#include "client/demands/ZDGetDemandInfoDataModuleThread.h"

#include "client/demands/ZDCardViewPlan.h"
#include "client/demands/ZDDemandReading.h"
#include "client/misc/ZDMisc.h"

using demand_reading::TRowReader;

namespace {

const QString kLotMask = QStringLiteral("### ### ### ### ### ##0.00");

bool isNumber(const QString &text)
{
    double v = 0;
    return zd::TryStrToFloat(text, v, zd::regionalFormats());
}

} // namespace

TGetDemandInfoDataModuleThread::TGetDemandInfoDataModuleThread(TDemandScreen screen)
    : cdsDemandInfoThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsDemandInfoThread")
                                                           : QStringLiteral("cdsDemandThirdInfoThread")),
      cdsCombinedDemandsThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsCombinedDemandsThread")
                                                                : QStringLiteral("cdsCombinedDemandsThirdThread")),
      cdsCurrencyThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsCurrencyThread")
                                                         : QStringLiteral("cdsCurrencyThirdThread")),
      m_screen(screen)
{
    demand_shapes::DefineDemandCard(cdsDemandInfoThread, screen);
    demand_shapes::DefineLotRows(cdsCombinedDemandsThread, screen);
    demand_shapes::DefineCurrency(cdsCurrencyThread);
    cdsCombinedDemandsThread.setIndexFieldNames(QStringLiteral("IdGood"));
}

void TGetDemandInfoDataModuleThread::GetOwnDemandInfo(std::int32_t AIdDemand, std::int32_t ABtnID,
                                                      std::int32_t ANapravID, std::int32_t ATypeSession,
                                                      std::int32_t ATraderClientsCount, const TDemandInfo &d)
{
    data::DataSet &card = cdsDemandInfoThread;
    cdsCombinedDemandsThread.empty();
    card.empty();
    const bool demands = m_screen == TDemandScreen::Demands;
    const auto put = [&card](const char *field, const QVariant &value) {
        card.fieldByName(QString::fromLatin1(field)).setValue(value);
    };

    data::ControlsDisabled quiet(card);
    card.append();
    put("IdDemand", AIdDemand);
    put("IdGood", d.p_ID_GOOD);
    put("BaseGood", d.p_BASE_GOOD);
    put("NumLot", d.p_NUM_LOT);
    const bool newDemand = demands && ABtnID == cvNewDemand;
    put("Act", newDemand ? d.p_ACT_Trader : d.p_ACT);
    put("ActValue", newDemand ? d.p_ACT_Trader_Value : d.p_ACT_Value);
    put("Price", d.p_PRICE);
    put("CurPrice", d.p_CUR_PRICE);
    put("PriceStep", d.p_PRICE_STEP);
    put("LotValue", d.p_LOT_VALUE);
    put("CodeTNVED", d.p_CODE_TNVED);
    put("Fund", d.p_ID_Fund);
    if (d.p_BASE_GOOD > 0) {
        put("NameGood", d.p_NAME_GOOD);
        put("Sort", QStringLiteral("Сборный"));
    } else {
        put("NameGood", demand_reading::Joined({d.p_NAME_GOOD, d.p_WOOD, d.p_MARKA, d.p_SIZE_GOOD}, QStringLiteral(" ")));
        put("Sort", d.p_SORT);
    }
    put("Wood", d.p_WOOD);
    put("marka", d.p_MARKA);
    put("SizeGood", d.p_SIZE_GOOD);
    put("Standart", d.p_STANDART);
    put("NameGoodRef", d.p_NAME_GOOD);
    put("Location", d.p_Location);
    put("DeliveryCondition", d.p_DELIVERY_CONDITION);
    put("DeliveryPeriod", d.p_DELIVERY_PERIOD);
    put("UslOpl", d.p_USL_OPL);
    put("AddInformation", d.p_ADD_INFORMATION);
    put("EdIzm", d.p_NAME_SH);
    put("CodeEdIzm", d.p_ED_IZM);
    put("Valuta", d.p_NAME_ENG);
    put("IdUslPost", d.p_CUR_INCOTERM_DELIVERY);
    put("StartPrice", d.p_START_PRICE);
    put("PriceOffer", d.p_PRICE);
    put("Cost", d.p_PRICE);
    put("packet", d.p_PACKET);
    put("NameCountry", d.p_NAME_COUNTRY);

    if (!demands) {
        // The corrections screen always shows the demand's own (seller's) client and branch.
        put("IdClient", d.p_RegNumClient);
        put("BranchID", d.p_ID_FIRM_BRANCH_SALER);
        put("IsOriginal", d.p_Is_Original);
        card.post();
        return;
    }

    put("CodeCountry", d.p_CODE_COUNTRY);
    put("BaseActValue", d.p_ACT_Value);
    put("MaxCost", d.p_PRICE);
    put("p_Is_First_Rate", d.p_Is_First_Rate);
    put("NameGoodSaler", d.p_NAME_GOOD_LEADER);
    const QString twoBlanks = QStringLiteral("  ");
    put("NameBuyAdr", d.p_NAME_BUY_ADDR == d.p_NAME_CLIENT_BUY_ADDR
                          ? d.p_NAME_BUY_ADDR + twoBlanks + d.p_NAME_BRANCH_BUY_ADDR
                          : d.p_NAME_BUY_ADDR + twoBlanks + d.p_NAME_CLIENT_BUY_ADDR + twoBlanks +
                                d.p_NAME_BRANCH_BUY_ADDR);

    const bool buyerSide = (ANapravID == 1 && ATypeSession == 0) || (ANapravID == 2 && ATypeSession == 4);
    const bool sellerSide = (ANapravID == 2 && ATypeSession == 0) || (ANapravID == 1 && ATypeSession == 4);
    if (buyerSide || sellerSide) {
        const bool nameClient = !newDemand || ATraderClientsCount < 2;
        if (nameClient)
            put("IdClient", buyerSide ? d.p_ID_CLIENT_BUYER : d.p_RegNumClient);
        put("BranchID", buyerSide ? d.p_ID_FIRM_BRANCH_BUYER : d.p_ID_FIRM_BRANCH_SALER);
    }
    card.post();
}

void TGetDemandInfoDataModuleThread::GetOwnCombinedDemandInfo(std::int32_t ABtnID, const QString &ACombinedDemandsString,
                                                              const zd::Formats &AFormats, bool AAnalogMode)
{
    if (ACombinedDemandsString.isEmpty())
        return;
    data::DataSet &card = cdsDemandInfoThread;
    data::DataSet &rows = cdsCombinedDemandsThread;
    const bool demands = m_screen == TDemandScreen::Demands;
    const QString vat = card.fieldByName(QStringLiteral("ActValue")).asString();
    const QString currency = card.fieldByName(QStringLiteral("Valuta")).asString();
    const zd::Formats regional = zd::regionalFormats();

    demand_reading::ReadRows(rows, ACombinedDemandsString, AFormats, [&](TRowReader &row, int r) {
        const double price = row.number(5);
        const double value = row.number(18);
        row.set("NumLot", r + 1);
        row.setText("IdGood", 0);
        row.setText("AddGood", 1);
        row.set("NameGood", demand_reading::Joined({row.text(19), row.text(9), row.text(10), row.text(25)},
                                                   QStringLiteral(", ")));
        row.set("Description", row.text(8));
        row.set("CodeTNVED", row.text(2));
        row.set("Sort", row.text(7));
        row.setNumber("StartPrice", 3);
        row.setNumber("PriceStep", 6);
        const QString startPrice1 = row.text(4);
        row.set("StartPrice1", startPrice1.isEmpty()
                                   ? QStringLiteral("-")
                                   : zd::FormatFloat(kLotMask, zd::StrToFloatDef(startPrice1, 0.0, regional), regional)
                                         .trimmed());
        for (const char *f : {"CurPrice", "CurPriceBase", "Price"})
            row.set(f, price);
        row.set("CurPriceAlter", 0.0);
        for (const char *f : {"LotValue", "LotValueBase", "LotValueAlter"})
            row.set(f, value);
        row.set("SumAct", GetVat(vat, currency, true, price, value));
        row.set("CostWithAct", GetCostWithVat(vat, currency, true, price, value));
        row.set("Destination", row.text(26));
        row.set("CodeCountry", row.text(30));
        row.set("NameCountry", row.text(31));
        if (!demands)
            return;
        for (const char *f : {"PriceOffer", "MaxCurPrice"})
            row.set(f, price);
        row.set("CodeDestination", row.text(27));
        if (!AAnalogMode)
            return;
        row.set("BidDestination", row.text(28));
        row.setText("BidCodeDestination", 29);
        const QString bid = row.text(28);
        const QString destination = row.text(26);
        if (!bid.isEmpty()) {
            row.set("DestinationBuy", bid);
            row.set("CodeDestinationBuy", row.fieldOf("BidCodeDestination").value());
        } else if (!destination.isEmpty() && !destination.contains(QLatin1Char(';'))) {
            row.set("DestinationBuy", destination);
            row.setText("CodeDestinationBuy", 27);
        }
    });

    card.edit();
    card.fieldByName(QStringLiteral("StartPrice")).setAsFloat(ColumnTotal(QStringLiteral("StartPrice"), rows, vat, currency));
    card.fieldByName(QStringLiteral("CurPrice")).setAsFloat(ColumnTotal(QStringLiteral("CurPrice"), rows, vat, currency));
    card.fieldByName(QStringLiteral("SumAct"))
        .setAsString(isNumber(vat) ? zd::FormatFloat(GetCurrencyDisplayFormat(currency),
                                                     ColumnTotal(QStringLiteral("SumAct"), rows, vat, currency), regional)
                                         .trimmed()
                                   : QStringLiteral("-"));
    const double cost = ColumnTotal(QStringLiteral("CostWithAct"), rows, vat, currency);
    card.fieldByName(QStringLiteral("Cost")).setAsFloat(cost);
    if (demands) {
        card.fieldByName(QStringLiteral("PriceOffer")).setAsFloat(cost);
        // The totals leave the rows on the last good.
        card.fieldByName(QStringLiteral("NameCountry")).setValue(rows.fieldByName(QStringLiteral("NameCountry")).value());
        if (ABtnID == cvNewDemand)
            card.fieldByName(QStringLiteral("Price")).setAsFloat(cost);
    }
    card.post();
    rows.first();
}

void TGetDemandInfoDataModuleThread::GetOwnCurrency(const QString &CurrencyString)
{
    data::DataSet &ds = cdsCurrencyThread;
    ds.empty();
    demand_reading::ReadRows(ds, CurrencyString, zd::Formats(), [](TRowReader &row, int) {
        row.set("ID", row.text(0));
        row.set("Value", row.text(1));
    });
}
