// The corrections screen as a trader uses it: the real main window in the correction period
// (type 3) of the busy world; mouse and keys only, the polling running between the steps.
#include "client/core/ZDMainForm.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ScreenScenario.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

const QString kLot = QStringLiteral("Лот");
const QString kAdmit = QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk");
const QString kReject = QStringLiteral("GridAlterDemandsThirdDBTableViewReject");

class CorrectionsScenario : public ScreenScenario
{
protected:
    // The purchase session, whose buyer (the server states direction 1) corrects his own lots.
    static Setup Purchase()
    {
        Setup s;
        s.session = sim::DemandsWorld::kSessionType4;
        s.periodType = 3;
        return s;
    }
    // The grain session's seller.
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
    int rowOfLot(int numLot) const { return rowWith(list(), kLot, QString::number(numLot)); }
    QString focusedLot() const { return cellText(list(), currentRow(list()), kLot); }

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
    // The trader's own lots in the session, as the simulator holds them.
    int ownLots(std::int32_t session)
    {
        return server.locked([&] {
            int n = 0;
            for (const sim::DemandsWorld::Demand *l : server.demands().lots())
                n += l->session == session && l->trader == sim::DemandsWorld::kDemoTrader;
            return n;
        });
    }

    void focusLot(int numLot)
    {
        const int row = rowOfLot(numLot);
        ASSERT_GE(row, 1) << "lot " << numLot << " is not on the page, or is its first row";
        ASSERT_TRUE(clickCell(list(), row));
        waitTicks(2);
        ASSERT_EQ(focusedLot(), QString::number(numLot));
    }
    ::testing::AssertionResult cardShows(int numLot)
    {
        return waitFor(
            [&] {
                return card()->isVisible() && card()->isEnabled() &&
                       cardText(card(), QStringLiteral("Лот №")) == QString::number(numLot);
            },
            QStringLiteral("the card of lot %1").arg(numLot));
    }
    // The queue of the focused lot, opened with its button.
    void openQueue(int numLot, int rows)
    {
        ASSERT_TRUE(clickButton(screen().btnCrossThirdInfoDemand));
        ASSERT_TRUE(cardShows(numLot));
        ASSERT_TRUE(waitFor([&] { return queue()->isVisible() && rowCount(queue()) == rows; }, QStringLiteral("the queue")));
        waitTicks(2);
        ASSERT_EQ(focusedLot(), QString::number(numLot));
    }
    QString statusOf(int row) const { return cellText(queue(), row, QStringLiteral("Статус заявки")); }
};

// Entered in the correction period, the seller's own demands fill the list's grid page by page,
// at the usual and at the minimum size of the window.
TEST_F(CorrectionsScenario, PagesFillTheGridInASessionEnteredInTheCorrectionPeriod)
{
    open(Grain());
    const int own = ownLots(sim::DemandsWorld::kSession);
    EXPECT_EQ(screen().pCoundDemandsThird->text(), QString::number(own));
    const auto fills = [&](const char *size) {
        const int rows = rowCount(list());
        SCOPED_TRACE(size);
        EXPECT_GE(rows, 5);
        EXPECT_LT(rows, own);
        EXPECT_EQ(rowsInView(list()), rows) << "the page is larger than its grid";
        EXPECT_GT((rows + 2) * ui::DataGridView::kRowHeight, list()->viewport()->height())
            << "the grid has room for more of the page";
        return rows;
    };
    const int rows = fills("usual");
    EXPECT_EQ(screen().pCurDemandsThird->text(), QStringLiteral("1-%1").arg(rows));
    ASSERT_TRUE(clickButton(screen().btnNextLotThird));
    ASSERT_TRUE(waitFor([&] { return screen().pCurDemandsThird->text().startsWith(QString::number(rows + 1) + u'-'); },
                        QStringLiteral("the second page")));
    waitTicks(2);
    EXPECT_EQ(screen().pCurDemandsThird->text(), QStringLiteral("%1-%2").arg(rows + 1).arg(std::min(2 * rows, own)));
    EXPECT_EQ(rowCount(list()), std::min(rows, own - rows));

    // A smaller window holds fewer rows: the page around the focused lot is asked for again.
    const QString focused = focusedLot();
    form->resize(form->minimumSizeHint());
    waitTicks(2);
    EXPECT_EQ(focusedLot(), focused);
    for (int k = 0; k < 4 && !screen().pCurDemandsThird->text().startsWith(QStringLiteral("1-")); ++k) {
        const QString before = screen().pCurDemandsThird->text();
        ASSERT_TRUE(clickButton(screen().btnPreviousLotThird));
        ASSERT_TRUE(waitFor([&] { return screen().pCurDemandsThird->text() != before; }, QStringLiteral("the page before")));
        waitTicks(1);
    }
    ASSERT_TRUE(screen().pCurDemandsThird->text().startsWith(QStringLiteral("1-")));
    const int fewer = fills("minimum");
    EXPECT_LT(fewer, rows);
    EXPECT_EQ(screen().pCurDemandsThird->text(), QStringLiteral("1-%1").arg(fewer));
}

// The seller corrects his own combined lot, not the first one, by one step of the cost spin;
// the correction goes out for that lot with its goods and its consignees.
TEST_F(CorrectionsScenario, ACorrectionOfAnOwnLotOtherThanTheFirst)
{
    open(Grain());
    const int numLot = 306; // two goods
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(screen().btnThirdEditDemand));
    ASSERT_TRUE(cardShows(numLot));
    EXPECT_EQ(screen().btnCorrectDemandInfo->text(), QStringLiteral("Скорректировать лот №306"));
    const auto prices = [&] {
        std::vector<double> v;
        for (int r = 0; r < rowCount(screen().GridCombinedDemandsThird); ++r)
            v.push_back(amountOf(cellText(screen().GridCombinedDemandsThird, r, QStringLiteral("Текущая цена (без НДС)")))
                            .value_or(-1));
        return v;
    };
    const std::vector<double> before = prices();
    ASSERT_EQ(before.size(), 2u);
    const QString cost = QStringLiteral("Стоимость (с уч. НДС)");
    ASSERT_TRUE(clickSpin(card(), cost, true));
    ASSERT_TRUE(waitFor([&] { return prices() != before; }, QStringLiteral("a price step")));
    waitTicks(2);
    const double step = amountOf(cardText(card(), QStringLiteral("Шаг цены"))).value_or(0);
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_NEAR(prices()[k] - before[k], step, 1e-9) << "lot row " << k;

    const std::optional<double> shown = amountOf(cardText(card(), cost));
    ASSERT_TRUE(shown.has_value());
    wire.mark();
    ASSERT_TRUE(clickButton(screen().btnCorrectDemandInfo));
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Заявка скорректирована"); }, QStringLiteral("the status")));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(wire.count(QStringLiteral("EditEngCombinedDemand")), 1) << wire.names().toStdString();
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 0);
    const SentDemand sent = sentDemand(*wire.last(QStringLiteral("EditEngCombinedDemand")));
    EXPECT_EQ(sent.info.p_ID_Demand, demandOf(numLot));
    EXPECT_EQ(sent.info.p_NUM_LOT, numLot);
    EXPECT_EQ(sent.goods, goodsOf(numLot));
    EXPECT_DOUBLE_EQ(sent.info.p_PRICE, *shown);
    for (std::int32_t g : sent.consigneeGoods)
        EXPECT_EQ(g, goodsOf(numLot).front()) << "a consignee of another lot";
}

// In the purchase session: a row clicked, two ticks, the own card and then the queue open on
// that lot; an analogue counter demand is admitted and then rejected from its queue row.
TEST_F(CorrectionsScenario, TheQueueAdmitsAndRejectsOnTheFocusedLot)
{
    open(Purchase());
    EXPECT_EQ(screen().pCoundDemandsThird->text(), QString::number(ownLots(sim::DemandsWorld::kSessionType4)));
    const int numLot = 405;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(screen().btnThirdEditDemand));
    ASSERT_TRUE(cardShows(numLot));
    waitTicks(2);
    EXPECT_EQ(focusedLot(), QString::number(numLot));
    EXPECT_EQ(screen().btnCorrectDemandInfo->text(), QStringLiteral("Скорректировать лот №405"));
    ASSERT_NO_FATAL_FAILURE(openQueue(numLot, 3));
    EXPECT_TRUE(screen().GridDemandThirdInfoAlter->isVisible());

    const int row = [&] {
        for (int r = 0; r < rowCount(queue()); ++r)
            if (statusOf(r) == QStringLiteral("Не рассмотрена"))
                return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    const std::int32_t counter = server.locked([&] {
        const auto counters = server.demands().countersOn(demandOf(numLot));
        for (const sim::DemandsWorld::Demand *k : counters)
            if (k->status == QStringLiteral("Не рассмотрена"))
                return k->id;
        return 0;
    });

    struct Decision
    {
        QString column, question, operation, status;
    };
    for (const Decision &d : {Decision{kAdmit, QStringLiteral("Допустить встречную заявку?"), QStringLiteral("AcceptAlterDemand"),
                                       QStringLiteral("Допущена")},
                              Decision{kReject, QStringLiteral("Отклонить встречную заявку?"), QStringLiteral("RejectAlterDemand"),
                                       QStringLiteral("Отклонена")}}) {
        SCOPED_TRACE(d.operation.toStdString());
        wire.mark();
        boxes.shown.clear();
        boxes.answers = {ui::Answer::Yes};
        ASSERT_TRUE(clickCellButton(queue(), row, d.column));
        ASSERT_TRUE(waitFor([&] { return statusOf(row) == d.status; }, QStringLiteral("the new status")));
        waitTicks(2);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, d.question);
        ASSERT_EQ(wire.count(d.operation), 1) << wire.names().toStdString();
        EXPECT_EQ(wire.last(d.operation)->param(QStringLiteral("p_ID_Demand")).i, counter);
        EXPECT_EQ(focusedLot(), QString::number(numLot));
        EXPECT_EQ(cardText(card(), QStringLiteral("Лот №")), QString::number(numLot));
    }
    // Rejected now, it may be admitted again but not rejected twice.
    EXPECT_FALSE(clickCellButton(queue(), row, kReject));
}

// A queue row's cost with VAT is its counter demand's: the counter card totals the same from the
// counter demand's goods.
TEST_F(CorrectionsScenario, AQueueRowShowsItsCounterDemandsCostWithVat)
{
    open(Purchase());
    ASSERT_NO_FATAL_FAILURE(focusLot(403));
    ASSERT_NO_FATAL_FAILURE(openQueue(403, 3));
    ui::RecordGridView *counter = screen().GridDemandThirdInfoAlter;
    const QString cost = QStringLiteral("Стоимость (с учётом НДС)");
    for (int row : {2, 0}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(clickCell(queue(), row));
        ASSERT_TRUE(waitFor(
            [&] {
                return cardText(counter, QStringLiteral("Объём лота")) == cellText(queue(), row, QStringLiteral("Объём")) &&
                       amountOf(cardText(counter, QStringLiteral("Текущая стоимость (с уч. НДС)"))).value_or(0) > 0;
            },
            QStringLiteral("the counter card of queue row %1").arg(row)));
        waitTicks(2);
        const std::optional<double> listed = amountOf(cellText(queue(), row, cost));
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed, amountOf(cardText(counter, QStringLiteral("Стоимость (с уч. НДС)"))));
        EXPECT_EQ(listed, amountOf(cardText(counter, QStringLiteral("Текущая стоимость (с уч. НДС)"))));
    }
}

} // namespace
