// The corrections screen as a trader uses it: the real main window in the correction period
// (type 3) of the busy world; mouse and keys only, the polling running between the steps.
#include "client/app/ZDMainForm.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "sim/TradingServerSim.h"
#include "tests/scenario/DemandScreenScenario.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

const QString kAdmit = QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk");
const QString kReject = QStringLiteral("GridAlterDemandsThirdDBTableViewReject");

using CorrectionsScenario = CorrectionsScreenScenario;

// Entered in the correction period, the seller's own demands fill the list's grid page by page,
// at the usual and at the minimum size of the window.
TEST_F(CorrectionsScenario, PagesFillTheGridInASessionEnteredInTheCorrectionPeriod)
{
    open(Grain());
    const int own = ownLots(sim::DemandsWorld::kSession);
    EXPECT_EQ(label("pCoundDemandsThird")->text(), QString::number(own));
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
    EXPECT_EQ(label("pCurDemandsThird")->text(), QStringLiteral("1-%1").arg(rows));
    ASSERT_TRUE(clickButton(button("btnNextLotThird")));
    ASSERT_TRUE(waitFor(
        [&] { return label("pCurDemandsThird")->text().startsWith(QString::number(rows + 1) + u'-'); },
        QStringLiteral("the second page")));
    waitTicks(2);
    EXPECT_EQ(label("pCurDemandsThird")->text(),
              QStringLiteral("%1-%2").arg(rows + 1).arg(std::min(2 * rows, own)));
    EXPECT_EQ(rowCount(list()), std::min(rows, own - rows));

    // A smaller window holds fewer rows: the page around the focused lot is asked for again.
    const QString focused = focusedLot();
    form->resize(form->minimumSizeHint());
    waitTicks(2);
    EXPECT_EQ(focusedLot(), focused);
    for (int k = 0; k < 4 && !label("pCurDemandsThird")->text().startsWith(QStringLiteral("1-")); ++k) {
        const QString before = label("pCurDemandsThird")->text();
        ASSERT_TRUE(clickButton(button("btnPreviousLotThird")));
        ASSERT_TRUE(waitFor([&] { return label("pCurDemandsThird")->text() != before; },
                            QStringLiteral("the page before")));
        waitTicks(1);
    }
    ASSERT_TRUE(label("pCurDemandsThird")->text().startsWith(QStringLiteral("1-")));
    const int fewer = fills("minimum");
    EXPECT_LT(fewer, rows);
    EXPECT_EQ(label("pCurDemandsThird")->text(), QStringLiteral("1-%1").arg(fewer));
}

// The seller corrects his own combined lot, not the first one, by one step of the cost spin;
// the correction goes out for that lot with its goods and its consignees.
TEST_F(CorrectionsScenario, ACorrectionOfAnOwnLotOtherThanTheFirst)
{
    open(Grain());
    const int numLot = 306; // two goods
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(button("btnThirdEditDemand")));
    ASSERT_TRUE(cardShows(numLot));
    EXPECT_EQ(send()->text(), QStringLiteral("Скорректировать лот №306"));
    const QString price = QStringLiteral("Текущая цена (без НДС)");
    ASSERT_EQ(lotRowPrices(price).size(), 2u);
    const QString cost = QStringLiteral("Стоимость (с уч. НДС)");
    ASSERT_NO_FATAL_FAILURE(stepUp(cost, price));

    CardSent sent;
    ASSERT_NO_FATAL_FAILURE(sendCard(numLot, cost, QStringLiteral("EditEngCombinedDemand"),
                                     QStringLiteral("Заявка скорректирована"), sent));
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 0);
    for (std::int32_t g : sent.demand.consigneeGoods)
        EXPECT_EQ(g, goodsOf(numLot).front()) << "a consignee of another lot";
}

// In the purchase session: a row clicked, two ticks, the own card and then the queue open on
// that lot; an analogue counter demand is admitted and then rejected from its queue row.
TEST_F(CorrectionsScenario, TheQueueAdmitsAndRejectsOnTheFocusedLot)
{
    open(Purchase());
    EXPECT_EQ(label("pCoundDemandsThird")->text(),
              QString::number(ownLots(sim::DemandsWorld::kSessionType4)));
    const int numLot = 405;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(button("btnThirdEditDemand")));
    ASSERT_TRUE(cardShows(numLot));
    waitTicks(2);
    EXPECT_EQ(focusedLot(), QString::number(numLot));
    EXPECT_EQ(send()->text(), QStringLiteral("Скорректировать лот №405"));
    ASSERT_NO_FATAL_FAILURE(openQueue(numLot, 3));
    EXPECT_TRUE(counterCard()->isVisible());

    const int row = rowWith(queue(), QStringLiteral("Статус заявки"), QStringLiteral("Не рассмотрена"));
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
    for (const Decision &d : {Decision{kAdmit, QStringLiteral("Допустить встречную заявку?"),
                                       QStringLiteral("AcceptAlterDemand"), QStringLiteral("Допущена")},
                              Decision{kReject, QStringLiteral("Отклонить встречную заявку?"),
                                       QStringLiteral("RejectAlterDemand"), QStringLiteral("Отклонена")}}) {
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
    // Rejected now, it may be admitted again but not rejected twice: its reject button is drawn
    // with the disabled look of every button, and a press on it asks and sends nothing.
    EXPECT_FALSE(clickCellButton(queue(), row, kReject));
    const QRect off = queue()->buttonRect(row, columnOf(queue(), kReject));
    const QImage drawn = queue()->viewport()->grab(off).toImage();
    EXPECT_EQ(drawn.pixelColor(3, drawn.height() / 2), data::colorFromTColor(ui::kDisabledButtonFace));
    wire.mark();
    boxes.shown.clear();
    QTest::mouseClick(queue()->viewport(), Qt::LeftButton, Qt::NoModifier, off.center());
    waitTicks(1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    EXPECT_EQ(wire.count(QStringLiteral("RejectAlterDemand")), 0);
    // A screen reader reads the decision buttons by their captions.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(queue());
    ASSERT_TRUE(table && table->tableInterface());
    for (const auto &[column, caption] :
         {std::pair{kAdmit, QStringLiteral("Допустить")}, std::pair{kReject, QStringLiteral("Отклонить")}}) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, columnOf(queue(), column));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), caption);
    }
}

// A queue row's cost with VAT is its counter demand's: the counter card totals the same from the
// counter demand's goods.
TEST_F(CorrectionsScenario, AQueueRowShowsItsCounterDemandsCostWithVat)
{
    open(Purchase());
    ASSERT_NO_FATAL_FAILURE(focusLot(403));
    ASSERT_NO_FATAL_FAILURE(openQueue(403, 3));
    for (int row : {2, 0}) {
        SCOPED_TRACE(row);
        double listed = 0;
        ASSERT_NO_FATAL_FAILURE(queueRowCostIsTheCounterCards(row, listed));
    }
}

// Another counter demand, clicked or reached with the Up key, shows nothing of the one shown
// before: while its own rows are on their way its counter prices stay empty and its card lists
// its own cost; then its own figures show.
TEST_F(CorrectionsScenario, AnotherCounterDemandShowsNothingOfTheOneBefore)
{
    open(Purchase());
    ASSERT_NO_FATAL_FAILURE(focusLot(403));
    ASSERT_NO_FATAL_FAILURE(openQueue(403, 3));
    ASSERT_TRUE(counterRowsShown(QStringLiteral("the first counter demand's rows")));
    const auto own = [this] { return showsOnlyItsOwnFigures(); };
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "the Up key" : "a click");
        const int row = byKey ? 1 : 2;
        const std::int32_t id = counterOn(row);
        wire.mark();
        const auto rows = server.hold(QStringLiteral("GetCombDemandInfo"));
        if (byKey)
            pressKey(Qt::Key_Up);
        else
            ASSERT_TRUE(clickCell(queue(), row));
        ASSERT_EQ(currentRow(queue()), row);
        EXPECT_TRUE(own());
        ASSERT_TRUE(waitWatching(
            [&] {
                const std::optional<sim::LoggedCall> c = wire.last(QStringLiteral("GetCombDemandInfo"));
                return c && c->param(QStringLiteral("p_ID_Good")).i == goodOfDemand(id);
            },
            own, QStringLiteral("the rows of counter demand %1 asked for").arg(id)));
        EXPECT_TRUE(watchFor(1150, own));
        rows->release();
        ASSERT_TRUE(waitWatching(
            [&] { return lotRowPrices(QStringLiteral("Встречная цена (без НДС)")) == counterPricesOf(id); },
            own, QStringLiteral("the rows of counter demand %1").arg(id)));
        EXPECT_TRUE(watchFor(1150, own));
        EXPECT_EQ(amountOf(cardText(counterCard(), QStringLiteral("Текущая стоимость (с уч. НДС)"))),
                  amountOf(cellText(queue(), row, QStringLiteral("Стоимость (с учётом НДС)"))));
    }
}

// The list moved to another lot while that lot's queue is on its way: the queue and the counter
// card of the lot before are gone at once, and nothing of them can be taken over into the new
// lot's card or sent with it. Once its own queue has come, its counter demand's terms are taken
// over and sent for it.
TEST_F(CorrectionsScenario, ATakeOverNeverCarriesAnotherLotsCounterDemand)
{
    open(Purchase());
    ASSERT_NO_FATAL_FAILURE(focusLot(403));
    ASSERT_NO_FATAL_FAILURE(openQueue(403, 3));
    ASSERT_TRUE(counterRowsShown(QStringLiteral("the first counter demand's rows")));
    QPushButton *apply = button("btnAlterDemandApply");
    ASSERT_TRUE(apply->isEnabled());

    const int numLot = 405;
    const auto queueOf405 = server.hold(QStringLiteral("GetBuyerDemands"));
    wire.mark();
    ASSERT_TRUE(clickCell(list(), rowOfLot(numLot)));
    EXPECT_EQ(rowCount(queue()), 0) << "the queue of the lot before stays";
    ASSERT_TRUE(cardShows(numLot));
    ASSERT_TRUE(asked(QStringLiteral("GetBuyerDemands"), QStringLiteral("p_ID_Good"),
                      goodOfDemand(demandOf(numLot)), QStringLiteral("the queue of lot 405 asked for")));
    waitTicks(1);
    EXPECT_EQ(rowCount(queue()), 0);
    EXPECT_FALSE(apply->isEnabled()) << "a take-over offered without the lot's own queue";
    EXPECT_FALSE(clickButton(apply));
    boxes.shown.clear();
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return !boxes.shown.empty(); }, QStringLiteral("the refusal")));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Данные не изменились, заявка не принята"));
    EXPECT_EQ(wire.count(QStringLiteral("EditEngDemand")), 0) << wire.names().toStdString();

    // The lot's own queue: its first counter demand's terms taken over and sent for it.
    queueOf405->release();
    ASSERT_TRUE(waitFor([&] { return rowCount(queue()) == 3; }, QStringLiteral("the queue of lot 405")));
    ASSERT_TRUE(counterRowsShown(QStringLiteral("the rows of lot 405's first counter demand")));
    const std::int32_t counter = counterOn(currentRow(queue()));
    const double volume = server.locked([&] {
        double v = 0;
        for (const sim::DemandsWorld::Good &g : server.demands().find(counter)->goods)
            v += g.value;
        return v;
    });
    ASSERT_TRUE(waitFor([&] { return apply->isEnabled(); }, QStringLiteral("the take-over offered")));
    ASSERT_TRUE(clickButton(apply));
    waitTicks(1);
    wire.mark();
    boxes.shown.clear();
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Заявка скорректирована"); },
                        QStringLiteral("the correction")));
    ASSERT_EQ(wire.count(QStringLiteral("EditEngDemand")), 1) << wire.names().toStdString();
    const SentDemand sent = sentDemand(*wire.last(QStringLiteral("EditEngDemand")));
    EXPECT_EQ(sent.info.p_NUM_LOT, numLot);
    EXPECT_EQ(sent.info.p_ID_Demand, demandOf(numLot));
    EXPECT_DOUBLE_EQ(sent.info.p_LOT_VALUE, volume);
}

// A decision acts on the counter demand whose button went down: when the queue's focus moves to
// another row before the button is let go, no other counter demand is admitted or rejected.
TEST_F(CorrectionsScenario, ADecisionActsOnlyOnTheRowWhoseButtonWasPressed)
{
    open(Purchase());
    const int numLot = 405;
    server.locked([&] {
        for (std::int32_t id : {34051, 34052, 34053})
            server.demands().find(id)->status = QStringLiteral("Не рассмотрена");
    });
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_NO_FATAL_FAILURE(openQueue(numLot, 3));
    const int row = 2;
    ASSERT_TRUE(clickCell(queue(), row));
    waitTicks(1);
    const std::int32_t pressed = counterOn(row);
    const QPoint at = queue()->buttonRect(row, columnOf(queue(), kReject)).center();
    ASSERT_FALSE(at.isNull());
    wire.mark();
    boxes.shown.clear();
    boxes.answers = {ui::Answer::Yes};
    QTest::mousePress(queue()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    pressKey(Qt::Key_Up);
    ASSERT_EQ(currentRow(queue()), row - 1);
    QTest::mouseRelease(queue()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    waitTicks(2);
    for (const sim::LoggedCall &c :
         wire.since({QStringLiteral("RejectAlterDemand"), QStringLiteral("AcceptAlterDemand")}))
        EXPECT_EQ(c.param(QStringLiteral("p_ID_Demand")).i, pressed)
            << c.operation.toStdString() << " of a counter demand whose button was not pressed";
}

// Two clicks on the reject button of the queue's second last row, which the grid shows only in
// part: were the grid to scroll it into view, the last row would come under the mouse for the
// second click. The grid never moves under the mouse: only the row aimed at is rejected.
TEST_F(CorrectionsScenario, TwoClicksOnAPartlyShownQueueRowDecideOnThatRowOnly)
{
    open(Purchase());
    const int numLot = 405;
    // Six counter demands on the lot, all still to decide on: the grid shows five whole.
    constexpr int kRows = 6;
    server.locked([&] {
        for (std::int32_t id : {34051, 34052, 34053})
            server.demands().find(id)->status = QStringLiteral("Не рассмотрена");
        const sim::DemandsWorld::Demand first = *server.demands().find(34051);
        for (std::int32_t id = 34054; id < 34054 + kRows - 3; ++id) {
            sim::DemandsWorld::Demand c = first;
            c.id = id;
            c.idGood = id + 5000;
            server.demands().put(c);
        }
    });
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_NO_FATAL_FAILURE(openQueue(numLot, kRows));
    // Half a row lower, as any grid squeezed by its window may be, the fifth row shows in part.
    queue()->setFixedHeight(queue()->height() - queue()->rowHeight(0) / 2);
    waitTicks(1);
    const int row = kRows - 2;
    const int column = columnOf(queue(), kReject);
    ASSERT_GE(column, 0);
    const QRect view = queue()->viewport()->rect();
    const QRect cell = queue()->visualRect(queue()->model()->index(row, column));
    ASSERT_TRUE(cell.top() < view.bottom() && cell.bottom() > view.bottom())
        << "row " << row << " is not shown in part";
    const data::DataSet &counters = *queue()->dataSet();
    const std::int32_t aimed = counters.valueAt(row, counters.fieldIndex(QStringLiteral("IdDemand"))).toInt();
    const QPoint at = (queue()->buttonRect(row, column) & view).center();
    ASSERT_EQ(queue()->indexAt(at).row(), row);
    shot(QStringLiteral("queue_partly_shown_row"));

    wire.mark();
    boxes.shown.clear();
    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes};
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(queue()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        waitTicks(2);
        EXPECT_EQ(queue()->indexAt(at).row(), row) << "the rows moved under the mouse";
    }
    ASSERT_TRUE(waitFor([&] { return statusOf(row) == QStringLiteral("Отклонена"); },
                        QStringLiteral("the row rejected")));
    const std::vector<sim::LoggedCall> rejects = wire.since({QStringLiteral("RejectAlterDemand")});
    ASSERT_EQ(rejects.size(), 1u) << wire.names().toStdString();
    EXPECT_EQ(rejects.front().param(QStringLiteral("p_ID_Demand")).i, aimed);
    EXPECT_EQ(wire.count(QStringLiteral("AcceptAlterDemand")), 0);
    // The second click met the row's button disabled: one question only.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// What the correction sends is in sight when each view opens, at the smallest size the window
// takes and at the usual one: the cost with VAT, the VAT rate, the client and the send button;
// the queue's view shows its counter demands above the two cards.
class CorrectionViewsInSight : public CorrectionsScenario, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CorrectionViewsInSight, BothViews)
{
    Setup s = Purchase();
    if (GetParam())
        s.size = QSize();
    open(s);
    const QString size = GetParam() ? QStringLiteral("minimum") : QStringLiteral("usual");
    const int numLot = 405; // the buyer's own lot with three counter demands
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    const QStringList sent{QStringLiteral("Клиент"), QStringLiteral("Стоимость (с уч. НДС)"),
                           QStringLiteral("Ставка НДС")};
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(button("btnThirdEditDemand"), numLot, QString(), sent,
                                                 QStringLiteral("corrections_view1_") + size));
    EXPECT_TRUE(send()->isVisible());
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(button("btnCrossThirdInfoDemand"), numLot, QString(), sent,
                                                 QStringLiteral("corrections_view5_") + size));
    EXPECT_EQ(rowCount(queue()), 3);
    EXPECT_TRUE(send()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CorrectionViewsInSight, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Minimum" : "Usual"; });

} // namespace
