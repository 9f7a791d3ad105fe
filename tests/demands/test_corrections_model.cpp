// The corrections data module against the simulator's purchase session (type 4, the demo
// trader's lots 201 and 202 with counter demands, analogue goods on lot 201): the list operation
// by direction, the card of a seller and a buyer, VAT on a change of currency, the correction as
// sent (consignees of the corrected lot, the single consignee, texts whole, never resent, the
// card always fetched again), admitting and rejecting counter demands, taking over a counter
// demand's terms and its guard, the checks before sending, clearing and the empty card request.

#include "client/correction/ZDDemandsThirdPeriodDataModule.h"
#include "tests/demands/DemandModelFixture.h"

#include <gtest/gtest.h>

using namespace demandtest;

namespace {

constexpr std::int32_t kOwnLot = 201;      // the demo trader's, analogue goods, three counter demands
constexpr std::int32_t kOtherOwnLot = 202; // the demo trader's, one counter demand
constexpr std::int32_t kForeignLot = 203;  // another buyer's

class CorrectionsModel : public DemandModelFixture
{
protected:
    // The demo trader in the purchase session: a buyer in the header, who corrects (direction 2).
    void SetUp() override { Make(1); }
    void TearDown() override { dm.reset(); }
    // The card of the list's current row in `view`, as the screen asks for it.
    void RequestListCard(std::int32_t view)
    {
        dm->FCardFetch.RequestCard(dm->FList.fieldByName("IdDemand").asInteger(), view,
                                   card_plan::TCardTrigger::Follow);
    }

    void Make(std::int32_t naprav)
    {
        dm.reset();
        global.FSOAPHeader.Session_ID = sim::DemandsWorld::kSessionType4;
        global.FSOAPHeader.ID_Naprav = naprav;
        global.FSessionState.SessionType = 4;
        global.FSessionState.TraderDirection = naprav == 1 ? 2 : 1;
        TDemandsGlobalData g = Global();
        g.EnsureCargoOf = [this](std::int32_t idGood) { global.EnsureCargoOf(idGood); };
        dm = std::make_unique<TDemandsThirdPeriodDataModule>(Context(), g, Callbacks());
    }

    // All lots of the session, page 1.
    void Page()
    {
        const int before = refreshes;
        dm->FDemandList.FilterOwnDemands(0, 0, 0);
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == before + 1; }));
    }
    std::size_t Cards() const
    {
        std::size_t n = 0;
        for (const PriceStepCall &c : priceSteps)
            n += c.newCard;
        return n;
    }
    bool Idle() const
    {
        return dm->FCardFetch.FDemandInfoIsRunning == 0 && dm->FCardFetch.FAlterDemansIsRunning == 0 &&
               dm->FCardFetch.FAlterDemandInfoIsRunning == 0 && dm->FDemandList.FDemandsIsRunning == 0;
    }
    // The card of a lot in a view; in view 5 also its queue and the current counter demand's rows.
    void Card(std::int32_t numLot, std::int32_t view)
    {
        if (dm->FList.isEmpty())
            Page();
        ASSERT_TRUE(dm->FList.locate("NumLot", {numLot}));
        const std::size_t before = Cards();
        const int marked = alterEmptied;
        dm->FCardFetch.SetDefaultDemandId(); // as the screen closing its card panel
        RequestListCard(view);
        ASSERT_TRUE(zdtest::waitUntil([&] { return Cards() == before + 1 && Idle(); }));
        if (view == 5) {
            ASSERT_TRUE(zdtest::waitUntil([&] { return alterEmptied > marked && Idle(); }));
        }
    }
    void SetCard(const char *field, const QVariant &v)
    {
        dm->FCard.edit();
        dm->FCard.fieldByName(QLatin1String(field)).setValue(v);
        dm->FCard.post();
    }
    QString CardText(const char *field) const
    {
        return dm->FCard.fieldByName(QLatin1String(field)).asString();
    }
    double CardFloat(const char *field) const
    {
        return dm->FCard.fieldByName(QLatin1String(field)).asFloat();
    }
    double RowFloat(const char *field) const
    {
        return dm->FLotRows.fieldByName(QLatin1String(field)).asFloat();
    }
    void Unlocked()
    {
        ASSERT_TRUE(zdtest::waitUntil([&] { return !locks.empty() && !locks.back() && Idle(); }));
    }
    TDemandInfo Sent(const QString &op = QStringLiteral("EditEngDemand"))
    {
        const auto calls = server.requests(op);
        TDemandInfo d;
        if (calls.empty()) {
            ADD_FAILURE() << "no " << op.toStdString();
            return d;
        }
        TDemandInfo::soapBinding().fromValue(calls.back().param("v_DemandInfo"), d);
        return d;
    }

    std::unique_ptr<TDemandsThirdPeriodDataModule> dm;
};

TEST_F(CorrectionsModel, ListOperationFollowsTheDirectionAndNeverSkipsARequest)
{
    const struct
    {
        std::int32_t direction, sessionType, trader;
        const char *operation;
        std::int32_t naprav; // v_Naprav of a buyer's own list
        std::int32_t count = 0;
    } cases[] = {
        {0, 0, 101, "GetOwnBuyFilterDemandsNew", 2}, // no direction yet: asked as a buyer
        {0, 4, 101, "GetOwnBuyFilterDemandsNew", 1}, {1, 2, 101, "GetOwnBuyFilterDemandsNew", 1},
        {2, 4, 101, "GetOwnFilterDemandsNew", 0, 2}, // the demo trader's own lots
        {2, 4, 0, "GetFilterDemandsNew", 0, 3},      // all lots of the session
    };
    for (const auto &c : cases) {
        global.FSessionState.TraderDirection = c.direction;
        global.FSessionState.SessionType = c.sessionType;
        server.clearLog();
        const int before = refreshes;
        dm->FDemandList.FilterOwnDemands(c.trader, c.trader ? 2 : 0, 0);
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == before + 1; })) << c.operation;
        const auto calls = server.requests(QString::fromLatin1(c.operation));
        ASSERT_EQ(calls.size(), 1u) << c.operation << " direction " << c.direction;
        if (c.naprav) {
            EXPECT_EQ(calls[0].param("v_Naprav").i, c.naprav) << "session type " << c.sessionType;
        }
        EXPECT_EQ(calls[0].param("v_Frame_Num").i, 1);
        EXPECT_EQ(dm->FDemandList.FDemandsCount, c.count) << c.operation;
    }

    // A page below 1 asks for the first.
    server.clearLog();
    const int before = refreshes;
    dm->UpdateDemandsThird(-3);
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes == before + 1; }));
    EXPECT_EQ(server.requests(QStringLiteral("GetFilterDemandsNew"))[0].param("v_Frame_Num").i, 1);
    EXPECT_EQ(dm->FDemandList.FFrameNum, 1);
}

TEST_F(CorrectionsModel, CardOfASellerHasFundZeroAndAlwaysTheDemandsClient)
{
    const struct
    {
        std::int32_t naprav;
        std::int32_t fund;
        std::size_t fundRequests;
    } cases[] = {{2, 0, 0u}, {1, 2, 1u}};
    for (const auto &c : cases) {
        Make(c.naprav);
        server.clearLog();
        Card(kOwnLot, 1);
        EXPECT_EQ(dm->FCard.fieldByName("Fund").asInteger(), c.fund) << "direction " << c.naprav;
        EXPECT_EQ(server.requests(QStringLiteral("GetBuyerFund")).size(), c.fundRequests);
        EXPECT_EQ(CardText("IdClient"), "100234");
        EXPECT_EQ(dm->FCard.fieldByName("BranchID").asInteger(), 111);
        EXPECT_EQ(dm->FCard.fieldByName("IsOriginal").asInteger(), 1);
        // 470 x 500 t + 20 % VAT; the offer and the price stay as the server sent them.
        EXPECT_DOUBLE_EQ(CardFloat("Cost"), 282000.0);
        EXPECT_DOUBLE_EQ(CardFloat("Price"), 282000.0);
        EXPECT_EQ(dm->FLotRows.recordCount(), 1);
        ASSERT_FALSE(priceSteps.empty());
        EXPECT_TRUE(priceSteps.back().newCard);
        EXPECT_EQ(priceSteps.back().vat, "20");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CorrectionsModel, CurrencyChangeSwitchesTheVatRateOnlyForSingleLotsOfSessionType4)
{
    const struct
    {
        std::int32_t sessionType, baseGood;
        const char *currency;
        bool actNull;
        const char *actValue, *sumAct;
        double cost;
    } cases[] = {
        {4, 0, "BYN", true, "-", "-", 235000.0},              // the default currency: no VAT rate
        {4, 0, "RUB", false, "0", "0,00", 235000.0},          // any other: rate 0
        {0, 0, "RUB", false, "20", "47 000,00", 282000.0},    // other session types keep the rate
        {4, 7301, "RUB", false, "20", "47 000,00", 282000.0}, // and so do combined lots
    };
    for (const auto &c : cases) {
        global.FSessionState.SessionType = 4;
        Card(kOwnLot, 1);
        global.FSessionState.SessionType = c.sessionType;
        dm->FCard.edit();
        dm->FCard.fieldByName("BaseGood").setAsInteger(c.baseGood);
        dm->FCard.fieldByName("Valuta").setAsString(QString::fromLatin1(c.currency));
        dm->FCard.post();
        dm->SetAct();
        const std::string name = std::to_string(c.sessionType) + " " + c.currency;
        EXPECT_EQ(dm->FCard.fieldByName("Act").isNull(), c.actNull) << name;
        EXPECT_EQ(CardText("ActValue"), QString::fromLatin1(c.actValue)) << name;
        EXPECT_EQ(CardText("SumAct"), QString::fromUtf8(c.sumAct)) << name;
        EXPECT_DOUBLE_EQ(CardFloat("Cost"), c.cost) << name;
        EXPECT_DOUBLE_EQ(CardFloat("Price"), c.cost) << "the price follows the cost: " << name;
    }
}

TEST_F(CorrectionsModel, CorrectionSendsTheCorrectedLotsConsigneesAndWholeTexts)
{
    Card(kOwnLot, 1);
    // The consignees held are another lot's (the panel was closed while the focus moved on).
    global.GetCargoThird(7302, 0);
    ASSERT_EQ(global.cdsCargo.recordCount(), 3);
    server.clearLog();
    const QString longText = QString(5000, QChar(u'я'));
    SetCard("AddInformation", longText);
    SetCard("UslOpl", QStringLiteral("оплата\r\nпосле поставки"));
    dm->FPaymentCondition.p_P_C_TEXT = QStringLiteral("оплата после поставки");
    dm->UpdateEditDemand(QStringLiteral("20"));
    Unlocked();
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();

    const auto cargo = server.requests(QStringLiteral("GetFirmsCargo"));
    ASSERT_EQ(cargo.size(), 1u) << "the corrected lot's consignees are loaded first";
    EXPECT_EQ(cargo[0].param("p_ID_Good").i, 7301);
    TDemandInfo d = Sent();
    EXPECT_EQ(d.p_ID_Demand, 5101);
    EXPECT_EQ(d.p_ID_Naprav, 1) << "a correction in a session of type 4";
    EXPECT_DOUBLE_EQ(d.p_PRICE, 282000.0);
    EXPECT_DOUBLE_EQ(d.p_CUR_PRICE, CardFloat("CurPrice"));
    EXPECT_DOUBLE_EQ(d.p_LOT_VALUE, 500.0);
    EXPECT_EQ(d.p_ID_Fund, 0) << "no fund is sent with a correction";
    EXPECT_EQ(d.p_ACT_Value, "20");
    EXPECT_EQ(d.p_CODE_VAL, "933");
    EXPECT_EQ(d.p_ED_IZM, "168");
    EXPECT_EQ(d.p_WOOD, "урожай 2024");
    EXPECT_EQ(d.p_Is_Original, 1);
    EXPECT_EQ(d.p_NAME_COUNTRY, "Беларусь");
    EXPECT_EQ(d.p_USL_OPL, "оплата после поставки");
    EXPECT_EQ(d.p_ADD_INFORMATION, longText) << "texts are never cut to their declared sizes";
    ASSERT_EQ(d.p_Arr_TGoodInfo.size(), 1u);
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_ID_GOOD, 7301);
    ASSERT_EQ(d.p_Arr_TFirmCargo.size(), 2u) << "the deleted consignee is not sent";
    for (const TFirmCargo &c : d.p_Arr_TFirmCargo)
        EXPECT_EQ(c.p_ID_GOOD, 7301);
    EXPECT_DOUBLE_EQ(d.p_Arr_TFirmCargo[0].p_CARGO_VALUE, 60.0);
    TPaymentCondition pc;
    TPaymentCondition::soapBinding().fromValue(
        server.requests(QStringLiteral("EditEngDemand")).back().param("v_PaymentCondition"), pc);
    EXPECT_EQ(pc.p_P_C_TEXT, "оплата после поставки");
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    server.locked([&] { EXPECT_EQ(server.demands().find(5101)->addInformation, longText); });

    // The trader's change of the consignees stays: one left, and it takes the lot's volume.
    data::DataSet &c = global.cdsCargo;
    ASSERT_TRUE(c.locate("ID_FIRM", {41}));
    c.edit();
    c.fieldByName("CARGO_DELETE").setAsInteger(1);
    c.post();
    locks.clear();
    server.clearLog();
    dm->UpdateEditDemand(QStringLiteral("20"));
    Unlocked();
    EXPECT_TRUE(server.requests(QStringLiteral("GetFirmsCargo")).empty());
    d = Sent();
    ASSERT_EQ(d.p_Arr_TFirmCargo.size(), 1u);
    EXPECT_EQ(d.p_Arr_TFirmCargo[0].p_ID_FIRM, 11);
    EXPECT_DOUBLE_EQ(d.p_Arr_TFirmCargo[0].p_CARGO_VALUE, 500.0)
        << "a single consignee takes the lot's volume";
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
}

TEST_F(CorrectionsModel, CardIsFetchedAgainAfterACorrectionAlsoWithoutANewDemandId)
{
    Card(kOwnLot, 1);
    for (const std::int32_t newId : {0, 5101}) {
        sim::Outcome o;
        o.values[QStringLiteral("p_ID_Demand_NEW")] = soap::Value::ofInt(newId);
        o.values[QStringLiteral("p_ID_GOOD_NEW")] = soap::Value::ofInt(0);
        server.script(QStringLiteral("EditEngDemand"), o);
        locks.clear();
        const std::size_t cards = Cards();
        dm->UpdateEditDemand(QStringLiteral("20"));
        // The screen asks for the card of the focused row when the page arrives, as it does.
        const int pages = refreshes;
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > pages; }));
        RequestListCard(1);
        Unlocked();
        EXPECT_EQ(Cards(), cards + 1) << "new id " << newId;
        EXPECT_EQ(locks, (std::vector<bool>{true, false}));
        EXPECT_EQ(dm->FCardFetch.FIdNewGood, 0);
        EXPECT_EQ(dm->FList.fieldByName("NumLot").asInteger(), kOwnLot);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CorrectionsModel, ClosingThePanelWhileACorrectionWaitsForItsCardUnlocks)
{
    Card(kOwnLot, 1);
    locks.clear();
    const int pages = refreshes;
    dm->UpdateEditDemand(QStringLiteral("20"));
    dm->FCardFetch.SetDefaultDemandId(); // the trader closes the card panel before the card comes
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > pages && Idle(); }));
    zdtest::pump(100);
    EXPECT_EQ(locks, (std::vector<bool>{true, false})) << "unlocked once";
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CorrectionsModel, CorrectionIsRefusedWhileAnotherCardIsFetchedAndNeverResent)
{
    // The card of the same demand on its way: the correction goes out.
    Card(kOwnLot, 1);
    auto hold = server.hold(QStringLiteral("GetDemandInfo"));
    const std::size_t fetches = server.requests(QStringLiteral("GetDemandInfo")).size();
    RequestListCard(5); // view 5 always fetches
    // At the server, not only begun: a card asked for after the send would be the one it waits for.
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return server.requests(QStringLiteral("GetDemandInfo")).size() == fetches + 1; }));
    locks.clear();
    dm->UpdateEditDemand(QStringLiteral("20"));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    hold->release();
    Unlocked();
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));

    // Another lot's card on its way: refused, and the screen unlocked.
    Card(kOwnLot, 1);
    hold = server.hold(QStringLiteral("GetDemandInfo"));
    ASSERT_TRUE(dm->FList.locate("NumLot", {kOtherOwnLot}));
    RequestListCard(1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm->FCardFetch.FDemandInfoIsRunning != 0; }));
    locks.clear();
    dm->UpdateEditDemand(QStringLiteral("20"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Данные заявки обновляются. Заявка не отправлена, повторите отправку");
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    hold->release();
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return Idle() && CardText("NumLot") == QString::number(kOtherOwnLot); }));

    // A failed correction is reported once and not sent again.
    errors.clear();
    server.script(QStringLiteral("EditEngDemand"),
                  sim::Outcome::error(30, QStringLiteral("Период не активен")));
    dm->UpdateEditDemand(QStringLiteral("20"));
    ASSERT_TRUE(zdtest::waitUntil([&] { return Idle() && !locks.back(); }));
    EXPECT_EQ(errors, (std::vector<QString>{QStringLiteral("Период не активен")}));
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 2u);
}

TEST_F(CorrectionsModel, ARefusedCorrectionKeepsTheTradersEditsToBeSentAgain)
{
    Card(kOwnLot, 1);
    SetCard("UslOpl", QStringLiteral("отсрочка 10 дней"));
    dm->FLotRows.edit();
    dm->FLotRows.fieldByName("CurPrice").setAsFloat(RowFloat("CurPrice") + 5);
    dm->FLotRows.post();
    const double cost = CardFloat("Cost");
    server.script(QStringLiteral("EditEngDemand"),
                  sim::Outcome::error(23, QStringLiteral("Цена вне допустимых границ")));
    const std::size_t fetches = server.requests(QStringLiteral("GetDemandInfo")).size();
    const int pages = refreshes;
    locks.clear();
    dm->UpdateEditDemand(QStringLiteral("20"));
    ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > pages && Idle(); }));
    zdtest::pump(300);
    EXPECT_EQ(errors, (std::vector<QString>{QStringLiteral("Цена вне допустимых границ")}));
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfo")).size(), fetches)
        << "no card replaces the trader's";
    EXPECT_EQ(CardText("UslOpl"), "отсрочка 10 дней");
    EXPECT_DOUBLE_EQ(CardFloat("Cost"), cost);

    // Sent again as it stands, and then the card the server took comes.
    errors.clear();
    dm->UpdateEditDemand(QStringLiteral("20"));
    Unlocked();
    EXPECT_TRUE(errors.empty());
    const TDemandInfo d = Sent();
    EXPECT_EQ(d.p_USL_OPL, "отсрочка 10 дней");
    EXPECT_DOUBLE_EQ(d.p_PRICE, cost);
    EXPECT_EQ(server.requests(QStringLiteral("GetDemandInfo")).size(), fetches + 1);
}

TEST_F(CorrectionsModel, AdmittingAndRejectingSendTheQueueRowAndFetchTheQueueAgain)
{
    const struct
    {
        void (TDemandsThirdPeriodDataModule::*decide)();
        const char *operation, *status;
    } cases[] = {
        {&TDemandsThirdPeriodDataModule::DopuskDemandCrossAnalog, "AcceptAlterDemand", "Допущена"},
        {&TDemandsThirdPeriodDataModule::DeleteDemandCrossAnalog, "RejectAlterDemand", "Отклонена"},
        {&TDemandsThirdPeriodDataModule::DopuskDemandCrossAnalog, "AcceptAlterDemand", "Допущена"},
    };
    Card(kOwnLot, 5);
    ASSERT_EQ(dm->FQueue.recordCount(), 3);
    ASSERT_TRUE(dm->FQueue.locate("IdDemand", {9103}));
    for (const auto &c : cases) {
        server.clearLog();
        (dm.get()->*c.decide)();
        ASSERT_TRUE(zdtest::waitUntil(
            [&] { return !server.requests(QStringLiteral("GetBuyerDemands")).empty() && Idle(); }));
        const auto sent = server.requests(QString::fromLatin1(c.operation));
        ASSERT_EQ(sent.size(), 1u) << c.operation;
        EXPECT_EQ(sent[0].param("p_ID_Demand").i, 9103);
        EXPECT_EQ(dm->FQueue.fieldByName("IdDemand").asInteger(), 9103) << "the counter demand stays current";
        EXPECT_EQ(dm->FQueue.fieldByName("StatusDemand").asString(), QString::fromUtf8(c.status));
        // A new counter demand listed first moves the rest down a row: the current one stays.
        server.locked([&] {
            if (server.demands().find(9100))
                return;
            sim::DemandsWorld::Demand k = *server.demands().find(9101);
            k.id = 9100;
            server.demands().put(k);
        });
    }
    EXPECT_EQ(dm->FQueue.recordCount(), 4);
    EXPECT_TRUE(errors.empty());

    // Another buyer's lot: the server refuses, the failure is reported and the queue refreshed.
    Card(kForeignLot, 5);
    server.locked([&] {
        sim::DemandsWorld::Demand k = *server.demands().find(9104);
        k.id = 9105;
        k.lotId = 5103;
        k.numLot = kForeignLot;
        server.demands().put(k);
    });
    Card(kForeignLot, 5);
    ASSERT_EQ(dm->FQueue.recordCount(), 1);
    server.clearLog();
    dm->DopuskDemandCrossAnalog();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Лот №203 подан другим участником торгов");
    server.locked([&] { EXPECT_EQ(server.demands().find(9105)->status, "Не рассмотрена"); });
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return !server.requests(QStringLiteral("GetBuyerDemands")).empty() && Idle(); }));

    // With no counter demand nothing is sent.
    dm->FQueue.empty();
    server.clearLog();
    dm->DeleteDemandCrossAnalog();
    EXPECT_TRUE(server.requests(QStringLiteral("RejectAlterDemand")).empty());
}

TEST_F(CorrectionsModel, TakingOverACounterDemandsTermsNeedsItsOwnRowsAndTerms)
{
    Card(kOwnLot, 5);
    ASSERT_EQ(dm->FQueue.fieldByName("IdDemand").asInteger(), 9101);
    EXPECT_DOUBLE_EQ(RowFloat("CurPriceAlter"), 455.0);
    EXPECT_DOUBLE_EQ(RowFloat("LotValueAlter"), 400.0);
    EXPECT_EQ(dm->FAlterPaymentConditionThird.p_P_C_TEXT, "предоплата 50 % в течение 5 банковских дней");
    dm->SaveInfoDemand();

    // The queue's focus moved on, but that counter demand's rows and terms have not come yet.
    ASSERT_TRUE(dm->FQueue.locate("IdDemand", {9102}));
    EXPECT_FALSE(dm->ApplyAlterDemand().isEmpty());
    EXPECT_DOUBLE_EQ(CardFloat("LotValue"), 500.0);
    EXPECT_EQ(CardText("DeliveryCondition"), "склад покупателя");
    EXPECT_FALSE(dm->CheckDemandBeforAdd());

    ASSERT_TRUE(dm->FQueue.locate("IdDemand", {9101}));
    ASSERT_EQ(dm->ApplyAlterDemand(), QString());
    EXPECT_DOUBLE_EQ(CardFloat("LotValue"), 400.0);
    EXPECT_EQ(CardText("DeliveryCondition"), "склад продавца");
    EXPECT_EQ(CardText("DeliveryPeriod"), "в течение 10 дней с даты заключения договора");
    EXPECT_EQ(CardText("UslOpl"), "предоплата 50 % в течение 5 банковских дней");
    EXPECT_EQ(CardText("Location"), "Брестская обл.");
    EXPECT_EQ(CardText("IdUslPost"), "3");
    EXPECT_EQ(dm->FPaymentCondition.p_P_C_TEXT, dm->FAlterPaymentConditionThird.p_P_C_TEXT);
    EXPECT_EQ(dm->FDeliveryPeriod.p_D_P_TEXT, "в течение 10 дней с даты заключения договора");
    EXPECT_DOUBLE_EQ(RowFloat("CurPrice"), 455.0);
    EXPECT_DOUBLE_EQ(RowFloat("LotValue"), 400.0);
    EXPECT_DOUBLE_EQ(CardFloat("Cost"), 218400.0); // 455 x 400 t + 20 %
    EXPECT_DOUBLE_EQ(CardFloat("Price"), 218400.0);
    EXPECT_TRUE(dm->CheckDemandBeforAdd());

    // A later terms dialog starts from the copies: the counter demand's own stay as they were.
    dm->FPaymentCondition.p_P_C_TEXT = QStringLiteral("изменено");
    EXPECT_EQ(dm->FAlterPaymentConditionThird.p_P_C_TEXT, "предоплата 50 % в течение 5 банковских дней");

    // And it is sent as a correction.
    dm->UpdateEditDemand(QStringLiteral("20"));
    Unlocked();
    const TDemandInfo d = Sent();
    EXPECT_DOUBLE_EQ(d.p_LOT_VALUE, 400.0);
    EXPECT_EQ(d.p_CUR_INCOTERM_DELIVERY, "3");

    // With an empty queue nothing is taken over.
    dm->FQueue.empty();
    EXPECT_FALSE(dm->ApplyAlterDemand().isEmpty());
}

TEST_F(CorrectionsModel, ChecksBeforeSending)
{
    Card(kOwnLot, 1);
    dm->SaveInfoDemand();
    EXPECT_FALSE(dm->CheckDemandBeforAdd());
    QString message;
    EXPECT_TRUE(dm->CheckLotValueByGoods(message));
    EXPECT_TRUE(dm->ChechDemandOnNull());

    const struct
    {
        double value, price;
        const char *message;
    } rows[] = {
        {600, 470, "Количество товара больше допустимого"},
        {0, 470, "Количество товара должно быть больше 0"},
        {500, 0, "Текущая цена должна быть больше 0"},
    };
    for (const auto &r : rows) {
        const data::HandlerDetach price = dm->FLotRows.fieldByName("CurPrice").detachOnChange();
        const data::HandlerDetach value = dm->FLotRows.fieldByName("LotValue").detachOnChange();
        dm->FLotRows.edit();
        dm->FLotRows.fieldByName("LotValue").setAsFloat(r.value);
        dm->FLotRows.fieldByName("CurPrice").setAsFloat(r.price);
        dm->FLotRows.post();
        EXPECT_FALSE(dm->CheckLotValueByGoods(message));
        EXPECT_EQ(message, QString::fromUtf8(r.message));
        EXPECT_TRUE(dm->CheckDemandBeforAdd());
    }

    // A price step on the rows goes through the change handlers into the card.
    Card(kOwnLot, 1);
    dm->SaveInfoDemand();
    dm->FLotRows.edit();
    dm->FLotRows.fieldByName("CurPrice").setAsFloat(471.0);
    dm->FLotRows.post();
    EXPECT_DOUBLE_EQ(CardFloat("Cost"), 282600.0);
    EXPECT_DOUBLE_EQ(CardFloat("Price"), 282600.0);
    EXPECT_FALSE(priceSteps.back().newCard);
    EXPECT_TRUE(dm->CheckDemandBeforAdd());

    // The VAT rate and the terms must be set.
    SetCard("Act", QVariant());
    EXPECT_FALSE(dm->ChechDemandOnNull());
    SetCard("Act", 3);
    SetCard("DeliveryPeriod", QString());
    EXPECT_FALSE(dm->ChechDemandOnNull());
}

TEST_F(CorrectionsModel, OriginalAndAnalogueGoods)
{
    Card(kOwnLot, 1);
    ASSERT_TRUE(dm->GoodsAnalog());
    ASSERT_EQ(dm->cdsGoodAnalog.recordCount(), 3);
    dm->cdsGoodAnalog.last();
    EXPECT_EQ(dm->cdsGoodAnalog.fieldByName("NameGood").asString(), "Кукуруза на зерно яровая");
    EXPECT_EQ(dm->cdsGoodAnalog.fieldByName("CodeCountry").asString(), "398");
    EXPECT_EQ(dm->cdsGoodAnalog.fieldByName("NameCountry").asString(), "Казахстан");
    EXPECT_EQ(dm->cdsGoodAnalog.fieldByName("EdIzm").asString(), "168");
    EXPECT_EQ(dm->cdsGoodAnalog.fieldByName("NameEdIzm").asString(), "т");
    EXPECT_TRUE(global.cdsGoodAnalog.isEmpty()) << "the screen's own list, not the global one";

    ASSERT_TRUE(dm->GoodsOriginal());
    ASSERT_EQ(dm->cdsGoodOriginal.recordCount(), 3);
    dm->UpdateGoodOriginal();
    EXPECT_EQ(CardText("NameGood"), "Кукуруза на зерно урожай 2024 ГОСТ насыпью. ");
    EXPECT_EQ(CardText("NameGoodRef"), "Кукуруза на зерно");
    EXPECT_EQ(CardText("EdIzm"), "т");
    EXPECT_EQ(CardText("CodeEdIzm"), "168");
    EXPECT_EQ(CardText("SizeGood"), "насыпью");

    // The list moved on to another lot whose card is on its way: the good chosen among that
    // lot's goods does not go into the card of the lot before.
    ASSERT_TRUE(dm->FList.locate("NumLot", {kOtherOwnLot}));
    const QString name = CardText("NameGood");
    dm->cdsGoodOriginal.first();
    EXPECT_THROW(dm->UpdateGoodOriginal(), zd::Exception);
    EXPECT_EQ(CardText("NameGood"), name);
}

TEST_F(CorrectionsModel, ClearingEmptiesEverythingAndAnEmptyListAsksForNoCard)
{
    Card(kOwnLot, 5);
    ASSERT_FALSE(dm->FQueue.isEmpty());
    dm->FDemandList.FFrameNum = 3;
    const int before = refreshes;
    dm->ClearAllDataSets();
    EXPECT_EQ(refreshes, before + 1);
    for (const data::DataSet *ds : {&dm->FList, &dm->FCard, &dm->FQueue, &dm->FLotRows})
        EXPECT_TRUE(ds->isEmpty()) << ds->name().toStdString();
    EXPECT_EQ(dm->FDemandList.FFrameNum, 1);
    EXPECT_EQ(dm->FDemandList.FDemandsCount, 0);
    EXPECT_EQ(dm->FDemandList.FGetDemandsCount, 0);

    // No list row and no card: only the delivery-condition lookup.
    dm->FCardFetch.SetDefaultDemandId();
    server.clearLog();
    const std::size_t cards = Cards();
    RequestListCard(1);
    std::vector<QString> ops;
    for (const sim::LoggedCall &c : server.requests())
        ops.push_back(c.operation);
    EXPECT_EQ(ops, (std::vector<QString>{QStringLiteral("GetIncDelivCondLink")}));
    EXPECT_EQ(dm->FCardFetch.FDemandInfoIsRunning, 0);
    EXPECT_EQ(Cards(), cards);
}

} // namespace
