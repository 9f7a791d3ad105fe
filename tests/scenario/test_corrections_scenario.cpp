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
    EXPECT_EQ(screen().pCountDemands->text(), QString::number(own));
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
    EXPECT_EQ(screen().pCurDemands->text(), QStringLiteral("1-%1").arg(rows));
    ASSERT_TRUE(clickButton(screen().btnNextLot));
    ASSERT_TRUE(
        waitFor([&] { return screen().pCurDemands->text().startsWith(QString::number(rows + 1) + u'-'); },
                QStringLiteral("the second page")));
    waitTicks(2);
    EXPECT_EQ(screen().pCurDemands->text(),
              QStringLiteral("%1-%2").arg(rows + 1).arg(std::min(2 * rows, own)));
    EXPECT_EQ(rowCount(list()), std::min(rows, own - rows));

    // A smaller window holds fewer rows: the page around the focused lot is asked for again.
    const QString focused = focusedLot();
    form->resize(form->minimumSizeHint());
    waitTicks(2);
    EXPECT_EQ(focusedLot(), focused);
    for (int k = 0; k < 4 && !screen().pCurDemands->text().startsWith(QStringLiteral("1-")); ++k) {
        const QString before = screen().pCurDemands->text();
        ASSERT_TRUE(clickButton(screen().btnPreviousLot));
        ASSERT_TRUE(waitFor([&] { return screen().pCurDemands->text() != before; },
                            QStringLiteral("the page before")));
        waitTicks(1);
    }
    ASSERT_TRUE(screen().pCurDemands->text().startsWith(QStringLiteral("1-")));
    const int fewer = fills("minimum");
    EXPECT_LT(fewer, rows);
    EXPECT_EQ(screen().pCurDemands->text(), QStringLiteral("1-%1").arg(fewer));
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
    EXPECT_EQ(screen().pCountDemands->text(), QString::number(ownLots(sim::DemandsWorld::kSessionType4)));
    const int numLot = 405;
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot));
    ASSERT_TRUE(clickButton(screen().btnThirdEditDemand));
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
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(screen().btnThirdEditDemand, numLot, QString(), sent,
                                                 QStringLiteral("corrections_view1_") + size));
    EXPECT_TRUE(send()->isVisible());
    ASSERT_NO_FATAL_FAILURE(viewShowsWhatItSends(screen().btnCrossThirdInfoDemand, numLot, QString(), sent,
                                                 QStringLiteral("corrections_view5_") + size));
    EXPECT_EQ(rowCount(queue()), 3);
    EXPECT_TRUE(send()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CorrectionViewsInSight, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Minimum" : "Usual"; });

} // namespace
