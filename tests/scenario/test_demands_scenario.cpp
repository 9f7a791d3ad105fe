// The demands screen as a trader uses it: the real main window in the grain session of the busy
// world, where every lot on the page has a bid and counts down; mouse and keys only, the
// countdown and the polling running between the steps.
#include "client/app/ZDMainForm.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/RecordGridView.h"
#include "sim/TradingServerSim.h"
#include "tests/scenario/DemandScreenScenario.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

class DemandsScenario : public DemandsScreenScenario
{
protected:
    // A price step by the spin's arrow; the spin takes no wheel: the price stays under the
    // turning wheel.
    void stepUpOnce(const QString &caption, const QString &rowCaption)
    {
        ASSERT_NO_FATAL_FAILURE(stepUp(caption, rowCaption));
        const std::vector<double> after = lotRowPrices(rowCaption);
        ASSERT_TRUE(turnWheelOver(card(), caption, false));
        ASSERT_TRUE(turnWheelOver(card(), caption, true));
        waitTicks(1);
        EXPECT_EQ(lotRowPrices(rowCaption), after) << "the wheel moved the price";
    }
};

// Every row on the page counts down; a clicked row keeps the focus through the ticks, and each
// card view opens on that lot and stays on it, asking the server only about it.
TEST_F(DemandsScenario, ARowClickedThenTwoTicksThenEachCardView)
{
    open({});
    const int numLot = 307; // the seventh row, with a queue of three counter demands
    const int row = rowOfLot(numLot);
    ASSERT_GE(row, 1);

    std::vector<QString> times;
    for (int r = 0; r < rowsInView(list()); ++r)
        times.push_back(cellText(list(), r, QStringLiteral("Время")));
    ASSERT_GE(times.size(), 20u);
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    for (int r = 0; r < int(times.size()); ++r) {
        const QString now = cellText(list(), r, QStringLiteral("Время"));
        EXPECT_TRUE(now.startsWith(QStringLiteral("1/"))) << "row " << r << ": " << now.toStdString();
        EXPECT_NE(now, times[std::size_t(r)]) << "row " << r << " does not count down";
    }

    std::vector<std::int32_t> asked{demandOf(numLot)};
    server.locked([&] {
        for (const sim::DemandsWorld::Demand *k : server.demands().countersOn(asked.front()))
            asked.push_back(k->id);
    });
    struct View
    {
        QPushButton *button;
        QString title, send; // the send button's caption, empty when it is hidden
    };
    const QString lotText = QString::number(numLot);
    const std::vector<View> views{
        {button("btnAddDemand"), QStringLiteral("Заявка на покупку"),
         QStringLiteral("Купить лот №") + lotText},
        {button("btnAddAlterDemand"), QStringLiteral("Встречная заявка на покупку"),
         QStringLiteral("Подать заявку")},
        {button("btnInfoDemand"), QStringLiteral("Информация по заявке"), QString()},
        {button("btnCrossDemand"), QStringLiteral("Информация по заявке"), QString()},
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.button->text().toStdString());
        wire.mark();
        ASSERT_TRUE(clickButton(v.button));
        ASSERT_TRUE(cardShows(numLot, v.title));
        waitTicks(2);
        EXPECT_EQ(focusedLot(), lotText);
        EXPECT_EQ(cardText(card(), QStringLiteral("Лот №")), lotText);
        EXPECT_EQ(label("lblNameInfo")->text(), v.title);
        EXPECT_EQ(button("btnEditDemandInfo")->isVisible(), !v.send.isEmpty());
        if (!v.send.isEmpty()) {
            EXPECT_EQ(button("btnEditDemandInfo")->text(), v.send);
        }
        for (const sim::LoggedCall &c :
             wire.since({QStringLiteral("GetDemandInfo"), QStringLiteral("GetDemandInfoAnalog")}))
            EXPECT_NE(std::find(asked.begin(), asked.end(), c.param(QStringLiteral("p_ID_Demand")).i),
                      asked.end())
                << "a card of demand " << c.param(QStringLiteral("p_ID_Demand")).i;
    }
    // The queue of the lot with the counter card beside the own card.
    EXPECT_EQ(rowCount(queue()), 3);
    EXPECT_TRUE(counterCard()->isVisible());
}

// A new demand on the fourth lot: a client picked in its list, the offer stepped by the spin's
// arrow; the demand that goes out is that lot's, at the offer shown.
TEST_F(DemandsScenario, ANewDemandOnALotOtherThanTheFirst)
{
    open({});
    const int numLot = 304;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(button("btnAddDemand")));
    ASSERT_TRUE(cardShows(numLot, QStringLiteral("Заявка на покупку")));
    EXPECT_EQ(button("btnEditDemandInfo")->text(), QStringLiteral("Купить лот №304"));

    const QString client = QStringLiteral("ОАО «Нива-Агро»");
    ASSERT_TRUE(pickInList(card(), QStringLiteral("Клиент"), client));
    ASSERT_TRUE(waitFor([&] { return cardText(card(), QStringLiteral("Клиент")).contains(client); },
                        QStringLiteral("the client")));
    const QString offer = QStringLiteral("Стоимость предложения (с уч. НДС)");
    ASSERT_NO_FATAL_FAILURE(stepUpOnce(offer, QStringLiteral("Цена предложения (без НДС)")));

    CardSent sent;
    ASSERT_NO_FATAL_FAILURE(
        sendCard(numLot, offer, QStringLiteral("AddOppositeDemand"), QStringLiteral("Заявка принята"), sent));
    EXPECT_EQ(wire.count(QStringLiteral("AddOppositeCombDemand")), 0);
    EXPECT_EQ(sent.demand.info.p_RegNumClient, QStringLiteral("100567"));
    // The lot's new price is listed.
    EXPECT_TRUE(waitFor(
        [&] {
            return amountOf(cellText(list(), rowOfLot(numLot), QStringLiteral("Стоимость (с учётом НДС)"))) ==
                   sent.shown;
        },
        QStringLiteral("the lot's new cost in the list")));
}

// A counter demand on a lot after the trader looked at other lots: it goes out for that lot,
// with that lot's goods and consignees.
TEST_F(DemandsScenario, ACounterDemandOnALotOtherThanTheFirstCarriesItsOwnConsignees)
{
    open({});
    // Another lot's card first, followed to a third lot, then the panel closed.
    ASSERT_NO_FATAL_FAILURE(focusLot(304));
    ASSERT_TRUE(clickButton(button("btnInfoDemand")));
    ASSERT_TRUE(cardShows(304, QStringLiteral("Информация по заявке")));
    ASSERT_TRUE(clickCell(list(), rowOfLot(310)));
    ASSERT_TRUE(cardShows(310, QStringLiteral("Информация по заявке")));
    waitTicks(2);
    ASSERT_TRUE(clickButton(button("btnCloseInfo2")));
    ASSERT_TRUE(waitFor([&] { return !control<QWidget>("pMain1ClientInfo")->isVisible(); },
                        QStringLiteral("the panel to close")));

    const int numLot = 313;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(button("btnAddAlterDemand")));
    ASSERT_TRUE(cardShows(numLot, QStringLiteral("Встречная заявка на покупку")));
    EXPECT_EQ(button("btnEditDemandInfo")->text(), QStringLiteral("Подать заявку"));
    const QString offer = QStringLiteral("Стоимость предложения (с уч. НДС)");
    ASSERT_NO_FATAL_FAILURE(stepUpOnce(offer, QStringLiteral("Цена предложения (без НДС)")));

    CardSent sent;
    ASSERT_NO_FATAL_FAILURE(sendCard(numLot, offer, QStringLiteral("AddAlterDemand"),
                                     QStringLiteral("Встречная заявка принята"), sent));
    // The lot's consignees (the simulator has two that are not deleted), none of another lot.
    EXPECT_EQ(sent.demand.consigneeGoods, std::vector<std::int32_t>(2, goodsOf(numLot).front()));
}

// The seller corrects his own lot, not the first one, by one step of the cost spin.
TEST_F(DemandsScenario, ACorrectionOfAnOwnLotOtherThanTheFirst)
{
    open({.periodType = 1, .direction = 2});
    const int numLot = 305;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(button("btnEditDemand")));
    ASSERT_TRUE(cardShows(numLot, QStringLiteral("Корректировка заявки")));
    EXPECT_EQ(button("btnEditDemandInfo")->text(), QStringLiteral("Скорректировать лот №305"));
    const QString cost = QStringLiteral("Стоимость (с уч. НДС)");
    ASSERT_NO_FATAL_FAILURE(stepUpOnce(cost, QStringLiteral("Текущая цена (без НДС)")));

    CardSent sent;
    ASSERT_NO_FATAL_FAILURE(sendCard(numLot, cost, QStringLiteral("EditEngDemand"),
                                     QStringLiteral("Заявка скорректирована"), sent));
}

// A queue row's cost with VAT is its counter demand's: the counter card beside it totals the
// same from the counter demand's goods.
TEST_F(DemandsScenario, AQueueRowShowsItsCounterDemandsCostWithVat)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(focusLot(307));
    ASSERT_TRUE(clickButton(button("btnCrossDemand")));
    ASSERT_TRUE(cardShows(307, QStringLiteral("Информация по заявке")));
    ASSERT_TRUE(waitFor([&] { return rowCount(queue()) == 3; }, QStringLiteral("the queue")));
    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        double listed = 0;
        ASSERT_NO_FATAL_FAILURE(queueRowCostIsTheCounterCards(row, listed));
        EXPECT_LT(amountOf(cellText(queue(), row, QStringLiteral("Цена (без НДС)"))).value_or(0), listed);
    }
}

// The own card of the queue's view comes late, after the trader moved on to another counter
// demand whose rows are still on their way: it shows no figure of the counter demand before,
// then or after, and the counter demand the trader looks at gets its own once its rows come.
TEST_F(DemandsScenario, ALateOwnCardShowsNoOtherCounterDemandsFigures)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(focusLot(307));
    ASSERT_TRUE(clickButton(button("btnCrossDemand")));
    ASSERT_TRUE(cardShows(307, QStringLiteral("Информация по заявке")));
    ASSERT_TRUE(waitFor([&] { return rowCount(queue()) == 3; }, QStringLiteral("the queue")));
    ASSERT_TRUE(counterRowsShown(QStringLiteral("the first counter demand's rows")));
    const auto own = [this] { return showsOnlyItsOwnFigures(); };

    wire.mark();
    const auto ownCard = server.hold(QStringLiteral("GetVal"));
    ASSERT_TRUE(clickCell(queue(), 1));
    ASSERT_TRUE(waitWatching([&] { return wire.count(QStringLiteral("GetVal")) == 1; }, own,
                             QStringLiteral("the own card asked for beside the second counter demand")));
    const auto rows = server.hold(QStringLiteral("GetCombDemandInfo"));
    ASSERT_TRUE(clickCell(queue(), 2));
    const std::int32_t third = counterOn(2);
    ASSERT_TRUE(waitWatching(
        [&] {
            const std::optional<sim::LoggedCall> c = wire.last(QStringLiteral("GetCombDemandInfo"));
            return c && c->param(QStringLiteral("p_ID_Good")).i == goodOfDemand(third);
        },
        own, QStringLiteral("the rows of the third counter demand asked for")));
    wire.mark();
    ownCard->release();
    ASSERT_TRUE(waitWatching([&] { return wire.count(QStringLiteral("GetCombDemandInfo")) == 1; }, own,
                             QStringLiteral("the own card's goods")));
    EXPECT_TRUE(watchFor(2150, own));
    // Away to the first counter demand and back: nothing of another was written into its row.
    ASSERT_TRUE(clickCell(queue(), 0));
    EXPECT_TRUE(watchFor(1150, own));
    ASSERT_TRUE(clickCell(queue(), 2));
    EXPECT_TRUE(watchFor(1150, own));

    rows->release();
    ASSERT_TRUE(waitWatching(
        [&] { return lotRowPrices(QStringLiteral("Встречная цена (без НДС)")) == counterPricesOf(third); },
        own, QStringLiteral("the third counter demand's rows")));
    EXPECT_TRUE(watchFor(2150, own));
    const QString listed = cellText(queue(), 2, QStringLiteral("Стоимость (с учётом НДС)"));
    EXPECT_EQ(amountOf(cardText(counterCard(), QStringLiteral("Текущая стоимость (с уч. НДС)"))),
              amountOf(listed));
    EXPECT_EQ(amountOf(cardText(counterCard(), QStringLiteral("Стартовая стоимость (с уч. НДС)"))),
              amountOf(listed));
}

// A queue asked for in the queue's view that comes after the trader left the view asks for
// nothing more: no counter demand's rows and no consignees go out for the queue's focus.
TEST_F(DemandsScenario, AQueueThatComesAfterTheViewAsksForNothing)
{
    open({});
    const int numLot = 307;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    std::vector<std::int32_t> counters;
    server.locked([&] {
        for (const sim::DemandsWorld::Demand *k : server.demands().countersOn(demandOf(numLot)))
            counters.push_back(k->id);
    });
    ASSERT_EQ(counters.size(), 3u);
    wire.mark();
    const auto late = server.hold(QStringLiteral("GetBuyerDemands"));
    ASSERT_TRUE(clickButton(button("btnCrossDemand")));
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetBuyerDemands")) == 1; },
                        QStringLiteral("the queue asked for")));
    ASSERT_TRUE(clickButton(button("btnInfoDemand")));
    ASSERT_TRUE(cardShows(numLot, QStringLiteral("Информация по заявке")));
    late->release();
    waitTicks(3);
    for (const sim::LoggedCall &c :
         wire.since({QStringLiteral("GetDemandInfo"), QStringLiteral("GetDemandInfoAnalog")}))
        EXPECT_EQ(std::count(counters.begin(), counters.end(), c.param(QStringLiteral("p_ID_Demand")).i), 0)
            << "the rows of counter demand " << c.param(QStringLiteral("p_ID_Demand")).i;
    for (const sim::LoggedCall &c : wire.since({QStringLiteral("GetFirmsCargo")}))
        EXPECT_EQ(c.param(QStringLiteral("p_ID_Good_Alter")).i, 0) << "the consignees of a counter demand";
    EXPECT_EQ(rowCount(queue()), 0);
}

// An open card that the trader only looks at asks the server nothing for ten seconds.
TEST_F(DemandsScenario, AnIdleOpenCardMakesNoRequests)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(focusLot(304));
    ASSERT_TRUE(clickButton(button("btnInfoDemand")));
    ASSERT_TRUE(cardShows(304, QStringLiteral("Информация по заявке")));
    waitTicks(2);
    wire.mark();
    QTest::qWait(10000);
    EXPECT_EQ(wire.since(cardOperations()).size(), 0u) << wire.names(cardOperations()).toStdString();
    // At most two polls of the period state (9 s apart at the least), each with its refresh of
    // the lists and the messages.
    EXPECT_LE(wire.since().size(), 10u) << wire.names().toStdString();
    EXPECT_EQ(focusedLot(), QStringLiteral("304"));
}

// A page taken over while a card is open: the same page keeps the focused lot and its card; the
// next page moves the focus to its first lot, and the card follows it.
TEST_F(DemandsScenario, APageTakenOverWhileACardIsOpen)
{
    open({});
    const int numLot = 310;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(button("btnInfoDemand")));
    ASSERT_TRUE(cardShows(numLot, QStringLiteral("Информация по заявке")));
    // A narrower list may wrap its captions into a taller header and hold fewer rows: its page is
    // then asked for again around the focused lot, which stays, and the range counts the rows.
    const auto pageOfRows = [&] {
        return label("pCurDemands")->text() == QStringLiteral("1-%1").arg(rowCount(list()));
    };
    waitTicks(2);
    EXPECT_EQ(focusedLot(), QString::number(numLot));
    EXPECT_TRUE(pageOfRows());

    // Away to the messages and back: the list is asked for again and its page taken over.
    wire.mark();
    ASSERT_TRUE(clickTab(tabs(), page("tsMain4")));
    ASSERT_TRUE(clickTab(tabs(), page("tsMain1")));
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetFilterDemandsNew")) >= 1; },
                        QStringLiteral("the list")));
    waitTicks(2);
    EXPECT_EQ(focusedLot(), QString::number(numLot));
    EXPECT_TRUE(pageOfRows()) << label("pCurDemands")->text().toStdString();
    EXPECT_TRUE(cardShows(numLot, QStringLiteral("Информация по заявке")));
    for (const sim::LoggedCall &c : wire.since({QStringLiteral("GetDemandInfo")}))
        EXPECT_EQ(c.param(QStringLiteral("p_ID_Demand")).i, demandOf(numLot));

    const int perPage = rowCount(list());
    ASSERT_TRUE(clickButton(button("btnNextLot")));
    const QString next = QString::number(300 + perPage + 1);
    ASSERT_TRUE(waitFor([&] { return lotAt(0) == next; }, QStringLiteral("the next page")));
    waitTicks(2);
    const int total = label("pCountDemands")->text().toInt();
    EXPECT_EQ(total, 60);
    EXPECT_EQ(label("pCurDemands")->text(),
              QStringLiteral("%1-%2").arg(perPage + 1).arg(std::min(2 * perPage, total)));
    EXPECT_EQ(focusedLot(), next);
    EXPECT_TRUE(cardShows(next.toInt(), QStringLiteral("Информация по заявке")));
}

// The list is asked for once its grid has been laid out, with as many rows as the grid shows
// whole: no page of one row goes out first, and every list request of the run carries the size.
TEST_F(DemandsScenario, EveryListRequestAsksForThePageTheGridShows)
{
    open({});
    const std::vector<sim::LoggedCall> lists =
        wire.since({QStringLiteral("GetFilterDemandsNew"), QStringLiteral("GetOwnFilterDemandsNew"),
                    QStringLiteral("GetOwnBuyFilterDemandsNew")});
    ASSERT_FALSE(lists.empty());
    const int rows = rowCount(list());
    EXPECT_GT(rows, 5);
    EXPECT_EQ(rowsInView(list()), rows);
    for (const sim::LoggedCall &call : lists)
        EXPECT_EQ(call.param(QStringLiteral("v_Size")).i, rows) << call.operation.toStdString();
}

// What a card view sends is in sight when it opens, at the smallest size the window takes and
// at the usual one: the client, the offer or the cost with VAT and the VAT rate, and the send
// button; the queue's view shows its counter demands beside the two cards.
class DemandsViewsInSight : public DemandsScenario, public ::testing::WithParamInterface<bool>
{
protected:
    QString size() const { return GetParam() ? QStringLiteral("minimum") : QStringLiteral("usual"); }
    Setup sized(Setup s) const
    {
        if (GetParam())
            s.size = QSize();
        return s;
    }
};

TEST_P(DemandsViewsInSight, TheBuyersViews)
{
    open(sized({}));
    const int numLot = 307; // another firm's lot with a queue of counter demands
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    const QStringList sent{QStringLiteral("Клиент"), QStringLiteral("Стоимость предложения (с уч. НДС)"),
                           QStringLiteral("Стоимость (с уч. НДС)"), QStringLiteral("Ставка НДС")};
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(button("btnAddDemand"), numLot,
                                                 QStringLiteral("Заявка на покупку"), sent,
                                                 QStringLiteral("demands_view2_") + size()));
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(button("btnAddAlterDemand"), numLot,
                                                 QStringLiteral("Встречная заявка на покупку"), sent,
                                                 QStringLiteral("demands_view3_") + size()));
    // The information and the queue send nothing from the card: the queue's rows are in sight.
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(button("btnInfoDemand"), numLot,
                                                 QStringLiteral("Информация по заявке"), {},
                                                 QStringLiteral("demands_view4_") + size()));
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(button("btnCrossDemand"), numLot,
                                                 QStringLiteral("Информация по заявке"), {},
                                                 QStringLiteral("demands_view5_") + size()));
    EXPECT_EQ(rowCount(queue()), 3);
}

TEST_P(DemandsViewsInSight, TheSellersCorrection)
{
    Setup s;
    s.periodType = 1;
    s.direction = 2;
    open(sized(s));
    const int numLot = 306; // the seller's own lot of two goods
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(
        button("btnEditDemand"), numLot, QStringLiteral("Корректировка заявки"),
        {QStringLiteral("Клиент"), QStringLiteral("Стоимость (с уч. НДС)"), QStringLiteral("Ставка НДС")},
        QStringLiteral("demands_view1_") + size()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemandsViewsInSight, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Minimum" : "Usual"; });

} // namespace
