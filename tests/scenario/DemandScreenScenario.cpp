/*
 * Drives the demands screen and the corrections screen through one set of test steps and compares
 * what they show with the state of the simulated server. The base class finds its widgets through
 * names(), frame() and cardOpen(), which each screen answers for itself, so a step is written once
 * for both. A typical step focuses a lot, opens its card, changes a price or sends it, then checks
 * the logged request against the server's own demand. Widgets change after a delay, so steps wait
 * for a visible result before they assert. The server's demands are read and changed inside
 * server.locked().
 */
#include "tests/scenario/DemandScreenScenario.h"

#include "client/app/ZDMainForm.h"
#include "client/core/ZDErrorForm.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/RecordGridView.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <thread>

namespace zdtest {

namespace {

// The column caption by which lots are found. It has to match the grid's header text exactly.
const QString kLot = QStringLiteral("Лот");
// Used both as the scripted answer and as the text expected in the message box, so the two cannot
// drift apart.
const QString kRefusal = QStringLiteral("Цена вне допустимых границ");
const QString kUnchanged = QStringLiteral("Данные не изменились, заявка не принята");

} // namespace

// ---------------------------------------------------------------------------------------------
// Both screens

QPushButton *DemandScreenScenario::button(const char *name) const
{
    return control<QPushButton>(name);
}

QLabel *DemandScreenScenario::label(const char *name) const
{
    return control<QLabel>(name);
}

// The widget is looked up by name at each call, so no pointer is kept that could outlive its
// screen.
ui::DataGridView *DemandScreenScenario::list() const
{
    return control<ui::DataGridView>(names().list);
}

ui::RecordGridView *DemandScreenScenario::card() const
{
    return control<ui::RecordGridView>(names().card);
}

QPushButton *DemandScreenScenario::send() const
{
    return button(names().send);
}

ui::DataGridView *DemandScreenScenario::lotRows() const
{
    return control<ui::DataGridView>(names().lotRows);
}

ui::DataGridView *DemandScreenScenario::queue() const
{
    return control<ui::DataGridView>(names().queue);
}

ui::RecordGridView *DemandScreenScenario::counterCard() const
{
    return control<ui::RecordGridView>(names().counterCard);
}

int DemandScreenScenario::rowOfLot(int numLot) const
{
    return rowWith(list(), kLot, QString::number(numLot));
}

QString DemandScreenScenario::lotAt(int row) const
{
    return cellText(list(), row, kLot);
}

// Goes by the grid's current row, so it tells which lot is focused now, even after the list was
// refreshed or reordered.
QString DemandScreenScenario::focusedLot() const
{
    return lotAt(currentRow(list()));
}

// The lot must exist on the server, because the result of the lookup is dereferenced without a
// check.
std::int32_t DemandScreenScenario::demandOf(int numLot)
{
    return server.locked([&] { return server.demands().lot(numLot)->id; });
}

// The ids keep the order in which the lot holds its goods, and sendCard compares the sent goods in
// that same order. They are copied out, so nothing refers to server data once the lock is
// released.
std::vector<std::int32_t> DemandScreenScenario::goodsOf(int numLot)
{
    return server.locked([&] {
        std::vector<std::int32_t> ids;
        for (const sim::DemandsWorld::Good &g : server.demands().lot(numLot)->goods)
            ids.push_back(g.id);
        return ids;
    });
}

// Counts lots of the given session that belong to the demo trader. The condition is a bool and
// adds 1 or 0.
int DemandScreenScenario::ownLots(std::int32_t session)
{
    return server.locked([&] {
        int n = 0;
        for (const sim::DemandsWorld::Demand *l : server.demands().lots())
            n += l->session == session && l->trader == sim::DemandsWorld::kDemoTrader;
        return n;
    });
}

// Clones lot 301 under lower numbers. With a count of 3 the new lots are 300, 299 and 298, with
// demand ids 39000 to 39002 and good ids 49000 to 49002.
void DemandScreenScenario::insertLotsBefore(int count)
{
    server.locked([&] {
        for (int j = 0; j < count; ++j) {
            // Copied by value, so the edits below leave lot 301 as it is.
            sim::DemandsWorld::Demand l = *server.demands().lot(301);
            l.id = 39000 + j;
            l.lotId = l.id;
            l.idGood = 49000 + j;
            l.numLot = 300 - j;
            // The first good must carry the same id as idGood. The lot therefore needs at least
            // one good.
            l.goods.front().id = l.idGood;
            server.demands().put(l);
        }
    });
}

void DemandScreenScenario::focusLot(int numLot, int ticks)
{
    const int row = rowOfLot(numLot);
    ASSERT_GE(row, 1) << "lot " << numLot << " is not on the page, or is its first row";
    ASSERT_TRUE(clickCell(list(), row));
    // The checks come after the wait, so the focus has to hold through any refresh in between. Lot
    // and row are both compared: a list that moved under the cursor would break one of them.
    waitTicks(ticks);
    ASSERT_EQ(focusedLot(), QString::number(numLot));
    ASSERT_EQ(currentRow(list()), row);
}

::testing::AssertionResult DemandScreenScenario::cardShows(int numLot, const QString &title)
{
    return waitFor(
        [&] {
            // All conditions must hold at the same moment. A card that still shows the previous
            // lot, or one that is disabled, keeps the wait going.
            return cardOpen(title) && card()->isVisible() && card()->isEnabled() &&
                   cardText(card(), QStringLiteral("Лот №")) == QString::number(numLot);
        },
        title.isEmpty() ? QStringLiteral("the card of lot %1").arg(numLot)
                        : QStringLiteral("the card of lot %1 titled \"%2\"").arg(numLot).arg(title),
        // The queue's view waits for three workers in turn (the queue, the counter demand's rows,
        // the card), which a sanitised build under load takes up to some 12 s to bring.
        20000);
}

// Opens a view by its button and checks that the given rows, the send button and the head of the
// queue can be seen without scrolling.
void DemandScreenScenario::viewShowsWhatItSends(QPushButton *button, int numLot, const QString &title,
                                                const QStringList &rows, const QString &shotName)
{
    ASSERT_TRUE(clickButton(button));
    ASSERT_TRUE(cardShows(numLot, title));
    // The queue's view is whole once its counter demand's own rows have come: the card shown
    // before it is no sign of that.
    if (queue()->isVisible()) {
        ASSERT_TRUE(counterRowsShown(QStringLiteral("the rows of the queue's counter demand")));
    }
    // One tick lets the layout settle before the picture is taken and positions are measured.
    waitTicks(1);
    shot(shotName);
    ui::RecordGridView *c = card();
    // At scroll position 0 the rows are judged as the user first meets them.
    EXPECT_EQ(c->verticalScrollBar()->value(), 0);
    const QRect sight = c->viewport()->rect();
    int shown = 0;
    for (const QString &caption : rows) {
        const ui::RecordGridRow *row = cardRow(c, caption);
        // A missing caption ends the test, while a row that exists but is hidden is only skipped
        // below.
        ASSERT_TRUE(row) << caption.toStdString();
        if (!row->isVisible())
            continue;
        ++shown;
        // Column 1 holds the value. visualRect and the viewport's rect share the same coordinates,
        // so contains() demands that the whole cell is inside.
        const QRect value = c->visualRect(c->recordModel()->index(row->index(), 1));
        EXPECT_TRUE(sight.contains(value)) << "\"" << caption.toStdString() << "\" at " << value.top() << ".."
                                           << value.bottom() << " in a card " << sight.height() << " high";
    }
    // Guards against a check that proves nothing: if all the listed rows were hidden, the loop
    // would have compared none. An empty list asks for nothing.
    EXPECT_TRUE(rows.isEmpty() || shown > 0) << "the view shows none of the rows";
    if (send()->isVisible()) {
        // visibleRegion() finds parts that are clipped or covered inside the window. The second
        // test maps the button into the form to be sure that it lies within it.
        EXPECT_TRUE(send()->visibleRegion().contains(send()->rect()) &&
                    form->rect().contains(QRect(send()->mapTo(form.get(), QPoint()), send()->size())))
            << "the send button is not in sight";
    }
    if (queue()->isVisible() && rowCount(queue()) > 0) {
        // At most the first three rows are required: 5 rows give index 2, a single row gives index
        // 0.
        const int last = std::min(rowCount(queue()), 3) - 1;
        EXPECT_TRUE(
            queue()->viewport()->rect().contains(queue()->visualRect(queue()->model()->index(last, 0))))
            << "the queue does not show its first rows";
    }
}

// Leaves the card open with a changed price that has not been sent.
void DemandScreenScenario::openAndStep(int numLot, QPushButton *view, const QString &title,
                                       const QString &spin)
{
    // An ASSERT inside focusLot returns from focusLot only. This wrapper ends the present step as
    // well.
    ASSERT_NO_FATAL_FAILURE(focusLot(numLot, 1));
    ASSERT_TRUE(clickButton(view));
    ASSERT_TRUE(cardShows(numLot, title));
    // Read before the click, since the wait below needs the old text to see a change.
    const QString before = cardText(card(), spin);
    ASSERT_TRUE(clickSpin(card(), spin, true));
    ASSERT_TRUE(waitFor([&] { return cardText(card(), spin) != before; }, QStringLiteral("a price step")));
    waitTicks(1);
}

// One entry for each lot row, in grid order. A cell without a readable amount gives -1, the same
// mark that counterPricesOf uses, so both lists can be compared directly.
std::vector<double> DemandScreenScenario::lotRowPrices(const QString &caption) const
{
    std::vector<double> v;
    v.reserve(std::size_t(rowCount(lotRows())));
    for (int r = 0; r < rowCount(lotRows()); ++r)
        v.push_back(amountOf(cellText(lotRows(), r, caption)).value_or(-1));
    return v;
}

// Returns 0 when the card shows no readable step. stepUp then fails, because it has already seen
// the prices change.
double DemandScreenScenario::priceStep() const
{
    return amountOf(cardText(card(), QStringLiteral("Шаг цены"))).value_or(0);
}

// Raises a price by one click and checks that each lot row moved by exactly one step. With a step
// of 0.5, a row at 10 must show 10.5.
void DemandScreenScenario::stepUp(const QString &spin, const QString &rowCaption)
{
    const std::vector<double> before = lotRowPrices(rowCaption);
    // Without rows the two lists would stay equal and the wait could only time out.
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(clickSpin(card(), spin, true));
    ASSERT_TRUE(waitFor([&] { return lotRowPrices(rowCaption) != before; }, QStringLiteral("a price step")));
    waitTicks(2);
    // Read again after two ticks, so the new prices must have lasted and not just appeared for a
    // moment.
    const std::vector<double> after = lotRowPrices(rowCaption);
    ASSERT_EQ(after.size(), before.size());
    // The prices are doubles, so the difference is compared with a small tolerance.
    for (std::size_t k = 0; k < after.size(); ++k)
        EXPECT_NEAR(after[k] - before[k], priceStep(), 1e-9)
            << rowCaption.toStdString() << " of lot row " << k;
}

void DemandScreenScenario::sendCard(int numLot, const QString &amount, const QString &operation,
                                    const QString &said, CardSent &sent)
{
    // Read before the click, because the card may be filled anew once the server has answered.
    const std::optional<double> shown = amountOf(cardText(card(), amount));
    ASSERT_TRUE(shown.has_value()) << amount.toStdString();
    sent.shown = *shown;
    // Makes the count below cover only what this click sends.
    wire.mark();
    ASSERT_TRUE(clickButton(send()));
    // The status is awaited first, as it shows that the answer has been handled. The request can
    // be examined after that.
    ASSERT_TRUE(waitFor([&] { return status() == said; }, QStringLiteral("the status")));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(wire.count(operation), 1) << wire.names().toStdString();
    // wire.last() is dereferenced, which the count of one just above makes possible.
    sent.demand = sentDemand(*wire.last(operation));
    // The demand id comes from the server and not from the screen, so a card that sends another
    // lot's id is caught.
    EXPECT_EQ(sent.demand.info.p_ID_Demand, demandOf(numLot));
    EXPECT_EQ(sent.demand.info.p_NUM_LOT, numLot);
    EXPECT_EQ(sent.demand.goods, goodsOf(numLot));
    EXPECT_DOUBLE_EQ(sent.demand.info.p_PRICE, sent.shown);
}

// Selects a queue row and checks that the list, the counter demand's card and the lot rows all
// speak of the same demand. The cost is handed out through listed for the caller to use.
void DemandScreenScenario::queueRowCostIsTheCounterCards(int row, double &listed)
{
    const QString current = QStringLiteral("Текущая стоимость (с уч. НДС)");
    ASSERT_TRUE(clickCell(queue(), row));
    ASSERT_EQ(currentRow(queue()), row);
    EXPECT_EQ(cardText(counterCard(), QStringLiteral("Объём лота")),
              cellText(queue(), row, QStringLiteral("Объём")));
    // Nothing of another counter demand shows while its own rows are on their way; then they do.
    const std::int32_t id = counterOn(row);
    // The second predicate is checked during the wait, so figures of the demand selected before
    // fail the test even if the right ones follow.
    ASSERT_TRUE(waitWatching(
        [&] { return lotRowPrices(QStringLiteral("Встречная цена (без НДС)")) == counterPricesOf(id); },
        [this] { return showsOnlyItsOwnFigures(); },
        QStringLiteral("the rows of counter demand %1").arg(id)));
    // The watch goes on after the rows are right, because a late answer or refresh could still put
    // other figures there.
    ASSERT_TRUE(watchFor(2150, [this] { return showsOnlyItsOwnFigures(); }));
    const std::optional<double> cost =
        amountOf(cellText(queue(), row, QStringLiteral("Стоимость (с учётом НДС)")));
    // Both comparisons below are between optionals, and two empty ones would be equal. This check
    // rules that out.
    ASSERT_TRUE(cost.has_value());
    listed = *cost;
    EXPECT_EQ(cost, amountOf(cardText(counterCard(), QStringLiteral("Стоимость (с уч. НДС)"))));
    EXPECT_EQ(cost, amountOf(cardText(counterCard(), current)));
}

// Returns the demand id behind a queue row, or 0 if there is no such row. The other methods take 0
// to mean that nothing is selected.
std::int32_t DemandScreenScenario::counterOn(int row) const
{
    const data::DataSet *ds = queue()->dataSet();
    if (row < 0 || row >= ds->recordCount())
        return 0;
    return ds->valueAt(row, ds->fieldIndex(QStringLiteral("IdDemand"))).toInt();
}

// Lists the counter demand's prices in the order of the lot rows, matched by good id. If the grid
// shows goods 11 and 12 and the demand prices only 12 at 5.5, the result is -1, 5.5.
std::vector<double> DemandScreenScenario::counterPricesOf(std::int32_t id)
{
    const data::DataSet *rows = lotRows()->dataSet();
    const int good = rows->fieldIndex(QStringLiteral("IdGood"));
    return server.locked([&] {
        std::vector<double> prices;
        const sim::DemandsWorld::Demand *counter = server.demands().find(id);
        // An unknown id gives a null pointer. The loop is then skipped and the list stays empty.
        for (int k = 0; counter && k < rows->recordCount(); ++k) {
            double price = -1;
            for (const sim::DemandsWorld::Good &g : counter->goods)
                if (g.id == rows->valueAt(k, good).toInt())
                    price = g.price;
            prices.push_back(price);
        }
        return prices;
    });
}

::testing::AssertionResult DemandScreenScenario::showsOnlyItsOwnFigures()
{
    // Accepts two states: figures not there yet, or figures of the selected demand. Anything in
    // between is reported as another demand's data.
    const int row = currentRow(queue());
    const std::int32_t id = counterOn(row);
    if (id == 0)
        return ::testing::AssertionSuccess();
    const QString listed = cellText(queue(), row, QStringLiteral("Стоимость (с учётом НДС)"));
    const QString current = cardText(counterCard(), QStringLiteral("Текущая стоимость (с уч. НДС)"));
    // A blank cost means that the card is still loading. Otherwise amounts are compared, not
    // texts, so different formatting does no harm.
    if (!current.trimmed().isEmpty() && amountOf(current) != amountOf(listed))
        return ::testing::AssertionFailure() << "counter demand " << id << " lists " << listed.toStdString()
                                             << " but its card shows " << current.toStdString();
    const std::vector<double> shown = lotRowPrices(QStringLiteral("Встречная цена (без НДС)"));
    // all_of is also true for a list without rows. A partly filled list is not empty and must
    // match the server's prices in full.
    const bool empty = std::all_of(shown.begin(), shown.end(), [](double v) { return v < 0; });
    if (!empty && shown != counterPricesOf(id)) {
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "beside counter demand " << id << " the lot rows show the counter prices";
        for (double v : shown)
            failure << " " << v;
        return failure;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DemandScreenScenario::counterRowsShown(const QString &what)
{
    return waitFor(
        [&] {
            // The current row is read at each poll, so the condition follows the selection if it
            // moves while waiting.
            const std::int32_t id = counterOn(currentRow(queue()));
            return id != 0 && lotRowPrices(QStringLiteral("Встречная цена (без НДС)")) == counterPricesOf(id);
        },
        what);
}

std::int32_t DemandScreenScenario::goodOfDemand(std::int32_t id)
{
    return server.locked([&] {
        const sim::DemandsWorld::Demand *d = server.demands().find(id);
        // An id unknown to the server gives 0.
        return d ? d->idGood : 0;
    });
}

::testing::AssertionResult DemandScreenScenario::asked(const QString &operation, const QString &name,
                                                       std::int32_t value, const QString &what)
{
    return waitFor(
        [&] {
            // Looks only at the latest call of the operation. An earlier call with the right value
            // does not count once another has followed it.
            const std::optional<sim::LoggedCall> call = wire.last(operation);
            return call && call->param(name).i == value;
        },
        what);
}

// Holds the server's refusal back, clicks the send button twice more in the meantime, and checks
// that one request and one message box come of it.
void DemandScreenScenario::refusedSendSwallowsClicks(const QString &operation)
{
    // Boxes from earlier steps would spoil the count of one at the end.
    boxes.shown.clear();
    sim::Outcome refused = sim::Outcome::error(23, kRefusal);
    // The same hold goes to the script and to the thread, so the thread acts while this very
    // request is unanswered.
    refused.hold = std::make_shared<sim::HttpHold>();
    server.script(operation, refused);
    wire.mark();
    // Started before the first click, since its input has to arrive while that click's request is
    // held. The click targets are worked out here, on the calling thread, so the thread need not
    // touch the widgets for that.
    std::thread trader = inputWhileHeld(operation, refused.hold, {windowClick(send()), windowClick(send())});
    // Joined before any assertion can end the test with the thread still running.
    const ::testing::AssertionResult clicked = clickButton(send());
    trader.join();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(waitFor([&] { return boxes.lastText() == kRefusal; }, kRefusal));
    // Gives a click that was only delayed the time to show up as a second request or box.
    waitTicks(1);
    EXPECT_EQ(wire.count(operation), 1) << wire.names().toStdString();
    EXPECT_EQ(boxes.shown.size(), 1u) << boxes.lastText().toStdString();
}

// Has to be called before the send that brings up the dialog. The text is stored before the click
// on OK, because the form may be gone afterwards.
void DemandScreenScenario::retryOnConnectionError()
{
    whenModal<TErrorForm>([this](TErrorForm *f) {
        told = named<QPlainTextEdit>(f, "MemoSystemError")->toPlainText();
        QTest::mouseClick(named<QPushButton>(f, "btnOK"), Qt::LeftButton);
    });
}

// The request is sent but its answer is lost, so the client cannot know whether the demand was
// accepted. The test checks that the card is read again before sending is possible.
void DemandScreenScenario::lostAnswerReadsTheServerAgain(const QString &operation, const QString &success)
{
    server.script(operation, sim::Outcome::lostAnswer());
    // Holding the reload keeps the screen between request and answer long enough to see that the
    // send button stays disabled.
    const auto fresh = server.hold(QStringLiteral("GetDemandInfo"));
    retryOnConnectionError();
    wire.mark();
    ASSERT_TRUE(clickButton(send()));
    // told must be empty on entry, or this wait would end before the dialog appears.
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }, QStringLiteral("the connection-error dialog")));
    ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetDemandInfo")) == 1; },
                        QStringLiteral("the card read again")));
    waitTicks(1);
    EXPECT_FALSE(send()->isEnabled()) << "sendable again before the server's state shows";
    fresh->release();
    ASSERT_TRUE(waitFor([&] { return send()->isEnabled(); }, QStringLiteral("the send button back")));
    waitTicks(1);
    // The lost answer must not be reported as a success.
    EXPECT_NE(status(), success);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    // The card read again is the one to send from: nothing in it differs from the server's.
    ASSERT_TRUE(clickButton(send()));
    ASSERT_TRUE(waitFor([&] { return boxes.lastText() == kUnchanged; }, kUnchanged));
    // Still one send since the mark: the second click ended at the unchanged card and reached no
    // server.
    EXPECT_EQ(wire.count(operation), 1) << wire.names().toStdString();
}

// ---------------------------------------------------------------------------------------------
// The demands screen

TDemandsFrame &DemandsScreenScenario::screen() const
{
    // The result is dereferenced at once, so the frame has to exist in the window when a step asks
    // for it.
    return *inWindow<TDemandsFrame>("DemandsFrame");
}

QWidget *DemandsScreenScenario::frame() const
{
    return &screen();
}

DemandScreenScenario::Names DemandsScreenScenario::names() const
{
    // The strings are matched to the fields of Names by position, so their order must follow that
    // struct.
    return {"GridDemands",         "GridDemandInfo",   "btnEditDemandInfo",
            "GridCombinedDemands", "GridAlterDemands", "GridDemandInfoAlter"};
}

bool DemandsScreenScenario::cardOpen(const QString &title) const
{
    // The panel has to be visible in either case. An empty title accepts whatever caption is
    // shown.
    return control<QWidget>("pMain1ClientInfo")->isVisible() &&
           (title.isEmpty() || label("lblNameInfo")->text() == title);
}

// ---------------------------------------------------------------------------------------------
// The corrections screen

ScreenScenario::Setup CorrectionsScreenScenario::Purchase()
{
    // Changes the session and the period type, and leaves the other settings at their defaults.
    Setup s;
    s.session = sim::DemandsWorld::kSessionType4;
    s.periodType = 3;
    return s;
}

ScreenScenario::Setup CorrectionsScreenScenario::Grain()
{
    // Shares the period type with Purchase() but sets the direction and keeps the default session.
    Setup s;
    s.periodType = 3;
    s.direction = 2;
    return s;
}

TDemandsThirdPeriodFrame &CorrectionsScreenScenario::screen() const
{
    return *inWindow<TDemandsThirdPeriodFrame>("DemandsThirdPeriodFrame");
}

QWidget *CorrectionsScreenScenario::frame() const
{
    return &screen();
}

DemandScreenScenario::Names CorrectionsScreenScenario::names() const
{
    return {"GridDemandsThird",         "GridDemandThirdInfo",   "btnCorrectDemandInfo",
            "GridCombinedDemandsThird", "GridAlterDemandsThird", "GridDemandThirdInfoAlter"};
}

bool CorrectionsScreenScenario::cardOpen(const QString &title) const
{
    // No title is looked up on this screen, so asking for one can never succeed and cardShows
    // would run into its timeout. Whether the card is visible is checked there.
    return title.isEmpty();
}

// Opens the queue for the lot that is already focused, since numLot is only checked and not
// selected here.
void CorrectionsScreenScenario::openQueue(int numLot, int rows, int ticks)
{
    ASSERT_TRUE(clickButton(button("btnCrossThirdInfoDemand")));
    ASSERT_TRUE(cardShows(numLot));
    // The exact row count is awaited, so a queue that is visible but only partly filled does not
    // pass.
    ASSERT_TRUE(waitFor([&] { return queue()->isVisible() && rowCount(queue()) == rows; },
                        QStringLiteral("the queue")));
    waitTicks(ticks);
    // Opening the queue must not move the focus in the main list, not even after the given ticks.
    ASSERT_EQ(focusedLot(), QString::number(numLot));
}

// The row counts within the queue, not within the main list of lots.
QString CorrectionsScreenScenario::statusOf(int row) const
{
    return cellText(queue(), row, QStringLiteral("Статус заявки"));
}

} // namespace zdtest
