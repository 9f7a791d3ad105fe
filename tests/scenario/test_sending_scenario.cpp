// Sending from the demands and corrections screens as a trader does it: the real main window in
// the busy world, the simulator holding, refusing or losing answers; mouse and keys only, the
// screens' timers running between the steps. Each case reads the request log (operation, lot,
// demand, consignees, how many went out) and what the trader is told.
#include "client/app/ZDMainForm.h"
#include "client/core/ZDConst.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"
#include "tests/scenario/DemandScreenScenario.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

const QString kCost = QStringLiteral("Стоимость (с уч. НДС)");
const QString kOffer = QStringLiteral("Стоимость предложения (с уч. НДС)");

// ---- The demands screen ----

class DemandsSending : public DemandsScreenScenario
{
protected:
    // The seller corrects his own lot 305 in the pre-trading period.
    void stepOwnLot()
    {
        ASSERT_NO_FATAL_FAILURE(
            openAndStep(305, button("btnEditDemand"), QStringLiteral("Корректировка заявки"), kCost));
    }
    std::int32_t queueId(int row) const
    {
        const data::DataSet &q = screen().FDemandsDataModule->FQueue;
        return q.valueAt(row, q.fieldIndex(QStringLiteral("IdDemand"))).toInt();
    }
};

// The consignees that go with a correction are its own lot's, though another lot's were loaded
// last while the information view followed the focus.
TEST_F(DemandsSending, ACorrectionAfterAnotherLotsCardCarriesItsOwnLotsConsignees)
{
    open({.periodType = 1, .direction = 2});
    ASSERT_NO_FATAL_FAILURE(focusLot(303, 1));
    ASSERT_TRUE(clickButton(button("btnInfoDemand")));
    ASSERT_TRUE(cardShows(303, QStringLiteral("Информация по заявке")));
    ASSERT_TRUE(clickCell(list(), rowOfLot(306)));
    ASSERT_TRUE(cardShows(306, QStringLiteral("Информация по заявке")));
    waitTicks(1);
    ASSERT_TRUE(clickButton(button("btnCloseInfo2")));
    ASSERT_TRUE(waitFor([&] { return !control<QWidget>("pMain1ClientInfo")->isVisible(); },
                        QStringLiteral("the panel to close")));

    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    CardSent sent;
    ASSERT_NO_FATAL_FAILURE(sendCard(305, kCost, QStringLiteral("EditEngDemand"),
                                     QStringLiteral("Заявка скорректирована"), sent));
    EXPECT_EQ(sent.demand.consigneeGoods, std::vector<std::int32_t>(2, goodsOf(305).front()));
}

// After "Скорректировать лот №…" the pages taken over while the corrected card is on its way
// leave the screen locked; the card's arrival unlocks it and says so once.
TEST_F(DemandsSending, TheScreenStaysLockedUntilTheCorrectedCardArrives)
{
    open({.periodType = 1, .direction = 2});
    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    const auto corrected = server.hold(QStringLiteral("GetDemandInfo"));
    wire.mark();
    ASSERT_TRUE(clickButton(send()));
    // The page is taken over and the corrected card asked for; its answer is held back.
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetDemandInfo")) == 1; },
                        QStringLiteral("the card's request")));
    waitTicks(2);
    EXPECT_FALSE(send()->isEnabled()) << "a page taken over enabled the send button";
    EXPECT_FALSE(card()->isEnabled());
    // A double click on the list does not go round the locked view buttons.
    ASSERT_TRUE(doubleClickCell(list(), rowOfLot(305)));
    waitTicks(1);
    EXPECT_EQ(label("lblNameInfo")->text(), QStringLiteral("Корректировка заявки"));
    EXPECT_NE(status(), QStringLiteral("Заявка скорректирована"));

    corrected->release();
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Заявка скорректирована"); },
                        QStringLiteral("the status")));
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
}

// While the corrected card is awaited the trader moves on to another trader's lot: when the card
// comes and the screen unlocks, the own-demand rules hold again, and nothing can be sent for it.
TEST_F(DemandsSending, TheUnlockedCardOfAnotherTradersLotSendsNothing)
{
    open({.periodType = 1, .direction = 2});
    const int other = 304;
    ASSERT_TRUE(pickInCombo(control<QComboBox>("cbDemandFilter"), QStringLiteral("Все")));
    ASSERT_TRUE(waitFor([&] { return rowOfLot(other) >= 0; }, QStringLiteral("every lot listed")));
    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    const auto corrected = server.hold(QStringLiteral("GetDemandInfo"));
    wire.mark();
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetDemandInfo")) == 1; },
                        QStringLiteral("the card's request")));
    server.locked([&] { ASSERT_NE(server.demands().lot(other)->trader, sim::DemandsWorld::kDemoTrader); });
    ASSERT_TRUE(clickCell(list(), rowOfLot(other)));
    waitTicks(1);
    corrected->release();
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Заявка скорректирована"); },
                        QStringLiteral("the status")));
    ASSERT_TRUE(cardShows(other, QStringLiteral("Корректировка заявки")));
    waitTicks(1);
    EXPECT_FALSE(send()->isEnabled()) << "the unlock enabled the send button on another trader's lot";
    EXPECT_FALSE(cardRow(card(), QStringLiteral("Стоимость (с уч. НДС)"))->isEditable());
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
}

// The observe question names the focused lot; the page that comes while it is open moves the
// focus on, and "Да" observes the lot that was asked about.
TEST_F(DemandsSending, ObservingActsOnTheLotAskedAbout)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(focusLot(304, 1));
    const std::int32_t asked = demandOf(304);
    const int below = rowCount(list()) - rowOfLot(304);
    boxes.onShow = [&](const ui::MessageRequest &) {
        insertLotsBefore(below);
        ui::postMessage(&screen(), WM_REFRESH_DATA);
        EXPECT_TRUE(waitFor([&] { return rowOfLot(304) < 0; }, QStringLiteral("a page without the lot")));
    };
    boxes.answers = {ui::Answer::Yes};
    wire.mark();
    ASSERT_TRUE(clickButton(button("cxBtnObserved")));
    boxes.onShow = nullptr;
    ASSERT_EQ(wire.count(QStringLiteral("SetObservedDemand")), 1) << wire.names().toStdString();
    const sim::LoggedCall call = *wire.last(QStringLiteral("SetObservedDemand"));
    EXPECT_EQ(call.param(QStringLiteral("p_ID_Demand")).i, asked);
    EXPECT_EQ(call.param(QStringLiteral("p_Add_Del_Sign")).i, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Добавить заявку в наблюдаемые"));
    server.locked([&] { EXPECT_TRUE(server.demands().observes(sim::DemandsWorld::kDemoTrader, asked)); });
}

// "Удалить встречную заявку" withdraws the counter demand selected when it was asked, though
// the focus and the queue moved on meanwhile.
TEST_F(DemandsSending, WithdrawingActsOnTheCounterDemandAskedAbout)
{
    open({});
    const std::int32_t own = 32009;
    server.locked([&] {
        sim::DemandsWorld::Demand k = *server.demands().find(32001);
        k.id = own;
        k.idGood = own + 5000;
        k.trader = sim::DemandsWorld::kDemoTrader;
        k.firm = sim::DemandsWorld::kDemoFirm;
        server.demands().put(k);
    });
    ASSERT_NO_FATAL_FAILURE(focusLot(307, 1));
    ASSERT_TRUE(clickButton(button("btnCrossDemand")));
    ui::DataGridView *queue = this->queue();
    ASSERT_TRUE(waitFor([&] { return rowCount(queue) == 4; }, QStringLiteral("the queue")));
    int row = -1;
    for (int r = 0; r < rowCount(queue); ++r)
        if (queueId(r) == own)
            row = r;
    ASSERT_GE(row, 1);
    ASSERT_TRUE(clickCell(queue, row));
    waitTicks(1);

    const int below = rowCount(list()) - rowOfLot(307);
    boxes.onShow = [&](const ui::MessageRequest &) {
        insertLotsBefore(below);
        ui::postMessage(&screen(), WM_REFRESH_DATA);
        EXPECT_TRUE(waitFor([&] { return rowOfLot(307) < 0 && rowCount(queue) != 4; },
                            QStringLiteral("the lot gone")));
    };
    boxes.answers = {ui::Answer::Yes};
    wire.mark();
    ASSERT_TRUE(clickButton(button("cxBtnDelAlter")));
    boxes.onShow = nullptr;
    ASSERT_EQ(wire.count(QStringLiteral("DelAlterDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(wire.last(QStringLiteral("DelAlterDemand"))->param(QStringLiteral("p_ID_Demand")).i, own);
    ASSERT_EQ(boxes.shown.size(), 1u) << boxes.lastText().toStdString();
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Снять встречную заявку"));
    server.locked([&] {
        for (const sim::DemandsWorld::Demand *k : server.demands().countersOn(demandOf(307)))
            EXPECT_NE(k->id, own);
    });
}

// Clicks made while a refused correction and an observation block the window are swallowed:
// one request each.
TEST_F(DemandsSending, ClicksMadeWhileASendBlocksAreNotReplayed)
{
    open({.periodType = 1, .direction = 2});
    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    ASSERT_NO_FATAL_FAILURE(refusedSendSwallowsClicks());
    EXPECT_TRUE(send()->isEnabled()) << "a refusal leaves the card to be mended";

    boxes.shown.clear();
    const auto observed = server.hold(QStringLiteral("SetObservedDemand"));
    QPushButton *observe = button("cxBtnObserved");
    std::thread trader = inputWhileHeld(QStringLiteral("SetObservedDemand"), observed,
                                        {windowClick(observe), windowClick(observe)});
    // Joined before any assertion can end the test with the thread still running.
    const ::testing::AssertionResult observedClick = clickButton(observe);
    trader.join();
    ASSERT_TRUE(observedClick);
    waitTicks(1);
    EXPECT_EQ(wire.count(QStringLiteral("SetObservedDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(boxes.shown.size(), 1u) << "one question";
}

// A new demand and a counter demand that the server refuses go out once, however often the
// trader clicks the send button while the request blocks the window: the clicks that queued up
// meanwhile go with it, though the refusal unlocks the card at once.
TEST_F(DemandsSending, EachSendFromTheCardSwallowsTheClicksMadeWhileItBlocks)
{
    open({});
    struct Send
    {
        QPushButton *view;
        QString title, operation;
        int numLot;
    };
    for (const Send &s : {Send{button("btnAddDemand"), QStringLiteral("Заявка на покупку"),
                               QStringLiteral("AddOppositeDemand"), 304},
                          Send{button("btnAddAlterDemand"), QStringLiteral("Встречная заявка на покупку"),
                               QStringLiteral("AddAlterDemand"), 313}}) {
        SCOPED_TRACE(s.operation.toStdString());
        ASSERT_NO_FATAL_FAILURE(openAndStep(s.numLot, s.view, s.title, kOffer));
        const QString client = QStringLiteral("ОАО «Нива-Агро»");
        ASSERT_TRUE(pickInList(card(), QStringLiteral("Клиент"), client));
        ASSERT_TRUE(waitFor([&] { return cardText(card(), QStringLiteral("Клиент")).contains(client); },
                            QStringLiteral("the client")));
        ASSERT_NO_FATAL_FAILURE(refusedSendSwallowsClicks(s.operation));
    }
}

// A correction the server applied whose answer was lost: the trader is told of the connection,
// the screen stays locked until the card the server holds has come, and resending finds nothing
// changed.
TEST_F(DemandsSending, ACorrectionWhoseAnswerIsLostShowsTheServersCardBeforeTheNextSend)
{
    open({.periodType = 1, .direction = 2});
    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    ASSERT_NO_FATAL_FAILURE(lostAnswerReadsTheServerAgain(QStringLiteral("EditEngDemand"),
                                                          QStringLiteral("Заявка скорректирована")));
    server.locked([&] { EXPECT_EQ(server.demands().lot(305)->corrected, 1) << "the server applied it"; });
}

// The same for a counter demand: it stands in the lot's queue, and no second one goes out.
TEST_F(DemandsSending, ACounterDemandWhoseAnswerIsLostShowsTheServersCardBeforeTheNextSend)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(
        openAndStep(313, button("btnAddAlterDemand"), QStringLiteral("Встречная заявка на покупку"), kOffer));
    ASSERT_NO_FATAL_FAILURE(lostAnswerReadsTheServerAgain(QStringLiteral("AddAlterDemand"),
                                                          QStringLiteral("Встречная заявка принята")));
    server.locked([&] {
        int own = 0;
        for (const sim::DemandsWorld::Demand *k : server.demands().countersOn(demandOf(313)))
            own += k->trader == sim::DemandsWorld::kDemoTrader;
        EXPECT_EQ(own, 1);
    });
}

// ---- The corrections screen ----

class CorrectionsSending : public CorrectionsScreenScenario
{
protected:
    // The own lot's card with its cost one price step up.
    void stepOwnLot(int numLot)
    {
        ASSERT_NO_FATAL_FAILURE(openAndStep(numLot, button("btnThirdEditDemand"), QString(), kCost));
    }
};

// Clicks made while a refused correction and an admission block the window are swallowed: one
// request each.
TEST_F(CorrectionsSending, ClicksMadeWhileASendBlocksAreNotReplayed)
{
    open(Purchase());
    const int numLot = 405;
    ASSERT_NO_FATAL_FAILURE(stepOwnLot(numLot));
    ASSERT_NO_FATAL_FAILURE(refusedSendSwallowsClicks());

    // The queue: a counter demand not yet decided on is admitted once.
    ASSERT_NO_FATAL_FAILURE(openQueue(numLot, 3, 1));
    const QString admit = QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk");
    const int row = rowWith(queue(), QStringLiteral("Статус заявки"), QStringLiteral("Не рассмотрена"));
    ASSERT_GE(row, 0);
    const QPoint button = queue()->buttonRect(row, columnOf(queue(), admit)).center();
    boxes.shown.clear();
    const auto admitted = server.hold(QStringLiteral("AcceptAlterDemand"));
    std::thread trader =
        inputWhileHeld(QStringLiteral("AcceptAlterDemand"), admitted,
                       {windowClick(queue()->viewport(), button), windowClick(queue()->viewport(), button)});
    // Joined before any assertion can end the test with the thread still running.
    const ::testing::AssertionResult admitClick = clickCellButton(queue(), row, admit);
    trader.join();
    ASSERT_TRUE(admitClick);
    ASSERT_TRUE(waitFor([&] { return statusOf(row) == QStringLiteral("Допущена"); },
                        QStringLiteral("the counter demand admitted")));
    waitTicks(1);
    EXPECT_EQ(wire.count(QStringLiteral("AcceptAlterDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(boxes.shown.size(), 1u) << "one question";
}

// A correction the server applied whose answer was lost: the screen stays locked until the card
// the server holds has come, and resending finds nothing changed.
TEST_F(CorrectionsSending, ACorrectionWhoseAnswerIsLostShowsTheServersCardBeforeTheNextSend)
{
    open(Grain());
    ASSERT_NO_FATAL_FAILURE(stepOwnLot(305));
    ASSERT_NO_FATAL_FAILURE(lostAnswerReadsTheServerAgain(QStringLiteral("EditEngDemand"),
                                                          QStringLiteral("Заявка скорректирована")));
    server.locked([&] { EXPECT_EQ(server.demands().lot(305)->corrected, 1) << "the server applied it"; });
}

// Admitting and rejecting act on the counter demand the question was about, whatever row of the
// queue is current by the answer.
TEST_F(CorrectionsSending, AdmittingAndRejectingActOnTheCounterDemandAskedAbout)
{
    open(Purchase());
    const int numLot = 405;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_NO_FATAL_FAILURE(openQueue(numLot, 3));
    const data::DataSet &counters = *queue()->dataSet();
    const auto idOf = [&](int row) {
        return counters.valueAt(row, counters.fieldIndex(QStringLiteral("IdDemand"))).toInt();
    };
    struct Decision
    {
        QString column, operation, status;
    };
    for (const Decision &d : {Decision{QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk"),
                                       QStringLiteral("AcceptAlterDemand"), QStringLiteral("Не рассмотрена")},
                              Decision{QStringLiteral("GridAlterDemandsThirdDBTableViewReject"),
                                       QStringLiteral("RejectAlterDemand"), QStringLiteral("Допущена")}}) {
        SCOPED_TRACE(d.operation.toStdString());
        const int row = rowWith(queue(), QStringLiteral("Статус заявки"), d.status);
        ASSERT_GE(row, 0);
        const std::int32_t asked = idOf(row);
        // While the question stands, another counter demand becomes the queue's current one.
        const int other = row == 0 ? 1 : 0;
        boxes.onShow = [&](const ui::MessageRequest &) {
            EXPECT_TRUE(clickCell(queue(), other));
            EXPECT_TRUE(waitFor([&] { return currentRow(queue()) == other; }, QStringLiteral("another row")));
        };
        boxes.answers = {ui::Answer::Yes};
        wire.mark();
        ASSERT_TRUE(clickCellButton(queue(), row, d.column));
        boxes.onShow = nullptr;
        ASSERT_TRUE(waitFor([&] { return wire.count(d.operation) == 1; }, d.operation));
        EXPECT_EQ(wire.last(d.operation)->param(QStringLiteral("p_ID_Demand")).i, asked);
        waitTicks(1);
    }
}

} // namespace
