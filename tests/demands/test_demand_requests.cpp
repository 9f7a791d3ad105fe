// The demands data module's requests against the simulator: what each sends (operation, fields,
// arrays, direction, p_Leading), the server's question 241 and warnings 375 and 385, failures
// reported and never resent, and the lookups.

#include "tests/demands/DemandModelFixture.h"

#include <gtest/gtest.h>

using namespace demandtest;

namespace {

// The base class supplies the simulator, the shared state and callbacks that record what the
// screen would hear: errors, locks, refreshes and message boxes. A test acts on the data module,
// waits for those records to change, then compares what the server was sent.
class DemandRequests : public DemandModelFixture
{
protected:
    // Loads the first page, so each test starts with a filled list. The refresh counter is read
    // before the request; read afterwards, it could already include the answer and the wait would
    // never end.
    void SetUp() override
    {
        dm = std::make_unique<TDemandsDataModule>(Context(), Global(), Callbacks());
        const int before = refreshes;
        dm->FDemandList.UpdateDemands(1);
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == before + 1; }));
    }
    // Destroys the module while the simulator and the callbacks given to it still exist, since
    // members of the base class outlive this step.
    void TearDown() override { dm.reset(); }

    // A price-step call also comes without a new card, so only the calls flagged as one are
    // counted; the flag adds 1 or 0.
    std::size_t Cards() const
    {
        std::size_t n = 0;
        for (const PriceStepCall &c : priceSteps)
            n += c.newCard;
        return n;
    }
    // The card of `id` in `view`, with lot `numLot` the current list row.
    void Card(std::int32_t numLot, std::int32_t id, std::int32_t view)
    {
        ASSERT_TRUE(dm->FList.locate("NumLot", {numLot}));
        // Counted before the request, so the wait below is for one further card and not for one
        // that arrived earlier.
        const std::size_t before = Cards();
        dm->FCardFetch.SetDefaultDemandId(); // as the screen closing its card panel
        dm->FCardFetch.RequestCard(id, view, card_plan::TCardTrigger::Follow);
        // Both conditions are needed: the card has been shown, and no fetch is still running that
        // could replace it under the test.
        ASSERT_TRUE(zdtest::waitUntil(
            [&] { return Cards() == before + 1 && dm->FCardFetch.FDemandInfoIsRunning == 0; }));
    }
    void SetCard(const char *field, const QVariant &v)
    {
        // A change takes effect between edit and post, as when the trader types into the card. An
        // invalid variant empties the field.
        dm->FCard.edit();
        dm->FCard.fieldByName(QLatin1String(field)).setValue(v);
        dm->FCard.post();
    }
    // Waits until a sent demand's fresh card has unlocked the screen.
    void Unlocked()
    {
        // Looks at the latest lock reported. The check for an empty list comes first, because
        // back() on an empty vector is undefined.
        ASSERT_TRUE(zdtest::waitUntil(
            [&] { return !locks.empty() && !locks.back() && dm->FCardFetch.FDemandInfoIsRunning == 0; }));
    }
    // Without k the latest request of that operation is decoded; with k, the one at that place
    // since the log was last cleared.
    TDemandInfo Sent(const QString &op, int k = -1)
    {
        const auto calls = server.requests(op);
        // Not a fatal check, because gtest's ASSERT macros can't be used in a function that
        // returns a value. With no request, an empty demand is returned and the comparisons after
        // it fail as well.
        EXPECT_FALSE(calls.empty()) << op.toStdString();
        TDemandInfo d;
        if (!calls.empty())
            TDemandInfo::soapBinding().fromValue(
                calls[k < 0 ? calls.size() - 1 : std::size_t(k)].param("v_DemandInfo"), d);
        return d;
    }
    // Three consignees of good 7003, the middle one marked deleted. A correct request therefore
    // holds two, firms 11 and 42, and firm 42 moves up to index 1.
    void Consignees()
    {
        data::DataSet &c = global.cdsCargo;
        const struct
        {
            int good, firm;
            double value;
            int deleted;
        } rows[] = {{7003, 11, 60, 0}, {7003, 41, 40, 1}, {7003, 42, 20, 0}};
        for (const auto &r : rows) {
            c.append();
            c.fieldByName("ID_GOOD").setAsInteger(r.good);
            c.fieldByName("ID_FIRM").setAsInteger(r.firm);
            c.fieldByName("LOCATION").setAsString(QStringLiteral("г. Брест"));
            c.fieldByName("CARGO_VALUE").setAsFloat(r.value);
            c.fieldByName("ID_FINANCE").setAsInteger(1);
            c.fieldByName("ID_DOCUM_INVENTORY").setAsInteger(3);
            c.fieldByName("CARGO_DELETE").setAsInteger(r.deleted);
            c.post();
        }
    }

    std::unique_ptr<TDemandsDataModule> dm;
};

// The direction sent depends on the session type: 0 gives 2, 4 gives 1 and 2 gives 0. The same
// card is sent three times with nothing else changed, so each request must repeat the trader's
// price and terms.
TEST_F(DemandRequests, CorrectionOfTheOwnDemand)
{
    Consignees();
    Card(103, 6001, 1);
    // The line break is there to be replaced: the payment terms of a correction have to go out
    // with a space in its place.
    SetCard("UslOpl", QStringLiteral("предоплата\r\n100 %"));
    dm->FLotRows.edit();
    dm->FLotRows.fieldByName("CurPrice").setAsFloat(400.0);
    dm->FLotRows.post();

    const struct
    {
        int sessionType, direction;
    } cases[] = {{0, 2}, {4, 1}, {2, 0}};
    int sent = 0;
    for (const auto &c : cases) {
        global.FSessionState.SessionType = c.sessionType;
        // Cleared for each round, so the final comparison sees exactly one lock and one unlock.
        locks.clear();
        dm->UpdateEditDemand(QStringLiteral("20"));
        Unlocked();
        ++sent;
        ASSERT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), std::size_t(sent));
        const TDemandInfo d = Sent(QStringLiteral("EditEngDemand"));
        EXPECT_EQ(d.p_ID_Naprav, c.direction) << c.sessionType;
        EXPECT_EQ(d.p_ID_Demand, 6001);
        EXPECT_EQ(d.p_USL_OPL, "предоплата 100 %") << "sent on one line";
        EXPECT_EQ(d.p_CODE_VAL, "933");
        EXPECT_EQ(d.p_ACT_Value, "20");
        EXPECT_DOUBLE_EQ(d.p_LOT_VALUE, 200.0);
        // The price sent is the lot's total with tax, worked out from the edited row: 400 x 200 =
        // 80000, plus 16000.
        EXPECT_DOUBLE_EQ(d.p_PRICE, 96000.0); // 400 x 200 + 20 %
        ASSERT_EQ(d.p_Arr_TGoodInfo.size(), 1u);
        EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_ID_GOOD, 7003);
        EXPECT_DOUBLE_EQ(d.p_Arr_TGoodInfo[0].p_PRICE, 400.0);
        EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_ED_IZM, "168");
        ASSERT_EQ(d.p_Arr_TFirmCargo.size(), 2u) << "a deleted consignee is not sent";
        EXPECT_EQ(d.p_Arr_TFirmCargo[1].p_ID_FIRM, 42);
        EXPECT_DOUBLE_EQ(d.p_Arr_TFirmCargo[1].p_CARGO_VALUE, 20.0);
        EXPECT_EQ(locks, (std::vector<bool>{true, false})) << "locked until the corrected card arrives";
    }
    EXPECT_TRUE(errors.empty());
    // The simulator's data is read inside locked(), as it also answers requests from the module.
    server.locked([&] { EXPECT_DOUBLE_EQ(server.demands().find(6001)->goods[0].price, 400.0); });
    EXPECT_DOUBLE_EQ(dm->FLotRows.fieldByName("CurPrice").asFloat(), 400.0)
        << "the card as the server has it";
    EXPECT_EQ(server.requests(QStringLiteral("EditEngCombinedDemand")).size(), 0u);

    // A combined lot goes with the combined operation.
    server.locked([&] {
        // Makes the trader's own bid on a combined lot by copying demand 5005 with its two goods
        // and giving the copy its own ids. The operation is chosen by the kind of lot, so the
        // steps below are those of the single lot.
        sim::DemandsWorld::Demand bid = *server.demands().find(5005);
        bid.kind = sim::DemandsWorld::Kind::Bid;
        bid.id = 6105;
        bid.idGood = 8105;
        bid.trader = 101;
        server.demands().put(bid);
    });
    Card(105, 6105, 1);
    dm->UpdateEditDemand(QStringLiteral("20"));
    Unlocked();
    EXPECT_EQ(Sent(QStringLiteral("EditEngCombinedDemand")).p_Arr_TGoodInfo.size(), 2u);
    EXPECT_TRUE(errors.empty());
}

// A demand may be sent while a card is on its way only if that card is for the same demand.
// Holding the server's answer keeps the fetch open for as long as the test needs it.
TEST_F(DemandRequests, NothingIsSentWhileAnotherCardIsFetchedOrForAnUnknownCurrency)
{
    // Another lot's card on its way would mix two lots: nothing goes out.
    Card(103, 6001, 1);
    const std::size_t cards = Cards();
    // Keeps the answer back until release(), so the sending below surely happens during the fetch.
    auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    dm->FCardFetch.RequestCard(5010, 1, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm->FCardFetch.FDemandInfoIsRunning == 1; }));
    dm->UpdateEditDemand(QStringLiteral("20"));
    // Switches to the counter-demand view, so the second refusal comes from the other sending
    // method.
    dm->FCardFetch.FBtnID = 3;
    dm->UpdateAddAlterDemand(QStringLiteral("20"));
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 0u);
    EXPECT_EQ(server.requests(QStringLiteral("AddAlterDemand")).size(), 0u);
    ASSERT_EQ(errors.size(), 2u) << "the screen hears of it and shows no success";
    EXPECT_EQ(errors[0], "Данные заявки обновляются. Заявка не отправлена, повторите отправку");
    // Back in the view the card on its way was asked for: it is the card to take.
    dm->FCardFetch.FBtnID = 1;
    hold->release();
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return Cards() > cards && dm->FCardFetch.FDemandInfoIsRunning == 0; }));
    EXPECT_EQ(dm->FCardFetch.FIdNewGood, 0) << "a refusal waits for no card";

    // The same demand's card on its way: the card shown is sent, and only a card fetched after
    // the correction ends the wait.
    Card(103, 6001, 1);
    errors.clear();
    locks.clear();
    // The number of card requests so far. Two more are expected: the one held back and the one
    // after the correction. If the held card ended the wait, the screen would unlock on data older
    // than the correction.
    const std::size_t fetches = server.requests(QStringLiteral("GetDemandInfo")).size();
    hold = server.hold(QStringLiteral("GetDemandInfo"));
    dm->FCardFetch.RequestCard(6001, 4, card_plan::TCardTrigger::Follow);
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == fetches + 1; }));
    dm->FCardFetch.FBtnID = 1;
    dm->UpdateEditDemand(QStringLiteral("20"));
    ASSERT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    EXPECT_EQ(Sent(QStringLiteral("EditEngDemand")).p_ID_Demand, 6001);
    EXPECT_TRUE(errors.empty());
    hold->release();
    Unlocked();
    EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfo")).size(), fetches + 2)
        << "the card in flight, then the fresh one";
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));

    // A currency that is not among the lot's has no code to send, so the demand is stopped with a
    // message. The count of corrections stays at 1.
    SetCard("Valuta", QStringLiteral("XYZ"));
    errors.clear();
    dm->UpdateEditDemand(QStringLiteral("20"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Валюта \"XYZ\" не найдена среди валют лота. Заявка не отправлена");
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
}

// The server accepts the correction but returns 0 for both new ids, so there is no new demand to
// wait for. The module falls back to the card of the current list row, demand 5003 for lot 103.
TEST_F(DemandRequests, ACorrectionAnsweredWithoutANewIdFetchesTheFocusedRowsCard)
{
    Card(103, 6001, 1);
    sim::Outcome noId;
    noId.values[QStringLiteral("p_ID_Demand_NEW")] = soap::Value::ofInt(0);
    noId.values[QStringLiteral("p_ID_GOOD_NEW")] = soap::Value::ofInt(0);
    server.script(QStringLiteral("EditEngDemand"), noId);
    locks.clear();
    const std::size_t fetches = server.requests(QStringLiteral("GetDemandInfo")).size();
    dm->UpdateEditDemand(QStringLiteral("20"));
    Unlocked();
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    const auto asked = server.requests(QStringLiteral("GetDemandInfo"));
    ASSERT_EQ(asked.size(), fetches + 1);
    EXPECT_EQ(asked.back().param("p_ID_Demand").i, 5003) << "the focused row's card";
    EXPECT_TRUE(errors.empty());

    // No row left on the page: no card can come, and the screen is unlocked at once.
    Card(103, 6001, 1);
    const int pages = refreshes;
    // A filter that matches nothing empties the list, which takes away the row the fallback needs.
    dm->FDemandList.FiltringData(999, QString(), QString(), QString(), QString(), QString(), 0, 0, 0);
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > pages && dm->FList.isEmpty(); }));
    // A scripted answer serves one request, so it has to be given again for the second correction.
    server.script(QStringLiteral("EditEngDemand"), noId);
    locks.clear();
    dm->UpdateEditDemand(QStringLiteral("20"));
    // Waits for the count of two instead of a card, because with an empty list no card will come
    // to end the lock.
    ASSERT_TRUE(zdtest::waitUntil([&] { return locks.size() == 2; }));
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(dm->FCardFetch.FIdNewGood, 0);
    EXPECT_TRUE(dm->FCard.isEmpty());
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 2u);
}

// A refusal must leave what the trader typed, so that it can be mended and sent again. The list is
// still refreshed, but no card is fetched, as that would overwrite the entry. The same holds for
// counter demands and for demands on a lot.
TEST_F(DemandRequests, ARefusedDemandKeepsTheTradersCard)
{
    struct Case
    {
        const char *what;
        std::int32_t numLot, id, view;
        QString operation;
    };
    for (const Case &c : {Case{"a counter demand", 104, 5004, 3, QStringLiteral("AddAlterDemand")},
                          Case{"a demand on a lot", 110, 5010, 2, QStringLiteral("AddOppositeDemand")}}) {
        SCOPED_TRACE(c.what);
        Card(c.numLot, c.id, c.view);
        SetCard("IdClient", QStringLiteral("100234"));
        SetCard("UslOpl", QStringLiteral("отсрочка 45 дней"));
        server.script(c.operation, sim::Outcome::error(30, QStringLiteral("Ставка не принята")));
        errors.clear();
        const std::size_t fetches = server.requests(QStringLiteral("GetDemandInfo")).size();
        const int pages = refreshes;
        if (c.view == 3)
            dm->UpdateAddAlterDemand(QStringLiteral("20"));
        else
            dm->UpdateAddDemand(QStringLiteral("20"));
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > pages; }));
        // Gives an unwanted card request or second sending time to reach the server before the
        // counts are compared.
        zdtest::pump(300);
        EXPECT_EQ(errors, (std::vector<QString>{QStringLiteral("Ставка не принята")}));
        EXPECT_EQ(server.requests(c.operation).size(), 1u);
        EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfo")).size(), fetches)
            << "no card replaces the trader's";
        EXPECT_EQ(dm->FCard.fieldByName("UslOpl").asString(), "отсрочка 45 дней");
        EXPECT_EQ(dm->FCardFetch.FIdNewGood, 0);
    }
}

// The period's state is asked before the demand goes out. Unlike a correction, this operation
// keeps the line breaks in its texts, so the two must not share the step that joins lines.
TEST_F(DemandRequests, DemandOnALotAsksThePeriodStateFirstAndKeepsItsTexts)
{
    Card(110, 5010, 2);
    SetCard("IdClient", QStringLiteral("100234"));
    SetCard("DeliveryPeriod", QStringLiteral("30 дней\r\nс даты договора"));
    // Drops the requests made while loading, so the order compared below is that of this one
    // sending.
    server.clearLog();
    dm->UpdateAddDemand(QStringLiteral("20"));
    Unlocked();
    std::vector<QString> ops;
    // Card and list fetches are in the log too; just the state question and the sending itself
    // matter for the order.
    for (const sim::LoggedCall &c : server.requests())
        if (c.operation == QLatin1String("GetPeriodState") ||
            c.operation.startsWith(QLatin1String("AddOpposite")))
            ops.push_back(c.operation);
    EXPECT_EQ(ops, (std::vector<QString>{"GetPeriodState", "AddOppositeDemand"}));
    const TDemandInfo d = Sent(QStringLiteral("AddOppositeDemand"));
    EXPECT_EQ(d.p_ID_Naprav, 1);
    EXPECT_EQ(d.p_Leading, 0);
    EXPECT_EQ(d.p_DELIVERY_PERIOD, "30 дней\r\nс даты договора") << "a demand on a lot keeps its line breaks";
    EXPECT_EQ(d.p_ID_CLIENT, 100234);
    EXPECT_EQ(d.p_ACT_Trader_Value, "20");
    EXPECT_EQ(d.p_ID_Fund, 2);
    EXPECT_TRUE(d.p_Arr_TFirmCargo.empty());
    ASSERT_EQ(d.p_Arr_TGoodInfo.size(), 1u);
    EXPECT_DOUBLE_EQ(d.p_Arr_TGoodInfo[0].p_PRICE, 900.0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(errors.empty());
    server.locked([&] { EXPECT_EQ(server.demands().bidsOn(5010).size(), 1u); });
    // The module returns to the lot 5010 the demand was made on, not to the demand just created.
    EXPECT_EQ(dm->FCardFetch.FIdDemand, 5010) << "the lot's card is fetched again";
}

TEST_F(DemandRequests, QuestionTwoFortyOneIsTheTradersToAnswer)
{
    // The demo trader leads lot 103: the server asks before a new demand.
    Card(103, 5003, 2);
    SetCard("IdClient", QStringLiteral("100234"));
    // With No, the first request stays the last. It counts as neither a success nor an error: the
    // screen is unlocked and told of the cancellation.
    boxes.answers = {ui::Answer::No};
    dm->UpdateAddDemand(QStringLiteral("20"));
    Unlocked();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Ваша заявка по лоту №103 уже является лучшей. Подать новую заявку?");
    EXPECT_EQ(boxes.shown[0].caption, "Заявки");
    EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(boxes.shown[0].defaultAnswer, ui::Answer::No);
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Information);
    EXPECT_EQ(server.requests(QStringLiteral("AddOppositeDemand")).size(), 1u);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(cancelled, 1) << "the screen drops the status it would show";

    // Yes twice: the server asks once more, and the demand goes a third time.
    boxes.shown.clear();
    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes};
    // The first script leaves the simulator to its own reply, which is question 241 because the
    // trader leads. The second asks again, and the third request has no script and is accepted.
    server.script(QStringLiteral("AddOppositeDemand"), sim::Outcome());
    server.script(QStringLiteral("AddOppositeDemand"),
                  sim::Outcome::error(241, QStringLiteral("Подтвердите ещё раз")));
    server.clearLog();
    locks.clear();
    dm->UpdateAddDemand(QStringLiteral("20"));
    Unlocked();
    ASSERT_EQ(server.requests(QStringLiteral("AddOppositeDemand")).size(), 3u);
    std::vector<int> leading;
    leading.reserve(3);
    for (int k = 0; k < 3; ++k)
        leading.push_back(Sent(QStringLiteral("AddOppositeDemand"), k).p_Leading);
    // The first request carries 0 and those after a Yes carry 1. Had the flag been 1 at once, the
    // server would have had no reason to ask.
    EXPECT_EQ(leading, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Подтвердите ещё раз");
    // Still the one cancellation from the No above; a Yes adds none.
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(errors.empty());
    // Every request carries the trader header.
    for (const sim::LoggedCall &c : server.requests())
        EXPECT_TRUE(c.header.has_value()) << c.operation.toStdString();
}

// Missing terms are pointed out in a message box, but the demand is sent anyway and the server
// decides. In the second case both the delivery condition and the rate are missing, and the one
// box names the rate.
TEST_F(DemandRequests, MissingTermsAreNamedAndWarningsShownButNothingStops)
{
    const struct
    {
        const char *clear[2];
        QString vat;
        const char *message;
    } cases[] = {{{"UslOpl", nullptr}, QStringLiteral("20"), "Неверное значение условия оплаты"},
                 {{"DeliveryCondition", nullptr}, QString(), "Неверное значение ставки НДС"}};
    int sent = 0;
    for (const auto &c : cases) {
        // Demand 6004 leads this lot. Left in place, it would bring up question 241 and a second
        // box, and the count of boxes would no longer be about the missing terms.
        server.locked([&] { server.demands().removeDemand(6004); }); // nobody leads lot 101
        Card(101, 5001, 2);
        SetCard("IdClient", QStringLiteral("100234"));
        for (const char *f : c.clear)
            if (f)
                SetCard(f, QVariant());
        boxes.shown.clear();
        dm->UpdateAddDemand(c.vat);
        Unlocked();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(boxes.shown[0].caption, "Ошибка");
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
        EXPECT_EQ(server.requests(QStringLiteral("AddOppositeDemand")).size(), std::size_t(++sent))
            << "sent all the same";
        // Removes the demand just made, or the trader would lead the lot in the next round and be
        // asked for confirmation.
        server.locked([&] {
            for (const auto *b : server.demands().bidsOn(5001))
                server.demands().removeDemand(b->id);
        });
    }

    Card(101, 5001, 2);
    SetCard("IdClient", QStringLiteral("100234"));
    boxes.shown.clear();
    // Code 375 comes with an accepted demand. It is shown with a warning icon, the wait for the
    // fresh card goes on as after a success, and no error is reported.
    server.script(QStringLiteral("AddOppositeDemand"),
                  sim::Outcome::error(375, QStringLiteral("Недостаточно задатка")));
    dm->UpdateAddDemand(QStringLiteral("20"));
    Unlocked();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Недостаточно задатка");
    EXPECT_EQ(boxes.shown[0].caption, "Предупреждение");
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Warning);
    EXPECT_TRUE(errors.empty());

    // A closed period stops the demand before it is sent.
    server.script(QStringLiteral("GetPeriodState"),
                  sim::Outcome::error(30, QStringLiteral("Период не активен")));
    const std::size_t before = server.requests(QStringLiteral("AddOppositeDemand")).size();
    dm->UpdateAddDemand(QStringLiteral("20"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Период не активен");
    EXPECT_EQ(server.requests(QStringLiteral("AddOppositeDemand")).size(), before);
}

TEST_F(DemandRequests, DestinationsOfALotGoWithTheDemandInAnalogueMode)
{
    // Set before the card is fetched, because the mode selects the card operation. Two
    // GetDemandInfoAnalog requests are expected: the card opened here and the one after the
    // demand.
    global.FSessionState.AnalogMode = 1;
    Card(104, 5004, 2);
    SetCard("IdClient", QStringLiteral("100234"));
    dm->UpdateAddDemand(QStringLiteral("20"));
    Unlocked();
    const TDemandInfo d = Sent(QStringLiteral("AddOppositeDemand"));
    ASSERT_EQ(d.p_Arr_TGoodInfo.size(), 1u);
    // The lot's own destination was filled into the goods row with the card, and it goes back as a
    // numeric code with its name although the trader chose nothing.
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_ID_DESTINATION, 140106);
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_PLACE_DESTINATION, "ст. Минск-Сортировочный");
    EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfoAnalog")).size(), 2u);
}

// Shows the two ends of the scale for a counter demand: code 385 is a warning and the demand
// stands, while a lost connection leaves its fate unknown. A second sending could then create a
// second demand, so none is made.
TEST_F(DemandRequests, CounterDemandWarningAndATransportFailureIsReportedNotResent)
{
    Consignees();
    Card(104, 5004, 3);
    SetCard("UslOpl", QStringLiteral("отсрочка\r\n30 дней"));
    dm->UpdateAddAlterDemand(QStringLiteral("20"));
    Unlocked();
    const TDemandInfo d = Sent(QStringLiteral("AddAlterDemand"));
    EXPECT_EQ(d.p_ID_Naprav, 1);
    EXPECT_EQ(d.p_USL_OPL, "отсрочка 30 дней");
    EXPECT_EQ(d.p_CODE_VAL, "933");
    EXPECT_EQ(d.p_ED_IZM, "168");
    EXPECT_EQ(d.p_ID_Fund, 0) << "no fund is sent";
    EXPECT_EQ(d.p_ID_CLIENT, 0);
    EXPECT_EQ(d.p_Arr_TFirmCargo.size(), 2u);
    // Decodes the payment condition from its own parameter, which travels beside the demand, and
    // compares it with the one the module holds.
    const TPaymentCondition pcSent = [&] {
        TPaymentCondition pc;
        TPaymentCondition::soapBinding().fromValue(
            server.requests(QStringLiteral("AddAlterDemand")).back().param("v_PaymentCondition"), pc);
        return pc;
    }();
    EXPECT_EQ(pcSent, dm->FPaymentCondition);
    // The lot starts with two counter demands, so three means that this one was stored.
    server.locked([&] { EXPECT_EQ(server.demands().countersOn(5004).size(), 3u); });

    server.script(QStringLiteral("AddAlterDemand"),
                  sim::Outcome::error(385, QStringLiteral("Товар-аналог будет рассмотрен")));
    dm->UpdateAddAlterDemand(QStringLiteral("20"));
    Unlocked();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Предупреждение");
    EXPECT_TRUE(errors.empty());

    // The connection drops after the request went out: one failure, one request, no second try.
    server.clearLog();
    server.script(QStringLiteral("AddAlterDemand"), sim::Outcome::dropConnection());
    dm->UpdateAddAlterDemand(QStringLiteral("20"));
    // The failure is reported before the call returns, so no wait is needed here. The pause
    // further down leaves time for a repeated request to appear.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(transportFailures, 1);
    EXPECT_EQ(server.requests(QStringLiteral("AddAlterDemand")).size(), 1u);
    zdtest::pump(100);
    EXPECT_EQ(server.requests(QStringLiteral("AddAlterDemand")).size(), 1u);
}

// Withdrawing and observing act on the current row of the queue or the list, so each step first
// places the cursor. Refusals reach the caller as exceptions and leave the error callback unused.
TEST_F(DemandRequests, WithdrawingAndObserving)
{
    ASSERT_TRUE(dm->FList.locate("NumLot", {104}));
    dm->UpdateAlterDemands();
    ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == 1; }));
    ASSERT_TRUE(dm->FQueue.locate("IdDemand", {9002}));
    const int before = refreshes;
    dm->DelAlterDemand();
    EXPECT_EQ(server.requests(QStringLiteral("DelAlterDemand")).back().param("p_ID_Demand").i, 9002);
    server.locked([&] { EXPECT_EQ(server.demands().countersOn(5004).size(), 1u); });
    // The list and the queue are both fetched again after a withdrawal; the wait covers the two,
    // since they may arrive apart.
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > before && dm->FQueue.recordCount() == 1; }));

    // Another trader's counter demand: the server's refusal reaches the caller.
    ASSERT_TRUE(dm->FQueue.locate("IdDemand", {9001}));
    EXPECT_THROW(dm->DelAlterDemand(), zd::Exception);
    EXPECT_TRUE(errors.empty());

    ASSERT_TRUE(dm->FList.locate("NumLot", {110}));
    EXPECT_TRUE(dm->SetObservedDemand(1));
    EXPECT_EQ(server.requests(QStringLiteral("SetObservedDemand")).back().param("p_Add_Del_Sign").i, 1);
    server.locked([&] { EXPECT_TRUE(server.demands().observes(101, 5010)); });
    // The simulator answers with an HTTP status and no SOAP result, which must come through as its
    // own exception type and not as a return value of false.
    server.script(QStringLiteral("SetObservedDemand"), sim::Outcome::http(503, "busy"));
    EXPECT_THROW(dm->SetObservedDemand(0), soap::HttpError);
}

// Each lookup fills a data set from the current list row, so the row is placed first. The last
// record is checked because its values differ from those a cursor left on the first row would
// give.
TEST_F(DemandRequests, Lookups)
{
    ASSERT_TRUE(dm->FList.locate("NumLot", {101}));
    data::DataSet &analog = global.cdsGoodAnalog;
    dm->GoodsAnalog(2);
    ASSERT_EQ(analog.recordCount(), 3);
    analog.last();
    EXPECT_EQ(analog.fieldByName("NameGood").asString(), "Пшеница продовольственная яровая");
    EXPECT_EQ(analog.fieldByName("CodeCountry").asString(), "398");
    EXPECT_EQ(analog.fieldByName("NameCountry").asString(), "Казахстан");
    EXPECT_EQ(analog.fieldByName("ID_COUNTRY").asString(), "168");
    EXPECT_EQ(analog.fieldByName("NameEdIzmBuy").asString(), "т");
    dm->GoodsAnalog(3);
    // The argument 3 makes the lookup ask with session 8812, and the country is filled in the same
    // fields as for 2.
    EXPECT_EQ(server.requests(QStringLiteral("GetAnalogFieldsList")).back().param("p_ID_Session").i, 8812);
    analog.last();
    EXPECT_EQ(analog.fieldByName("CodeCountry").asString(), "398");
    EXPECT_EQ(analog.fieldByName("NameCountry").asString(), "Казахстан");
    EXPECT_EQ(analog.recNo(), 3);

    ASSERT_TRUE(dm->FList.locate("NumLot", {108}));
    dm->GEtLotDest();
    ASSERT_EQ(dm->cdsLotDestination.recordCount(), 1);
    // A lot with two destinations is one record with the codes joined by a semicolon, the form in
    // which the card reader chooses none for the trader.
    EXPECT_EQ(dm->cdsLotDestination.fieldByName("CodeDestination").asString(), "130007;134002");

    // A value the answer does not contain, so the 1 expected below proves that the lookup wrote
    // the field.
    global.FSessionState.IsFixedDelivCondition = 7;
    dm->FList.edit();
    dm->FList.fieldByName("IdUslPost").setAsString(QStringLiteral("2"));
    dm->FList.post();
    sim::Outcome note;
    // Code 0 with a text: success is judged by the code alone, so the note must neither raise an
    // exception nor stop the rows from being read.
    note.errCode = 0;
    note.errMsg = QStringLiteral("справочник обновлён");
    server.script(QStringLiteral("GetIncotermDeliveryLink"), note);
    EXPECT_NO_THROW(dm->FCardFetch.GetIncotermDeliveryLink()) << "a text without a code raises nothing";
    EXPECT_EQ(dm->FUslPostLink.recordCount(), 3);
    EXPECT_EQ(global.FSessionState.IsFixedDelivCondition, 1);

    dm->FCardFetch.GetIncDelivCondLink(7008, 1);
    EXPECT_EQ(dm->FIncUslPost.recordCount(), 2);
    // Asks with a condition that has no links. The two rows of the lookup before must go, or they
    // would be offered for the wrong condition.
    dm->FCardFetch.GetIncDelivCondLink(7008, 9);
    EXPECT_TRUE(dm->FIncUslPost.isEmpty());
}

} // namespace
