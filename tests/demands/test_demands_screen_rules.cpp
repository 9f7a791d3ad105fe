// The demands screen's rules without widgets: filter items, paging texts, the period layout,
// row looks, the search fields, the destination lists and the order of the send checks.
#include "client/demands/ZDDemandsScreenRules.h"
#include "platform/sys/Exception.h"
#include "tests/demands/DemandTestSupport.h"

#include <gtest/gtest.h>

using namespace demands_screen;

namespace {

// An item's second value is the filter number, and it isn't the item's position: "Наблюдаемые" is
// third in the first list and fourth in the second, yet is 5 in both. Whole lists are compared, so
// a changed order fails as well as a changed number.
TEST(DemandsScreenRules, FilterItemsCarryTheirNumbers)
{
    using L = QList<TFilterItem>;
    EXPECT_EQ(DemandFilterItems(1, 0), (L{{QStringLiteral("Все"), 0},
                                          {QStringLiteral("Свои на покупку"), 2},
                                          {QStringLiteral("Наблюдаемые"), 5},
                                          {QStringLiteral("Сделано в Беларуси"), 10}}));
    EXPECT_EQ(DemandFilterItems(2, 4), (L{{QStringLiteral("Все"), 0},
                                          {QStringLiteral("Свои на продажу"), 1},
                                          {QStringLiteral("За государственные средства"), 4},
                                          {QStringLiteral("Наблюдаемые"), 5},
                                          {QStringLiteral("Сделано в Беларуси"), 10}}));
    // The address list has a number range of its own. Its "Все" is 6 where the other lists use 0,
    // so a caption alone doesn't identify a filter.
    EXPECT_EQ(AddressFilterItems().constFirst(), (TFilterItem{QStringLiteral("Все"), 6}));
    EXPECT_EQ(AddressFilterItems().constLast(), (TFilterItem{QStringLiteral("Не рассмотрены"), 9}));
    EXPECT_EQ(AnalogFilterItems(), (L{{QStringLiteral("Все"), 0}, {QStringLiteral("Аналоги"), 1}}));
    EXPECT_EQ(OrderItems().size(), 5);
}

// Three rules meet here. The text starts at (page - 1) * size + 1 and ends after the rows shown,
// so page 3 of size 20 with 5 rows reads 41-45. One row gives a single number, no rows give "0".
// In these cases the first flag is true from page 2 on, and the second while page * size is below
// the case's first number: 2 * 20 < 45, but 3 * 20 isn't.
TEST(DemandsScreenRules, PagingTextsAndButtons)
{
    struct Case
    {
        int N, R, P, S;
        TPaging expected;
    };
    for (const Case &c : {
             Case{45, 20, 1, 20, {QStringLiteral("1-20"), false, true}},
             Case{45, 20, 2, 20, {QStringLiteral("21-40"), true, true}},
             Case{45, 5, 3, 20, {QStringLiteral("41-45"), true, false}},
             Case{0, 0, 1, 20, {QStringLiteral("0"), false, false}},
             Case{1, 1, 1, 20, {QStringLiteral("1"), false, false}},
             Case{20, 20, 1, 20, {QStringLiteral("1-20"), false, false}},
             // The range names the rows shown, whatever the total says.
             Case{999999, 25, 2, 35, {QStringLiteral("36-60"), true, true}},
             Case{999999, 0, 3, 35, {QStringLiteral("0"), true, true}},
             Case{-46, 35, 1, 35, {QStringLiteral("1-35"), false, false}},
             Case{0, 35, 1, 35, {QStringLiteral("1-35"), false, false}},
             Case{45, 12, 0, 20, {QStringLiteral("1-12"), false, true}}, // a cleared list's page 0
         }) {
        EXPECT_EQ(Paging(c.N, c.R, c.P, c.S), c.expected) << c.N << " " << c.P;
    }
    // A started page counts as a whole one: 45 rows at 20 a page need 3.
    EXPECT_EQ(PageCount(45, 20), 3);
    EXPECT_EQ(PageCount(0, 20), 0);
    EXPECT_EQ(PageCount(5, 0), 5); // the page size is at least 1
    // The largest 32-bit total guards the rounding up. 2147483647 / 35 leaves a remainder of 22
    // after 61356675 pages, hence one more, while adding 34 to the total before dividing would
    // overflow a 32-bit integer.
    EXPECT_EQ(PageCount(2147483647, 35), 61356676);

    // The page that holds the focused lot when the grid holds another number of rows.
    const struct
    {
        // The expected page follows from the row's place in the whole list, (frame - 1) * oldSize
        // + row. Row 1 of page 3 at size 20 is row 41, which falls on page 2 at size 21, while row
        // 60 stays on page 3. With row 0 the current page is kept: the same sum would give row 30
        // and page 3 instead of 4.
        const char *what;
        std::int32_t frame, oldSize, row, newSize, page;
    } moves[] = {
        {"the last row that still fits, the same size", 2, 20, 20, 20, 2},
        {"the last row of page 1, one row fewer", 1, 20, 20, 19, 2},
        {"the row before it, one row fewer", 1, 20, 19, 19, 1},
        {"the first row of page 3, one row more", 3, 20, 1, 21, 2},
        {"the last row of page 3, one row more", 3, 20, 20, 21, 3},
        {"page 2 whole on page 1 of twice the size", 2, 10, 10, 20, 1},
        {"no page size yet", 1, 0, 1, 23, 1},
        {"no row", 4, 10, 0, 10, 4},
    };
    for (const auto &m : moves)
        EXPECT_EQ(PageHoldingRow(m.frame, m.oldSize, m.row, m.newSize), m.page) << m.what;
}

// A layout member can be true, false or unset, and unset means the control stays as it is.
// Comparing with true or false therefore also fails on an unset member, so a button that must be
// switched can't pass by being left alone.
TEST(DemandsScreenRules, PeriodLayoutByDirectionAndType)
{
    using A = TPeriodLayout::Analog;
    const TPeriodLayout buyer2 = PeriodLayout(1, 2, 0);
    EXPECT_EQ(buyer2.btnAddDemand, true);
    EXPECT_EQ(buyer2.btnAddAlterDemand, true);
    EXPECT_EQ(buyer2.btnCrossDemand, true);
    EXPECT_EQ(buyer2.btnEditDemand, false);
    EXPECT_FALSE(buyer2.cxBtnDelAlter.has_value()); // unchanged
    EXPECT_EQ(buyer2.analog, A::OpenView);
    EXPECT_EQ(buyer2.priceColumns, true);
    // N: shown unless the session is "no organiser".
    EXPECT_EQ(PeriodLayout(1, 2, 1).btnAddDemand, false);
    // With the same third argument of 1, type 1 hides the price columns and type 4 shows them, so
    // that argument doesn't decide them by itself.
    EXPECT_EQ(PeriodLayout(1, 1, 1).priceColumns, false);
    EXPECT_EQ(PeriodLayout(1, 4, 1).priceColumns, true);

    const TPeriodLayout seller1 = PeriodLayout(2, 1, 0);
    EXPECT_EQ(seller1.btnEditDemand, true);
    EXPECT_EQ(seller1.btnAddDemand, false);
    // The seller's layout has no say about the price columns, unlike the buyer's. Code that
    // applies a layout must not read the unset value as false.
    EXPECT_FALSE(seller1.priceColumns.has_value());
    // The same type 3 gives opposite answers for the two directions, so neither argument alone
    // decides this button.
    EXPECT_EQ(PeriodLayout(2, 3, 0).btnInfoDemand, false);
    EXPECT_EQ(PeriodLayout(1, 3, 0).btnInfoDemand, true);

    const TPeriodLayout addressed = PeriodLayout(1, 5, 0);
    // Type 5 moves several controls together: address mode and the buyer row go on, the observed
    // button and the counter splitter go off.
    EXPECT_EQ(addressed.addressMode, true);
    EXPECT_EQ(addressed.buyerRow, true);
    EXPECT_EQ(addressed.cxBtnObserved, false);
    EXPECT_EQ(addressed.counterSplitter, false);
    EXPECT_EQ(PeriodLayout(2, 2, 0).analog, A::View4);
    EXPECT_EQ(PeriodLayout(1, 1, 0).analog, A::Hide);
    // Any other direction changes nothing.
    const TPeriodLayout none = PeriodLayout(0, 2, 0);
    EXPECT_FALSE(none.btnAddDemand.has_value());
    EXPECT_FALSE(none.addressMode.has_value());
}

TEST(DemandsScreenRules, RowLooksWithTheFocusedRowPaintedOver)
{
    const TScreenStyles s;
    // Gives 0 for no style and 1 for a style without a background. Neither equals a colour
    // expected below, so a failure tells the two apart by the printed value.
    const auto bg = [](const std::optional<data::CellStyle> &st) {
        return st ? st->background.value_or(1) : 0u;
    };
    // Background colours as the Part's TColor values (0x00BBGGRR).
    EXPECT_EQ(bg(RowStyle(s, {true, false}, false)), 15658734u); // 238, 238, 238
    EXPECT_EQ(RowStyle(s, {true, false}, false)->foreground, data::tcolorFromRgb(46, 119, 28));
    // Both flags together have their own text colour, not the 46, 119, 28 of the first flag alone.
    EXPECT_EQ(RowStyle(s, {true, true}, false)->foreground, data::tcolorFromRgb(64, 64, 192));
    EXPECT_EQ(bg(RowStyle(s, {false, true}, false)), data::tcolorFromRgb(192, 192, 192));
    // With neither flag set and no focus there is no style at all, rather than a style with
    // default colours. The same row under focus does get one, white on 10, 36, 106.
    EXPECT_FALSE(RowStyle(s, {false, false}, false).has_value());
    EXPECT_EQ(RowStyle(s, {true, false}, true)->foreground, data::tcolorFromRgb(255, 255, 128));
    EXPECT_EQ(RowStyle(s, {false, true}, true)->foreground, data::tcolorFromRgb(192, 192, 255));
    EXPECT_EQ(RowStyle(s, {false, false}, true)->foreground, data::tcolorFromRgb(255, 255, 255));
    EXPECT_EQ(bg(RowStyle(s, {false, false}, true)), data::tcolorFromRgb(10, 36, 106));
    // Without both fields the focused row keeps its own look.
    EXPECT_EQ(RowStyle(s, {true, false, false}, true)->foreground, data::tcolorFromRgb(46, 119, 28));
    EXPECT_EQ(s.cxStyleCorrected.background, data::tcolorFromRgb(255, 202, 176));
}

TEST(DemandsScreenRules, SearchFieldsThatDoNotFitTheirTypeAreAMessage)
{
    // The eight texts are positional: the lot number is at 0, the name at 1, the lot value at 6
    // and the price at 7. The value is typed with a decimal comma, so "12,5" must come out as
    // 12.5.
    const TSearch s = ParseSearch({QStringLiteral("103"),
                                   QStringLiteral("Пшен"),
                                   {},
                                   {},
                                   {},
                                   {},
                                   QStringLiteral("12,5"),
                                   QStringLiteral("430")});
    EXPECT_EQ(s.numLot, 103);
    EXPECT_EQ(s.name, QStringLiteral("Пшен"));
    EXPECT_DOUBLE_EQ(s.lotValue, 12.5);
    EXPECT_DOUBLE_EQ(s.price, 430);
    // Blank fields are no error; the numeric ones become 0.
    const TSearch empty = ParseSearch({});
    EXPECT_EQ(empty.numLot, 0);
    EXPECT_EQ(empty.price, 0);
    // Fills one field and leaves the rest blank, so that field alone can cause the refusal. The
    // numbers are the positions used in the initialiser above; whatever isn't 0 or 6 goes to the
    // price.
    const auto input = [](int field, const QString &text) {
        TSearchInput in;
        (field == 0 ? in.numLot : field == 6 ? in.lotValue : in.price) = text;
        return in;
    };
    // Each text fails in a different way: too large for a 32-bit number, a letter after a digit,
    // more than one separator, and a separator without digits.
    for (const TSearchInput &bad : {input(0, QStringLiteral("99999999999")), input(0, QStringLiteral("1a")),
                                    input(6, QStringLiteral("1,2,3")), input(7, QStringLiteral(","))}) {
        try {
            ParseSearch(bad);
            // Reached when nothing was thrown. ADD_FAILURE doesn't leave the loop, so the
            // remaining inputs are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const zd::Exception &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(DemandsScreenRules, DestinationListsAreTrimmedPairedAndNeverReadOutOfRange)
{
    // Collects the zero-based indexes of the rows whose texts and codes don't pair up.
    std::vector<int> malformed;
    const auto lists =
        DestinationLists({{QStringLiteral(" ст. Брест ; ст. Барановичи "), QStringLiteral("130007; 134002 ")},
                          {QStringLiteral("a;b;c"), QStringLiteral("1;2")},
                          {QStringLiteral("x;y"), QStringLiteral("7;zz")},
                          {QString(), QString()}},
                         &malformed);
    // One list comes back for each input row, even an empty one, so an index into the result still
    // names its row. The size checks are ASSERTs because the lines after them index into the
    // lists.
    ASSERT_EQ(lists.size(), 4u);
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].text, QStringLiteral("ст. Брест"));
    EXPECT_EQ(lists[0][1].text, QStringLiteral("ст. Барановичи"));
    EXPECT_EQ(lists[0][1].code, 134002);
    EXPECT_EQ(lists[1].size(), 2u); // up to the shorter list
    ASSERT_EQ(lists[2].size(), 1u); // the bad code left out
    EXPECT_EQ(lists[2][0].code, 7);
    EXPECT_TRUE(lists[3].empty());
    // Row 1 has three names for two codes and row 2 has the code "zz". Row 3 is reported too,
    // although both its texts are merely empty. The stray spaces of row 0 don't count.
    EXPECT_EQ(malformed, (std::vector<int>{1, 2, 3}));
}

TEST(DemandsScreenRules, SendChecksRunInOrderWithTheirTexts)
{
    // A set of facts that passes the checks, from which each case departs. The callbacks are left
    // alone here, and "view 1 sends" relies on that counting as consent.
    TSendFacts base;
    base.periodState = 3;
    base.lotValue = 10;
    base.cost = 100;
    base.priceOffer = 500;
    base.oldPrice = 500;
    base.idClient = QStringLiteral("100234");
    struct Case
    {
        const char *what;
        std::function<void(TSendFacts &)> change;
        QString refusal;
        TSendAction action;
    };
    int changedAsked = 0;
    const std::vector<Case> cases{
        {"inactive period",
         [](TSendFacts &f) {
             f.view = 1;
             f.periodState = 2;
         },
         QStringLiteral("Период не активен"), TSendAction::None},
        {"view 1 volume",
         [](TSendFacts &f) {
             f.view = 1;
             // Volume and cost are both wrong, and the volume's text is expected: this fixes which
             // is checked first.
             f.lotValue = 0;
             f.cost = 0;
         },
         QStringLiteral("Объем лота не может быть отрицательным либо нулевым"), TSendAction::None},
        {"view 1 cost",
         [](TSendFacts &f) {
             f.view = 1;
             f.cost = -1;
         },
         QStringLiteral("Стоимость лота не может быть отрицательной либо нулевой"), TSendAction::None},
        {"view 1 unchanged",
         [&](TSendFacts &f) {
             f.view = 1;
             // Records its argument, so the check after the loop proves that the question was
             // asked, and with 1.
             f.checkDemandBeforAdd = [&](int b) {
                 changedAsked = b;
                 return false;
             };
         },
         QStringLiteral("Данные не изменились, заявка не принята"), TSendAction::None},
        {"view 1 goods",
         [](TSendFacts &f) {
             f.view = 1;
             f.checkLotValueByGoods = [](const data::FieldKey &field, const QString &caption, QString &m) {
                 // The refusal is the text the callback writes, built from the field it was given,
                 // so the expected string also shows which field's failure is reported.
                 m = QString(field.name()) + u' ' + caption;
                 return false;
             };
         },
         QStringLiteral("CurPrice Текущая цена"), TSendAction::None},
        {"view 1 sends", [](TSendFacts &f) { f.view = 1; }, {}, TSendAction::Correction},
        {"view 2 client",
         [](TSendFacts &f) {
             f.view = 2;
             f.idClient.clear();
             // The price of 1 is far below 500 as well, so the client's text proves that the
             // client is checked before the price.
             f.priceOffer = 1;
         },
         QStringLiteral("Заполните поле \"Клиент\""), TSendAction::None},
        {"view 2 lower price",
         [](TSendFacts &f) {
             f.view = 2;
             // Just under oldPrice is refused, while 500 against 500 goes through in the equal
             // price case below.
             f.priceOffer = 499.99;
         },
         QStringLiteral("Цена должна быть больше текущей"), TSendAction::None},
        {"view 2 destinations",
         [](TSendFacts &f) {
             f.view = 2;
             f.needsDestinations = true;
             f.everyRowHasDestination = false;
         },
         QStringLiteral("Необходимо заполнить поле \"Место назначения\""), TSendAction::None},
        {"view 2 equal price sends", [](TSendFacts &f) { f.view = 2; }, {}, TSendAction::Demand},
        {"view 2 type 4 higher",
         [](TSendFacts &f) {
             f.view = 2;
             f.sessionType = 4;
             // Type 4 turns the comparison round: here 501 against 500 is refused as too high. The
             // next case sends the same 501 once baseActValue holds a number.
             f.priceOffer = 501;
         },
         QStringLiteral("Цена должна быть меньше текущей"), TSendAction::None},
        {"view 2 type 4 numeric base VAT",
         [](TSendFacts &f) {
             f.view = 2;
             f.sessionType = 4;
             f.priceOffer = 501;
             f.baseActValue = QStringLiteral("20");
         },
         {},
         TSendAction::Demand},
        {"view 2 type 7",
         [](TSendFacts &f) {
             f.view = 2;
             // Nothing is sent and no text is given, so a caller can't take a missing refusal as
             // permission to send; it has to look at the action.
             f.sessionType = 7;
         },
         {},
         TSendAction::None},
        {"view 3 offer",
         [](TSendFacts &f) {
             f.view = 3;
             f.priceOffer = 0;
         },
         QStringLiteral("Цена предложения не может быть отрицательной либо нулевой"), TSendAction::None},
        {"view 3 incomplete",
         [](TSendFacts &f) {
             f.view = 3;
             f.chechDemandOnNull = [] { return false; };
         },
         QStringLiteral("Поля должны быть заполнеными"), TSendAction::None},
        {"view 3 no organiser skips",
         [](TSendFacts &f) {
             f.view = 3;
             f.noOrg = 1;
             // Both callbacks would refuse, yet the counter demand goes out: with noOrg set to 1
             // their answers have no effect in view 3.
             f.chechDemandOnNull = [] { return false; };
             f.checkDemandBeforAdd = [](int) { return false; };
         },
         {},
         TSendAction::Counter},
        {"view 4", [](TSendFacts &f) { f.view = 4; }, {}, TSendAction::None},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so one case's changes can't reach the next.
        TSendFacts f = base;
        c.change(f);
        const TSendDecision d = CheckSend(f);
        // A missing refusal is compared as an empty string, which is why the sending cases can
        // give {} as their text.
        EXPECT_EQ(d.refusal.value_or(QString()), c.refusal) << c.what;
        EXPECT_EQ(d.action, c.action) << c.what;
    }
    EXPECT_EQ(changedAsked, 1);
}

TEST(DemandsScreenRules, AnalogueGoodRewritesItsCodeAndPacking)
{
    // The arguments are the text, the old and new code, then the old and new packing. The code
    // stands in the text twice, and both places must change.
    EXPECT_EQ(RewriteAddInformation(QStringLiteral("Код ТНВЭД: 1001 и Упаковка: мешки; Код ТНВЭД: 1001"),
                                    QStringLiteral("1001"), QStringLiteral("1003"), QStringLiteral("мешки"),
                                    QStringLiteral("насыпью")),
              QStringLiteral("Код ТНВЭД: 1003 и Упаковка: насыпью; Код ТНВЭД: 1003"));
}

} // namespace
