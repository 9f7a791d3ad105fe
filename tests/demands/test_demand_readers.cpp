// The readers of the demand screens' server tables: list page, card, goods rows, currencies,
// counter-demand queue and a counter demand's goods.

#include "client/demands/ZDGetAlterDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "platform/sys/Exception.h"
#include "tests/demands/DemandTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

using namespace demandtest;

namespace {

// The reader takes the lifetime of a demand as a fraction of a day, and a day has 1440 minutes.
// The countdown test depends on this: five minutes less two minutes gone must read 0:03:00.
constexpr double kFiveMinutes = 5.0 / 1440.0;

// Each test gets a fresh reader, so nothing read by one test is seen by another. The checks go
// through the reader's data sets, and the total of the whole list comes back separately in count.
class ListReader : public ::testing::Test
{
protected:
    // The defaults describe an active period and trader 101. The marker test relies on that trader
    // number: a row whose buyer is 101 counts as the trader's own. The row limit is left to the
    // reader's default here, and tests of the limit call GetAllDemands directly.
    void read(const QString &text, std::int32_t state = 3, std::int32_t trader = 101)
    {
        reader.GetAllDemands(text, trader, count, ServerFormats(), kFiveMinutes, state);
    }
    // Takes the value from the current row. A read leaves the cursor on the first row, so one-row
    // tests need no positioning, while tests with several rows move the cursor themselves.
    QVariant at(const char *field) const
    {
        return reader.cdsDemandsThread.fieldByName(QLatin1String(field)).value();
    }

    // Declared before the reader, so it is constructed first and destroyed last; the reader lives
    // wholly within this environment.
    MoneyEnvironment env;
    TGetDemandsDataModuleThread reader;
    // No read may yield -1, so a total that was never written stands out from a genuine 0.
    std::int32_t count = -1;
};

// A single lot's name is joined from fields 6, 8, 9 and 7 in that order, not in the order of the
// row. A value of 3 in field 12 marks the second row as combined: its name is field 6 alone, the
// "x" in field 8 is dropped, and Sort becomes a fixed word.
TEST_F(ListReader, NameAndSortOfSingleAndCombinedLots)
{
    read(Table(
        {ListRow(1, 7).set(6, "alpha").set(7, "beta").set(8, "gamma").set(9, "delta").set(10, "сорт").text(),
         ListRow(2, 8).set(12, 3).set(6, "Сборный лот зерна").set(8, "x").text()}));
    ASSERT_EQ(reader.cdsDemandsThread.recordCount(), 2);
    reader.cdsDemandsThread.first();
    EXPECT_EQ(at("NameGood").toString(), "alpha gamma delta beta");
    EXPECT_EQ(at("Sort").toString(), "сорт");
    EXPECT_DOUBLE_EQ(at("LotValue").toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(at("Cost").toDouble(), 450.25);
    reader.cdsDemandsThread.next();
    EXPECT_EQ(at("NameGood").toString(), "Сборный лот зерна");
    EXPECT_EQ(at("Sort").toString(), "Сборный");
}

// Three facts choose the marker: lots in the queue (field 21), buyers (field 19) with the buyer's
// number (field 20), and the analogue flag (field 36). Buyers are looked at before the queue, and
// the analogue flag moves every result to a second set: none becomes 6, 0 becomes 7, 2 becomes 8
// and 4 becomes 9.
TEST_F(ListReader, MarkerRulesApplyInOrder)
{
    const struct
    {
        int alter, buy, buyer, analogues;
        // An absent value means the field has to stay null. It cannot be written as 0, because 0
        // is itself the marker for the trader's own leading demand.
        std::optional<int> marker;
    } cases[] = {
        {0, 0, 0, 0, std::nullopt},
        {2, 0, 0, 0, 4},
        {0, 3, 101, 0, 0},
        {0, 3, 77, 0, 2},
        {0, 0, 0, 1, 6},
        {2, 0, 0, 1, 9},
        {0, 3, 101, 1, 7},
        {0, 3, 77, 1, 8},
        {2, 3, 77, 0, 2}, // a lot with buyers is not a queue-only lot
    };
    for (const auto &c : cases) {
        read(ListRow(1, 1).set(21, c.alter).set(19, c.buy).set(20, c.buyer).set(36, c.analogues).text());
        const QVariant marker = at("IdImage");
        if (c.marker)
            EXPECT_EQ(marker, QVariant(*c.marker))
                << c.alter << ' ' << c.buy << ' ' << c.buyer << ' ' << c.analogues;
        else
            EXPECT_FALSE(marker.isValid()) << c.alter << ' ' << c.buy;
    }
}

// A countdown needs both a posting time and a state of 2 or 3. In the pause case the server clock
// says two minutes have gone, yet 3:30 is left: the pause time in ListRow's defaults lies 1:30
// after posting, and that difference is what counts. A demand older than its lifetime stops at
// 0:00:00 and never goes negative.
TEST_F(ListReader, CountdownByPeriodStateAndDatePostRows)
{
    const struct
    {
        std::int32_t state;
        QString datePost, serverTime;
        QString time; // empty: no countdown
    } cases[] = {
        // active: lifetime - (server - posted)
        {3, "15.03.2024 10:00:00", "15.03.2024 10:02:00", "2/0:03:00"},
        {2, "15.03.2024 10:00:00", "15.03.2024 10:02:00", "2/0:03:30"}, // pause: lifetime - (paused - posted)
        {3, "15.03.2024 10:00:00", "15.03.2024 11:00:00", "2/0:00:00"}, // run out
        {1, "15.03.2024 10:00:00", "15.03.2024 10:02:00", ""},
        {3, "", "15.03.2024 10:02:00", ""},
    };
    for (const auto &c : cases) {
        // Field 19 is set to 2, the number expected before the slash in the countdown text. Fields
        // 3 and 22 carry the posting time and the server's time.
        read(ListRow(5, 9).set(19, 2).set(3, c.datePost).set(22, c.serverTime).text(), c.state);
        EXPECT_EQ(at("Time").toString(), c.time) << c.state << ' ' << c.serverTime.toStdString();
        // The second data set gets a row exactly when a countdown is shown, and a demand that has
        // run out still counts as shown. The check is fatal because the lines below read that row.
        ASSERT_EQ(reader.cdsDatePostThread.recordCount(), c.time.isEmpty() ? 0 : 1);
        if (!c.time.isEmpty()) {
            EXPECT_EQ(reader.cdsDatePostThread.fieldByName("NumLot").asInteger(), 9);
            EXPECT_EQ(reader.cdsDatePostThread.fieldByName("IdGood").asInteger(), 5);
            EXPECT_DOUBLE_EQ(reader.cdsDatePostThread.fieldByName("Price").asFloat(), 450.25);
        }
    }
}

// The total is repeated in every row and may change between rows. With 45 in the first and 44 in
// the second, the later 44 wins.
TEST_F(ListReader, TotalComesFromTheLastRowAndAnEmptyAnswerClearsThePage)
{
    read(Table({ListRow(1, 1).set(27, 45).text(), ListRow(2, 2).set(27, 44).text()}));
    EXPECT_EQ(count, 44);
    // Reading moves through the whole answer, so the cursor has to be put back on the first row
    // for the screen.
    EXPECT_EQ(reader.cdsDemandsThread.recNo(), 1);
    // An empty text is a valid answer with no rows, not a format error. The rows and the total of
    // the page before must not survive it.
    read(QString());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(reader.cdsDemandsThread.isEmpty());
    EXPECT_TRUE(reader.cdsDatePostThread.isEmpty());
}

// Bad text in a number that is merely shown turns into 0, so one odd value doesn't cost the trader
// the page. The analogue flag in field 33 is held to more: "1" is read, an empty text gives null,
// and any word fails the read.
TEST_F(ListReader, LenientNumbersAndStrictAnalogueFlag)
{
    read(ListRow(1, 1).set(14, "много").set(5, "x").set(33, "1").text());
    EXPECT_DOUBLE_EQ(at("LotValue").toDouble(), 0.0);
    EXPECT_EQ(at("NumLot").toInt(), 0);
    EXPECT_EQ(at("IS_Group_Analogues").toInt(), 1);
    read(ListRow(1, 1).text());
    EXPECT_FALSE(at("IS_Group_Analogues").isValid()); // an empty text leaves it null
    EXPECT_THROW(read(ListRow(1, 1).set(33, "да").text()), zd::Exception);
}

// The final row of an answer loses an empty last field; a 39-field row that ends the answer with
// an empty position 38 still reads, while a row that is really one field short fails.
TEST_F(ListReader, ShortRowsFailButTheFinalRowKeepsItsEmptyLastField)
{
    // Positions 0 to 37 are copied from an ordinary row and position 38 stays empty, so the text
    // ends in a tab with nothing after it.
    TableRow row39(39);
    for (int pos = 0; pos < 38; ++pos)
        row39.set(pos, ListRow(1, 1).text().split(u'\t').at(pos));
    read(row39.text());
    EXPECT_EQ(reader.cdsDemandsThread.recordCount(), 1);
    EXPECT_FALSE(at("ADDR_STATUS").isValid());

    // The short row goes first, because in the last place a missing field could be taken for an
    // empty one that was trimmed. The message counts from 1, so the absent position 38 is reported
    // as field 39.
    TableRow row38(38);
    try {
        read(Table({row38.text(), ListRow(2, 2).text()}));
        FAIL() << "a 38-field row was read";
    } catch (const zd::Exception &e) {
        EXPECT_EQ(e.message(), "Неверный формат ответа сервера: в строке 1 нет поля 39");
    }
}

// The corrections screen uses the same call but a different set of fields. The lifetime and an
// active state are passed and must have no effect. The rows come in as demands 30, 20 and 10; lot
// 4 goes before lot 9, and within lot 4 demand 10 goes before 20.
TEST_F(ListReader, CorrectionsListHasNoCountdownAndIsOrderedByLotAndDemand)
{
    TGetDemandsDataModuleThread third(TDemandScreen::Corrections);
    std::int32_t n = 0;
    third.GetAllDemands(Table({ListRow(3, 9).set(1, 30).text(), ListRow(1, 4).set(1, 20).set(37, 1).text(),
                               ListRow(2, 4).set(1, 10).text()}),
                        101, n, ServerFormats(), kFiveMinutes, 3);
    EXPECT_EQ(third.cdsDemandsThread.name(), "cdsDemandsThirdThread");
    EXPECT_EQ(third.cdsDemandsThread.findField("Time"), nullptr);
    EXPECT_TRUE(third.cdsDatePostThread.isEmpty());
    std::vector<int> order;
    for (third.cdsDemandsThread.first(); !third.cdsDemandsThread.eof(); third.cdsDemandsThread.next())
        order.push_back(third.cdsDemandsThread.fieldByName("IdDemand").asInteger());
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
}

// A broken or hostile page fails as a whole on both screens, so the screen keeps the rows it has.
TEST_F(ListReader, MalformedPagesFailWithTheirReason)
{
    // Ten rows that each claim a total of 40. The page is well formed, so the same text serves for
    // the refusal at a limit of 9 and for the accepted read at a limit of 10.
    const QString tenRows = [] {
        QStringList rows;
        for (int k = 1; k <= 10; ++k)
            rows << ListRow(k, k).set(27, 40).text();
        return rows.join(u'\n');
    }();
    // Each case breaks one rule: more rows than asked for, a total that is not a whole number of
    // at least 0, a demand listed twice, or a field beyond its limit. When the broken row is the
    // second, the message has to say 2, which proves that the good row before it did not end the
    // check.
    const struct
    {
        QString page;
        std::int32_t asked;
        const char *message;
    } cases[] = {
        {tenRows, 9, "строк в ответе: 10, запрошено не более 9"},
        {Table({ListRow(1, 1).set(27, 40).text(), ListRow(2, 2).set(27, -46).text()}), 20,
         "в строке 2 общее число заявок \"-46\" не является неотрицательным целым числом"},
        {Table({ListRow(1, 1).text(), ListRow(2, 2).set(27, "abc").text()}), 20,
         "в строке 2 общее число заявок \"abc\" не является неотрицательным целым числом"},
        {ListRow(1, 1).set(27, "2,5").text(), 20,
         "в строке 1 общее число заявок \"2,5\" не является неотрицательным целым числом"},
        {ListRow(1, 1).set(27, "").text(), 20,
         "в строке 1 общее число заявок \"\" не является неотрицательным целым числом"},
        {Table({ListRow(1, 1).text(), ListRow(1, 2).set(27, 2).text()}), 20,
         "в строке 2 повторяется заявка 1001"},
        {ListRow(1, 1).set(12, 1).set(6, QString(1601, u'ж')).text(), 20,
         "в строке 1 слишком длинное поле (1601 символов)"},
        {ListRow(1, 1).set(23, QString(257, u'7')).text(), 20,
         "в строке 1 слишком длинное поле (257 символов)"},
    };
    // Both screens must refuse with the same words, so every case runs on each with a new reader.
    for (const TDemandScreen screen : {TDemandScreen::Demands, TDemandScreen::Corrections}) {
        for (const auto &c : cases) {
            TGetDemandsDataModuleThread page(screen);
            // Starts at -1 so that the 0 expected after a failure proves the reader reset the
            // total before it threw.
            std::int32_t total = -1;
            try {
                page.GetAllDemands(c.page, 101, total, ServerFormats(), kFiveMinutes, 3, c.asked);
                ADD_FAILURE() << "read: " << c.message;
            } catch (const zd::Exception &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("Неверный формат ответа сервера: ") + QString::fromUtf8(c.message));
            }
            EXPECT_EQ(total, 0) << c.message;
        }
    }
    // Exactly the rows asked for, a total of 0 and a lot listed with two demands read.
    read(Table({ListRow(1, 5).set(27, 0).text(), ListRow(2, 5).set(27, 0).text()}));
    // A total of 0 beside two rows is accepted: the total is checked for its form, not against the
    // number of rows. Lot 5 appears twice without complaint, since what may not repeat is the
    // demand.
    EXPECT_EQ(reader.cdsDemandsThread.recordCount(), 2);
    EXPECT_EQ(count, 0);
    reader.GetAllDemands(tenRows, 101, count, ServerFormats(), kFiveMinutes, 3, 10);
    EXPECT_EQ(count, 40);
}

// Texts only shown in the list are held to their field's size; the delivery term, which goes back
// to the server, is kept whole up to its limit.
TEST_F(ListReader, ShownTextsAreHeldToTheirSize)
{
    // The longest name still read, four times the 400 characters its field holds. One more
    // character fails the page, as the case with 1601 shows.
    const QString name = QString(1600, u'ж');
    read(
        ListRow(1, 1).set(12, 1).set(6, name).set(13, QString(300, u'у')).set(23, QString(256, u'7')).text());
    const QString held = at("NameGood").toString();
    EXPECT_EQ(held.size(), 400);
    // The ellipsis counts towards the size: 399 characters and the mark make 400. The delivery
    // condition below works the same way, where 300 characters become 298 and the mark.
    EXPECT_EQ(held, name.first(399) + QChar(0x2026));
    EXPECT_EQ(at("DeliveryCondition").toString(), QString(298, u'у') + QChar(0x2026));
    EXPECT_EQ(at("IdUslPost").toString().size(), 256);
    // A name of exactly 400 characters fits and must come back without an ellipsis.
    read(ListRow(1, 1).set(12, 1).set(6, name.first(400)).text());
    EXPECT_EQ(at("NameGood").toString(), name.first(400));
}

// ---- Card ----

TDemandInfo SampleDemand()
{
    // The seller's and buyer's values differ on purpose, as do the lot's and the trader's rates,
    // so a field taken from the wrong side shows up. The prices 999 and 111 match no total worked
    // out from the goods rows.
    TDemandInfo d;
    d.p_ID_GOOD = 501;
    d.p_NUM_LOT = 7;
    d.p_ACT = 2;
    d.p_ACT_Value = QStringLiteral("20");
    d.p_ACT_Trader = 3;
    d.p_ACT_Trader_Value = QStringLiteral("10");
    d.p_PRICE = 999.0;
    d.p_CUR_PRICE = 111.0;
    d.p_PRICE_STEP = 0.5;
    d.p_LOT_VALUE = 30;
    d.p_NAME_GOOD = QStringLiteral("Пшеница");
    d.p_WOOD = QStringLiteral("озимая");
    d.p_MARKA = QStringLiteral("М1");
    d.p_SIZE_GOOD = QStringLiteral("крупная");
    d.p_SORT = QStringLiteral("3 класс");
    d.p_NAME_ENG = QStringLiteral("BYN");
    d.p_RegNumClient = QStringLiteral("SELLER-1");
    d.p_ID_FIRM_BRANCH_SALER = 31;
    d.p_ID_CLIENT_BUYER = QStringLiteral("BUYER-9");
    d.p_ID_FIRM_BRANCH_BUYER = 39;
    d.p_NAME_BUY_ADDR = QStringLiteral("Фирма");
    d.p_NAME_CLIENT_BUY_ADDR = QStringLiteral("Клиент");
    d.p_NAME_BRANCH_BUY_ADDR = QStringLiteral("Филиал");
    d.p_NAME_COUNTRY = QStringLiteral("Беларусь");
    d.p_Is_Original = 1;
    return d;
}

// A card is built in two steps that must run in this order: GetOwnDemandInfo fills the card from
// the demand, then GetOwnCombinedDemandInfo reads the goods rows and writes their totals back into
// that card. So card() can give a different value after the second step.
class CardReader : public ::testing::Test
{
protected:
    QVariant card(const char *field) const
    {
        return reader.cdsDemandInfoThread.fieldByName(QLatin1String(field)).value();
    }
    QVariant row(const char *field) const
    {
        return reader.cdsCombinedDemandsThread.fieldByName(QLatin1String(field)).value();
    }

    MoneyEnvironment env;
    TGetDemandInfoDataModuleThread reader;
};

// Direction 1 in session type 0 and direction 2 in type 4 show the buyer; swapping either pair
// shows the seller, and type 3 shows neither. In view 2, a trader with two clients gets an empty
// client, but the buyer's branch 39 stays.
TEST_F(CardReader, ClientAndBranchByDirectionSessionTypeAndView)
{
    const struct
    {
        int naprav, sessionType, view, clients;
        const char *client;
        int branch; // 0: null
    } cases[] = {
        {1, 0, 4, 1, "BUYER-9", 39},  {2, 4, 4, 1, "BUYER-9", 39}, {2, 0, 4, 1, "SELLER-1", 31},
        {1, 4, 1, 1, "SELLER-1", 31}, {1, 3, 4, 1, "", 0},         {1, 0, 2, 1, "BUYER-9", 39},
        {1, 0, 2, 2, "", 39}, // a new demand of a trader with several clients names none
    };
    for (const auto &c : cases) {
        reader.GetOwnDemandInfo(12, c.view, c.naprav, c.sessionType, c.clients, SampleDemand());
        EXPECT_EQ(card("IdClient").toString(), c.client) << c.naprav << ' ' << c.sessionType << ' ' << c.view;
        // A null branch converts to 0, which is how the case with no client is recognised.
        EXPECT_EQ(card("BranchID").toInt(), c.branch) << c.naprav << ' ' << c.sessionType << ' ' << c.view;
    }
}

// View 4 shows an existing demand with the lot's rate and its own price; view 2 prepares a new one
// with the trader's rate and the worked-out total as its price. The same goods go through both
// views, so the rate and the view alone explain the differences.
TEST_F(CardReader, NewDemandShowsTheTradersRateAndTheLotTotalAsPrice)
{
    const QString goods =
        Table({GoodsRow(2, "10,5", "20").set(31, "Россия").text(), GoodsRow(1, "100", "1").text()});

    reader.GetOwnDemandInfo(12, 4, 1, 0, 1, SampleDemand());
    reader.GetOwnCombinedDemandInfo(4, goods, ServerFormats(), false);
    EXPECT_EQ(card("Act").toInt(), 2);
    EXPECT_EQ(card("ActValue").toString(), "20");
    EXPECT_DOUBLE_EQ(card("Price").toDouble(), 999.0);
    EXPECT_DOUBLE_EQ(card("MaxCost").toDouble(), 999.0);
    // 10.5 x 20 = 210 + 20 % = 252; 100 x 1 = 100 + 20 % = 120
    EXPECT_DOUBLE_EQ(card("CurPrice").toDouble(), 372.0);
    EXPECT_DOUBLE_EQ(card("Cost").toDouble(), 372.0);
    EXPECT_DOUBLE_EQ(card("PriceOffer").toDouble(), 372.0);
    // The tax is the difference between the totals: 372 less the net 310, written with a comma and
    // two decimals.
    EXPECT_EQ(card("SumAct").toString(), "62,00");
    EXPECT_EQ(card("NameCountry").toString(), "Россия"); // of the last good by IdGood
    // Name parts are joined with one space, while the buyer's firm, client and branch are joined
    // with two.
    EXPECT_EQ(card("NameGood").toString(), "Пшеница озимая М1 крупная");
    EXPECT_EQ(card("NameBuyAdr").toString(), "Фирма  Клиент  Филиал");

    reader.GetOwnDemandInfo(12, 2, 1, 0, 1, SampleDemand());
    reader.GetOwnCombinedDemandInfo(2, goods, ServerFormats(), false);
    // The trader's rate of 10 % replaces the lot's 20 %, which is kept in BaseActValue. The total
    // therefore falls from 372 to 341.
    EXPECT_EQ(card("Act").toInt(), 3);
    EXPECT_EQ(card("ActValue").toString(), "10");
    EXPECT_EQ(card("BaseActValue").toString(), "20");
    EXPECT_DOUBLE_EQ(card("Price").toDouble(), 341.0); // 231 + 110
    EXPECT_EQ(reader.cdsCombinedDemandsThread.recordCount(), 2);
    EXPECT_EQ(reader.cdsCombinedDemandsThread.recNo(), 1);
    // Rows are ordered by IdGood, so good 1 comes first although it was second in the answer.
    // NumLot keeps the original place, which is how a row can still be traced to the server's
    // text.
    EXPECT_EQ(row("IdGood").toInt(), 1);
    EXPECT_EQ(row("NumLot").toInt(), 2); // the row's place in the answer
}

// A rate of "-" means no tax: the tax is shown as "-", and the cost with tax equals the net cost,
// 1234.5 x 2 = 2469. Thousands are grouped with a space, and the start price is shown to two
// decimals.
TEST_F(CardReader, GoodsRowsTextsAndTotals)
{
    TDemandInfo d = SampleDemand();
    d.p_ACT_Value = QStringLiteral("-");
    d.p_NAME_BUY_ADDR = d.p_NAME_CLIENT_BUY_ADDR;
    reader.GetOwnDemandInfo(12, 4, 1, 0, 1, d);
    reader.GetOwnCombinedDemandInfo(4, GoodsRow(1, "1234,5", "2").set(4, "1234567,891").text(),
                                    ServerFormats(), false);
    // The firm and the client have the same name here, and it is written once.
    EXPECT_EQ(card("NameBuyAdr").toString(), "Клиент  Филиал");
    EXPECT_EQ(row("NameGood").toString(), "Пшеница, озимая, М1, мешки");
    EXPECT_EQ(row("StartPrice1").toString(), "1 234 567,89");
    EXPECT_EQ(row("SumAct").toString(), "-");
    EXPECT_EQ(row("CostWithAct").toString(), "2 469,00");
    EXPECT_EQ(card("SumAct").toString(), "-");
    EXPECT_DOUBLE_EQ(card("Cost").toDouble(), 2469.0);
    // Several fields start from the one price in the row, and the three volume fields start from
    // the one volume.
    for (const char *f : {"CurPrice", "CurPriceBase", "PriceOffer", "MaxCurPrice", "Price"})
        EXPECT_DOUBLE_EQ(row(f).toDouble(), 1234.5) << f;
    for (const char *f : {"LotValue", "LotValueBase", "LotValueAlter"})
        EXPECT_DOUBLE_EQ(row(f).toDouble(), 2.0) << f;

    // The card is filled again before the second set of goods, because the goods step builds on
    // what the first step left in it.
    reader.GetOwnDemandInfo(12, 4, 1, 0, 1, d);
    reader.GetOwnCombinedDemandInfo(4, GoodsRow(1, "1", "1").text(), ServerFormats(), false);
    EXPECT_EQ(row("StartPrice1").toString(), "-");
    // Unlike the shown numbers of the list, a good's id has to be a number. The next check puts a
    // row of 31 fields first, where its missing last field cannot pass as a trimmed empty one.
    EXPECT_THROW(
        reader.GetOwnCombinedDemandInfo(4, GoodsRow(1, "1", "1").set(0, "x").text(), ServerFormats(), false),
        zd::Exception);
    EXPECT_THROW(reader.GetOwnCombinedDemandInfo(
                     4, Table({TableRow(31).text(), GoodsRow(1, "1", "1").text()}), ServerFormats(), false),
                 zd::Exception);
}

// A lot with a single destination fills in the buyer's choice. With two, joined by semicolons,
// nothing is chosen for the trader. A destination already in the bid wins over both, and outside
// analogue mode the destinations are ignored.
TEST_F(CardReader, BuyersDestinationInAnalogueModeOnly)
{
    const struct
    {
        bool analogue;
        QString destination, code, bid, bidCode;
        QString buy;
        QVariant buyCode;
    } cases[] = {
        {true, "Минск", "17", "", "", "Минск", 17},
        {true, "Минск;Брест", "17;18", "", "", "", QVariant()},
        {true, "Минск;Брест", "17;18", "Гомель", "21", "Гомель", 21},
        {false, "Минск", "17", "Гомель", "21", "", QVariant()},
    };
    for (const auto &c : cases) {
        reader.GetOwnDemandInfo(12, 2, 1, 0, 1, SampleDemand());
        reader.GetOwnCombinedDemandInfo(2,
                                        GoodsRow(1, "1", "1")
                                            .set(26, c.destination)
                                            .set(27, c.code)
                                            .set(28, c.bid)
                                            .set(29, c.bidCode)
                                            .text(),
                                        ServerFormats(), c.analogue);
        EXPECT_EQ(row("DestinationBuy").toString(), c.buy) << c.destination.toStdString();
        // The code is compared as a variant, so a null differs from 0 and the number 17 must not
        // arrive as text.
        EXPECT_EQ(row("CodeDestinationBuy"), c.buyCode) << c.destination.toStdString();
        EXPECT_EQ(row("BidDestination").toString(), c.analogue ? c.bid : QString());
    }
    // The same row with a code of "М-17" fails the whole read, since a single destination's code
    // has to become a number.
    EXPECT_THROW(reader.GetOwnCombinedDemandInfo(
                     2, GoodsRow(1, "1", "1").set(26, "Минск").set(27, "М-17").text(), ServerFormats(), true),
                 zd::Exception);
}

// The inputs match the buyer's cases on the other screen, yet this one names the seller, keeps the
// lot's rate in view 2 and takes the country from the demand. Cost is still worked out, 10 x 2
// plus 20 % = 24, but it does not replace the price of 999.
TEST_F(CardReader, CorrectionsCardKeepsItsPriceAndSellerSide)
{
    TGetDemandInfoDataModuleThread third(TDemandScreen::Corrections);
    third.GetOwnDemandInfo(12, 2, 1, 0, 1, SampleDemand());
    third.GetOwnCombinedDemandInfo(2, GoodsRow(1, "10", "2").set(31, "Россия").set(4, "1234567,891").text(),
                                   ServerFormats(), true);
    // Does the work of card() for this test's own reader, as that helper reads the fixture's.
    const auto f = [&](const char *name) {
        return third.cdsDemandInfoThread.fieldByName(QLatin1String(name)).value();
    };
    EXPECT_EQ(f("ActValue").toString(), "20");
    EXPECT_EQ(f("IdClient").toString(), "SELLER-1");
    EXPECT_EQ(f("BranchID").toInt(), 31);
    EXPECT_EQ(f("IsOriginal").toInt(), 1);
    EXPECT_DOUBLE_EQ(f("Cost").toDouble(), 24.0);
    EXPECT_DOUBLE_EQ(f("Price").toDouble(), 999.0);
    EXPECT_DOUBLE_EQ(f("PriceOffer").toDouble(), 999.0);
    EXPECT_EQ(f("NameCountry").toString(), "Беларусь");
    EXPECT_EQ(third.cdsCombinedDemandsThread.findField("PriceOffer"), nullptr);
    // The start price with VAT stays out of lot rows priced without it.
    EXPECT_TRUE(third.cdsCombinedDemandsThread.fieldByName(QStringLiteral("StartPrice1")).isNull());
}

// The card's texts are bounded as the lists' are: far beyond its field a text fails the card,
// naming the field and the length; up to four times its size it is taken whole.
TEST_F(CardReader, TextsFarBeyondTheirFieldsFailTheCard)
{
    for (const TDemandScreen screen : {TDemandScreen::Demands, TDemandScreen::Corrections}) {
        TGetDemandInfoDataModuleThread r(screen);
        TDemandInfo d = SampleDemand();
        // Exactly four times the 4000 characters of this field, the longest text accepted.
        d.p_ADD_INFORMATION = QString(16000, u'ж');
        d.p_PACKET = QString(3, u'м');
        ASSERT_NO_THROW(r.GetOwnDemandInfo(12, 4, 1, 0, 1, d));
        // The same reader has just taken this card, so the packing text is the one change that can
        // cause the failure.
        d.p_PACKET = QString(100000, u'м');
        try {
            r.GetOwnDemandInfo(12, 4, 1, 0, 1, d);
            ADD_FAILURE() << "a packing text of 100000 characters was taken";
        } catch (const zd::Exception &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral(
                          "Неверный формат ответа сервера: слишком длинное поле packet (100000 символов)"));
        }
    }
    TDemandInfo d = SampleDemand();
    d.p_ADD_INFORMATION = QString(16001, u'ж');
    EXPECT_THROW(reader.GetOwnDemandInfo(12, 4, 1, 0, 1, d), zd::Exception) << "four times 4000 and one";
}

// Currency rows have two fields, the id and the code. An empty answer clears the currencies of the
// card before, which would otherwise be offered for the next lot.
TEST_F(CardReader, Currencies)
{
    reader.GetOwnCurrency(Table({"933\tBYN", "643\tRUB"}));
    ASSERT_EQ(reader.cdsCurrencyThread.recordCount(), 2);
    reader.cdsCurrencyThread.last();
    EXPECT_EQ(reader.cdsCurrencyThread.fieldByName("ID").asString(), "643");
    EXPECT_EQ(reader.cdsCurrencyThread.fieldByName("Value").asString(), "RUB");
    reader.GetOwnCurrency(QString());
    EXPECT_TRUE(reader.cdsCurrencyThread.isEmpty());
}

// ---- Counter demands ----

TableRow QueueRow(int idDemand)
{
    // A full queue row has 45 fields. Position 44 is filled, so the row doesn't end in an empty
    // field and keeps its full width wherever it stands in a table.
    TableRow r(45);
    r.set(0, 501).set(1, 0).set(2, "1001").set(4, "120,5").set(5, "0,5").set(6, "2 класс").set(7, "мелкая");
    r.set(8, "яровая").set(9, "М2").set(14, 0).set(16, "2").set(17, "30").set(18, "Рожь").set(19, "т");
    r.set(20, "BYN").set(21, idDemand).set(22, 77).set(27, 2).set(29, "20").set(30, "1500,5").set(37, "3");
    r.set(38, "мешки").set(39, "168").set(42, "Допущена").set(43, 777).set(44, "Россия");
    return r;
}

// The second row differs in three fields: 14 makes it a combined lot, 29 removes the rate and 30
// sets the sum to 0. Its name shrinks to field 18, its Sort becomes the fixed word, and both sums
// are shown as "-".
TEST(QueueReader, RowsOfBothScreens)
{
    MoneyEnvironment env;
    TGetAlterDemandsDataModuleThread reader;
    reader.GetAlterDemands(
        Table({QueueRow(9001).text(), QueueRow(9002).set(14, 5).set(30, "0").set(29, "-").text()}),
        ServerFormats());
    // A reference into the reader, so it shows the rows of each later read without being taken
    // again.
    data::DataSet &q = reader.cdsAlterDemandsThread;
    ASSERT_EQ(q.recordCount(), 2);
    q.first();
    EXPECT_EQ(q.fieldByName("NumLot1").asString(), "1/3");
    EXPECT_EQ(q.fieldByName("IdDemand").asInteger(), 9001);
    EXPECT_EQ(q.fieldByName("NameGood").asString(), "Рожь яровая М2 мелкая");
    EXPECT_EQ(q.fieldByName("Sort").asString(), "2 класс");
    EXPECT_EQ(q.fieldByName("SumAct").asString(), "0,00");
    EXPECT_EQ(q.fieldByName("sum_without_NDS").asString(), "1 500,50");
    EXPECT_DOUBLE_EQ(q.fieldByName("Cost").asFloat(), 120.5);
    EXPECT_DOUBLE_EQ(q.fieldByName("StartPrice").asFloat(), 120.5);
    EXPECT_EQ(q.fieldByName("status").asString(), "Допущена");
    EXPECT_EQ(q.fieldByName("IdGoodAlter").asInteger(), 777);
    EXPECT_TRUE(q.fieldByName("CodeCountry").isNull());
    q.next();
    EXPECT_EQ(q.fieldByName("NameGood").asString(), "Рожь");
    EXPECT_EQ(q.fieldByName("Sort").asString(), "Сборный");
    EXPECT_EQ(q.fieldByName("SumAct").asString(), "-");
    EXPECT_EQ(q.fieldByName("sum_without_NDS").asString(), "-");

    TGetAlterDemandsDataModuleThread third(TDemandScreen::Corrections);
    third.GetAlterDemands(QueueRow(9001).text(), ServerFormats());
    data::DataSet &t = third.cdsAlterDemandsThread;
    // This screen gets the same text but stores it under other names: the status goes to
    // StatusDemand, and the sum without tax has no field at all.
    EXPECT_EQ(t.fieldByName("StatusDemand").asString(), "Допущена");
    EXPECT_EQ(t.fieldByName("NameGoodRef").asString(), "Рожь");
    EXPECT_EQ(t.fieldByName("CodeEdIzm").asString(), "168");
    EXPECT_EQ(t.findField("sum_without_NDS"), nullptr);

    reader.GetAlterDemands(QString(), ServerFormats());
    EXPECT_TRUE(q.isEmpty());
    // A counter demand's terms may be taken over and sent back: never cut, refused far beyond
    // their size.
    reader.GetAlterDemands(QueueRow(1).set(13, QString(16000, u'д')).text(), ServerFormats());
    EXPECT_EQ(q.fieldByName("AddInformation").asString().size(), 16000);
    EXPECT_THROW(reader.GetAlterDemands(QueueRow(1).set(13, QString(16001, u'д')).text(), ServerFormats()),
                 zd::Exception);
    // The demand id has to be a number, because a row without one could not be withdrawn or
    // corrected. The row of 44 fields below goes first so that it counts as short.
    EXPECT_THROW(reader.GetAlterDemands(QueueRow(1).set(21, "—").text(), ServerFormats()), zd::Exception);
    EXPECT_THROW(reader.GetAlterDemands(TableRow(44).text() + QStringLiteral("\n") + QueueRow(2).text(),
                                        ServerFormats()),
                 zd::Exception);
}

// This reader takes the id, price and volume from a goods row and leaves the name null. Ordering
// and NumLot follow the card's goods rows: good 5 comes first and keeps its place 2.
TEST(AlterRowsReader, PriceAndVolumeOfEachGood)
{
    MoneyEnvironment env;
    TGetAlterDemandInfoDataModuleThread reader;
    reader.GetAlterCombinedDemandInfo(Table({GoodsRow(7, "11,5", "3").text(), GoodsRow(5, "9", "4").text()}),
                                      ServerFormats());
    data::DataSet &ds = reader.cdsAlterCombinedDemandsThread;
    ASSERT_EQ(ds.recordCount(), 2);
    ds.first();
    EXPECT_EQ(ds.fieldByName("IdGood").asInteger(), 5);
    EXPECT_EQ(ds.fieldByName("NumLot").asInteger(), 2);
    EXPECT_DOUBLE_EQ(ds.fieldByName("CurPrice").asFloat(), 9.0);
    EXPECT_DOUBLE_EQ(ds.fieldByName("LotValue").asFloat(), 4.0);
    EXPECT_TRUE(ds.fieldByName("NameGood").isNull());
    reader.GetAlterCombinedDemandInfo(QString(), ServerFormats());
    EXPECT_TRUE(ds.isEmpty());
}

} // namespace
