/*
 * Builds the own demand's card, its goods rows and the currency list for either screen.
 * GetOwnDemandInfo comes first: it clears the card and the rows and posts one card record from the
 * demand's header. GetOwnCombinedDemandInfo then reads the goods, taking the VAT value and
 * currency from that card, and writes the totals of the rows back into it. GetOwnCurrency works on
 * its own dataset and needs neither. The screen chosen at construction decides which fields exist,
 * so the methods branch on it before touching a field of one screen.
 */
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"

#include "client/demands/ZDCardViewPlan.h"
#include "client/demands/ZDDemandReading.h"
#include "client/misc/ZDMisc.h"

using demand_reading::TRowReader;
using namespace demand_shapes;

namespace {

// At least one digit before the point and two after it, grouped by threes: 1234.5 becomes 1
// 234.50, with the region's decimal sign.
const QString kLotMask = QStringLiteral("### ### ### ### ### ##0.00");

// Decides between a VAT sum and a dash on the card. The text must parse by the regional formats;
// the value is dropped.
bool isNumber(const QString &text)
{
    double v = 0;
    return zd::TryStrToFloat(text, v, zd::regionalFormats());
}

} // namespace

TGetDemandInfoDataModuleThread::TGetDemandInfoDataModuleThread(TDemandScreen screen)
    : cdsDemandInfoThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsDemandInfoThread")
                                                           : QStringLiteral("cdsDemandThirdInfoThread")),
      cdsCombinedDemandsThread(screen == TDemandScreen::Demands
                                   ? QStringLiteral("cdsCombinedDemandsThread")
                                   : QStringLiteral("cdsCombinedDemandsThirdThread")),
      cdsCurrencyThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsCurrencyThread")
                                                         : QStringLiteral("cdsCurrencyThirdThread")),
      m_screen(screen)
{
    demand_shapes::DefineDemandCard(cdsDemandInfoThread, screen);
    demand_shapes::DefineLotRows(cdsCombinedDemandsThread, screen);
    demand_shapes::DefineCurrency(cdsCurrencyThread);
    // The rows are ordered by good, so their order need not follow NumLot, which is the place in
    // the answer.
    cdsCombinedDemandsThread.setIndexFieldNames(QStringLiteral("IdGood"));
}

void TGetDemandInfoDataModuleThread::GetOwnDemandInfo(std::int32_t AIdDemand, std::int32_t ABtnID,
                                                      std::int32_t ANapravID, std::int32_t ATypeSession,
                                                      std::int32_t ATraderClientsCount,
                                                      const TDemandInfo &ADemandInfo)
{
    const TDemandInfo &d = ADemandInfo;
    data::DataSet &card = cdsDemandInfoThread;
    // The goods go together with the card, so that the rows of an earlier demand never stand under
    // the new one, even if no goods follow.
    cdsCombinedDemandsThread.empty();
    card.empty();
    const bool demands = m_screen == TDemandScreen::Demands;
    // The card's texts are bounded as the lists' are: a text far beyond its field fails the
    // card, and the one shown stays.
    const auto put = [&card](const data::FieldKey &field, const QVariant &value) {
        data::Field &f = card.field(field);
        table_reading::CheckRecordText(f, value);
        f.setValue(value);
    };

    // The guard lasts until the method returns, by the early return of the corrections screen as
    // well.
    data::ControlsDisabled quiet(card);
    card.append();
    put(Card::IdDemand, AIdDemand);
    put(Card::IdGood, d.p_ID_GOOD);
    put(Card::BaseGood, d.p_BASE_GOOD);
    put(Card::NumLot, d.p_NUM_LOT);
    // On the demands screen a new demand carries the trader's own VAT; in other views, and on the
    // corrections screen, the card shows the VAT of the demand itself.
    const bool newDemand = demands && ABtnID == cvNewDemand;
    put(Card::Act, newDemand ? d.p_ACT_Trader : d.p_ACT);
    put(Card::ActValue, newDemand ? d.p_ACT_Trader_Value : d.p_ACT_Value);
    put(Card::Price, d.p_PRICE);
    put(Card::CurPrice, d.p_CUR_PRICE);
    put(Card::PriceStep, d.p_PRICE_STEP);
    put(Card::LotValue, d.p_LOT_VALUE);
    put(Card::CodeTNVED, d.p_CODE_TNVED);
    put(Card::Fund, d.p_ID_Fund);
    // A base good above 0 marks a combined lot, which goes by its plain name and a fixed sort.
    // Otherwise the name is joined with wood, mark and size.
    if (d.p_BASE_GOOD > 0) {
        put(Card::NameGood, d.p_NAME_GOOD);
        put(Card::Sort, QStringLiteral("Сборный"));
    } else {
        put(Card::NameGood,
            demand_reading::Joined({d.p_NAME_GOOD, d.p_WOOD, d.p_MARKA, d.p_SIZE_GOOD}, QStringLiteral(" ")));
        put(Card::Sort, d.p_SORT);
    }
    put(Card::Wood, d.p_WOOD);
    put(Card::marka, d.p_MARKA);
    put(Card::SizeGood, d.p_SIZE_GOOD);
    put(Card::Standart, d.p_STANDART);
    put(Card::NameGoodRef, d.p_NAME_GOOD);
    put(Card::Location, d.p_Location);
    put(Card::DeliveryCondition, d.p_DELIVERY_CONDITION);
    put(Card::DeliveryPeriod, d.p_DELIVERY_PERIOD);
    put(Card::UslOpl, d.p_USL_OPL);
    put(Card::AddInformation, d.p_ADD_INFORMATION);
    put(Card::EdIzm, d.p_NAME_SH);
    put(Card::CodeEdIzm, d.p_ED_IZM);
    put(Card::Valuta, d.p_NAME_ENG);
    put(Card::IdUslPost, d.p_CUR_INCOTERM_DELIVERY);
    // The start price, offer and cost are first values from the header. When goods arrive,
    // GetOwnCombinedDemandInfo puts totals over the start price and cost, and over the offer on
    // the demands screen.
    put(Card::StartPrice, d.p_START_PRICE);
    put(Card::PriceOffer, d.p_PRICE);
    put(Card::Cost, d.p_PRICE);
    put(Card::packet, d.p_PACKET);
    put(Card::NameCountry, d.p_NAME_COUNTRY);

    if (!demands) {
        // The corrections screen always shows the demand's own (seller's) client and branch.
        put(Card::IdClient, d.p_RegNumClient);
        put(Card::BranchID, d.p_ID_FIRM_BRANCH_SALER);
        put(Card::IsOriginal, d.p_Is_Original);
        card.post();
        return;
    }

    put(Card::CodeCountry, d.p_CODE_COUNTRY);
    // Keeps the demand's own VAT value even when ActValue above took the trader's.
    put(Card::BaseActValue, d.p_ACT_Value);
    put(Card::MaxCost, d.p_PRICE);
    put(Card::p_Is_First_Rate, d.p_Is_First_Rate);
    put(Card::NameGoodSaler, d.p_NAME_GOOD_LEADER);
    const QString twoBlanks = QStringLiteral("  ");
    // When the address and the client have the same name it is written once, followed by the
    // branch; otherwise all three parts are joined by two blanks.
    put(Card::NameBuyAdr, d.p_NAME_BUY_ADDR == d.p_NAME_CLIENT_BUY_ADDR
                              ? d.p_NAME_BUY_ADDR + twoBlanks + d.p_NAME_BRANCH_BUY_ADDR
                              : d.p_NAME_BUY_ADDR + twoBlanks + d.p_NAME_CLIENT_BUY_ADDR + twoBlanks +
                                    d.p_NAME_BRANCH_BUY_ADDR);

    // Session type 4 swaps the sides: direction 1 means the buyer in type 0 and the seller in type
    // 4, direction 2 the reverse. Any other session type leaves both the client and the branch
    // unset.
    const bool buyerSide = (ANapravID == 1 && ATypeSession == 0) || (ANapravID == 2 && ATypeSession == 4);
    const bool sellerSide = (ANapravID == 2 && ATypeSession == 0) || (ANapravID == 1 && ATypeSession == 4);
    if (buyerSide || sellerSide) {
        // With two or more clients a new demand leaves the client empty for the trader to choose,
        // and CheckSend refuses an empty idClient in that view. With none or one the field is
        // filled from the header.
        const bool nameClient = !newDemand || ATraderClientsCount < 2;
        if (nameClient)
            put(Card::IdClient, buyerSide ? d.p_ID_CLIENT_BUYER : d.p_RegNumClient);
        put(Card::BranchID, buyerSide ? d.p_ID_FIRM_BRANCH_BUYER : d.p_ID_FIRM_BRANCH_SALER);
    }
    card.post();
}

void TGetDemandInfoDataModuleThread::GetOwnCombinedDemandInfo(std::int32_t ABtnID,
                                                              const QString &ACombinedDemandsString,
                                                              const zd::Formats &AFormats, bool AAnalogMode)
{
    // Without goods the card keeps the figures from the header, as no totals are made.
    if (ACombinedDemandsString.isEmpty())
        return;
    data::DataSet &card = cdsDemandInfoThread;
    data::DataSet &rows = cdsCombinedDemandsThread;
    const bool demands = m_screen == TDemandScreen::Demands;
    // Read before the rows, since the VAT and cost of every row are worked out from them. The card
    // must therefore hold its record already.
    const QString vat = card.field(Card::ActValue).asString();
    const QString currency = card.field(Card::Valuta).asString();
    const zd::Formats regional = zd::regionalFormats();

    // The rows are not emptied here; GetOwnDemandInfo has done it.
    demand_reading::ReadRows(rows, ACombinedDemandsString, AFormats, [&](TRowReader &row, int r) {
        const double price = row.number(5);
        const double value = row.number(18);
        row.set(Rows::NumLot, r + 1);
        row.setText(Rows::IdGood, 0);
        row.setText(Rows::AddGood, 1);
        row.set(Rows::NameGood,
                demand_reading::Joined({row.text(19), row.text(9), row.text(10), row.text(25)},
                                       QStringLiteral(", ")));
        row.set(Rows::Description, row.text(8));
        row.set(Rows::CodeTNVED, row.text(2));
        row.set(Rows::Sort, row.text(7));
        row.setNumber(Rows::StartPrice, 3);
        row.setNumber(Rows::PriceStep, 6);
        // The corrections screen declares the start price text and leaves it empty: the figure is
        // with VAT, beside prices without it.
        const QString startPrice1 = row.text(4);
        // An empty text gives a dash, while a text that is not a number counts as 0 and is
        // formatted as such.
        if (demands)
            row.set(Rows::StartPrice1,
                    startPrice1.isEmpty()
                        ? QStringLiteral("-")
                        : zd::FormatFloat(kLotMask, zd::StrToFloatDef(startPrice1, 0.0, regional), regional)
                              .trimmed());
        // The current, base and plain price all start from field 5, and the three volumes below
        // from field 18. The counter price alone starts at 0.
        for (const data::FieldKey *f : {&Rows::CurPrice, &Rows::CurPriceBase, &Rows::Price})
            row.set(*f, price);
        row.set(Rows::CurPriceAlter, 0.0);
        for (const data::FieldKey *f : {&Rows::LotValue, &Rows::LotValueBase, &Rows::LotValueAlter})
            row.set(*f, value);
        row.set(Rows::SumAct, GetVat(vat, currency, true, price, value));
        row.set(Rows::CostWithAct, GetCostWithVat(vat, currency, true, price, value));
        row.set(Rows::Destination, row.text(26));
        row.set(Rows::CodeCountry, row.text(30));
        row.set(Rows::NameCountry, row.text(31));
        // The fields from here on are written for the demands screen only.
        if (!demands)
            return;
        for (const data::FieldKey *f : {&Rows::PriceOffer, &Rows::MaxCurPrice})
            row.set(*f, price);
        row.set(Rows::CodeDestination, row.text(27));
        // The buyer's destination is filled in advance only in analogue mode; in other modes
        // DestinationBuy is not set here.
        if (!AAnalogMode)
            return;
        row.set(Rows::BidDestination, row.text(28));
        row.setText(Rows::BidCodeDestination, 29);
        const QString bid = row.text(28);
        const QString destination = row.text(26);
        // The destination already bid comes first. Failing that, the lot's destination is taken
        // only when it is a single one: a ";" means several, and the choice between them is left
        // open, so "A;B" sets nothing and "A" sets A with the code from field 27.
        if (!bid.isEmpty()) {
            row.set(Rows::DestinationBuy, bid);
            // Read back from the field, so BidCodeDestination has to be set before this step.
            row.set(Rows::CodeDestinationBuy, row.fieldOf(Rows::BidCodeDestination).value());
        } else if (!destination.isEmpty() && !destination.contains(QLatin1Char(';'))) {
            row.set(Rows::DestinationBuy, destination);
            row.setText(Rows::CodeDestinationBuy, 27);
        }
    });

    // The record was posted by GetOwnDemandInfo, so it is opened again to take the totals. They
    // are made only after all the rows are in.
    card.edit();
    card.field(Card::StartPrice).setAsFloat(ColumnTotal(Rows::StartPrice, rows, vat, currency));
    card.field(Card::CurPrice).setAsFloat(ColumnTotal(Rows::CurPrice, rows, vat, currency));
    card.field(Card::SumAct)
        .setAsString(isNumber(vat) ? zd::FormatFloat(GetCurrencyDisplayFormat(currency),
                                                     ColumnTotal(Rows::SumAct, rows, vat, currency), regional)
                                         .trimmed()
                                   : QStringLiteral("-"));
    // The cost with VAT over all goods; on the demands screen it is also the first offer, and for
    // a new demand the price too.
    const double cost = ColumnTotal(Rows::CostWithAct, rows, vat, currency);
    card.field(Card::Cost).setAsFloat(cost);
    if (demands) {
        card.field(Card::PriceOffer).setAsFloat(cost);
        // The totals leave the rows on the last good.
        card.field(Card::NameCountry).setValue(rows.field(Rows::NameCountry).value());
        if (ABtnID == cvNewDemand)
            card.field(Card::Price).setAsFloat(cost);
    }
    card.post();
    // Last, because the country above is taken from the row the totals ended on; moved before it,
    // this would give the first good's country.
    rows.first();
}

// Both fields are kept as text, so default formats are enough for the reader. The list is replaced
// whole on each call.
void TGetDemandInfoDataModuleThread::GetOwnCurrency(const QString &CurrencyString)
{
    data::DataSet &ds = cdsCurrencyThread;
    ds.empty();
    demand_reading::ReadRows(ds, CurrencyString, zd::Formats(), [](TRowReader &row, int) {
        row.set(Currency::ID, row.text(0));
        row.set(Currency::Value, row.text(1));
    });
}
