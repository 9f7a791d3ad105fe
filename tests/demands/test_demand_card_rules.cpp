// The card rules of the demands screen's model: VAT texts and totals, price steps, the maximum
// cost, the counter demand's prices, the snapshot and the checks.

#include "tests/demands/DemandModelFixture.h"

#include <gtest/gtest.h>

using namespace demandtest;

namespace {

// Builds the server's answer for one lot, varying only what the tests need: the VAT rate, the
// currency and the maximum cost. The default maximum of 1000000 lies far above the totals used
// here, so it does not interfere unless a test lowers it. Goods are not part of it; LoadCard gets
// them as separate rows.
TDemandInfo Demand(const QString &vat = QStringLiteral("20"), const QString &currency = QStringLiteral("BYN"),
                   double maxCost = 1000000)
{
    TDemandInfo d;
    d.p_ID_Demand = 5001;
    d.p_ID_GOOD = 7001;
    d.p_NUM_LOT = 101;
    d.p_ACT_Value = vat;
    d.p_ACT_Trader_Value = vat;
    d.p_NAME_ENG = currency;
    // This is the ceiling for the whole lot including VAT, which SetMaxCost lowers the offers to,
    // and not the price of a good.
    d.p_PRICE = maxCost;
    // The change handler reports this step to the price step callback, where
    // ChangeHandlersKeepTheCardConsistent expects 0.5.
    d.p_PRICE_STEP = 0.5;
    d.p_NAME_GOOD = QStringLiteral("Пшеница");
    // The client and the terms are filled because ChecksOfTheGoodsAndTheTerms expects a card made
    // from this demand to pass the check for empty fields.
    d.p_ID_CLIENT_BUYER = QStringLiteral("100234");
    d.p_DELIVERY_CONDITION = QStringLiteral("склад продавца");
    d.p_DELIVERY_PERIOD = QStringLiteral("30 дней");
    d.p_USL_OPL = QStringLiteral("предоплата");
    d.p_CUR_INCOTERM_DELIVERY = QStringLiteral("1");
    return d;
}

class CardRules : public DemandModelFixture
{
protected:
    // Starts on a lot with a single good and no buyers. The second argument marks a combined lot
    // when it is not 0, and the third is the number of buyers. A test that needs another lot calls
    // SetListRow again before LoadCard.
    CardRules() { SetListRow(dm, 0, 0); }

    QVariant card(const char *f) { return dm.FCard.fieldByName(QLatin1String(f)).value(); }
    // A field of the lot row at position `pos` (from 0), without moving the cursor.
    QVariant row(int pos, const char *f)
    {
        return dm.FLotRows.valueAt(pos, dm.FLotRows.fieldIndex(QLatin1String(f)));
    }
    void setRow(int pos, const char *f, const QVariant &v)
    {
        // Unlike row(), this moves the cursor to the row written and leaves it there, and posting
        // runs the change handlers. Tests that must not trigger them detach the handlers first.
        dm.FLotRows.setRecNo(pos + 1);
        dm.FLotRows.edit();
        dm.FLotRows.fieldByName(QLatin1String(f)).setValue(v);
        dm.FLotRows.post();
    }
    std::vector<double> offers()
    {
        // Reads by position, so collecting the offers does not disturb the current row.
        std::vector<double> out;
        for (int pos = 0; pos < dm.FLotRows.recordCount(); ++pos)
            out.push_back(row(pos, "PriceOffer").toDouble());
        return out;
    }

    // Members are built before the constructor's body runs, so SetListRow above already gets a
    // finished model.
    TDemandsDataModule dm{Context(), Global(), Callbacks()};
};

TEST_F(CardRules, RecalcPricesFromOffersOrFromCurrentPrices)
{
    // At 20 % the loaded cost is 252 + 120 = 372. Recalculating the offers at 10 % gives 210 + 21
    // and 100 + 10, so the offer becomes 341 with 31 of VAT, while the cost keeps 372.
    LoadCard(dm, Demand(), Table({GoodsRow(1, "10,5", "20").text(), GoodsRow(2, "100", "1").text()}), 4);
    dm.RecalcPrices(false, QStringLiteral("10"));
    EXPECT_EQ(row(0, "SumAct").toString(), "21,00");
    EXPECT_EQ(row(1, "CostWithAct").toString(), "110,00");
    EXPECT_EQ(card("ActValue").toString(), "10");
    EXPECT_EQ(card("SumAct").toString(), "31,00");
    EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), 341.0);
    EXPECT_DOUBLE_EQ(card("Cost").toDouble(), 372.0); // the own demand's cost stays

    // With true the current prices are the source and the card's cost and current price are the
    // target. The rate "-" means no VAT: the tax text becomes "-" and the total is 210 + 100 =
    // 310.
    dm.RecalcPrices(true, QStringLiteral("-"));
    EXPECT_EQ(row(0, "SumAct").toString(), "-");
    EXPECT_EQ(row(0, "CostWithAct").toString(), "210,00");
    EXPECT_EQ(card("SumAct").toString(), "-");
    EXPECT_DOUBLE_EQ(card("Cost").toDouble(), 310.0);
    EXPECT_DOUBLE_EQ(card("CurPrice").toDouble(), 310.0);
}

TEST_F(CardRules, CurrentPricesMoveByWholeStepsRoundedToTheCurrency)
{
    // The new price is the old one plus ratio times step, rounded to the currency. 1000 + 0,5 in
    // JPY becomes 1001, since that currency has no decimals, and 10 + 0,005 in BYN becomes 10,01.
    // For 0,7 less six steps of 0,1, binary arithmetic misses 0,1 slightly, so the exact
    // comparison passes only after rounding.
    const struct
    {
        const char *currency, *price, *step;
        int ratio;
        double expected;
    } cases[] = {
        {"BYN", "10", "0,5", -1, 9.5},   {"BYN", "10", "0,1", 3, 10.3},    {"BYN", "0,7", "0,1", -6, 0.1},
        {"JPY", "1000", "0,5", 1, 1001}, {"BYN", "10", "0,005", 1, 10.01},
    };
    for (const auto &c : cases) {
        LoadCard(dm, Demand(QStringLiteral("20"), QString::fromLatin1(c.currency)),
                 Table({GoodsRow(1, c.price, "2", c.step).text(), GoodsRow(2, c.price, "1", c.step).text(),
                        GoodsRow(3, c.price, "4", c.step).text()}),
                 1);
        const double costBefore = card("Cost").toDouble();
        // Loading a card may report steps of its own; clearing them makes the check below speak
        // for the price change alone.
        priceSteps.clear();
        // The middle good: the walk over the rows ends elsewhere.
        dm.FLotRows.setRecNo(2);
        dm.ChangeCurPriceInCombinedLot(c.ratio);
        EXPECT_EQ(row(0, "CurPrice").toDouble(), c.expected)
            << c.currency << ' ' << c.price << ' ' << c.ratio;
        EXPECT_EQ(row(1, "CurPrice").toDouble(), c.expected);
        EXPECT_EQ(row(2, "CurPrice").toDouble(), c.expected);
        EXPECT_EQ(dm.FLotRows.recNo(), 2) << "the current good stays";
        EXPECT_TRUE(priceSteps.empty()) << "no change handler runs meanwhile";
        // Moving the prices leaves the card's cost as it was; only the rows are recomputed here.
        EXPECT_EQ(card("Cost").toDouble(), costBefore);
    }
    LoadCard(dm, Demand(), GoodsRow(1, "10", "3").text(), 1);
    // Two steps of the row's default 0,5 take the price from 10 to 11. The row's tax and total
    // must follow even though no change handler runs.
    dm.ChangeCurPriceInCombinedLot(2);
    EXPECT_EQ(row(0, "SumAct").toString(), "6,60"); // 11 x 3 = 33, 20 %
    EXPECT_EQ(row(0, "CostWithAct").toString(), "39,60");
}

TEST_F(CardRules, OffersMoveWithinTheMaximumCostAndNeverReachZero)
{
    // The second argument of the calls below is the cost held against the maximum of 100. It is
    // taken as given: the goods themselves come to only (20 + 10) x 1.2 = 36, yet a rise with 120
    // is refused.
    LoadCard(dm, Demand(QStringLiteral("20"), QStringLiteral("BYN"), 100.0),
             Table({GoodsRow(1, "10", "2", "1").text(), GoodsRow(2, "5", "2", "2").text()}), 2);
    dm.ChangePriceOfferInCombinedLot(+1, 120.0, true); // a rise beyond the maximum: refused silently
    EXPECT_EQ(offers(), (std::vector<double>{10, 5}));
    EXPECT_TRUE(boxes.shown.empty());

    // Lowering is allowed although 120 exceeds the maximum, because the limit holds back rises
    // only. Each good moves by its own step: 10 - 1 = 9 and 5 - 2 = 3.
    dm.ChangePriceOfferInCombinedLot(-1, 120.0, true);
    EXPECT_EQ(offers(), (std::vector<double>{9, 3}));
    EXPECT_EQ(row(1, "CostWithAct").toString(), "7,20");
    EXPECT_EQ(card("SumAct").toString(), "4,80"); // 18 + 6 = 24, 20 %

    dm.ChangePriceOfferInCombinedLot(+1, 90.0, true);
    EXPECT_EQ(offers(), (std::vector<double>{10, 5}));

    // The first good would still cost 10 - 3 = 7, but one good at or below 0 refuses the move for
    // the whole lot, so no row may keep a partly applied price.
    dm.ChangePriceOfferInCombinedLot(-3, 0, false); // the second good would cost -1
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Цена одного или нескольких товаров в лоте становится меньше либо равна 0. "
              "Заявка не может быть подана");
    EXPECT_EQ(boxes.shown[0].caption, "Zernodesk 1.0.0.0 - Демо");
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Information);
    EXPECT_TRUE(boxes.shown[0].systemModal);
    EXPECT_EQ(offers(), (std::vector<double>{10, 5})) << "reset from the reference prices";

    LoadCard(dm, Demand(), GoodsRow(1, "1", "1", "1").text(), 2);
    dm.ChangePriceOfferInCombinedLot(-1, 0, false); // exactly 0 is refused too
    // The boxes were not cleared, so 2 means that one more was shown: 1 - 1 = 0 does not count as
    // a valid price.
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(CardRules, SetMaxCostLowersAllOffersToTheFirstTotalWithinTheMaximum)
{
    const QString refused =
        QStringLiteral("При указанном значении ставки НДС цена одного или нескольких товаров в лоте "
                       "становится меньше 0. Заявка не может быть подана");
    // Every pass lowers each offer by its own step until the total fits. In the first case 10 x 10
    // x 1.2 = 120 falls to 108 and then to 96, which is within 100. In the second, 0,1 + 0,2 must
    // equal 0,3 exactly; a plain binary sum lies slightly above it and would cause one pass too
    // many.
    const struct
    {
        const char *name;
        QString vat;
        double maxCost;
        std::vector<TableRow> goods;
        std::vector<double> offers;
        QString box; // empty: none
    } cases[] = {
        {"two passes", "20", 100, {GoodsRow(1, "10", "10", "1")}, {8}, {}},
        {"exact decimal total",
         "-",
         0.3,
         {GoodsRow(1, "0,2", "1", "0,1"), GoodsRow(2, "0,3", "1", "0,1")},
         {0.1, 0.2},
         {}},
        {"within already", "20", 1000, {GoodsRow(1, "10", "10", "1")}, {10}, {}},
        {"no price step: refused and reset, no endless loop",
         "20",
         50,
         {GoodsRow(1, "10", "10", "0")},
         {10},
         refused},
        {"below zero: refused and reset", "-", -5, {GoodsRow(1, "1", "1", "1")}, {1}, refused},
    };
    for (const auto &c : cases) {
        QStringList rows;
        for (const TableRow &g : c.goods)
            rows << g.text();
        // Reloading for each case matters, because SetMaxCost rewrites the offers that the next
        // case would otherwise start from.
        LoadCard(dm, Demand(c.vat, QStringLiteral("BYN"), c.maxCost), rows.join(u'\n'), 2);
        boxes.shown.clear();
        dm.SetMaxCost(c.vat);
        EXPECT_EQ(offers(), c.offers) << c.name;
        // The number of boxes is settled before the first one is read, and a case without a text
        // must stay silent.
        ASSERT_EQ(boxes.shown.size(), c.box.isEmpty() ? 0u : 1u) << c.name;
        if (!c.box.isEmpty()) {
            EXPECT_EQ(boxes.shown[0].text, c.box) << c.name;
            EXPECT_EQ(boxes.shown[0].caption, "Zernodesk 1.0.0.0 - Демо") << c.name;
            EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Information) << c.name;
        }
        // Recomputes the total independently of the model, rounding each good before adding, as
        // the card's total is a sum of rounded rows. The factor is 1.2 for the rate "20" and 1.0
        // for "-".
        double cost = 0;
        for (int pos = 0; pos < dm.FLotRows.recordCount(); ++pos)
            cost += RoundCurrency("BYN", row(pos, "PriceOffer").toDouble() * row(pos, "LotValue").toDouble() *
                                             (c.vat == QLatin1String("20") ? 1.2 : 1.0));
        EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), cost) << c.name << ": the totals follow the offers";
    }

    // The totals are recomputed for the rate given even when no offer moves.
    LoadCard(dm, Demand(QStringLiteral("20"), QStringLiteral("BYN"), 1000), GoodsRow(1, "10", "10").text(),
             2);
    // The card was loaded at 20 % with a total of 120. At 10 % the offer stays 10 and the total is
    // 100 + 10 = 110, well under 1000, so the new rate alone changes the totals.
    dm.SetMaxCost(QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), 110.0);
    EXPECT_EQ(card("SumAct").toString(), "10,00");
}

TEST_F(CardRules, SetMaxCurPriceStartsOneStepBelowOnlyForANewDemandOnALotWithBuyers)
{
    // With two buyers in view 2 the offer starts at 10 - 0,5 = 9,5. Without buyers or in view 3 it
    // stays at the price. At a price of 0,5 one step down would reach 0, so the step is left out.
    const struct
    {
        int buyCount, view;
        const char *price;
        double offer;
    } cases[] = {{2, 2, "10", 9.5}, {0, 2, "10", 10}, {2, 3, "10", 10}, {2, 2, "0,5", 0.5}};
    for (const auto &c : cases) {
        SetListRow(dm, 0, c.buyCount);
        LoadCard(dm, Demand(), GoodsRow(1, c.price, "2").text(), c.view);
        dm.SetMaxCurPrice();
        EXPECT_EQ(row(0, "PriceOffer").toDouble(), c.offer) << c.buyCount << ' ' << c.view << ' ' << c.price;
        EXPECT_EQ(row(0, "Price").toDouble(), c.offer);
    }
}

TEST_F(CardRules, ChangeHandlersKeepTheCardConsistent)
{
    // A single-good lot: the card's volume goes to its one row.
    LoadCard(dm, Demand(), GoodsRow(1, "10", "20").text(), 2);
    // Posting the card's volume runs its handler, which passes 30 to the only row and recomputes
    // the offer: 10 x 30 x 1.2 = 360.
    dm.FCard.edit();
    dm.FCard.fieldByName("LotValue").setAsFloat(30);
    dm.FCard.post();
    EXPECT_EQ(row(0, "LotValue").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), 360.0);
    EXPECT_DOUBLE_EQ(card("Price").toDouble(), 360.0);

    // A combined lot ignores the card's volume; a row's volume makes the card's.
    SetListRow(dm, 7005, 0);
    LoadCard(dm, Demand(), Table({GoodsRow(1, "10", "20").text(), GoodsRow(2, "5", "4").text()}), 2);
    dm.FCard.edit();
    // 99 is chosen to match no real sum: the rows must keep their volumes, and the next change of
    // a row overwrites it with 20 + 6 = 26.
    dm.FCard.fieldByName("LotValue").setAsFloat(99);
    dm.FCard.post();
    EXPECT_EQ(row(0, "LotValue").toDouble(), 20.0);
    // Cleared so that the last step reported below comes from the row's change and not from
    // loading the card, which is also why newCard must be false.
    priceSteps.clear();
    setRow(1, "LotValue", 6.0);
    EXPECT_DOUBLE_EQ(card("LotValue").toDouble(), 26.0);
    EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), 276.0); // (200 + 30) x 1.2
    EXPECT_EQ(row(1, "Price").toDouble(), 5.0);
    ASSERT_FALSE(priceSteps.empty());
    EXPECT_FALSE(priceSteps.back().newCard);
    EXPECT_DOUBLE_EQ(priceSteps.back().step, 0.5);

    // The own demand's price: the card's cost and price follow.
    setRow(0, "CurPrice", 11.0);
    EXPECT_DOUBLE_EQ(card("Cost").toDouble(), 300.0); // (220 + 30) x 1.2
    EXPECT_DOUBLE_EQ(card("Price").toDouble(), 300.0);
    EXPECT_EQ(row(0, "Price").toDouble(), 11.0);

    // The row's price follows whichever of the two prices was edited last: 11 after the current
    // price, now 12 after the offer.
    setRow(0, "PriceOffer", 12.0);
    EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), 324.0); // (240 + 30) x 1.2
    EXPECT_EQ(row(0, "Price").toDouble(), 12.0);
}

TEST_F(CardRules, SnapshotTellsWhetherTheTraderChangedAnything)
{
    LoadCard(dm, Demand(), Table({GoodsRow(1, "10", "20").text(), GoodsRow(2, "5", "4").text()}), 3);
    // CheckDemandBeforAdd compares against this snapshot and returns true when something differs,
    // so false right after taking it means "nothing changed".
    dm.SaveInfoDemand();
    EXPECT_FALSE(dm.CheckDemandBeforAdd(3));
    EXPECT_FALSE(dm.CheckDemandBeforAdd(1));

    {
        // With the handler detached the new volume does not spread to the card, so the difference
        // can only be found in the goods row. The guard's scope ends with the block, and later
        // writes run the handler again.
        const data::HandlerDetach quiet = dm.FLotRows.fieldByName("LotValue").detachOnChange();
        setRow(1, "LotValue", 3.0);
    }
    EXPECT_TRUE(dm.CheckDemandBeforAdd(3)) << "one good's volume differs from its base";
    setRow(1, "LotValue", 4.0);
    // Putting 4 back ran the handler, which may recompute the card, so a new snapshot is taken
    // before expecting "unchanged" again.
    dm.SaveInfoDemand();
    EXPECT_FALSE(dm.CheckDemandBeforAdd(3));

    dm.FCard.edit();
    // Differs from the loaded "предоплата" in the capital letter alone.
    dm.FCard.fieldByName("UslOpl").setAsString(QStringLiteral("Предоплата"));
    dm.FCard.post();
    EXPECT_TRUE(dm.CheckDemandBeforAdd(3)) << "texts compare case-sensitively";
}

TEST_F(CardRules, ChecksOfTheGoodsAndTheTerms)
{
    LoadCard(dm, Demand(), Table({GoodsRow(1, "10", "20").text(), GoodsRow(2, "5", "4").text()}), 3);
    // A passing check must clear the message, so the variable starts with a text that would be
    // left over otherwise.
    QString msg = QStringLiteral("stale");
    EXPECT_TRUE(
        dm.CheckLotValueByGoods(demand_shapes::Rows::PriceOffer, QStringLiteral("Цена предложения"), msg));
    EXPECT_TRUE(msg.isEmpty());

    // The first case also has a second good with volume 0, and the second case has a zero offer
    // too, so the messages show which check wins. In the last case 20 and 4 equal the permitted
    // volumes and pass; the name handed in then opens the message about the price.
    const struct
    {
        double value0, value1, offer1;
        const char *message;
    } cases[] = {
        {21, 0, 5, "Количество товара больше допустимого"},
        {0, 0, 0, "Количество товара должно быть больше 0"},
        {20, 4, 0, "Цена предложения должна быть больше 0"},
    };
    for (const auto &c : cases) {
        LoadCard(dm, Demand(), Table({GoodsRow(1, "10", "20").text(), GoodsRow(2, "5", "4").text()}), 3);
        // Without the handlers the three values are written exactly as listed and no recalculation
        // alters one after another. Both guards end with the loop's turn, before the next card is
        // loaded.
        const data::HandlerDetach a = dm.FLotRows.fieldByName("LotValue").detachOnChange();
        const data::HandlerDetach b = dm.FLotRows.fieldByName("PriceOffer").detachOnChange();
        setRow(0, "LotValue", c.value0);
        setRow(1, "LotValue", c.value1);
        setRow(1, "PriceOffer", c.offer1);
        EXPECT_FALSE(dm.CheckLotValueByGoods(demand_shapes::Rows::PriceOffer,
                                             QStringLiteral("Цена предложения"), msg));
        EXPECT_EQ(msg, c.message) << "only the first failure is reported";
    }

    // The last case left one good with an offer of 0, which does not matter here: this check asks
    // whether fields are filled, and a single cleared one below is enough to fail it.
    EXPECT_TRUE(dm.ChechDemandOnNull());
    dm.FCard.edit();
    dm.FCard.fieldByName("IdUslPost").clear();
    dm.FCard.post();
    EXPECT_FALSE(dm.ChechDemandOnNull());
}

TEST_F(CardRules, CurrencyIdOfALetterCode)
{
    TGetDemandInfoDataModuleThread reader;
    // The reader splits the text into records at line breaks and into code and letters at tabs.
    // Its data set is then copied into the model, where the lookup works.
    reader.GetOwnCurrency(QStringLiteral("933\tBYN\n643\tRUB"));
    dm.FCurrency.copyFrom(reader.cdsCurrencyThread);
    // The cursor is put on RUB on purpose: the lookup must find BYN in spite of it, ignore the
    // case of the letters and leave the cursor where it was.
    dm.FCurrency.setRecNo(2);
    EXPECT_EQ(dm.FCardFetch.GetCurrencyID("byn"), "933");
    EXPECT_EQ(dm.FCardFetch.GetCurrencyID("USD"), "") << "never the current row's currency";
    EXPECT_EQ(dm.FCurrency.recNo(), 2);
}

TEST_F(CardRules, ChosenAnalogueGoodGoesIntoTheCard)
{
    LoadCard(dm, Demand(), GoodsRow(1, "10", "20").text(), 2);
    // The posted record stays current in this shared data set, and UpdateGoodAnalog takes the
    // chosen good from there.
    data::DataSet &a = global.cdsGoodAnalog;
    a.append();
    for (const auto &[f, v] : std::vector<std::pair<const char *, const char *>>{{"NameGood", "Пшеница"},
                                                                                 {"Wood", "озимая"},
                                                                                 {"Marka", "М2"},
                                                                                 {"Size_Good", "мелкая"},
                                                                                 {"Sort", "4 класс"},
                                                                                 {"standart", "ГОСТ 9353"},
                                                                                 {"CodeTNVED", "1001"},
                                                                                 {"packet", "мешки"},
                                                                                 {"CodeCountry", "643"},
                                                                                 {"NameCountry", "Россия"}})
        a.fieldByName(QLatin1String(f)).setAsString(QString::fromUtf8(v));
    a.post();
    dm.UpdateGoodAnalog();
    // The full name joins the name, Wood, Marka and Size_Good with spaces, while the reference
    // name keeps the bare "Пшеница". The size is also stored in a field of its own.
    EXPECT_EQ(card("NameGood").toString(), "Пшеница озимая М2 мелкая");
    EXPECT_EQ(card("NameGoodRef").toString(), "Пшеница");
    EXPECT_EQ(card("SizeGood").toString(), "мелкая");
    EXPECT_EQ(card("Sort").toString(), "4 класс");
    EXPECT_EQ(card("NameCountry").toString(), "Россия");
    // The country's code has to reach the goods row as well as the card.
    EXPECT_EQ(row(0, "CodeCountry").toString(), "643");
}

} // namespace
