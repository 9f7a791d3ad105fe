// The deals screen's readers of the server's tables and the rules the screen applies, without
// widgets or a server.

#include "client/account/ZDDealParties.h"
#include "client/account/ZDDealsDataModule.h"
#include "client/account/ZDGetDealInfoDataModuleThread.h"
#include "client/account/ZDGetDealsDataModuleThread.h"
#include "platform/sys/Exception.h"
#include "tests/account/DealsTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using dealstest::dealRow;
using dealstest::grouped;

namespace {

// Fixture for the tests whose results depend on number formats. Each test gets a new instance, so
// the formats are pinned again for each.
class DealReaders : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared, so keep this one first: the formats
    // are then pinned before tableFormats() runs and before a test body starts.
    dealstest::PinnedFormats formats;
    const zd::Formats table = dealstest::tableFormats();
};

QString text(const data::DataSet &ds, const char *field)
{
    return ds.fieldByName(QLatin1String(field)).asString();
}

// Column 12 decides how a row is read. At 0 the name is joined from columns 7, 15, 16 and 17 and
// Sort comes from column 14; at 1 the name is column 7 alone and Sort comes from column 13. Both
// rows fill columns that their kind must ignore, so a wrong choice shows up in the texts.
TEST_F(DealReaders, DealListRowsByTheKindOfLot)
{
    TGetDealsDataModuleThread dm;
    const QString single = dealRow({{0, "17"},      {1, "5"},        {2, "03/12032024-017"},
                                    {3, "250,5"},   {4, "520"},      {5, "101"},
                                    {6, "310"},     {7, "Пшеница"},  {8, "1001990000"},
                                    {9, "143 275"}, {10, "т"},       {11, "BYN"},
                                    {12, "0"},      {13, "комб."},   {14, "3"},
                                    {15, "озимая"}, {16, "3 класс"}, {17, "насыпью"},
                                    {18, "10%"},    {19, "520,00"},  {20, "x"},
                                    {22, "1"},      {23, "0"}});
    // Column 15 is filled so that the name would read "Комбинированный лот яровая" if the parts
    // were joined here too, and column 14 differs from column 13 so that the source of Sort can be
    // told.
    const QString combined = dealRow({{0, "18"},
                                      {1, "2"},
                                      {5, "abc"},
                                      {7, "Комбинированный лот"},
                                      {12, "1"},
                                      {13, "5; 2"},
                                      {14, "5"},
                                      {15, "яровая"},
                                      {19, "-"}});
    // Lot 5 is passed ahead of lot 2, the reverse of the order expected below, so the order of the
    // answer alone cannot satisfy the checks.
    dm.GetAllDeals(single + u'\n' + combined, table);

    data::DataSet &ds = dm.cdsDealsThread;
    ASSERT_EQ(ds.recordCount(), 2);
    // Kept in lot order: the combined lot 2 first.
    ds.first();
    EXPECT_EQ(text(ds, "NameGood"), QStringLiteral("Комбинированный лот"));
    EXPECT_EQ(text(ds, "Sort"), QStringLiteral("5; 2"));
    EXPECT_EQ(ds.fieldByName("IdTraderBuy").asInteger(), 0); // no number reads as 0
    EXPECT_EQ(text(ds, "GoodPrice"), QStringLiteral("-"));
    ds.next();
    // The four parts are joined with single blanks; in the goods table of the card the same parts
    // are joined with commas.
    EXPECT_EQ(text(ds, "NameGood"), QStringLiteral("Пшеница озимая 3 класс насыпью"));
    EXPECT_EQ(text(ds, "Sort"), QStringLiteral("3"));
    EXPECT_EQ(ds.fieldByName("IdDeal").asInteger(), 17);
    EXPECT_EQ(ds.fieldByName("NumLot").asInteger(), 5);
    EXPECT_EQ(text(ds, "RegNumber"), QStringLiteral("03/12032024-017"));
    // The comma is the decimal separator of the table's formats: "250,5" becomes 250.5.
    EXPECT_DOUBLE_EQ(ds.fieldByName("LotValue").asFloat(), 250.5);
    EXPECT_DOUBLE_EQ(ds.fieldByName("PriceReal").asFloat(), 520);
    EXPECT_DOUBLE_EQ(ds.fieldByName("SumDeal").asFloat(), 0); // "143 275": groups are no number
    EXPECT_EQ(ds.fieldByName("IdTraderSale").asInteger(), 310);
    EXPECT_EQ(text(ds, "EdIzm"), QStringLiteral("т"));
    EXPECT_EQ(text(ds, "Valuta"), QStringLiteral("BYN"));
    EXPECT_EQ(text(ds, "PriceWithAct"), QStringLiteral("10%"));
    // GoodPrice is column 19 kept as text with its decimals, apart from PriceReal, which is column
    // 4 read as a number. The combined row above shows why it has to be text: it holds "-".
    EXPECT_EQ(text(ds, "GoodPrice"), QStringLiteral("520,00"));
    EXPECT_EQ(ds.fieldByName("IS_Trade_Analogues").asInteger(), 1);
    EXPECT_EQ(ds.fieldByName("IS_Group_Analogues").asInteger(), 0);
}

TEST_F(DealReaders, DealListEdgesOfTheAnswer)
{
    TGetDealsDataModuleThread dm;
    // The last row's empty last column is lost in the splitting and still reads as empty.
    QString last = dealRow({{0, "1"}, {1, "1"}, {7, "Рожь"}, {12, "1"}, {23, ""}});
    // Guards the test itself: unless the row really ends in an empty column, the check below would
    // not reach the case of the lost column.
    ASSERT_TRUE(last.endsWith(u'\t'));
    dm.GetAllDeals(dealRow({{0, "2"}, {1, "2"}, {12, "1"}}) + u'\n' + last, table);
    ASSERT_EQ(dm.cdsDealsThread.recordCount(), 2);
    // The row with the empty last column was passed second but has lot 1, so it sorts ahead of lot
    // 2 and is the record read here. Its empty flag gives 0, as other text without a number does.
    EXPECT_EQ(dm.cdsDealsThread.fieldByName("IS_Group_Analogues").asInteger(), 0);

    // Texts are never cut to their declared sizes.
    const QString longName = QString(500, u'Ж');
    const QString longSort = QString(130, u'С');
    // Kind 1 is needed here: with it NameGood is column 7 unchanged and Sort is column 13, so both
    // long texts can be compared whole.
    dm.GetAllDeals(dealRow({{0, "3"}, {7, longName}, {12, "1"}, {13, longSort}, {19, QString(40, u'9')}}),
                   table);
    EXPECT_EQ(text(dm.cdsDealsThread, "NameGood"), longName);
    EXPECT_EQ(text(dm.cdsDealsThread, "Sort"), longSort);
    EXPECT_EQ(text(dm.cdsDealsThread, "GoodPrice").size(), 40);

    // An empty answer empties the list; a row short of a column fails the reading.
    dm.GetAllDeals(QString(), table);
    EXPECT_TRUE(dm.cdsDealsThread.isEmpty());
    // Three columns are too few. Compare the row above whose last column was lost in the
    // splitting: that loss is tolerated, a real shortage is not.
    EXPECT_THROW(dm.GetAllDeals(QStringLiteral("1\t2\t3"), table), zd::Exception);

    // More deals than a session holds: a broken answer, refused before a row is read.
    const QString row = dealRow({{0, "4"}, {1, "4"}, {12, "1"}});
    QStringList rows(TGetDealsDataModuleThread::kMaxDeals + 1, row);
    // Caught by hand instead of with EXPECT_THROW because the message matters too: it must give
    // both the number of rows received and the limit.
    try {
        dm.GetAllDeals(rows.join(u'\n'), table);
        // Without this line the test would pass silently if no exception came.
        ADD_FAILURE() << "an answer of too many deals was taken";
    } catch (const zd::Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Неверный формат ответа сервера: строк в ответе: %1, запрошено не более %2")
                      .arg(TGetDealsDataModuleThread::kMaxDeals + 1)
                      .arg(TGetDealsDataModuleThread::kMaxDeals));
    }
    // One row fewer lands exactly on kMaxDeals, which is still accepted: the limit is inclusive.
    rows.removeLast();
    dm.GetAllDeals(rows.join(u'\n'), table);
    // The rows are identical, so the count also shows that deals with the same id and lot are kept
    // as separate records, not merged.
    EXPECT_EQ(dm.cdsDealsThread.recordCount(), TGetDealsDataModuleThread::kMaxDeals);
}

TEST_F(DealReaders, UnitsOfTheListedDeals)
{
    TGetDealsDataModuleThread dm;
    dm.GetDealUnits(QStringLiteral("168\tт\n166\tкилограмм (кг) нетто"));
    ASSERT_EQ(dm.cdsDealUnitsThread.recordCount(), 2);
    // After loading, the cursor stands on the first record, so the next check reads it without a
    // call of first().
    EXPECT_EQ(dm.cdsDealUnitsThread.recNo(), 1);
    // Unit ids are compared as text, and the units stay in the order of the answer: 168 comes
    // before 166.
    EXPECT_EQ(text(dm.cdsDealUnitsThread, "UnitID"), QStringLiteral("168"));
    dm.cdsDealUnitsThread.last();
    EXPECT_EQ(text(dm.cdsDealUnitsThread, "UnitName"), QStringLiteral("килограмм (кг) нетто"));
    // Each call replaces the previous list, so an empty answer leaves no units behind.
    dm.GetDealUnits(QString());
    EXPECT_TRUE(dm.cdsDealUnitsThread.isEmpty());

    // More units than any list of deals names: a broken answer, refused under the units' own bound.
    QStringList rows(TGetDealsDataModuleThread::kMaxDealUnits + 1, QStringLiteral("168\tт"));
    EXPECT_THROW(dm.GetDealUnits(rows.join(u'\n')), zd::Exception);
    rows.removeLast();
    dm.GetDealUnits(rows.join(u'\n'));
    // The bound is inclusive, and repeated units are counted one by one.
    EXPECT_EQ(dm.cdsDealUnitsThread.recordCount(), TGetDealsDataModuleThread::kMaxDealUnits);
}

// A deal whose values reveal their source. p_SORT and p_COMBINED_SORT differ, to show which one
// the card took; 111 and 222 match no total of the goods, to show whether the record's own amounts
// were replaced. p_ACT_Value is the VAT rate in percent, held as text because it may also be
// words.
TDealInfo sampleDeal()
{
    TDealInfo d;
    d.p_NUM_DEAL = 5017;
    d.p_REG_NUMBER = QStringLiteral("03/12032024-017");
    d.p_NAME_GOOD = QStringLiteral("Пшеница");
    d.p_WOOD = QStringLiteral("озимая");
    d.p_MARKA = QStringLiteral("3 класс");
    d.p_SIZE_GOOD = QStringLiteral("насыпью");
    d.p_SORT = QStringLiteral("3");
    d.p_COMBINED_SORT = QStringLiteral("3; 4");
    d.p_VALUTA = QStringLiteral("BYN");
    d.p_ACT = 3;
    d.p_ACT_Value = QStringLiteral("20");
    d.p_PRICE = 111;
    d.p_SUM_DEAL = 222;
    d.p_ID_GOOD = 70017;
    return d;
}

// Amounts written with a currency's mask have plain blanks between their groups.

// Goods rows: id, price and quantity in the columns the card reads, the name from its parts.
QString goodsRow(const char *id, const char *price, const char *value, const char *name)
{
    // Entries not set below stay empty but still take their place in the joined row, so the later
    // columns keep their numbers.
    QStringList f(32);
    f[0] = QString::fromLatin1(id);
    f[1] = QStringLiteral("0");
    f[2] = QStringLiteral("1001990000");
    f[3] = QStringLiteral("400");
    // Price in column 5 and quantity in column 18 make the cost: 500,25 and 100 give 50 025,00.
    // The 400 in column 3 does not enter it.
    f[5] = QString::fromLatin1(price);
    f[7] = QStringLiteral("3");
    f[8] = QStringLiteral("влажность до 14 %");
    f[9] = QStringLiteral("озимая");
    f[10] = QStringLiteral("3 класс");
    f[18] = QString::fromLatin1(value);
    // The name is Cyrillic in the callers and has to be decoded as UTF-8; the id, price and
    // quantity are plain ASCII, for which Latin-1 is enough.
    f[19] = QString::fromUtf8(name);
    f[25] = QStringLiteral("насыпью");
    return f.join(u'\t');
}

// GetDealInfo has to run first: it makes the single card record, whose totals GetCombinedDeals
// then overwrites with sums over the goods. The VAT rate also comes from that record, as the goods
// rows are the same whatever the rate.
TEST_F(DealReaders, CardFromTheRecordCompletedByTheGoods)
{
    TGetDealInfoDataModuleThread dm;
    TDealInfo d = sampleDeal();
    d.p_WOOD = QString(80, u'Д'); // longer than the worker's own field once was
    dm.GetDealInfo(d);
    data::DataSet &card = dm.cdsDealInfoThread;
    ASSERT_EQ(card.recordCount(), 1);
    EXPECT_EQ(text(card, "NameGood"),
              QStringLiteral("Пшеница ") + QString(80, u'Д') + QStringLiteral(" 3 класс насыпью"));
    // p_COMBINED_LOT was left at its default, so the card takes p_SORT and not "3; 4".
    EXPECT_EQ(text(card, "Sort"), QStringLiteral("3"));
    EXPECT_EQ(text(card, "Wood").size(), 80);

    // Two goods: 100 t at 500.25 and 60.5 t at 390.10, VAT 20 %.
    dm.GetCombinedDeals(goodsRow("1", "500,25", "100", "Пшеница") + u'\n' +
                            goodsRow("2", "390,1", "60,5", "Овёс"),
                        0.5, 111, table);
    data::DataSet &goods = dm.cdsCombinedDealsThread;
    ASSERT_EQ(goods.recordCount(), 2);
    EXPECT_EQ(goods.recNo(), 1);
    EXPECT_EQ(goods.fieldByName("NumLot").asInteger(), 1);
    EXPECT_EQ(text(goods, "NameGood"), QStringLiteral("Пшеница, озимая, 3 класс, насыпью"));
    EXPECT_EQ(text(goods, "SumAct"), QStringLiteral("10 005,00")); // 50 025.00 * 20 %
    // Cost plus VAT of the first good: 50 025.00 + 10 005.00.
    EXPECT_EQ(text(goods, "CostWithAct"), QStringLiteral("60 030,00"));
    goods.next();
    EXPECT_EQ(goods.fieldByName("NumLot").asInteger(), 2);
    EXPECT_EQ(text(goods, "SumAct"), QStringLiteral("4 720,21")); // 23 601.05 * 20 % = 4 720.21
    EXPECT_EQ(text(goods, "CostWithAct"), QStringLiteral("28 321,26"));
    // The goods' costs without VAT, 50 025.00 + 23 601.05, replace the record's 111.
    EXPECT_DOUBLE_EQ(card.fieldByName("PriceReal").asFloat(), 73626.05);
    // VAT summed over the goods: 10 005.00 + 4 720.21.
    EXPECT_EQ(text(card, "SumAct"), QStringLiteral("14 725,21"));
    // Both totals together, 73 626.05 + 14 725.21, replace the record's 222.
    EXPECT_DOUBLE_EQ(card.fieldByName("SumDeal").asFloat(), 88351.26);
}

// Two ways to have no VAT total, which must stay distinguishable: a rate that is words gives "-",
// while a deal without goods leaves the field null.
TEST_F(DealReaders, CardOfACombinedLotWithoutAVatRateOrWithoutGoods)
{
    TGetDealInfoDataModuleThread dm;
    TDealInfo d = sampleDeal();
    d.p_COMBINED_LOT = 1;
    d.p_ACT_Value = QStringLiteral("Без НДС");
    dm.GetDealInfo(d);
    // For a combined lot the parts of the name are left out although the record has them, the same
    // rule as in the list of deals.
    EXPECT_EQ(text(dm.cdsDealInfoThread, "NameGood"), QStringLiteral("Пшеница"));
    EXPECT_EQ(text(dm.cdsDealInfoThread, "Sort"), QStringLiteral("3; 4"));
    dm.GetCombinedDeals(goodsRow("1", "10", "3", "Пшеница"), 0, 0, table);
    EXPECT_EQ(text(dm.cdsDealInfoThread, "SumAct"), QStringLiteral("-"));
    EXPECT_EQ(text(dm.cdsCombinedDealsThread, "SumAct"), QStringLiteral("-"));
    // With no numeric rate nothing is added to the cost: 10 * 3 = 30.
    EXPECT_DOUBLE_EQ(dm.cdsDealInfoThread.fieldByName("SumDeal").asFloat(), 30);

    // No goods: the record's own values stay and the VAT total stays empty.
    dm.GetDealInfo(sampleDeal());
    // The same module is used again on purpose: the "-" and the 30 of the first deal must not
    // remain in the new card.
    dm.GetCombinedDeals(QString(), 0, 0, table);
    EXPECT_TRUE(dm.cdsCombinedDealsThread.isEmpty());
    EXPECT_DOUBLE_EQ(dm.cdsDealInfoThread.fieldByName("PriceReal").asFloat(), 111);
    EXPECT_DOUBLE_EQ(dm.cdsDealInfoThread.fieldByName("SumDeal").asFloat(), 222);
    EXPECT_TRUE(dm.cdsDealInfoThread.fieldByName("SumAct").isNull());
}

// The first column tells whom a row describes: 1 the buyer, 2 the seller, 3 the buyer's client, 5
// and 6 the subdivisions of buyer and seller. Kinds 0 and 7 are passed over. The rows may come in
// any order, and a subdivision's row has its text in the second column, with or without a trailing
// tab.
TEST(DealParties, KindsOfTheFirmsAndTradersTexts)
{
    const QString firms = QStringLiteral("2\t190000567\tОАО «Нива-Агро»\n"
                                         "1\t190000111\tООО «Старое»\n"
                                         "1\t190000111\tООО «Зернотрейд»\n" // the last of a kind counts
                                         "3\t100234\tООО «Агро-Запад»\n"
                                         "5\tФилиал в г. Бресте\n"
                                         "0\tпрочее\tпрочее\n"
                                         "7\tпрочее\tпрочее\n"
                                         "6\tЦех №2\t");
    const QString traders = QStringLiteral("2\tКовалёва А. В.\tТ-0310\n1\tИванов С. П.\tТ-0101");
    const TDealParties p = ReadDealParties(firms, traders);
    EXPECT_EQ(p.Buyer.RegNumber, QStringLiteral("190000111"));
    EXPECT_EQ(p.Buyer.Information, QStringLiteral("ООО «Зернотрейд»"));
    EXPECT_EQ(p.Buyer.ClientRegNumber, QStringLiteral("100234"));
    EXPECT_EQ(p.Buyer.ClientInformation, QStringLiteral("ООО «Агро-Запад»"));
    EXPECT_EQ(p.Buyer.Subdivision, QStringLiteral("Филиал в г. Бресте"));
    // Name and code are joined by a comma and two blanks.
    EXPECT_EQ(p.Buyer.Trader, QStringLiteral("Иванов С. П.,  Т-0101"));
    EXPECT_EQ(p.Seller.RegNumber, QStringLiteral("190000567"));
    // No row describes the seller's client, so its fields stay empty and nothing is thrown.
    EXPECT_EQ(p.Seller.ClientRegNumber, QString());
    EXPECT_EQ(p.Seller.Subdivision, QStringLiteral("Цех №2"));
    EXPECT_EQ(p.Seller.Trader, QStringLiteral("Ковалёва А. В.,  Т-0310"));

    EXPECT_EQ(ReadDealParties(QString(), QString()).Buyer.Trader, QString());
    // A firm's row needs its third column, unlike a subdivision's, and a trader's row needs the
    // code; a shorter one fails the whole reading.
    EXPECT_THROW(ReadDealParties(QStringLiteral("1\t190000111"), QString()), zd::Exception);
    EXPECT_THROW(ReadDealParties(QString(), QStringLiteral("2\tКовалёва")), zd::Exception);
}

TEST(DealRules, FiltersAndRequestTypes)
{
    TTraderHeader buyer;
    buyer.ID_Naprav = 1;
    TTraderHeader seller;
    seller.ID_Naprav = 2;
    TSessionData address;
    address.s_IsAddressDeals = 1;
    address.s_NameSession = QStringLiteral("Закупка молока и молочной продукции");
    // Writes each item as "text=value", so that one comparison covers the texts, the values and
    // their order.
    const auto texts = [](const std::vector<TDealFilterItem> &items) {
        QStringList t;
        for (const TDealFilterItem &i : items)
            t << i.Text + u'=' + QString::number(i.Value);
        return t;
    };
    const QStringList ordinary{QStringLiteral("Все=0"), QStringLiteral("Свои=1"),
                               QStringLiteral("За государственные средства=2")};
    // The short list needs three things at once: a session of address deals, this session name and
    // a buyer. Each of the three checks that follow changes one of them and gets the ordinary list
    // back.
    EXPECT_EQ(texts(DealFilterItems(address, buyer)),
              (QStringList{QStringLiteral("Свои=1"), QStringLiteral("Свои за государственные средства=4")}));
    EXPECT_EQ(texts(DealFilterItems(address, seller)), ordinary);
    TSessionData other = address;
    other.s_NameSession = QStringLiteral("Зерновые");
    EXPECT_EQ(texts(DealFilterItems(other, buyer)), ordinary);
    other = address;
    other.s_IsAddressDeals = 0;
    EXPECT_EQ(texts(DealFilterItems(other, buyer)), ordinary);
    EXPECT_EQ(texts(DealAnalogFilterItems()),
              (QStringList{QStringLiteral("Все=1"), QStringLiteral("Изменен товар=2")}));

    // When the analogue filter is shown, the type is analog * 10 + filter, so 2 and 4 give 24.
    // When it is hidden, its value is ignored and the type is the filter alone: filter 1 with
    // analog 2 gives 1.
    struct Case
    {
        int filter, analog;
        bool shown;
        int type;
    };
    for (const Case c :
         {Case{0, 1, true, 10}, Case{1, 1, true, 11}, Case{2, 1, true, 12}, Case{4, 1, true, 14},
          Case{0, 2, true, 20}, Case{1, 2, true, 21}, Case{2, 2, true, 22}, Case{4, 2, true, 24},
          Case{1, 2, false, 1}, Case{4, 1, false, 4}})
        EXPECT_EQ(DealsRequestType(c.filter, c.shown, c.analog), c.type) << c.filter << " " << c.analog;

    // With 4 as the first argument the second one decides between Shown and Unchanged. Unchanged
    // is a result of its own, distinct from Hidden.
    EXPECT_EQ(AnalogFilterShown(4, 1), TAnalogFilterShown::Shown);
    EXPECT_EQ(AnalogFilterShown(4, 0), TAnalogFilterShown::Unchanged);
    EXPECT_EQ(AnalogFilterShown(0, 1), TAnalogFilterShown::Hidden);
    EXPECT_EQ(AnalogFilterShown(7, 0), TAnalogFilterShown::Hidden);
}

// With the flag set the currency is BYN and the text passed is ignored; otherwise that text is
// written after the amount. Amounts are rounded to two decimals, so 1234567.891 ends in ,89. ATS
// gets two decimals here as well, though the deal report writes its prices without any.
TEST_F(DealReaders, TotalsTextByTheChosenCurrency)
{
    EXPECT_EQ(DealsSumText(1234567.891, true, QStringLiteral("Валюта сделки")),
              grouped("1 234 567,89") + QStringLiteral(" BYN"));
    EXPECT_EQ(DealsSumText(-5, false, QStringLiteral("RUB")), QStringLiteral("-5,00 RUB"));
    EXPECT_EQ(DealsSumText(0, false, QStringLiteral("ATS")), QStringLiteral("0,00 ATS"));
}

TEST(DealRules, OwnRowsAndTheReportsReach)
{
    // The three headers are the same trader, 101, and differ only in direction: 1 buys, 2 sells, 0
    // is neither.
    const TTraderHeader buyer{101, 11, 1, 8812, 3, 1, QString()};
    const TTraderHeader seller{101, 11, 2, 8812, 3, 1, QString()};
    const TTraderHeader other{101, 11, 0, 8812, 3, 1, QString()};
    // A default QVariant is null and stands for a deal whose trader on that side is unknown.
    const QVariant me(101), him(205), none;
    struct Case
    {
        const TTraderHeader *header;
        QVariant buy, sale;
        bool focused;
        TDealRowLook look;
    };
    // A buyer's own rows are matched by the buying trader and a seller's by the selling one, so
    // the same pair is Own for one and Normal for the other. A null on either side makes the row
    // Normal even when focused, which the case of the buyer with none and me pins.
    const Case cases[] = {
        {&buyer, me, him, false, TDealRowLook::Own},      {&buyer, me, him, true, TDealRowLook::OwnFocused},
        {&buyer, him, me, false, TDealRowLook::Normal},   {&buyer, him, me, true, TDealRowLook::Focused},
        {&seller, him, me, false, TDealRowLook::Own},     {&seller, me, him, true, TDealRowLook::Focused},
        {&other, me, him, false, TDealRowLook::Own},      {&buyer, none, me, true, TDealRowLook::Normal},
        {&seller, me, none, false, TDealRowLook::Normal},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DealRowLook(c.buy, c.sale, *c.header, c.focused), c.look)
            << c.header->ID_Naprav << " " << c.buy.toInt() << " " << c.sale.toInt() << " " << c.focused;

    EXPECT_TRUE(TDealsDataModule::DealConcernsTrader(101, 205, buyer));
    EXPECT_FALSE(TDealsDataModule::DealConcernsTrader(205, 101, buyer));
    EXPECT_TRUE(TDealsDataModule::DealConcernsTrader(205, 101, seller));
    EXPECT_FALSE(TDealsDataModule::DealConcernsTrader(101, 205, seller));
    // For a trader who neither buys nor sells a deal counts even when both of its traders are
    // somebody else; for the other two directions the id on their own side must match.
    EXPECT_TRUE(TDealsDataModule::DealConcernsTrader(205, 310, other));
}

} // namespace
