/*
 * Turns the server's text page of demands into list rows and, for lots that count down, into rows
 * of a second, smaller dataset. The constructor defines both datasets for the chosen screen; a
 * read empties them and then handles each row in one pass: parse, refuse a repeated demand, fill
 * the list fields, copy some of them to the date-post row, choose the icon. Later steps use values
 * set by earlier ones, so their order matters. The total is checked after the last row, and the
 * caller's count stays 0 until that check passes.
 */
#include "client/demands/ZDGetDemandsDataModuleThread.h"

#include "client/demands/ZDDemandReading.h"

#include <QSet>
#include <optional>
#include <utility>

using demand_reading::TRowReader;
using namespace demand_shapes;

namespace {

// The state icon of a list row; the rules apply in order, each on the result of the ones before.
std::optional<int> Marker(std::int32_t alterDemand, std::int32_t buyCount, bool own, std::int32_t analogues)
{
    // Stays empty when no rule applies, for example with alterDemand, buyCount and analogues all
    // 0; the caller then leaves the icon field unset.
    std::optional<int> m;
    if (alterDemand > 0 && buyCount == 0)
        m = 4;
    if (buyCount > 0 && own)
        m = 0;
    if (buyCount > 0 && !own)
        m = 2;
    // Replaces whatever the rules above chose. The rules below test for this 6, so they have to
    // follow it.
    if (analogues == 1)
        m = 6;
    // With buyCount 2 and analogues 1 an own row goes 0, 6, 7, and a row that is not own goes 2,
    // 6, 8.
    if (buyCount > 0 && own && m == 6)
        m = 7;
    if (buyCount > 0 && !own && m == 6)
        m = 8;
    // alterDemand 1 with buyCount 0 and analogues 1 goes 4, 6, 9.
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
                                                double TimeLifeDemand, std::int32_t IDState,
                                                std::int32_t ARowsAsked)
{
    data::DataSet &list = cdsDemandsThread;
    data::DataSet &datePost = cdsDatePostThread;
    list.empty();
    datePost.empty();
    DemandsCount = 0;
    const bool countdown = m_screen == TDemandScreen::Demands;
    const zd::Formats regional = zd::regionalFormats();
    // Lasts until the function is left, by an exception too, so the controls stay quiet through
    // all the appends and the final move to the first row.
    data::ControlsDisabled quietDatePost(datePost);
    // A demand is listed once (a lot may show several of its demands).
    QSet<std::int32_t> demands;
    QString totalText;
    int lastRow = -1;

    demand_reading::ReadRows(list, DemandsString, AFormats, ARowsAsked, [&](TRowReader &row, int) {
        const std::int32_t baseGood = row.intOr0(12);
        const double datePostValue = row.dateTime(3);
        const double dateRas = row.dateTime(4);
        const std::int32_t idDemand = row.intOr0(1);
        const std::int32_t numLot = row.intOr0(5);
        // Tested before any field of this row is written. The row index starts at 0, hence the + 1
        // in the message.
        if (demands.contains(idDemand))
            throw zd::Exception(
                QStringLiteral("Неверный формат ответа сервера: в строке %1 повторяется заявка %2")
                    .arg(row.row() + 1)
                    .arg(idDemand));
        demands.insert(idDemand);
        row.set(List::IdGood, row.intOr0(0));
        row.set(List::IdDemand, idDemand);
        row.set(List::IdStatus, row.intOr0(2));
        row.fieldOf(List::DatePost).setAsDateTime(datePostValue);
        row.fieldOf(List::DateRas).setAsDateTime(dateRas);
        row.set(List::NumLot, numLot);
        row.set(List::BaseGood, baseGood);
        // A positive base good means a combined lot: its name is taken as sent and its sort is a
        // fixed word. Otherwise the name is joined from fields 6, 8, 9 and 7, in that order.
        if (baseGood > 0) {
            row.setShown(List::NameGood, row.text(6));
            row.set(List::Sort, QStringLiteral("Сборный"));
        } else {
            row.setShown(List::NameGood,
                         demand_reading::Joined({row.text(6), row.text(8), row.text(9), row.text(7)},
                                                QStringLiteral(" ")));
            row.setShown(List::Sort, row.text(10));
        }

        const std::int32_t buyCount = row.intOr0(19);
        const std::int32_t idTraderBuy = row.intOr0(20);
        const std::int32_t alterDemand = row.intOr0(21);
        const double price = row.number(24);
        row.set(List::PrCorrect, row.intOr0(11));
        row.setShown(List::DeliveryCondition, row.text(13));
        row.set(List::LotValue, row.number(14));
        row.set(List::IdTrader, row.intOr0(15));
        row.setShown(List::Valuta, row.text(16));
        row.setShown(List::EdIzm, row.text(17));
        row.set(List::CrossDemandCount, row.intOr0(18));
        row.set(List::BuyCount, buyCount);
        row.set(List::IdTraderBuy, idTraderBuy);
        row.set(List::AlterDemand, alterDemand);
        row.set(List::IdUslPost, row.text(23));
        row.set(List::Price, price);
        row.set(List::Cost, price);
        row.setShown(List::GoodPrice, row.text(26));
        row.set(List::DestinationVis, row.intOr0(37));

        // A posting time of 0 gives nothing to count from, so such a row gets neither a `Time`
        // text nor a date-post row.
        if (countdown && datePostValue != 0) {
            std::optional<double> remaining;
            // The time already used is taken from the lifetime: state 3 measures it up to field
            // 22, state 2 up to `DateRas`. With a lifetime of 0.5, posting at 100.25 and field 22
            // at 100.5, 0.25 remains. In other states the value stays empty and the row has no
            // countdown.
            if (IDState == 3)
                remaining = TimeLifeDemand - (row.dateTime(22) - datePostValue);
            else if (IDState == 2)
                remaining = TimeLifeDemand - (dateRas - datePostValue);
            if (remaining) {
                // A lot past its lifetime shows zero, not a negative time: 0.5 - 0.75 becomes 0.
                const double left = std::max(0.0, *remaining);
                row.set(List::Time,
                        QString::number(buyCount) + QLatin1Char('/') + zd::TimeToStr(left, regional));
                datePost.append();
                // The values are read back from the list row being filled, so each source field
                // named here must be set above this point.
                for (const auto &[to, from] :
                     {std::pair{&DatePost::NumLot, &List::NumLot},
                      std::pair{&DatePost::IdGood, &List::IdGood},
                      std::pair{&DatePost::NameGood, &List::NameGood},
                      std::pair{&DatePost::Sort, &List::Sort}, std::pair{&DatePost::Price, &List::Price},
                      std::pair{&DatePost::LotValue, &List::LotValue}})
                    datePost.field(*to).setValue(list.field(*from).value());
                datePost.post();
            }
        }

        const std::optional<int> marker =
            Marker(alterDemand, buyCount, idTraderBuy == IdTrader, row.intOr0(36));
        if (marker)
            row.set(List::IdImage, *marker);
        if (countdown)
            row.setShown(List::ADDR_STATUS, row.text(38));
        row.setShown(List::PR_ANALOG, row.text(32));
        row.setText(List::IS_Group_Analogues, 33);
        row.set(List::PrObserved, row.intOr0(34));
        row.setShown(List::PriceWithAct, row.text(25));
        // Each row overwrites this, so after the loop it holds the last row's text and only that
        // one is parsed.
        totalText = row.text(27);
        lastRow = row.row();
    });
    datePost.first();
    // The total comes from the last row; it must be a count.
    std::int32_t total = 0;
    // For an empty page lastRow is still -1, the text is not parsed and the total stays 0. The
    // message quotes at most 64 characters of the bad text.
    if (lastRow >= 0 && (!soap::TextTable::parseInt(totalText, total) || total < 0))
        throw zd::Exception(
            QStringLiteral("Неверный формат ответа сервера: в строке %1 общее число заявок \"%2\" не "
                           "является неотрицательным целым числом")
                .arg(lastRow + 1)
                .arg(totalText.left(64)));
    DemandsCount = total;
}
