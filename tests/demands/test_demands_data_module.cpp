// The demands data module against the simulator: list pages and their clamp, the cursor after a
// refresh, the card requests and their de-duplication, the counter-demand chain of view 5, the
// lot countdown, clearing, and termination with a request in flight.

#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "tests/demands/DemandModelFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace demandtest;

namespace {

// Each test builds its own data module over the fixture's context, global data and callbacks, and
// TearDown destroys it while the fixture that records those callbacks still stands. Answers arrive
// asynchronously, so a test starts something, waits until a recorded count such as refreshes,
// priceSteps or errors has moved, and then compares the module's datasets with the calls the
// simulator logged. A count has to be taken before the action whose effect is awaited.
class DemandsModule : public DemandModelFixture
{
protected:
    void SetUp() override { dm = std::make_unique<TDemandsDataModule>(Context(), Global(), Callbacks()); }
    void TearDown() override { dm.reset(); }

    // The count is taken before the request and the wait ends at exactly one more, so a caller
    // must have no other list request under way. On a timeout ASSERT_TRUE ends this helper, while
    // the calling test goes on with its next line.
    void Page(std::int32_t frame)
    {
        const int before = refreshes;
        dm->FDemandList.UpdateDemands(frame);
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == before + 1; }));
    }
    // The table becomes the list answer for repeated requests, not just the next one: the clamp
    // test below asks four pages from a single call. Earlier scripts are dropped first so that the
    // new table is the one served.
    void ScriptList(const QString &table)
    {
        sim::Outcome o;
        o.values[QStringLiteral("Response")] = soap::Value::ofString(table);
        server.clearScripts();
        server.script(QStringLiteral("GetFilterDemandsNew"), o, -1);
    }
    // Price-step callbacks also carry a newCard flag, and adding the bool counts 1 for a step that
    // came with a new card and 0 otherwise. The result is the number of cards that have arrived
    // since the test began; clearing the server's log does not reset it.
    std::size_t Cards() const
    {
        std::size_t n = 0;
        for (const PriceStepCall &c : priceSteps)
            n += c.newCard;
        return n;
    }
    std::int32_t CurrentLot() const { return dm->FList.fieldByName("NumLot").asInteger(); }
    std::vector<QString> Operations() const
    {
        std::vector<QString> ops;
        for (const sim::LoggedCall &c : server.requests())
            ops.push_back(c.operation);
        return ops;
    }

    std::unique_ptr<TDemandsDataModule> dm;
};

TEST_F(DemandsModule, PageNumberIsClampedToThePagesAndNeverBelowOne)
{
    Page(1);
    EXPECT_EQ(dm->FDemandList.FDemandsCount, 12);
    EXPECT_EQ(dm->FDemandList.FGetDemandsCount, 12);
    EXPECT_EQ(dm->cdsDatePost.recordCount(), 12);
    EXPECT_EQ(dm->FDemandList.FFrameNum, 1);

    // 45 demands at 20 a page make 3 pages.
    ScriptList(Table({ListRow(1, 1).set(27, 44).text(), ListRow(2, 2).set(27, 45).text()}));
    // The upper clamp needs the demand count, which comes with the answer, so page 4 is sent as 4
    // and becomes 3 afterwards: 45 / 20 rounded up. The lower clamp needs no answer, so 0 and -3
    // already go out as 1.
    const struct
    {
        std::int32_t asked, sent, kept;
    } cases[] = {{4, 4, 3}, {2, 2, 2}, {0, 1, 1}, {-3, 1, 1}};
    for (const auto &c : cases) {
        Page(c.asked);
        EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew")).back().param("v_Frame_Num").i,
                  c.sent);
        EXPECT_EQ(dm->FDemandList.FFrameNum, c.kept) << c.asked;
        // The two rows carry 44 and 45 in column 27. Expecting 45 tells the total apart from the
        // first row's value and from the two rows actually received, which FGetDemandsCount holds.
        EXPECT_EQ(dm->FDemandList.FDemandsCount, 45);
        EXPECT_EQ(dm->FDemandList.FGetDemandsCount, 2);
    }
    // An empty answer means 0 demands and so 0 pages, yet the page number must end at 1: the lower
    // bound wins over the page count.
    ScriptList(QString());
    Page(3);
    EXPECT_EQ(dm->FDemandList.FFrameNum, 1);
    EXPECT_EQ(dm->FDemandList.FDemandsCount, 0);

    // Clearing empties everything and a refresh asks for the first page.
    const int before = refreshes;
    dm->ClearAllDataSets();
    // No wait stands between the clear and this check, so the clear has to report its refresh
    // before it returns, without asking the server.
    EXPECT_EQ(refreshes, before + 1);
    EXPECT_TRUE(dm->FList.isEmpty() && dm->FCard.isEmpty() && dm->FQueue.isEmpty() &&
                dm->FLotRows.isEmpty() && dm->cdsDatePost.isEmpty());
    EXPECT_EQ(dm->FDemandList.FDemandsCount, 0);
    EXPECT_EQ(dm->FDemandList.FGetDemandsCount, 0);
    server.clearScripts();
    Page(dm->FDemandList.FFrameNum);
    EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew")).back().param("v_Frame_Num").i, 1);
    EXPECT_EQ(dm->FDemandList.FGetDemandsCount, 12);
}

TEST_F(DemandsModule, FiltersGoToPageOneWithTheirPatterns)
{
    // Starting from page 3 makes the reset visible: with the page left at 1, a filter that kept
    // the old page number would pass as well.
    dm->FDemandList.FFrameNum = 3;
    dm->FDemandList.FiltringData(0, QStringLiteral("Пш"), QString(), QString(), QString(), QString(), 0, 0,
                                 2);
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == 1; }));
    const sim::LoggedCall call = server.requests(QStringLiteral("GetFilterDemandsNew")).back();
    EXPECT_EQ(call.param("v_Name_Good").s, "%Пш%");
    EXPECT_EQ(call.param("v_Sort").s, "%%") << "an empty text matches everything";
    EXPECT_EQ(call.param("v_OrderBy").i, 2);
    EXPECT_EQ(call.param("v_Frame_Num").i, 1);

    // The name pattern outlives a filter call and would narrow the trader's own demands to goods
    // matching "Пш", so it is set back to match everything before the two lots are counted.
    dm->FDemandList.FFilter.FilterNameGood = QStringLiteral("%%");
    dm->FDemandList.FilterOwnDemands(101, 2, 0);
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == 2; }));
    EXPECT_EQ(server.requests(QStringLiteral("GetOwnBuyFilterDemandsNew")).back().param("v_Flt").i, 2);
    EXPECT_EQ(dm->FDemandList.FDemandsCount, 2) << "the lots the demo trader bid on";
}

TEST_F(DemandsModule, EachFilterStepKeepsTheRestOfTheFilter)
{
    // The steps build on each other and run in this order, each waiting for its own refresh.
    // SetOrderBy(3) replaces the 2 given first, while the name pattern, the trader and v_Flt have
    // to survive. The last step passes no values, so its request shows what the filter has
    // gathered, including which operation it uses.
    const std::vector<std::function<void()>> steps{
        [&] {
            dm->FDemandList.FiltringData(0, QStringLiteral("Пш"), QString(), QString(), QString(), QString(),
                                         0, 0, 2);
        },
        [&] { dm->FDemandList.FilterOwnDemands(101, 2, 0); },
        [&] { dm->FDemandList.SetOrderBy(3); },
        [&] { dm->FDemandList.SetFiltrCodeVal(); },
    };
    for (const auto &step : steps) {
        const int before = refreshes;
        step();
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == before + 1; }));
    }
    const sim::LoggedCall call = server.requests(QStringLiteral("GetOwnBuyFilterDemandsNew")).back();
    EXPECT_EQ(call.param("v_Name_Good").s, "%Пш%");
    EXPECT_EQ(call.param("v_ID_Trader").i, 101);
    EXPECT_EQ(call.param("v_Flt").i, 2);
    EXPECT_EQ(call.param("v_OrderBy").i, 3);
    EXPECT_EQ(call.param("v_Frame_Num").i, 1);
}

TEST_F(DemandsModule, CursorStaysOnItsLotAcrossRefreshes)
{
    Page(1);
    // Moving off the first row matters here, because a refresh that merely returned to the top
    // would otherwise look right.
    ASSERT_TRUE(dm->FList.locate("NumLot", {105}));
    Page(1);
    EXPECT_EQ(CurrentLot(), 105);
    ScriptList(Table({ListRow(1, 101).text(), ListRow(2, 102).text()}));
    Page(1);
    EXPECT_EQ(CurrentLot(), 101) << "the first row when the lot is gone";
}

TEST_F(DemandsModule, CardIsFetchedOncePerDemandAndView)
{
    Page(1);
    // Nothing shown and nothing asked: nothing at all happens.
    dm->FCard.append();
    dm->FCard.post();
    dm->FCardFetch.RequestCard(0, 4, card_plan::TCardTrigger::Follow);
    // A request reaches the card worker through this event, so finding it unset straight after the
    // call means that demand 0 was not passed on. The appended record still being there shows that
    // the card was not emptied either.
    EXPECT_FALSE(dm->FCardFetch.FEventGetDemandInfo->isSet());
    EXPECT_EQ(dm->FCard.recordCount(), 1);

    // With the answer held back the worker stays inside its first request and cannot take another.
    // An event set meanwhile stays set, which makes the two checks below independent of thread
    // timing.
    const auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    dm->FCardFetch.RequestCard(5001, 4, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == 1; }));
    EXPECT_EQ(dm->FCardFetch.FDemandInfoIsRunning, 1);
    dm->FCardFetch.RequestCard(5001, 4, card_plan::TCardTrigger::Follow);
    EXPECT_FALSE(dm->FCardFetch.FEventGetDemandInfo->isSet()) << "the same demand in the same view";
    dm->FCardFetch.FIdNewDemand = 5001; // a sent demand waits for its card
    dm->FCardFetch.RequestCard(5001, 4, card_plan::TCardTrigger::Follow);
    EXPECT_TRUE(dm->FCardFetch.FEventGetDemandInfo->isSet());
    // Put back before the answer is released, so that neither of the two cards counts as the one a
    // sent demand waits for. Otherwise an unlock would be recorded and the check for empty locks
    // below would fail.
    dm->FCardFetch.FIdNewDemand = 0;
    hold->release();
    ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == 2 && dm->FCardFetch.FDemandInfoIsRunning == 0; }));
    // One request was held and the second was queued by the call made while FIdNewDemand was set.
    // The plain repeat between them added none.
    EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfo")).size(), 2u);
    EXPECT_EQ(dm->FCard.fieldByName("IdDemand").asInteger(), 5001);
    EXPECT_EQ(priceSteps.back().vat, "20");
    EXPECT_EQ(priceSteps.back().currency, "BYN");
    EXPECT_DOUBLE_EQ(priceSteps.back().step, 0.5);
    EXPECT_TRUE(locks.empty());

    // Another view fetches again; the arrival of a sent demand's card unlocks the screen.
    dm->FCardFetch.FIdNewGood = 7001;
    dm->FCardFetch.RequestCard(5001, 2, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == 3; }));
    EXPECT_EQ(locks, std::vector<bool>{false});
    EXPECT_EQ(dm->FCardFetch.FIdNewGood, 0);

    // A demand that vanished: the screen hears why and no stale card stays.
    dm->FCardFetch.RequestCard(4242, 2, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(zdtest::waitUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.back(), "Заявка №4242 не найдена");
    EXPECT_TRUE(dm->FCard.isEmpty());
    EXPECT_TRUE(dm->FLotRows.isEmpty());
}

// The page after a send fetches the sent demand's card also when the page's countdown rows cannot
// be taken: the failure is told, and the card's arrival unlocks the screen.
TEST_F(DemandsModule, ASentDemandsCardComesAlsoWhenTheCountdownRowsFail)
{
    Page(1);
    dm->FCardFetch.RequestCard(5001, 2, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == 1 && dm->FCardFetch.FDemandInfoIsRunning == 0; }));
    // Countdown rows of another layout than the page's.
    dm->cdsDatePost.empty();
    // The extra field makes the layouts differ, so copying the page's countdown rows fails with a
    // message naming "Extra". The dataset is emptied before the field is added.
    dm->cdsDatePost.addField(QStringLiteral("Extra"), data::FieldType::Integer);
    dm->FCardFetch.FIdNewGood = 7001; // a sent demand waits for its card
    dm->FCardFetch.FIdNewDemand = 5001;
    server.clearLog();
    locks.clear();
    dm->FDemandList.UpdateDemands(1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return !errors.empty() && Cards() == 2; }));
    EXPECT_TRUE(errors.back().contains(QStringLiteral("Extra"))) << errors.back().toStdString();
    // Demand 5001 in view 2 is already shown and a plain repeat would be dropped as a duplicate.
    // The waiting FIdNewDemand forces this fetch, and the log was cleared above so that it is the
    // single one counted.
    ASSERT_EQ(server.requests(QStringLiteral("GetDemandInfo")).size(), 1u);
    EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfo")).front().param("p_ID_Demand").i, 5001);
    EXPECT_EQ(locks, std::vector<bool>{false});
    EXPECT_FALSE(dm->FCardFetch.AwaitsCard());
}

TEST_F(DemandsModule, CounterDemandChainOfViewFive)
{
    Page(1);
    ASSERT_TRUE(dm->FList.locate("NumLot", {104}));
    server.clearLog();
    dm->UpdateAlterDemands();
    ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == 1; }));
    EXPECT_EQ(dm->FCardFetch.FBtnID, 5);
    // The queue, then its current counter demand's rows, then the list demand's card in view 5.
    std::vector<QString> chain;
    // Each entry joins the operation with its first parameter, so that both the order and the ids
    // are compared. The delivery link request is left out of the chain and counted separately,
    // which leaves its place in the order open.
    for (const sim::LoggedCall &c : server.requests()) {
        if (c.operation == QLatin1String("GetBuyerDemands") || c.operation == QLatin1String("GetDemandInfo"))
            chain.push_back(c.operation + QLatin1Char(' ') + QString::number(c.param(c.names[0]).i));
    }
    EXPECT_EQ(chain,
              (std::vector<QString>{"GetBuyerDemands 7004", "GetDemandInfo 9001", "GetDemandInfo 5004"}));
    EXPECT_EQ(server.requests(QStringLiteral("GetIncDelivCondLink")).size(), 1u);

    // The counter demand's prices stand beside the own ones.
    EXPECT_EQ(dm->FQueue.fieldByName("IdDemand").asInteger(), 9001);
    EXPECT_DOUBLE_EQ(dm->FLotRows.fieldByName("CurPriceAlter").asFloat(), 598.0);
    EXPECT_DOUBLE_EQ(dm->FLotRows.fieldByName("LotValueAlter").asFloat(), 150.0);
    // The queue shows the whole sum with VAT: 598 x 150 = 89 700, its 20 % is 17 940, together 107
    // 640. The lot row beside it keeps the price per unit.
    EXPECT_DOUBLE_EQ(dm->FQueue.fieldByName("CurPrice").asFloat(), 107640.0); // 598 x 150 + 20 %
    EXPECT_DOUBLE_EQ(dm->FQueue.fieldByName("StartPrice").asFloat(), 107640.0);
    EXPECT_EQ(dm->FQueue.fieldByName("SumAct").asString(), "17 940,00");

    // Another counter demand of the queue.
    dm->FQueue.last();
    dm->UpdateAlterDemandInfo(dm->FQueue.fieldByName("IdDemand").asInteger());
    ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == 2; }));
    EXPECT_DOUBLE_EQ(dm->FLotRows.fieldByName("CurPriceAlter").asFloat(), 605.0);

    // A lot without counter demands: the queue, card and rows are emptied instead.
    ASSERT_TRUE(dm->FList.locate("NumLot", {103}));
    dm->UpdateAlterDemands();
    // This and the checks after it follow the call without a wait: a lot with no counter demands
    // is settled locally, so the datasets must be empty on return and the queue worker must not be
    // signalled.
    EXPECT_FALSE(dm->FCardFetch.FEventGetAlterDemands->isSet());
    EXPECT_EQ(alterEmptied, 1);
    EXPECT_TRUE(dm->FQueue.isEmpty() && dm->FCard.isEmpty() && dm->FLotRows.isEmpty() &&
                dm->FAlterRows.isEmpty());
    dm->FCardFetch.RequestCard(dm->FList.fieldByName("IdDemand").asInteger(), cvQueue,
                               card_plan::TCardTrigger::CounterRows); // the counter demand's rows came
    EXPECT_FALSE(dm->FCardFetch.FEventGetDemandInfo->isSet()) << "view 5 with an empty queue fetches no card";
}

TEST_F(DemandsModule, LotCountdownEverySecond)
{
    const double posted = zd::dayCountFromDateTime(QDate(2024, 3, 12), QTime(10, 0));
    // Both posting times are set before the page is read, because the countdown works from the
    // times that came with the page.
    server.locked([&] {
        server.demands().find(5001)->datePost = posted;                        // lot 101, one buyer
        server.demands().find(5002)->datePost = posted - 400 * zd::kOneSecond; // lot 102, run out
    });
    Page(1);
    // A lot runs 300 s from its posting. After 100 s 200 s remain, 0:03:20; a delta of +30 s
    // counts as 130 s gone and leaves 0:02:50; after 301 s the time stops at zero and does not go
    // negative. Lot 102 was posted 400 s earlier and has run out in each case. The number before
    // the slash is the lot's buyers.
    const struct
    {
        int secondsAfter;
        double delta;
        const char *lot101, *lot102;
    } cases[] = {{100, 0, "1/0:03:20", "0/0:00:00"},
                 {100, 30 * zd::kOneSecond, "1/0:02:50", "0/0:00:00"},
                 {301, 0, "1/0:00:00", "0/0:00:00"}};
    // The clock is not handed to the module: setting it is enough to move the time that the
    // countdown reads.
    zd::FakeClock clock;
    ASSERT_TRUE(dm->FList.locate("NumLot", {107}));
    for (const auto &c : cases) {
        // The exchange time is UTC + 2 h.
        clock.setUtc(zd::dateTimeOfDayCount(posted).addSecs(c.secondsAfter - 2 * 3600));
        global.FAppSettings->FDeltaTime = c.delta;
        dm->UpdateTimeInDemands();
        const auto time = [&](int lot) {
            const int pos = dm->FList.find(QStringLiteral("NumLot"), {lot});
            return dm->FList.recordAt(pos).asString(QStringLiteral("Time"));
        };
        EXPECT_EQ(time(101), c.lot101) << c.secondsAfter;
        EXPECT_EQ(time(102), c.lot102) << c.secondsAfter;
        EXPECT_EQ(CurrentLot(), 107);
    }
    // Two rows of one lot: the cursor stays on the very row it was on, and the countdown is
    // written on the lot's first row only, as a search by its number finds it.
    ScriptList(Table({ListRow(1, 101).text(), ListRow(2, 101).set(19, 3).text(), ListRow(3, 102).text()}));
    Page(1);
    clock.setUtc(QDateTime(QDate(2024, 3, 15), QTime(8, 1, 40), Qt::UTC)); // 100 s after posting
    // Row 2 is the second of the two rows of lot 101, so a cursor restored by searching for the
    // lot number would land on row 1. Record numbers count from 1, whereas recordAt below counts
    // from 0.
    dm->FList.setRecNo(2);
    dm->UpdateTimeInDemands();
    EXPECT_EQ(dm->FList.recNo(), 2);
    EXPECT_EQ(dm->FList.recordAt(0).asString(QStringLiteral("Time")), QStringLiteral("0/0:03:20"));
    // The 3 before the slash comes from column 19 of this row alone, which tells its text apart
    // from the first row's. Had the countdown been written here too, it would read 0:03:20.
    EXPECT_EQ(dm->FList.recordAt(1).asString(QStringLiteral("Time")), QStringLiteral("3/0:03:00"))
        << "as read";
    EXPECT_EQ(dm->FList.recordAt(2).asString(QStringLiteral("Time")), QStringLiteral("0/0:03:20"));
    global.FAppSettings->FDeltaTime = 0;
}

TEST_F(DemandsModule, DestroyedWhileACardIsInFlightHearsNothing)
{
    const auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    dm->FCardFetch.RequestCard(5001, 4, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == 1; }));
    // The module goes while its worker still waits for the held answer. TearDown resets the
    // pointer once more, which does nothing on an empty one.
    dm.reset();
    const std::size_t steps = priceSteps.size();
    const std::size_t failures = errors.size();
    hold->release();
    // The released worker must first run to its end, and the pump then delivers whatever it may
    // have queued for the main thread. Comparing the counts before both have happened would prove
    // nothing.
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
    zdtest::pump(50);
    EXPECT_EQ(priceSteps.size(), steps);
    EXPECT_EQ(errors.size(), failures);
}

} // namespace
