// Sending from the demands and corrections screens as a trader does it: the real main window in
// the busy world, the simulator holding, refusing or losing answers; mouse and keys only, the
// screens' timers running between the steps. Each case reads the request log (operation, lot,
// demand, consignees, how many went out) and what the trader is told.
#include "client/core/ZDConst.h"
#include "client/core/ZDErrorForm.h"
#include "client/core/ZDMainForm.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/ScreenScenario.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

const QString kLot = QStringLiteral("Лот");
const QString kCost = QStringLiteral("Стоимость (с уч. НДС)");
const QString kOffer = QStringLiteral("Стоимость предложения (с уч. НДС)");
const QString kUnchanged = QStringLiteral("Данные не изменились, заявка не принята");
const QString kRefusal = QStringLiteral("Цена вне допустимых границ");

class SendingScenario : public ScreenScenario
{
protected:
    std::int32_t demandOf(int numLot)
    {
        return server.locked([&] { return server.demands().lot(numLot)->id; });
    }
    std::vector<std::int32_t> goodsOf(int numLot)
    {
        return server.locked([&] {
            std::vector<std::int32_t> ids;
            for (const sim::DemandsWorld::Good &g : server.demands().lot(numLot)->goods)
                ids.push_back(g.id);
            return ids;
        });
    }
    // New lots numbered below the session's first: the list puts them first, and the last
    // `count` rows of the first page move on to the next.
    void insertLotsBefore(int count)
    {
        server.locked([&] {
            for (int j = 0; j < count; ++j) {
                sim::DemandsWorld::Demand l = *server.demands().lot(301);
                l.id = 39000 + j;
                l.lotId = l.id;
                l.idGood = 49000 + j;
                l.numLot = 300 - j;
                l.goods.front().id = l.idGood;
                server.demands().put(l);
            }
        });
    }
    // A correction whose answer is refused with an error code, held back until released.
    static sim::Outcome HeldRefusal()
    {
        sim::Outcome o = sim::Outcome::error(23, kRefusal);
        o.hold = std::make_shared<sim::HttpHold>();
        return o;
    }
    // The connection-error dialog, answered "retry" with a click; its text is kept.
    void retryOnConnectionError()
    {
        whenModal<TErrorForm>([this](TErrorForm *f) {
            told = f->MemoSystemError->toPlainText();
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
    }
    QString told;
};

// ---- The demands screen ----

class DemandsSending : public SendingScenario
{
protected:
    TDemandsFrame &screen() const { return *form->DemandsFrame; }
    ui::DataGridView *list() const { return screen().GridDemands; }
    ui::RecordGridView *card() const { return screen().GridDemandInfo; }
    QPushButton *send() const { return screen().btnEditDemandInfo; }
    int rowOfLot(int numLot) const { return rowWith(list(), kLot, QString::number(numLot)); }
    QString focusedLot() const { return cellText(list(), currentRow(list()), kLot); }

    void focusLot(int numLot)
    {
        const int row = rowOfLot(numLot);
        ASSERT_GE(row, 1) << "lot " << numLot << " is not on the page, or is its first row";
        ASSERT_TRUE(clickCell(list(), row));
        waitTicks(1);
        ASSERT_EQ(focusedLot(), QString::number(numLot));
    }
    ::testing::AssertionResult cardShows(int numLot, const QString &title)
    {
        return waitFor(
            [&] {
                return screen().pMain1ClientInfo->isVisible() && card()->isEnabled() &&
                       cardText(card(), QStringLiteral("Лот №")) == QString::number(numLot) &&
                       screen().lblNameInfo->text() == title;
            },
            QStringLiteral("the card of lot %1 titled \"%2\"").arg(numLot).arg(title));
    }
    // The lot's card in a view, its cost or offer one price step up.
    void openAndStep(int numLot, QPushButton *view, const QString &title, const QString &spin)
    {
        ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
        ASSERT_TRUE(clickButton(view));
        ASSERT_TRUE(cardShows(numLot, title));
        const QString before = cardText(card(), spin);
        ASSERT_TRUE(clickSpin(card(), spin, true));
        ASSERT_TRUE(waitFor([&] { return cardText(card(), spin) != before; }, QStringLiteral("a price step")));
        waitTicks(1);
    }
    // The seller corrects his own lot 305 in the pre-trading period.
    void stepOwnLot()
    {
        ASSERT_NO_FATAL_FAILURE(
            openAndStep(305, screen().btnEditDemand, QStringLiteral("Корректировка заявки"), kCost));
    }
    std::int32_t queueId(int row) const
    {
        const data::DataSet &q = screen().FDemandsDataModule->cdsAlterDemands;
        return q.valueAt(row, q.fieldIndex(QStringLiteral("IdDemand"))).toInt();
    }
    // The send that follows a lost answer: the card the server holds comes before the button is
    // back, and the natural retry sends nothing.
    void lostAnswerReadsTheServerAgain(const QString &operation, const QString &success)
    {
        server.script(operation, sim::Outcome::lostAnswer());
        const auto fresh = server.hold(QStringLiteral("GetDemandInfo"));
        retryOnConnectionError();
        wire.mark();
        ASSERT_TRUE(clickButton(send()));
        ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }, QStringLiteral("the connection-error dialog")));
        ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetDemandInfo")) == 1; },
                            QStringLiteral("the card read again")));
        waitTicks(1);
        EXPECT_FALSE(send()->isEnabled()) << "sendable again before the server's state shows";
        fresh->release();
        ASSERT_TRUE(waitFor([&] { return send()->isEnabled(); }, QStringLiteral("the send button back")));
        waitTicks(1);
        EXPECT_NE(status(), success);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
        // The card read again is the one to send from: nothing in it differs from the server's.
        ASSERT_TRUE(clickButton(send()));
        ASSERT_TRUE(waitFor([&] { return boxes.lastText() == kUnchanged; }, kUnchanged));
        EXPECT_EQ(wire.count(operation), 1) << wire.names().toStdString();
    }
};

// The consignees that go with a correction are its own lot's, though another lot's were loaded
// last while the information view followed the focus.
TEST_F(DemandsSending, ACorrectionAfterAnotherLotsCardCarriesItsOwnLotsConsignees)
{
    open({.periodType = 1, .direction = 2});
    ASSERT_NO_FATAL_FAILURE(focusLot(303));
    ASSERT_TRUE(clickButton(screen().btnInfoDemand));
    ASSERT_TRUE(cardShows(303, QStringLiteral("Информация по заявке")));
    ASSERT_TRUE(clickCell(list(), rowOfLot(306)));
    ASSERT_TRUE(cardShows(306, QStringLiteral("Информация по заявке")));
    waitTicks(1);
    ASSERT_TRUE(clickButton(screen().btnCloseInfo2));
    ASSERT_TRUE(waitFor([&] { return !screen().pMain1ClientInfo->isVisible(); }, QStringLiteral("the panel to close")));

    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    wire.mark();
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Заявка скорректирована"); }, QStringLiteral("the status")));
    ASSERT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
    const SentDemand sent = sentDemand(*wire.last(QStringLiteral("EditEngDemand")));
    EXPECT_EQ(sent.info.p_NUM_LOT, 305);
    EXPECT_EQ(sent.info.p_ID_Demand, demandOf(305));
    EXPECT_EQ(sent.consigneeGoods, std::vector<std::int32_t>(2, goodsOf(305).front()));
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
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetDemandInfo")) == 1; }, QStringLiteral("the card's request")));
    waitTicks(2);
    EXPECT_FALSE(send()->isEnabled()) << "a page taken over enabled the send button";
    EXPECT_FALSE(card()->isEnabled());
    // A double click on the list does not go round the locked view buttons.
    ASSERT_TRUE(doubleClickCell(list(), rowOfLot(305)));
    waitTicks(1);
    EXPECT_EQ(screen().lblNameInfo->text(), QStringLiteral("Корректировка заявки"));
    EXPECT_NE(status(), QStringLiteral("Заявка скорректирована"));

    corrected->release();
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Заявка скорректирована"); }, QStringLiteral("the status")));
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
}

// The observe question names the focused lot; the page that comes while it is open moves the
// focus on, and "Да" observes the lot that was asked about.
TEST_F(DemandsSending, ObservingActsOnTheLotAskedAbout)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(focusLot(304));
    const std::int32_t asked = demandOf(304);
    const int below = rowCount(list()) - rowOfLot(304);
    boxes.onShow = [&](const ui::MessageRequest &) {
        insertLotsBefore(below);
        ui::postMessage(&screen(), WM_REFRESH_DATA);
        EXPECT_TRUE(waitFor([&] { return rowOfLot(304) < 0; }, QStringLiteral("a page without the lot")));
    };
    boxes.answers = {ui::Answer::Yes};
    wire.mark();
    ASSERT_TRUE(clickButton(screen().cxBtnObserved));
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
    ASSERT_NO_FATAL_FAILURE(focusLot(307));
    ASSERT_TRUE(clickButton(screen().btnCrossDemand));
    ui::DataGridView *queue = screen().GridAlterDemands;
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
        EXPECT_TRUE(waitFor([&] { return rowOfLot(307) < 0 && rowCount(queue) != 4; }, QStringLiteral("the lot gone")));
    };
    boxes.answers = {ui::Answer::Yes};
    wire.mark();
    ASSERT_TRUE(clickButton(screen().cxBtnDelAlter));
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
    const sim::Outcome refused = HeldRefusal();
    server.script(QStringLiteral("EditEngDemand"), refused);
    wire.mark();
    std::thread trader = inputWhileHeld(QStringLiteral("EditEngDemand"), refused.hold, {windowClick(send()), windowClick(send())});
    // Joined before any assertion can end the test with the thread still running.
    const ::testing::AssertionResult clicked = clickButton(send());
    trader.join();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(waitFor([&] { return boxes.lastText() == kRefusal; }, kRefusal));
    waitTicks(1);
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(boxes.shown.size(), 1u) << boxes.lastText().toStdString();
    EXPECT_TRUE(send()->isEnabled()) << "a refusal leaves the card to be mended";

    boxes.shown.clear();
    const auto observed = server.hold(QStringLiteral("SetObservedDemand"));
    QPushButton *observe = screen().cxBtnObserved;
    trader = inputWhileHeld(QStringLiteral("SetObservedDemand"), observed, {windowClick(observe), windowClick(observe)});
    const ::testing::AssertionResult observedClick = clickButton(observe);
    trader.join();
    ASSERT_TRUE(observedClick);
    waitTicks(1);
    EXPECT_EQ(wire.count(QStringLiteral("SetObservedDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(boxes.shown.size(), 1u) << "one question";
}

// A correction the server applied whose answer was lost: the trader is told of the connection,
// the screen stays locked until the card the server holds has come, and resending finds nothing
// changed.
TEST_F(DemandsSending, ACorrectionWhoseAnswerIsLostShowsTheServersCardBeforeTheNextSend)
{
    open({.periodType = 1, .direction = 2});
    ASSERT_NO_FATAL_FAILURE(stepOwnLot());
    ASSERT_NO_FATAL_FAILURE(lostAnswerReadsTheServerAgain(QStringLiteral("EditEngDemand"), QStringLiteral("Заявка скорректирована")));
    server.locked([&] { EXPECT_EQ(server.demands().lot(305)->corrected, 1) << "the server applied it"; });
}

// The same for a counter demand: it stands in the lot's queue, and no second one goes out.
TEST_F(DemandsSending, ACounterDemandWhoseAnswerIsLostShowsTheServersCardBeforeTheNextSend)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(openAndStep(313, screen().btnAddAlterDemand, QStringLiteral("Встречная заявка на покупку"), kOffer));
    ASSERT_NO_FATAL_FAILURE(
        lostAnswerReadsTheServerAgain(QStringLiteral("AddAlterDemand"), QStringLiteral("Встречная заявка принята")));
    server.locked([&] {
        int own = 0;
        for (const sim::DemandsWorld::Demand *k : server.demands().countersOn(demandOf(313)))
            own += k->trader == sim::DemandsWorld::kDemoTrader;
        EXPECT_EQ(own, 1);
    });
}

// ---- The corrections screen ----

class CorrectionsSending : public SendingScenario
{
protected:
    static Setup Purchase()
    {
        Setup s;
        s.session = sim::DemandsWorld::kSessionType4;
        s.periodType = 3;
        return s;
    }
    static Setup Grain()
    {
        Setup s;
        s.periodType = 3;
        s.direction = 2;
        return s;
    }
    TDemandsThirdPeriodFrame &screen() const { return *form->DemandsThirdPeriodFrame; }
    ui::DataGridView *list() const { return screen().GridDemandsThird; }
    ui::RecordGridView *card() const { return screen().GridDemandThirdInfo; }
    ui::DataGridView *queue() const { return screen().GridAlterDemandsThird; }
    QPushButton *send() const { return screen().btnCorrectDemandInfo; }
    int rowOfLot(int numLot) const { return rowWith(list(), kLot, QString::number(numLot)); }

    // The own lot's card with its cost one price step up.
    void openAndStep(int numLot)
    {
        const int row = rowOfLot(numLot);
        ASSERT_GE(row, 1);
        ASSERT_TRUE(clickCell(list(), row));
        waitTicks(1);
        ASSERT_TRUE(clickButton(screen().btnThirdEditDemand));
        ASSERT_TRUE(waitFor(
            [&] { return card()->isEnabled() && cardText(card(), QStringLiteral("Лот №")) == QString::number(numLot); },
            QStringLiteral("the card")));
        const QString before = cardText(card(), kCost);
        ASSERT_TRUE(clickSpin(card(), kCost, true));
        ASSERT_TRUE(waitFor([&] { return cardText(card(), kCost) != before; }, QStringLiteral("a price step")));
        waitTicks(1);
    }
};

// Clicks made while a refused correction and an admission block the window are swallowed: one
// request each.
TEST_F(CorrectionsSending, ClicksMadeWhileASendBlocksAreNotReplayed)
{
    open(Purchase());
    const int numLot = 405;
    ASSERT_NO_FATAL_FAILURE(openAndStep(numLot));
    const sim::Outcome refused = HeldRefusal();
    server.script(QStringLiteral("EditEngDemand"), refused);
    wire.mark();
    std::thread trader = inputWhileHeld(QStringLiteral("EditEngDemand"), refused.hold, {windowClick(send()), windowClick(send())});
    // Joined before any assertion can end the test with the thread still running.
    const ::testing::AssertionResult clicked = clickButton(send());
    trader.join();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(waitFor([&] { return boxes.lastText() == kRefusal; }, kRefusal));
    waitTicks(1);
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(boxes.shown.size(), 1u) << boxes.lastText().toStdString();

    // The queue: a counter demand not yet decided on is admitted once.
    ASSERT_TRUE(clickButton(screen().btnCrossThirdInfoDemand));
    ASSERT_TRUE(waitFor([&] { return queue()->isVisible() && rowCount(queue()) == 3; }, QStringLiteral("the queue")));
    waitTicks(1);
    const QString admit = QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk");
    int row = -1;
    for (int r = 0; r < rowCount(queue()) && row < 0; ++r)
        if (cellText(queue(), r, QStringLiteral("Статус заявки")) == QStringLiteral("Не рассмотрена"))
            row = r;
    ASSERT_GE(row, 0);
    const QPoint button = queue()->buttonRect(row, columnOf(queue(), admit)).center();
    boxes.shown.clear();
    const auto admitted = server.hold(QStringLiteral("AcceptAlterDemand"));
    trader = inputWhileHeld(QStringLiteral("AcceptAlterDemand"), admitted,
                            {windowClick(queue()->viewport(), button), windowClick(queue()->viewport(), button)});
    const ::testing::AssertionResult admitClick = clickCellButton(queue(), row, admit);
    trader.join();
    ASSERT_TRUE(admitClick);
    ASSERT_TRUE(waitFor([&] { return cellText(queue(), row, QStringLiteral("Статус заявки")) == QStringLiteral("Допущена"); },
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
    ASSERT_NO_FATAL_FAILURE(openAndStep(305));
    server.script(QStringLiteral("EditEngDemand"), sim::Outcome::lostAnswer());
    const auto fresh = server.hold(QStringLiteral("GetDemandInfo"));
    retryOnConnectionError();
    wire.mark();
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }, QStringLiteral("the connection-error dialog")));
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetDemandInfo")) == 1; },
                        QStringLiteral("the card read again")));
    waitTicks(1);
    EXPECT_FALSE(send()->isEnabled()) << "sendable again before the server's state shows";
    fresh->release();
    ASSERT_TRUE(waitFor([&] { return send()->isEnabled(); }, QStringLiteral("the send button back")));
    waitTicks(1);
    EXPECT_NE(status(), QStringLiteral("Заявка скорректирована"));
    server.locked([&] { EXPECT_EQ(server.demands().lot(305)->corrected, 1) << "the server applied it"; });
    // The card read again is the one to send from: nothing in it differs from the server's.
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return boxes.lastText() == kUnchanged; }, kUnchanged));
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
}

} // namespace
