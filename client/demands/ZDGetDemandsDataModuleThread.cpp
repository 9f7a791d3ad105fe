#include "client/demands/ZDGetDemandsDataModuleThread.h"

#include "client/demands/ZDDemandReading.h"

#include <optional>

using demand_reading::TRowReader;

namespace {

// The state icon of a list row; the rules apply in order, each on the result of the ones before.
std::optional<int> Marker(std::int32_t alterDemand, std::int32_t buyCount, bool own, std::int32_t analogues)
{
    std::optional<int> m;
    if (alterDemand > 0 && buyCount == 0)
        m = 4;
    if (buyCount > 0 && own)
        m = 0;
    if (buyCount > 0 && !own)
        m = 2;
    if (analogues == 1)
        m = 6;
    if (buyCount > 0 && own && m == 6)
        m = 7;
    if (buyCount > 0 && !own && m == 6)
        m = 8;
    if (alterDemand > 0 && buyCount == 0 && m == 6)
        m = 9;
    return m;
}

} // namespace

TGetDemandsDataModuleThread::TGetDemandsDataModuleThread(TDemandScreen screen)
    : cdsDemandsThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsDemandsThread")
                                                        : QStringLiteral("cdsDemandsThirdThread")),
      cdsDatePostThread(QStringLiteral("cdsDatePostThread")), m_screen(screen)
{
    demand_shapes::DefineDemandList(cdsDemandsThread, screen);
    demand_shapes::DefineDatePost(cdsDatePostThread);
    if (screen == TDemandScreen::Corrections)
        cdsDemandsThread.setIndexFieldNames(QStringLiteral("NumLot;IdDemand"));
}

void TGetDemandsDataModuleThread::GetAllDemands(const QString &DemandsString, std::int32_t IdTrader,
                                                std::int32_t &DemandsCount, const zd::Formats &AFormats,
                                                double TimeLifeDemand, std::int32_t IDState)
{
    data::DataSet &list = cdsDemandsThread;
    data::DataSet &datePost = cdsDatePostThread;
    list.empty();
    datePost.empty();
    DemandsCount = 0;
    const bool countdown = m_screen == TDemandScreen::Demands;
    const zd::Formats regional = zd::regionalFormats();
    data::ControlsDisabled quietDatePost(datePost);

    demand_reading::ReadRows(list, DemandsString, AFormats, [&](TRowReader &row, int) {
        const std::int32_t baseGood = row.intOr0(12);
        const double datePostValue = row.dateTime(3);
        const double dateRas = row.dateTime(4);
        row.set("IdGood", row.intOr0(0));
        row.set("IdDemand", row.intOr0(1));
        row.set("IdStatus", row.intOr0(2));
        row.fieldOf("DatePost").setAsDateTime(datePostValue);
        row.fieldOf("DateRas").setAsDateTime(dateRas);
        row.set("NumLot", row.intOr0(5));
        row.set("BaseGood", baseGood);
        if (baseGood > 0) {
            row.set("NameGood", row.text(6));
            row.set("Sort", QStringLiteral("Сборный"));
        } else {
            row.set("NameGood", demand_reading::Joined({row.text(6), row.text(8), row.text(9), row.text(7)},
                                                       QStringLiteral(" ")));
            row.set("Sort", row.text(10));
        }

        const std::int32_t buyCount = row.intOr0(19);
        const std::int32_t idTraderBuy = row.intOr0(20);
        const std::int32_t alterDemand = row.intOr0(21);
        const double price = row.number(24);
        row.set("PrCorrect", row.intOr0(11));
        row.set("DeliveryCondition", row.text(13));
        row.set("LotValue", row.number(14));
        row.set("IdTrader", row.intOr0(15));
        row.set("Valuta", row.text(16));
        row.set("EdIzm", row.text(17));
        row.set("CrossDemandCount", row.intOr0(18));
        row.set("BuyCount", buyCount);
        row.set("IdTraderBuy", idTraderBuy);
        row.set("AlterDemand", alterDemand);
        row.set("IdUslPost", row.text(23));
        row.set("Price", price);
        row.set("Cost", price);
        row.set("GoodPrice", row.text(26));
        row.set("DestinationVis", row.intOr0(37));

        if (countdown && datePostValue != 0) {
            std::optional<double> remaining;
            if (IDState == 3)
                remaining = TimeLifeDemand - (row.dateTime(22) - datePostValue);
            else if (IDState == 2)
                remaining = TimeLifeDemand - (dateRas - datePostValue);
            if (remaining) {
                const double left = std::max(0.0, *remaining);
                row.set("Time", QString::number(buyCount) + QLatin1Char('/') + zd::TimeToStr(left, regional));
                datePost.append();
                for (const char *f : {"NumLot", "IdGood", "NameGood", "Sort", "Price", "LotValue"}) {
                    const QString name = QString::fromLatin1(f);
                    datePost.fieldByName(name).setValue(list.fieldByName(name).value());
                }
                datePost.post();
            }
        }

        const std::optional<int> marker = Marker(alterDemand, buyCount, idTraderBuy == IdTrader, row.intOr0(36));
        if (marker)
            row.set("IdImage", *marker);
        if (countdown)
            row.set("ADDR_STATUS", row.text(38));
        row.set("PR_ANALOG", row.text(32));
        row.setText("IS_Group_Analogues", 33);
        row.set("PrObserved", row.intOr0(34));
        row.set("PriceWithAct", row.text(25));
        DemandsCount = row.intOr0(27);
    });
    datePost.first();
}
