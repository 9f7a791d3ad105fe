// The demands screen against the simulator's demand world, headless: the list with its filters,
// search, sort, display currency and paging, the period layout, row looks, the error routing,
// the card panel's views and sending from them.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/UCargoThirdPeriod.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDPaymentConditions.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumericEdit.h"
#include "platform/ui/PanelButton.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandFormsFixture.h"
#include "tests/demands/DemandScreenFixture.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TextFit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// Each test drives the real frame with its data module against the simulator. Init loads the
// reference rows and the first page; then a test moves the list's cursor or works a button, waits
// until the requests and workers rest, and compares three places: the widgets, the module's
// datasets and the parameters the server logged. Period and session values in the global module
// are changed directly and take effect on the layout when WM_REFRESH_DATA is sent, so a test that
// changes them has to send it.
class DemandsScreen : public demandtest::ScreenFixture<TDemandsFrame, TDemandsDataModule>
{
protected:
    DemandsScreen() : ScreenFixture(Grain()) {}

    static ScreenSetup Grain()
    {
        ScreenSetup s;
        s.periodType = 2;
        // These rows stand in for reference data that the screen looks up by code: code 000 is the
        // demand's own currency, the VAT value -1 means no VAT as opposed to a rate of 20, and the
        // FCA row supplies the prefix of a delivery text.
        s.references = [](TGlobalDataModule &global) {
            Add(global.cdsValuta,
                {{"CodeVal", QStringLiteral("000")}, {"NameVal", QStringLiteral("Валюта заявки")}});
            Add(global.cdsValuta, {{"CodeVal", QStringLiteral("933")}, {"NameVal", QStringLiteral("BYN")}});
            Add(global.cdsAct, {{"ID", 3}, {"Value", 20.0}, {"StrValue", QStringLiteral("20")}});
            Add(global.cdsAct, {{"ID", 4}, {"Value", -1.0}, {"StrValue", QStringLiteral("Без НДС")}});
            Add(global.cdsTraderClients,
                {{"CodeClient", QStringLiteral("100234")}, {"NameClient", QStringLiteral("ОАО Зерно")}});
            Add(global.cdsClientBranches, {{"CodeClient", QStringLiteral("100234")},
                                           {"BranchID", 111},
                                           {"BranchName", QStringLiteral("Филиал 1")}});
            Add(global.cdsUslPost, {{"IdUslPost", QStringLiteral("1")}, {"IdEng", QStringLiteral("FCA")}});
            // Both cursors are put on the first row once the lists are filled, so currency 000 and
            // client 100234 are the current ones when the screen starts reading.
            global.cdsValuta.first();
            global.cdsTraderClients.first();
        };
        return s;
    }

    // The frame has no data module until InitialisationFrame has run, so Init must come before any
    // helper that goes through dm().
    TDemandsDataModule &dm() override { return *frame->FDemandsDataModule; }

    // Initialises the screen and waits for the first page.
    void Init()
    {
        frame->InitialisationFrame(Context());
        ASSERT_TRUE(
            zdtest::waitUntil([&] { return dm().FDemandList.FDemandsCount > 0 && !dm().FList.isEmpty(); }));
        // The first page can be followed by more rounds as the filters fill. A test that counts
        // requests takes its starting number after this line, otherwise a late round would be
        // counted as the answer to its own click.
        Settle();
    }

    // Until no list request is on its way: each filter filled at initialisation asks once, and
    // asks that meet a running request make one more round.
    void Settle()
    {
        // The list is at rest when a round of pumping brought no new request and none is running.
        // As soon as anything was asked, at least two rounds are needed, since the first one
        // merely records the total. After 50 rounds the helper returns without reporting a
        // failure, and the test's own checks have to notice.
        std::size_t seen = 0;
        for (int k = 0; k < 50; ++k) {
            zdtest::pump(60);
            const std::size_t now = Asked(kAllOps[0]) + Asked(kAllOps[1]) + Asked(kAllOps[2]);
            if (now == seen && dm().FDemandList.FDemandsIsRunning == 0)
                return;
            seen = now;
        }
    }
    // The filter in force decides which of the three operations a list request uses, so the
    // requests are summed over all of them.
    static inline const QString kAllOps[3] = {QStringLiteral("GetFilterDemandsNew"),
                                              QStringLiteral("GetOwnBuyFilterDemandsNew"),
                                              QStringLiteral("GetOwnFilterDemandsNew")};

    // Waits until `op` was asked `n` times in all and its answer was taken over.
    const sim::LoggedCall Next(const QString &op, std::size_t n)
    {
        // The number is a total since the log was last cleared, not a number of further calls;
        // tests keep a running count and pass it incremented. The log is written when a request
        // reaches the server, so the running flag is needed as well to know that the answer was
        // taken over.
        EXPECT_TRUE(zdtest::waitUntil([&] {
            return server.requests(op).size() >= n && dm().FDemandList.FDemandsIsRunning == 0;
        })) << op.toStdString();
        Settle();
        const auto calls = server.requests(op);
        // The latest call is returned, which after settling may be later than the n-th one. If
        // none came, the failed expectation above is already recorded and an empty call keeps the
        // test from reading past the end.
        return calls.empty() ? sim::LoggedCall{} : calls.back();
    }
    std::size_t Asked(const QString &op) const { return server.requests(op).size(); }
    std::string LastBox() const
    {
        return boxes.shown.empty() ? std::string() : boxes.shown.back().text.toStdString();
    }

    // The cursor is moved in the dataset and the grid follows it. Record numbers start at 1 and
    // grid rows at 0, hence the difference of one. ClickLot goes the other way, from the mouse to
    // the dataset.
    void FocusLot(int numLot)
    {
        ASSERT_TRUE(dm().FList.locate(QStringLiteral("NumLot"), {numLot}));
        ASSERT_TRUE(
            zdtest::waitUntil([&] { return Grid("GridDemands")->currentRow() == dm().FList.recNo() - 1; }));
    }
    // A click on the lot's row of the list, as the trader makes it.
    void ClickLot(int numLot)
    {
        ui::DataGridView *grid = Grid("GridDemands");
        const int row = dm().FList.find(QStringLiteral("NumLot"), {numLot});
        ASSERT_GE(row, 0) << numLot;
        const int column = grid->column(QStringLiteral("GridDemandsDBTableView1NumLot"))->index();
        const QPoint at = grid->visualRect(grid->dataModel()->index(row, column)).center();
        // A click sent to a point outside the viewport reaches no row, and the wait below would
        // then run out without saying why. A lot used here has to be visible without scrolling.
        ASSERT_TRUE(grid->viewport()->rect().contains(at)) << numLot;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(zdtest::waitUntil([&] { return CurrentLot() == numLot; })) << numLot;
    }
    void Click(QPushButton *button)
    {
        // A hidden or disabled button would swallow the click. Checking first makes the test stop
        // at the button's name and not at a later wait.
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // An empty list gives 0, so a waiting condition may call this between pages without reading a
    // field of no row.
    int CurrentLot()
    {
        return dm().FList.isEmpty() ? 0 : dm().FList.fieldByName(QStringLiteral("NumLot")).asInteger();
    }
    // The list's row of a lot is the view's current row and the one shown selected.
    bool ShownCurrent(int numLot)
    {
        // Three things can drift apart and are checked together: the dataset's cursor, the grid's
        // current row and its selection. In Qt a row can be current without being selected.
        const int row = dm().FList.find(QStringLiteral("NumLot"), {numLot});
        return row >= 0 && CurrentLot() == numLot && Grid("GridDemands")->currentRow() == row &&
               Grid("GridDemands")->selectionModel()->isRowSelected(row);
    }
    bool CardOf(int numLot)
    {
        // The worker must be idle and the card filled before the lot number is read; the order of
        // the conditions keeps the field from being read on an empty card.
        return zdtest::waitUntil([&] {
            return dm().FCardFetch.FDemandInfoIsRunning == 0 && !dm().FCard.isEmpty() &&
                   dm().FCard.fieldByName(QStringLiteral("NumLot")).asInteger() == numLot;
        });
    }
    // The lot's card is shown and the workers rest.
    bool CardReady(int numLot)
    {
        // The card is looked at again once all workers rest, because an answer still on its way
        // during the first look could have replaced it.
        return CardOf(numLot) && zdtest::waitUntil([&] { return Idle() && CardOf(numLot); });
    }
    // Until the screen's widgets keep their places: the same geometry on several looks in a row.
    bool LaidOut()
    {
        QList<QRect> last;
        int same = 0;
        // Each look collects the visible widgets' rectangles in the host's coordinates. One look
        // sets the pattern and five equal ones must follow; any change starts the count again.
        return zdtest::waitUntil([&] {
            QList<QRect> now;
            for (const QWidget *w : host.findChildren<QWidget *>())
                if (w->isVisible())
                    now << QRect(w->mapTo(&host, QPoint()), w->size());
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        });
    }
};

// The reference lists the terms dialogs read, for the length of a test.
struct TermsLists
{
    // The terms dialogs read these lists from global variables, so one object of this type must be
    // alive whenever such a dialog opens.
    TermsLists()
    {
        VolumesList = zdtest::PaymentVolumes();
        PaymentMomentsList = zdtest::PaymentMoments();
        PaymentConditionsList = zdtest::PaymentConditions();
        DeliveryMethodsList = zdtest::DeliveryMethods();
        DeliveryTermsList = zdtest::DeliveryTerms();
    }
    // Cleared on the way out, also when an assertion ends the test early, so that no list reaches
    // the next test.
    ~TermsLists()
    {
        VolumesList.clear();
        PaymentMomentsList.clear();
        PaymentConditionsList.clear();
        DeliveryMethodsList.clear();
        DeliveryTermsList.clear();
    }
};

// The operation alone does not name the filter: observed and addressed demands also go through
// this one and differ by v_Flt, whereas the trader's own purchases have an operation of their own.
const QString kAll = QStringLiteral("GetFilterDemandsNew");
const QString kOwnBuy = QStringLiteral("GetOwnBuyFilterDemandsNew");

TEST_F(DemandsScreen, InitialisationFillsTheFiltersAndShowsTheFirstPage)
{
    Init();
    QStringList items;
    const QComboBox *filter = Combo("cbDemandFilter");
    // Text and code are joined so that both are compared in one list. The codes are not positions:
    // the entry at index 1 carries 2, index 2 carries 5 and index 3 carries 10.
    for (int k = 0; k < filter->count(); ++k)
        items << filter->itemText(k) + u'=' + filter->itemData(k).toString();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Все=0"), QStringLiteral("Свои на покупку=2"),
                                  QStringLiteral("Наблюдаемые=5"), QStringLiteral("Сделано в Беларуси=10")}));
    EXPECT_EQ(Combo("cbDemandFilter")->currentText(), QStringLiteral("Все"));
    EXPECT_EQ(Combo("cbDemandFilterAdr")->currentData().toInt(), 6);
    EXPECT_EQ(Combo("cbbOrder")->currentText(), QStringLiteral("Номер лота"));
    EXPECT_EQ(Combo("LCBValutaFiltr")->currentData().toString(), QStringLiteral("000"));
    const sim::LoggedCall last = Next(kAll, 1);
    EXPECT_EQ(last.param(QStringLiteral("v_Frame_Num")).i, 1);
    EXPECT_EQ(last.param(QStringLiteral("v_Flt")).i, 0);
    EXPECT_EQ(last.param(QStringLiteral("v_Size")).i, 20);
    EXPECT_EQ(Label("pCountDemands")->text(), QStringLiteral("12"));
    // Twelve demands fit on one page of 20, so the range ends at the count and neither paging
    // button has anywhere to go.
    EXPECT_EQ(Label("pCurDemands")->text(), QStringLiteral("1-12"));
    EXPECT_FALSE(Button("btnNextLot")->isEnabled());
    EXPECT_FALSE(Button("btnPreviousLot")->isEnabled());
    EXPECT_EQ(Label("lblRefreshTime")->text(), QStringLiteral("12:34:56"));
    EXPECT_TRUE(Control<QWidget>("pMain1ClientInfo")->isHidden());
    EXPECT_FALSE(Button("btnEditDemand")->isVisible());
}

TEST_F(DemandsScreen, PagesThroughFortyFiveDemands)
{
    // The simulator's world holds 12 demands, and 33 more make 45: two full pages and one of five.
    // They are added before Init so that the first page already counts them.
    server.locked([&] {
        const sim::DemandsWorld::Demand base = *server.demands().lot(101);
        // The copies keep everything of lot 101 except what identifies them. Each needs its own
        // demand, lot and good numbers, and the goods inside must carry the same id as idGood,
        // 8500 + k, or the copies would share one good.
        for (int k = 0; k < 33; ++k) {
            sim::DemandsWorld::Demand d = base;
            d.id = 8000 + k;
            d.idGood = 8500 + k;
            d.lotId = d.id;
            d.numLot = 200 + k;
            for (auto &g : d.goods)
                g.id = 8500 + k;
            server.demands().put(d);
        }
    });
    Init();
    EXPECT_EQ(Label("pCountDemands")->text(), QStringLiteral("45"));
    EXPECT_EQ(Label("pCurDemands")->text(), QStringLiteral("1-20"));
    EXPECT_FALSE(Button("btnPreviousLot")->isEnabled());
    ASSERT_TRUE(Button("btnNextLot")->isEnabled());
    // The running count starts after Init has settled. Each click may add one request, and the
    // incremented count makes Next wait for that one and not return the page before.
    std::size_t asked = Asked(kAll);
    Button("btnNextLot")->click();
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 2);
    EXPECT_EQ(Label("pCurDemands")->text(), QStringLiteral("21-40"));
    EXPECT_TRUE(Button("btnPreviousLot")->isEnabled());
    EXPECT_TRUE(Button("btnNextLot")->isEnabled());
    Button("btnNextLot")->click();
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 3);
    // Page 3 starts at 2 x 20 + 1 = 41 and would run to 60, but ends at the 45 demands there are.
    EXPECT_EQ(Label("pCurDemands")->text(), QStringLiteral("41-45"));
    EXPECT_FALSE(Button("btnNextLot")->isEnabled());
    Button("btnPreviousLot")->click();
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 2);

    // After a clear (an error stop) the next refresh asks for the first page again.
    ui::sendMessage(frame, WM_CLEAR_DATA);
    // sendMessage returns after the frame has handled the message, so the emptied labels are read
    // with no wait in between. The refresh below does need one, since its page comes from the
    // server.
    EXPECT_EQ(Label("pCurDemands")->text(), QStringLiteral("0"));
    EXPECT_EQ(Label("pCountDemands")->text(), QStringLiteral("0"));
    EXPECT_FALSE(Button("btnNextLot")->isEnabled());
    ui::sendMessage(frame, WM_REFRESH_DATA);
    EXPECT_TRUE(zdtest::waitUntil([&] { return Label("pCurDemands")->text() == QStringLiteral("1-20"); }));
    EXPECT_EQ(Next(kAll, ++asked).param(QStringLiteral("v_Frame_Num")).i, 1);
}

TEST_F(DemandsScreen, FiltersSearchSortAndCurrencyOnTheWire)
{
    Init();
    std::size_t all = Asked(kAll);
    // Changing the index is enough to send a request. Index 1 carries code 2, and the own
    // purchases are asked by their own operation together with the trader's id.
    Combo("cbDemandFilter")->setCurrentIndex(1); // "Свои на покупку"
    const sim::LoggedCall own = Next(kOwnBuy, 1);
    EXPECT_EQ(own.param(QStringLiteral("v_ID_Trader")).i, 101);
    EXPECT_EQ(own.param(QStringLiteral("v_Flt")).i, 2);
    EXPECT_EQ(own.param(QStringLiteral("v_Frame_Num")).i, 1);
    // The session remembers the position in the list, 1, and not the code 2 that went to the
    // server.
    EXPECT_EQ(global.FSessionState.PendingDemandFilterThirdIndex, 1);

    Combo("cbDemandFilter")->setCurrentIndex(2); // "Наблюдаемые"
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Flt")).i, 5);
    // Back to all demands before the search below, because the filter stays in force and would
    // otherwise decide the operation of every later request.
    Combo("cbDemandFilter")->setCurrentIndex(0);
    Next(kAll, ++all);

    Control<QLineEdit>("meFilterNumLot")->setText(QStringLiteral("103"));
    Control<QLineEdit>("meFilterNameGood")->setText(QStringLiteral("Рожь"));
    // The price is typed with a decimal comma and must reach the server as the number 390.5.
    Control<QLineEdit>("meFilterPrice")->setText(QStringLiteral("390,5"));
    Combo("cbbOrder")->setCurrentIndex(3);
    // The texts, the price and the sort order set above go out together with this click, in one
    // request.
    Button("btnFilterApply")->click();
    sim::LoggedCall search = Next(kAll, ++all);
    EXPECT_EQ(search.param(QStringLiteral("v_Num_Lot")).i, 103);
    EXPECT_EQ(search.param(QStringLiteral("v_Name_Good")).s, QStringLiteral("%Рожь%"));
    EXPECT_DOUBLE_EQ(search.param(QStringLiteral("v_Price")).d, 390.5);
    EXPECT_EQ(search.param(QStringLiteral("v_OrderBy")).i, 3);

    // "Очистить" sends sort order 0 while the list still shows its item.
    Button("btnFilterClear")->click();
    search = Next(kAll, ++all);
    EXPECT_EQ(search.param(QStringLiteral("v_Num_Lot")).i, 0);
    EXPECT_EQ(search.param(QStringLiteral("v_OrderBy")).i, 0);
    // The sent order and the shown item differ on purpose here: this pins down that clearing does
    // not touch the sort list.
    EXPECT_EQ(Combo("cbbOrder")->currentIndex(), 3);
    EXPECT_TRUE(Control<QLineEdit>("meFilterNameGood")->text().isEmpty());

    // A click on the sort list asks with its order.
    Combo("cbbOrder")->setCurrentIndex(1);
    // Qt emits activated() for a user's choice and not for setCurrentIndex, so the test emits it
    // by hand to play the click.
    Q_EMIT Combo("cbbOrder")->activated(1);
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_OrderBy")).i, 1);

    // The display currency through its lookup list.
    frame->ListPanel()->SetDisplayCurrency(QStringLiteral("933"));
    // The switch to 933 is checked on the wire and in the session state, since later requests and
    // the next start of the screen read it from there.
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Code_Val_Out")).s, QStringLiteral("933"));
    EXPECT_EQ(global.FSessionState.OutputCurrencyCode, QStringLiteral("933"));
    frame->ListPanel()->SetDisplayCurrency(QStringLiteral("000"));
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Code_Val_Out")).s, QStringLiteral("000"));
}

TEST_F(DemandsScreen, CurrencyChosenBeforeInitialisationAsksNothing)
{
    // The lookup list is empty before the screen is initialised: the code only waits.
    frame->ListPanel()->SetDisplayCurrency(QStringLiteral("933"));
    // Time for a request to go out if the choice had caused one; checking straight after the call
    // would not notice it.
    zdtest::pump(50);
    EXPECT_EQ(Asked(kAll), 0u);
    Init();
    // Without a waiting code the screen starts with 000, as the first test shows, so 933 can come
    // from nowhere but the choice made before Init.
    EXPECT_EQ(global.FSessionState.OutputCurrencyCode, QStringLiteral("933"));
}

TEST_F(DemandsScreen, PeriodLayoutCountdownAndTexts)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    // In a period of type 2 a trader may place demands and counter demands and look at the queue,
    // but not correct a demand, so these three buttons show and the correction stays hidden.
    EXPECT_EQ(frame->FCurIdPeriodState, 2);
    EXPECT_FALSE(Button("btnAddDemand")->isHidden());
    EXPECT_FALSE(Button("btnAddAlterDemand")->isHidden());
    EXPECT_FALSE(Button("btnCrossDemand")->isHidden());
    EXPECT_TRUE(Button("btnEditDemand")->isHidden());
    EXPECT_TRUE(Control<ui::Timer>("UpdateTimerInDemands")->enabled());
    EXPECT_TRUE(Combo("cbDemandFilterAdr")->isHidden());
    EXPECT_EQ(Button("btnAddDemand")->text(), QStringLiteral("Заявка на покупку"));
    EXPECT_EQ(Label("lblLegendCorrectDemand")->text(),
              QStringLiteral("- Скорректированная    заявка на продажу"));

    // The countdown column is rewritten each tick, only while the period is active.
    Control<ui::Timer>("UpdateTimerInDemands")->fire();
    // The cell reads as a number of buyers, a slash and the time left, so the slash is enough to
    // see that the tick wrote its text.
    const int time = dm().FList.fieldIndex(QStringLiteral("Time"));
    EXPECT_TRUE(dm().FList.valueAt(0, time).toString().contains(u'/'));

    // Addressed demands: the address filter and the status column instead.
    std::size_t all = Asked(kAll);
    // Two changes at once: type 5 switches the list to addressed demands, and state 2 is not the
    // active state, which stops the countdown timer checked below.
    global.FPeriodData.per_ID_Type_Period = 5;
    global.FPeriodData.per_ID_State = 2;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    // The value 6 is the code of the address filter's current entry. The layout change alone has
    // to send it, without the trader touching the filter.
    EXPECT_EQ(Next(kAll, ++all).param(QStringLiteral("v_Flt")).i, 6);
    EXPECT_FALSE(Combo("cbDemandFilterAdr")->isHidden());
    EXPECT_TRUE(Combo("cbDemandFilter")->isHidden());
    EXPECT_TRUE(
        Grid("GridDemands")->column(QStringLiteral("GridDemandsDBTableView1ADDR_STATUS"))->isVisible());
    EXPECT_FALSE(Grid("GridDemands")->column(QStringLiteral("GridDemandsDBTableView1Time"))->isVisible());
    EXPECT_FALSE(Control<ui::Timer>("UpdateTimerInDemands")->enabled());
    EXPECT_TRUE(Button("cxBtnObserved")->isHidden());

    // A seller in the first period corrects his own demands.
    global.FSessionState.TraderDirection = 2;
    // The correction button needs both: a trader of direction 2 and a period of type 1. The same
    // layout takes the new-demand button away.
    global.FPeriodData.per_ID_Type_Period = 1;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    EXPECT_FALSE(Button("btnEditDemand")->isHidden());
    EXPECT_TRUE(Button("btnAddDemand")->isHidden());
}

TEST_F(DemandsScreen, RowLooksAndCellTexts)
{
    Init();
    data::DataSetModel *model = Grid("GridDemands")->dataModel();
    data::DataSet &list = dm().FList;
    const int trader = list.fieldIndex(QStringLiteral("IdTrader"));
    const int nameCol =
        Grid("GridDemands")->column(QStringLiteral("GridDemandsDBTableView1NameGood"))->index();
    // A row of the own trader, corrected, and another trader's row.
    list.setRecNo(1);
    // The rows are changed in the dataset itself, so the looks can be tested without a matching
    // world on the server. Row 1 gets the trader's own id 101 with PrCorrect 0, row 2 trader 202
    // with PrCorrect 1; the colours expected below depend on these two fields.
    list.edit();
    list.fieldByName(QStringLiteral("IdTrader")).setAsInteger(101);
    list.fieldByName(QStringLiteral("PrCorrect")).setAsInteger(0);
    list.post();
    list.setRecNo(2);
    list.edit();
    list.fieldByName(QStringLiteral("IdTrader")).setAsInteger(202);
    list.fieldByName(QStringLiteral("PrCorrect")).setAsInteger(1);
    list.fieldByName(QStringLiteral("PR_ANALOG")).setAsString(QStringLiteral("1"));
    list.fieldByName(QStringLiteral("IdUslPost")).setAsString(QStringLiteral("1"));
    list.fieldByName(QStringLiteral("DeliveryCondition")).setAsString(QStringLiteral("склад"));
    list.post();
    // The cursor is parked on row 3, because the focused row is painted in colours of its own and
    // would hide those of the two rows under test.
    list.setRecNo(3);
    ASSERT_EQ(list.valueAt(0, trader).toInt(), 101);
    const auto colour = [&](int row, int role) {
        return model->data(model->index(row, nameCol), role).value<QColor>();
    };
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(238, 238, 238));
    EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(46, 119, 28));
    EXPECT_EQ(colour(1, Qt::BackgroundRole), QColor(192, 192, 192));
    EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(64, 64, 192));
    // The focused row is painted over.
    list.setRecNo(1);
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(10, 36, 106));
    EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(255, 255, 128));

    const int analog =
        Grid("GridDemands")->column(QStringLiteral("GridDemandsDBTableView1PR_ANALOG"))->index();
    const int condition =
        Grid("GridDemands")->column(QStringLiteral("GridDemandsDBTableView1DeliveryCondition"))->index();
    EXPECT_EQ(model->text(1, analog), QStringLiteral("Да"));
    // The condition shown is put together from two fields: IdUslPost 1 is looked up in the
    // reference list and gives FCA, and the row's own text "склад" follows it.
    EXPECT_EQ(model->text(1, condition), QStringLiteral("FCA склад"));

    // The wheel moves the focus, without wrapping.
    list.setRecNo(1);
    // Already on the first row, a step up must stay there; wrapping would put the cursor on the
    // last one.
    Grid("GridDemands")->moveFocus(-1);
    EXPECT_EQ(list.recNo(), 1);
    // An angle delta of -120 is one notch of the wheel towards the user. The event goes to the
    // viewport, where a scroll area receives its wheel events.
    QWheelEvent down(QPointF(20, 40), Grid("GridDemands")->mapToGlobal(QPointF(20, 40)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Grid("GridDemands")->viewport(), &down);
    EXPECT_EQ(list.recNo(), 2);
}

// The style the list paints with, keeping every icon it was handed for a cell.
class IconWatch : public QProxyStyle
{
public:
    // Copies of one QIcon share a cache key, while an icon built anew gets another. The number of
    // different keys is therefore the number of icons built, however often each is painted.
    // Painting itself is passed on unchanged.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (const auto *cell = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            element == CE_ItemViewItem && cell && !cell->icon.isNull())
            icons.insert(cell->icon.cacheKey());
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because QStyle declares drawControl const, while the watch has to record from inside
    // it.
    mutable std::set<qint64> icons;
};

// The state column paints the same icon of a state every time. An icon made anew for each paint
// leaves an entry in Qt's pixmap cache each time, and the list is painted all day.
TEST_F(DemandsScreen, TheStateColumnPaintsOneIconPerState)
{
    Init();
    data::DataSet &list = dm().FList;
    ASSERT_GE(list.recordCount(), 4);
    // Four states on four rows, each with an icon of its own. The rows of a page with fewer than
    // four demands could not hold them, hence the check above.
    const int states[] = {0, 2, 4, 6};
    for (int k = 0; k < 4; ++k) {
        list.setRecNo(k + 1);
        list.edit();
        list.fieldByName(QStringLiteral("IdImage")).setAsInteger(states[k]);
        list.post();
    }
    IconWatch watch;
    ui::DataGridView *grid = Grid("GridDemands");
    // setStyle does not take ownership, so the grid would be left with a dangling style once watch
    // is gone. The guard is declared after watch and so runs before it is destroyed.
    grid->setStyle(&watch);
    const auto restore = qScopeGuard([&] { grid->setStyle(nullptr); });
    // repaint() paints at once, whereas update() would merge the 20 requests into one. Four rows
    // painted 20 times would give up to 80 keys if icons were made per paint; four keys mean they
    // are kept.
    for (int k = 0; k < 20; ++k)
        grid->viewport()->repaint();
    EXPECT_EQ(watch.icons.size(), 4u);
}

TEST_F(DemandsScreen, ErrorsReachTheirPlaceAndClearThePendingStatus)
{
    Init();
    // A 2 here is the status of a demand just placed and not yet announced. The error that follows
    // must turn it into a 0, so that the host is not told of a success.
    frame->SendLock().FMessage = 2;
    // Status 0 means that no HTTP answer came at all. Such an error goes to the connection handler
    // and shows no box of its own.
    frame->SendLock().ErrorDemandsFrame(
        soap::HttpError(0, QStringLiteral("A connection with the server could not be established")));
    EXPECT_EQ(connectionErrors.size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) == 1; }));
    EXPECT_EQ(host.posted.back().wParam, 0); // nothing was placed

    // A fault sent by the server takes another way: it shows its text in an error box and also
    // posts WM_ERROR_STOP to the host.
    frame->SendLock().ErrorDemandsFrame(soap::SoapFault(QStringLiteral("Сбой сервера")));
    EXPECT_TRUE(zdtest::waitUntil([&] { return host.count(WM_ERROR_STOP) == 1; }));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Сбой сервера"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);

    frame->SendLock().ErrorDemandsFrame(zd::Exception(QStringLiteral("Лот снят с торгов")));
    // Posted messages need a turn of the event loop, so a second WM_ERROR_STOP would not be
    // visible without this pump. An ordinary exception is shown in a box and stops nothing.
    zdtest::pump(10);
    EXPECT_EQ(host.count(WM_ERROR_STOP), 1);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(connectionErrors.size(), 1u);
    EXPECT_TRUE(Button("btnEditDemandInfo")->isEnabled()); // unlocked
    EXPECT_EQ(frame->SendLock().FMessage, 0);
}

TEST_F(DemandsScreen, InformationViewTogglesAndFollowsTheDoubleClick)
{
    Init();
    FocusLot(102);
    Button("btnInfoDemand")->click();
    EXPECT_FALSE(Control<QWidget>("pMain1ClientInfo")->isHidden());
    EXPECT_EQ(frame->CardView(), 4);
    EXPECT_EQ(Label("lblNameInfo")->text(), QStringLiteral("Информация по заявке"));
    // The panel and its caption change at once, but the card is fetched by a worker, so its rows
    // can be read only after this wait.
    ASSERT_TRUE(CardOf(102));
    EXPECT_TRUE(Button("btnEditDemandInfo")->isHidden());
    // View 4 is for looking: nothing is sent from it, so the send button is hidden and the rows
    // stay read only.
    EXPECT_FALSE(Card("GridDemandInfo")->row(QStringLiteral("GridDemandInfoLocation"))->isEditable());
    EXPECT_EQ(Card("GridDemandInfo")->row(QStringLiteral("GridDemandInfoNumLot"))->text(),
              QStringLiteral("102"));
    // The same button again closes the panel and the card is forgotten.
    Button("btnInfoDemand")->click();
    EXPECT_TRUE(Control<QWidget>("pMain1ClientInfo")->isHidden());
    EXPECT_TRUE(dm().FCard.isEmpty());
    // A double click on a row does what the button does.
    const int row = dm().FList.recNo() - 1;
    ui::DataGridView *list = Grid("GridDemands");
    const QRect cell = list->visualRect(list->dataModel()->index(row, 4));
    // Column 4 is simply a cell of the current row; the double click has to work like the button,
    // with the panel closed beforehand.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(Control<QWidget>("pMain1ClientInfo")->isHidden());
    EXPECT_TRUE(CardOf(102));
    // Another lot follows in the open view.
    FocusLot(103);
    // No button is pressed for lot 103: while the panel is open, moving the list's cursor is
    // enough to fetch the card of the new lot.
    EXPECT_TRUE(CardOf(103));
    EXPECT_EQ(Label("lblCurLot")->text(), QStringLiteral("103"));
}

TEST_F(DemandsScreen, CorrectingAnotherTradersLotShowsTheCardWithoutSending)
{
    global.FSessionState.TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    Init();
    // The frame lays out its buttons when the period data arrive, so the values set above show
    // their effect after this message.
    ui::sendMessage(frame, WM_REFRESH_DATA);
    ASSERT_FALSE(Button("btnEditDemand")->isHidden());
    FocusLot(101); // trader 201's lot
    Button("btnEditDemand")->click();
    ASSERT_TRUE(CardOf(101));
    EXPECT_EQ(Label("lblNameInfo")->text(), QStringLiteral("Корректировка заявки"));
    EXPECT_EQ(Button("btnEditDemandInfo")->text(), QStringLiteral("Скорректировать лот №101"));
    // The demo trader is 101 and the lot belongs to trader 201. The card and its caption are shown
    // all the same; what is taken away is the button and the editing of the rows.
    EXPECT_FALSE(Button("btnEditDemandInfo")->isEnabled());
    for (const char *row : {"GridDemandInfoCost", "GridDemandInfoLocation", "GridDemandInfoFunds"})
        EXPECT_FALSE(Card("GridDemandInfo")->row(QLatin1String(row))->isEditable()) << row;
    EXPECT_FALSE(Grid("GridCombinedDemands")
                     ->column(QStringLiteral("GridCombinedDemandsDBTableView1CurPrice"))
                     ->isEditable());

    // Only the correction of another's lot holds the button back: a new demand on it sends.
    global.FSessionState.TraderDirection = 1;
    // Back to a buying trader in a period of type 2 on the same lot. This shows that the button
    // was held back by the view and not left locked by the earlier card.
    global.FPeriodData.per_ID_Type_Period = 2;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    Button("btnAddDemand")->click();
    ASSERT_TRUE(CardOf(101));
    EXPECT_EQ(Button("btnEditDemandInfo")->text(), QStringLiteral("Купить лот №101"));
    EXPECT_TRUE(Button("btnEditDemandInfo")->isEnabled());
}

TEST_F(DemandsScreen, OnePriceStepOverTheLotIsTheSpinsMinimum)
{
    Init();
    FocusLot(102);
    Button("btnAddDemand")->click();
    ASSERT_TRUE(CardOf(102));
    data::DataSet &rows = dm().FLotRows;
    rows.first();
    rows.edit();
    // The volume is chosen for its half cent: 0.5 x 2.01 has no exact binary form and lies
    // slightly below 1.005. Plain rounding would make it 1.00 and the minimum 1.20, so 1.21 shows
    // that the half is rounded up.
    rows.fieldByName(QStringLiteral("LotValue")).setAsFloat(2.01);
    rows.post();
    // 0.5 x 2.01 = 1.005 -> 1.01, its VAT at 20 % 0.201 -> 0.20: 1.21.
    frame->SetPriceStep(0.5, QStringLiteral("20"), QStringLiteral("BYN"), false);
    ASSERT_TRUE(Control<ui::EditorItem>("erForGridSpinCost")->minimum().has_value());
    EXPECT_DOUBLE_EQ(*Control<ui::EditorItem>("erForGridSpinCost")->minimum(), 1.21);
    // Both spins change the same sum from two rows of the card, so they must share the minimum.
    EXPECT_DOUBLE_EQ(*Control<ui::EditorItem>("erForGridSpinPriceoffer")->minimum(), 1.21);
    // A step of 0 leaves the minimum as it was.
    frame->SetPriceStep(0, QStringLiteral("20"), QStringLiteral("BYN"), false);
    EXPECT_DOUBLE_EQ(*Control<ui::EditorItem>("erForGridSpinCost")->minimum(), 1.21);
}

TEST_F(DemandsScreen, ANewDemandIsSentOnceAndConfirmedWhenItsCardArrives)
{
    Init();
    FocusLot(102);
    Button("btnAddDemand")->click();
    // Waiting for resting workers, not just for the card, keeps a request left over from opening
    // the view out of the send that follows.
    ASSERT_TRUE(CardReady(102));
    EXPECT_EQ(Label("lblNameInfo")->text(), QStringLiteral("Заявка на покупку"));
    EXPECT_EQ(Button("btnEditDemandInfo")->text(), QStringLiteral("Купить лот №102"));
    EXPECT_TRUE(Card("GridDemandInfo")->row(QStringLiteral("GridDemandInfoCodeClient"))->isEditable());
    // The client comes from the trader's clients.
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("IdClient")).asString(), QStringLiteral("100234"));

    // A double click sends one demand.
    QTest::mouseDClick(Button("btnEditDemandInfo"), Qt::LeftButton);
    // Together with the double click before it the button is hit three times, and a single request
    // may come of it: the send locks the screen until the new card is there.
    QTest::mouseClick(Button("btnEditDemandInfo"), Qt::LeftButton);
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
    // The status arrives after the first send. The extra time lets a second request or a second
    // status appear before they are counted.
    zdtest::pump(100);
    const auto sent = server.requests(QStringLiteral("AddOppositeDemand"));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(host.count(WM_SHOW_STATUS), 1);
    // The status names what was placed: 1 for a correction, 2 for a demand on a lot, 3 for a
    // counter demand, and 0 when nothing was.
    EXPECT_EQ(host.posted.back().wParam, 2);
    // The text after the check is evaluated only when the check fails, which is when the list
    // holds a box, so front() is not called on an empty list.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    EXPECT_TRUE(Button("btnEditDemandInfo")->isEnabled());
    // The world is read under the simulator's lock because its server side may work on it
    // meanwhile. Lot 102 had no bids, so the one found is this demand.
    server.locked([&] { EXPECT_EQ(server.demands().bidsOn(5002).size(), 1u); });
}

TEST_F(DemandsScreen, TheLeadersQuestionDecidesWhetherTheDemandGoesAgain)
{
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(int(answer));
        // Both passes run in one fixture, so the recorded boxes and messages are emptied;
        // otherwise the wait for a status below would be met by the first pass.
        boxes.shown.clear();
        host.posted.clear();
        // The module exists from the first pass on, and the second one continues on the same
        // screen.
        if (!frame->FDemandsDataModule)
            Init();
        FocusLot(103); // the demo trader leads it
        // After the first pass the panel is still open in view 2, and pressing the button of the
        // open view closes it. It is pressed only when another view or none is showing.
        if (Control<QWidget>("pMain1ClientInfo")->isHidden() || frame->CardView() != 2)
            Button("btnAddDemand")->click();
        ASSERT_TRUE(CardReady(103));
        const std::size_t before = server.requests(QStringLiteral("AddOppositeDemand")).size();
        boxes.answers = {answer};
        Button("btnEditDemandInfo")->click();
        ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
        const auto sent = server.requests(QStringLiteral("AddOppositeDemand"));
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Заявки"));
        EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::YesNo);
        // The first request is answered with the question whether a leader wants to bid again. Yes
        // repeats the demand with p_Leading set to 1, which makes two requests; No leaves it at
        // one, with status 0.
        if (answer == ui::Answer::Yes) {
            ASSERT_EQ(sent.size(), before + 2);
            TDemandInfo again;
            TDemandInfo::soapBinding().fromValue(sent.back().param(QStringLiteral("v_DemandInfo")), again);
            EXPECT_EQ(again.p_Leading, 1);
            EXPECT_EQ(host.posted.back().wParam, 2);
        } else {
            EXPECT_EQ(sent.size(), before + 1);
            EXPECT_EQ(host.posted.back().wParam, 0); // declined: no success
        }
    }
}

TEST_F(DemandsScreen, SendingOutsideAnActivePeriodOnlySaysSo)
{
    Init();
    FocusLot(102);
    Button("btnAddDemand")->click();
    ASSERT_TRUE(CardOf(102));
    // The period ends after the card was opened, so the button is still there and the send itself
    // has to notice.
    global.FPeriodData.per_ID_State = 2;
    Button("btnEditDemandInfo")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Период не активен"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    // Neither the demand nor a question about the period state reaches the server: the refusal
    // comes from the period data the client already holds.
    EXPECT_TRUE(server.requests(QStringLiteral("AddOppositeDemand")).empty());
    EXPECT_TRUE(server.requests(QStringLiteral("GetPeriodState")).empty());
}

TEST_F(DemandsScreen, ObservingAsksItsCaptionAndSendsTheTag)
{
    Init();
    FocusLot(102);
    EXPECT_EQ(Button("cxBtnObserved")->text(), QStringLiteral("Удалить из наблюдаемых заявок"));
    FocusLot(101);
    ASSERT_EQ(Button("cxBtnObserved")->text(), QStringLiteral("Добавить заявку в наблюдаемые"));
    // The answers are used in order. The first click is answered No and must send nothing, the
    // second Yes. Both boxes are recorded, which is why the second one is looked at below.
    boxes.answers = {ui::Answer::No, ui::Answer::Yes};
    Button("cxBtnObserved")->click();
    EXPECT_TRUE(server.requests(QStringLiteral("SetObservedDemand")).empty());
    Button("cxBtnObserved")->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Добавить заявку в наблюдаемые"));
    EXPECT_EQ(boxes.shown[1].caption, QStringLiteral("Заявки"));
    EXPECT_EQ(boxes.shown[1].icon, ui::Icon::Question);
    const auto calls = server.requests(QStringLiteral("SetObservedDemand"));
    ASSERT_EQ(calls.size(), 1u);
    // Sign 1 adds the demand to the observed ones. The request names the demand by its id 5001,
    // not by the lot number 101 shown to the trader.
    EXPECT_EQ(calls[0].param(QStringLiteral("p_Add_Del_Sign")).i, 1);
    EXPECT_EQ(calls[0].param(QStringLiteral("p_ID_Demand")).i, 5001);
}

TEST_F(DemandsScreen, TheCounterCardMarksWhatDiffersFromTheOwnCard)
{
    Init();
    FocusLot(104);
    Button("btnCrossDemand")->click();
    EXPECT_EQ(Label("pInfoTopCaption")->text(), QStringLiteral("ВСТРЕЧНАЯ   "));
    EXPECT_FALSE(Control<QWidget>("pInfoAlterDemands")->isHidden());
    ASSERT_TRUE(zdtest::waitUntil([&] { return !dm().FQueue.isEmpty() && CardOf(104) && Idle(); }));
    // Marking compares two cards, so it is called by hand once both the queue and the own card are
    // in place.
    frame->GetAlterDemandInfo();
    // A row without a style of its own yields the default style's background, so an unmarked row
    // fails the comparison instead of throwing on an empty optional.
    const auto look = [&](const char *row) {
        return Card("GridDemandInfoAlter")
            ->row(QLatin1String(row))
            ->style()
            .value_or(data::CellStyle{})
            .background;
    };
    const auto corrected = data::tcolorFromRgb(255, 202, 176);
    const auto readOnly = data::tcolorFromRgb(192, 192, 192);
    // The queue's first counter demand names another good, from another country, to another place.
    EXPECT_EQ(look("GridDemandInfoAlterNameGood"), corrected);
    EXPECT_EQ(look("GridDemandInfoAlterUslPost"), corrected);
    // These rows hold the same value on both cards and keep the grey of a read-only row, which
    // shows that the mark is not put on every row.
    EXPECT_EQ(look("GridDemandInfoAlterNameTNVED"), readOnly);
    EXPECT_EQ(look("GridDemandInfoAlterNameVal"), readOnly);
    // Withdrawing the focused counter demand asks first.
    ASSERT_FALSE(Button("cxBtnDelAlter")->isHidden());
    ASSERT_TRUE(dm().FQueue.locate(QStringLiteral("IdDemand"), {9002})); // the demo trader's own
    // Moving the queue's cursor starts requests for the newly focused counter demand. They have to
    // finish before the withdrawal, which acts on the focused one.
    ASSERT_TRUE(zdtest::waitUntil([&] { return Idle(); }));
    boxes.answers = {ui::Answer::Yes};
    Button("cxBtnDelAlter")->click();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Снять встречную заявку"));
    EXPECT_EQ(server.requests(QStringLiteral("DelAlterDemand")).size(), 1u);
    EXPECT_FALSE(dm().PrAnalog);
}

// Every shown button and label of the screen gets the room its text needs: nothing is cut off.
// With ZD_SCREENSHOT_DIR set, each state is also saved as a picture to look at.
TEST_F(DemandsScreen, EveryTextFitsAtTheUsualAndTheMinimumSize)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    const QString dir = qEnvironmentVariable("ZD_SCREENSHOT_DIR");
    const auto check = [&](const QString &name) {
        // Texts are measured once the layout has come to rest; a resize or an opened panel takes
        // several turns of the event loop. A failed ASSERT leaves this lambda, and the test goes
        // on with the next state.
        ASSERT_TRUE(LaidOut()) << name.toStdString();
        zdtest::ExpectTextsFit(frame, name);
        // Without the environment variable the folder is empty and no picture is written.
        if (!dir.isEmpty())
            host.grab().save(dir + u'/' + name + QStringLiteral(".png"));
    };
    const QSize usual(1196, 690); // the demands tab of the main window at 1200 x 800
    // The minimum comes from the layout itself, so it grows with the texts; the width check below
    // is what keeps it within a small screen.
    const QSize minimum = host.minimumSizeHint().expandedTo(QSize(1, 1));
    EXPECT_LE(minimum.width(), 1024) << "the screen fits a 1024-pixel screen";
    for (const auto &[size, tag] :
         {std::pair{usual, QStringLiteral("usual")}, std::pair{minimum, QStringLiteral("minimum")}}) {
        host.resize(size);
        FocusLot(104);
        check(QStringLiteral("list_") + tag);
        // The four buttons open views 2, 3, 4 and 5 one after another. A press on another view's
        // button switches the open panel, and a press on the same one closes it, so the last view
        // is closed below and the second size starts from the plain list.
        for (QPushButton *view : {Button("btnAddDemand"), Button("btnAddAlterDemand"),
                                  Button("btnInfoDemand"), Button("btnCrossDemand")}) {
            view->click();
            ASSERT_TRUE(CardReady(104)) << view->objectName().toStdString();
            check(QStringLiteral("view%1_").arg(frame->CardView()) + tag);
        }
        Button("btnCrossDemand")->click(); // closes
    }
    // The correction view on the seller's screen.
    global.FSessionState.TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    ui::sendMessage(frame, WM_REFRESH_DATA);
    host.resize(usual);
    FocusLot(106);
    Button("btnEditDemand")->click();
    ASSERT_TRUE(CardOf(106));
    check(QStringLiteral("view1_usual"));
}

TEST_F(DemandsScreen, ASellerCorrectsHisOwnDemandByPriceSteps)
{
    // The lot is given to the demo trader before the first page is read, since a correction can be
    // sent for his own demand and not for another's.
    server.locked([&] { server.demands().find(5006)->trader = 101; });
    global.FSessionState.TraderDirection = 2;
    global.FPeriodData.per_ID_Type_Period = 1;
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    FocusLot(106);
    Button("btnEditDemand")->click();
    ASSERT_TRUE(CardReady(106));
    EXPECT_TRUE(Button("btnEditDemandInfo")->isEnabled());
    EXPECT_TRUE(Card("GridDemandInfo")->row(QStringLiteral("GridDemandInfoCost"))->isEditable());
    // Unchanged, the correction is refused.
    Button("btnEditDemandInfo")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Данные не изменились, заявка не принята"));
    const double before = dm().FCard.fieldByName(QStringLiteral("Cost")).asFloat();
    // One step up from the present cost. The card's field must follow the spin at once, because
    // the send compares the card with what was fetched.
    Control<ui::EditorItem>("erForGridSpinCost")->stepBy(1, before);
    EXPECT_GT(dm().FCard.fieldByName(QStringLiteral("Cost")).asFloat(), before);
    Button("btnEditDemandInfo")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
    EXPECT_EQ(host.posted.back().wParam, 1);
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    // The one box is the refusal from before: an accepted correction shows none.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(DemandsScreen, ACounterDemandWithALowerOfferIsPlaced)
{
    Init();
    FocusLot(109);
    Button("btnAddAlterDemand")->click();
    ASSERT_TRUE(CardReady(109));
    EXPECT_EQ(Label("lblNameInfo")->text(), QStringLiteral("Встречная заявка на покупку"));
    EXPECT_EQ(Button("btnEditDemandInfo")->text(), QStringLiteral("Подать заявку"));
    EXPECT_TRUE(Card("GridDemandInfo")->row(QStringLiteral("GridDemandInfoUslOpl"))->isEditable());
    // A counter demand equal to what the card opened with is refused as unchanged, so the offer is
    // lowered by one step before sending.
    Control<ui::EditorItem>("erForGridSpinPriceoffer")
        ->stepBy(-1, dm().FCard.fieldByName(QStringLiteral("PriceOffer")).asFloat());
    Button("btnEditDemandInfo")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; })) << LastBox();
    EXPECT_EQ(host.posted.back().wParam, 3);
    EXPECT_EQ(server.requests(QStringLiteral("AddAlterDemand")).size(), 1u);
    // One counter demand stood on this lot's demand already, and the one just placed makes two.
    server.locked([&] { EXPECT_EQ(server.demands().countersOn(5009).size(), 2u); });
}

TEST_F(DemandsScreen, ADemandOnALotWithDestinationsNeedsOneForEveryRow)
{
    Init();
    FocusLot(108);
    Button("btnAddDemand")->click();
    ASSERT_TRUE(CardReady(108));
    // Each lot row with destinations gets its own list of choices, named by the row's index. This
    // lot has a single row, hence EditItem_0 alone.
    ASSERT_EQ(Control<ui::EditRepository>("erForGrodComb")->names(),
              QStringList{QStringLiteral("EditItem_0")});
    const QList<ui::Choice> choices =
        Control<ui::EditRepository>("erForGrodComb")->item(QStringLiteral("EditItem_0"))->choices();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[1].text, QStringLiteral("ст. Барановичи"));
    EXPECT_EQ(choices[1].value.toInt(), 134002);
    ui::DataGridColumn *column =
        Grid("GridCombinedDemands")->column(QStringLiteral("GridCombinedDemandsDBTableView1DestComb"));
    EXPECT_TRUE(column->isVisible());
    EXPECT_TRUE(column->isEditable());

    data::DataSet &rows = dm().FLotRows;
    rows.first();
    rows.edit();
    // A code of 0 means that no destination is chosen. One such row is enough for the send to be
    // refused before anything goes to the server.
    rows.fieldByName(QStringLiteral("CodeDestinationBuy")).setAsInteger(0);
    rows.post();
    Button("btnEditDemandInfo")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Необходимо заполнить поле \"Место назначения\""));
    EXPECT_TRUE(server.requests(QStringLiteral("AddOppositeDemand")).empty());

    // Choosing from the row's list writes the code with the text.
    rows.edit();
    rows.fieldByName(QStringLiteral("DestinationBuy")).setAsString(choices[1].text);
    rows.post();
    // Writing the text into the row does not set its code. That is the work of the item's change
    // handler, called here with row 0 as the grid would after a choice from the list.
    Control<ui::EditRepository>("erForGrodComb")->item(QStringLiteral("EditItem_0"))->changed(0, choices[1]);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("CodeDestinationBuy")).asInteger(), 134002);
    Button("btnEditDemandInfo")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
    EXPECT_EQ(host.posted.back().wParam, 2);
    const auto sent = server.requests(QStringLiteral("AddOppositeDemand"));
    ASSERT_EQ(sent.size(), 1u);
    TDemandInfo d;
    TDemandInfo::soapBinding().fromValue(sent[0].param(QStringLiteral("v_DemandInfo")), d);
    ASSERT_EQ(d.p_Arr_TGoodInfo.size(), 1u);
    // The server gets both parts, the code written by the handler and the text written into the
    // row, and they have to belong to the same place.
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_ID_DESTINATION, 134002);
    EXPECT_EQ(d.p_Arr_TGoodInfo[0].p_PLACE_DESTINATION, QStringLiteral("ст. Барановичи"));
}

TEST_F(DemandsScreen, ConsigneesAndAnaloguesThatAreMissingAreSaid)
{
    Init();
    FocusLot(102);
    Button("btnInfoDemand")->click();
    ASSERT_TRUE(CardOf(102));
    global.cdsCargo.empty();
    // The handlers are called directly, so the checks concern the messages and do not depend on
    // which buttons this view shows.
    frame->cxBtnCargoClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Отсутствуют грузополучатели"));
    // Lot 102 has no analogue goods.
    global.FSessionState.PressedButtonID = 4;
    frame->cxBtnGoodAnalogClick();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Отсутствуют товары-аналоги, допущенные к торгам по лоту"));
}

TEST_F(DemandsScreen, TheTermsDialogsOpenOnTheCardsTermsAndACancelKeepsThem)
{
    // Named and kept for the whole test: an unnamed temporary would clear the lists again before
    // the first dialog opens.
    const TermsLists lists;
    Init();
    FocusLot(109);
    Button("btnAddAlterDemand")->click();
    ASSERT_TRUE(CardReady(109));
    const QString payment = dm().FCard.fieldByName(QStringLiteral("UslOpl")).asString();
    const QString delivery = dm().FCard.fieldByName(QStringLiteral("DeliveryPeriod")).asString();
    QStringList shown;
    // A modal dialog blocks the click that opens it, so the cancel is queued beforehand and runs
    // inside the dialog's own event loop. If no dialog came up, its title stays out of the list
    // and the comparison below fails.
    const auto cancelNextDialog = [&] {
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = dynamic_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown << dialog->windowTitle();
            dialog->reject();
        });
    };
    cancelNextDialog();
    Control<ui::EditorItem>("erForGridUslOpl")->click(0);
    cancelNextDialog();
    Control<ui::EditorItem>("erForGridSrokPost")->click(0);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Условия оплаты"), QStringLiteral("Срок поставки")}));
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("UslOpl")).asString(), payment);
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("DeliveryPeriod")).asString(), delivery);
}

// ---- Flows that open forms and dialogs or meet the server's warnings ----

TDemandInfo SentDemand(const sim::LoggedCall &call)
{
    // The logged parameter is turned back into a structure by the same binding that describes it
    // on the wire, so tests can compare single fields.
    TDemandInfo d;
    TDemandInfo::soapBinding().fromValue(call.param(QStringLiteral("v_DemandInfo")), d);
    return d;
}

// In a session of type 4 a demand on a lot that has bids offers the lot's analogue goods first:
// a cancel ends the send without a word; a chosen good goes into the demand with the TNVED code
// and the packing in its additional information rewritten.
TEST_F(DemandsScreen, ATypeFourDemandOffersTheAnalogueGoodsFirst)
{
    // Session values are set before Init, because they take part in how the screen and its
    // requests are set up.
    global.FSessionState.SessionType = 4;
    global.FSessionState.IsGroupAnalogues = 1;
    global.FPeriodData.per_ID_Type_Period = 4;
    server.locked([&] {
        server.demands().find(5001)->addInformation =
            QStringLiteral("Код ТНВЭД: 1001990000; Упаковка: насыпью; урожай 2024");
    });
    // Created before the first send and held to the end of the test, since the form is opened by
    // both sends below.
    const std::unique_ptr<TForm1> analogues = TForm1::CreateForm(global.cdsGoodAnalog, global.cdsCountry);
    ASSERT_TRUE(analogues);
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    Settle();
    FocusLot(101); // bids stand on it, and it has two analogue goods
    ASSERT_FALSE(Button("btnAddDemand")->isHidden());
    Button("btnAddDemand")->click();
    ASSERT_TRUE(CardReady(101));
    EXPECT_EQ(Button("btnEditDemandInfo")->text(), QStringLiteral("Подать заявку на лот №101"));
    ASSERT_EQ(Button("cxBtnGoodAnalog")->text(), QStringLiteral("Предложить аналог"));
    const QString op = QStringLiteral("AddOppositeDemand");

    QStringList seen;
    // The action is registered before the click: the click does not return until the form is
    // closed, and the action is what closes it.
    zdtest::whenModal<TForm1>([&](TForm1 *f) {
        const QPushButton *change = zdtest::named<QPushButton>(f, "cxBtnGoodAnalog");
        seen << f->windowTitle() << change->text()
             << QString::number(
                    zdtest::named<ui::DataGridView>(f, "GridGoodAnalog")->dataModel()->rowCount());
        EXPECT_FALSE(change->isHidden());
        QTest::mouseClick(zdtest::named<QPushButton>(f, "cxBtnCancel"), Qt::LeftButton);
    });
    Button("btnEditDemandInfo")->click();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Аналоги"), QStringLiteral("Изменить товар"),
                                 QStringLiteral("3")}));
    // Time for a request sent in spite of the cancel to reach the server, so that the empty log
    // means something.
    zdtest::pump(50);
    EXPECT_TRUE(server.requests(op).empty()) << "cancelled: nothing is sent";
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(host.count(WM_SHOW_STATUS), 0);

    zdtest::whenModal<TForm1>([&](TForm1 *f) {
        ui::DataGridView *grid = zdtest::named<ui::DataGridView>(f, "GridGoodAnalog");
        // Row 1 is picked with the mouse and not left to the form's initial row, so the demand
        // below must carry the chosen good and not simply the first.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->dataModel()->index(1, 0)).center());
        QTest::mouseClick(zdtest::named<QPushButton>(f, "cxBtnGoodAnalog"), Qt::LeftButton);
    });
    Button("btnEditDemandInfo")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; })) << LastBox();
    EXPECT_EQ(host.posted.back().wParam, 2);
    const auto sent = server.requests(op);
    ASSERT_EQ(sent.size(), 1u);
    const TDemandInfo d = SentDemand(sent[0]);
    EXPECT_EQ(d.p_NAME_GOOD, QStringLiteral("Пшеница продовольственная озимая"));
    EXPECT_EQ(d.p_CODE_TNVED, QStringLiteral("1001910000"));
    EXPECT_EQ(d.p_CODE_COUNTRY, QStringLiteral("643"));
    // Of the three parts two are rewritten from the chosen good: the code 1001990000 becomes
    // 1001910000 and "насыпью" becomes "в мешках по 50 кг". The harvest year is no property of the
    // good and stays.
    EXPECT_EQ(d.p_ADD_INFORMATION,
              QStringLiteral("Код ТНВЭД: 1001910000; Упаковка: в мешках по 50 кг; урожай 2024"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
}

// A new demand starts one price step from the best price when the lot has bids: up, or down in
// a session of type 4, where the offer may not rise above it; a lot without bids starts at it.
TEST_F(DemandsScreen, ANewDemandStepsFromTheBestPriceOnlyWhenTheLotHasBids)
{
    struct Case
    {
        std::int32_t sessionType, periodType, lot;
        double step; // per unit, on each lot row
    };
    Init();
    // Lot 101 has bids, so a new demand starts at the best price + 0.5, and in session type 4 at -
    // 0.5. Lot 102 has none and starts at the price itself, a step of 0.
    for (const Case c : {Case{0, 2, 101, 0.5}, Case{0, 2, 102, 0}, Case{4, 4, 101, -0.5}}) {
        SCOPED_TRACE(QStringLiteral("session %1, lot %2").arg(c.sessionType).arg(c.lot).toStdString());
        global.FSessionState.SessionType = c.sessionType;
        global.FPeriodData.per_ID_Type_Period = c.periodType;
        ui::sendMessage(frame, WM_REFRESH_DATA); // a new period type closes the panel
        Settle();
        FocusLot(c.lot);
        // Between the first two cases the period type stays the same and the panel remains open.
        // It has to be closed, since pressing the button of the open view would close it instead
        // of opening the new card.
        if (!Control<QWidget>("pMain1ClientInfo")->isHidden())
            Button("btnCloseInfo2")->click();
        Button("btnAddDemand")->click();
        ASSERT_TRUE(CardReady(c.lot));
        data::DataSet &rows = dm().FLotRows;
        ASSERT_FALSE(rows.isEmpty());
        rows.first();
        const double cur = rows.fieldByName(QStringLiteral("CurPrice")).asFloat();
        EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("PriceOffer")).asFloat(), cur + c.step);
        const double offer = dm().FCard.fieldByName(QStringLiteral("PriceOffer")).asFloat();
        // The send refuses an offer that has not moved from FOldPrice. It therefore has to hold
        // the offer after the step, not the one that came with the card.
        EXPECT_DOUBLE_EQ(frame->FOldPrice, offer) << "the stepped offer is the one compared at sending";
        if (c.sessionType == 4) {
            ASSERT_TRUE(Control<ui::EditorItem>("erForGridSpinPriceoffer")->maximum().has_value());
            // In this session type prices go down, so the starting offer is also the highest one
            // the spin allows. In the others no maximum is set.
            EXPECT_DOUBLE_EQ(*Control<ui::EditorItem>("erForGridSpinPriceoffer")->maximum(), offer);
            EXPECT_TRUE(Card("GridDemandInfo")->row(QStringLiteral("GridDemandInfoAct"))->isEditable());
        } else {
            EXPECT_FALSE(Control<ui::EditorItem>("erForGridSpinPriceoffer")->maximum().has_value());
        }
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
}

// The server's warnings on placing (375 on a lot, 385 on a counter demand): the text in a warning
// box, no error, and the request counts as placed.
TEST_F(DemandsScreen, PlacingWarningsAreShownAndTheDemandCountsAsPlaced)
{
    struct Case
    {
        int view, lot;
        const char *op;
        std::int32_t code;
        qintptr status;
    };
    Init();
    for (const Case c : {Case{2, 102, "AddOppositeDemand", 375, 2}, Case{3, 109, "AddAlterDemand", 385, 3}}) {
        SCOPED_TRACE(c.op);
        boxes.shown.clear();
        host.posted.clear();
        const QString text =
            QStringLiteral("Заявка подана с превышением лимита задатка (код %1)").arg(c.code);
        // The scripted answer is an error by its form, and its code alone makes it a warning. Each
        // pass scripts the operation its own view uses.
        server.script(QLatin1String(c.op), sim::Outcome::error(c.code, text));
        FocusLot(c.lot);
        Button(c.view == 2 ? "btnAddDemand" : "btnAddAlterDemand")->click();
        ASSERT_TRUE(CardReady(c.lot));
        // A counter demand has to differ from the card as opened, so its offer is lowered first;
        // otherwise the send would stop at the unchanged data and never meet the scripted warning.
        if (c.view == 3)
            Control<ui::EditorItem>("erForGridSpinPriceoffer")
                ->stepBy(-1, dm().FCard.fieldByName(QStringLiteral("PriceOffer")).asFloat());
        Button("btnEditDemandInfo")->click();
        ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; }));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, text);
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Предупреждение"));
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Warning);
        // An error would stop the work and report 0. Here the host hears the same status as after
        // a clean success, and the screen is unlocked.
        EXPECT_EQ(host.count(WM_ERROR_STOP), 0);
        EXPECT_EQ(host.posted.back().wParam, c.status);
        EXPECT_EQ(server.requests(QLatin1String(c.op)).size(), 1u);
        EXPECT_TRUE(Button("btnEditDemandInfo")->isEnabled());
        Button("btnCloseInfo2")->click();
    }
}

// The consignees of a counter demand (period type 2, view 3): the trader drops one and saves,
// the lot's volume becomes what is left, and only the consignees kept are sent.
TEST_F(DemandsScreen, ConsigneesDroppedFromACounterDemandAreNotSent)
{
    global.FSessionState.SessionType = 4; // the consignees are fetched with the card
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    Settle();
    FocusLot(109);
    Button("btnAddAlterDemand")->click();
    ASSERT_TRUE(CardReady(109));
    ASSERT_FALSE(Button("cxBtnCargo")->isHidden());
    EXPECT_FALSE(Grid("GridCombinedDemands")
                     ->column(QStringLiteral("GridCombinedDemandsDBTableView1LotValue"))
                     ->isEditable())
        << "read only with two or more consignees";
    QStringList shown;
    // In view 3 of this period type the trader may drop consignees, so the delete column and the
    // panel with the save button's tools are shown.
    zdtest::whenModal<TCargoThirdPeriod>([&](TCargoThirdPeriod *f) {
        EXPECT_TRUE(f->GridGoodCargoDBTableView1CARGO_DELETE->isVisible());
        EXPECT_FALSE(zdtest::named<QWidget>(f, "RzPanel2")->isHidden());
        EXPECT_TRUE(f->GridGoodCargoDBTableView1CARGO_VALUE_OLD->isEditable());
        ui::DataGridView *grid = zdtest::named<ui::DataGridView>(f, "GridGoodCargo");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->buttonRect(0, f->GridGoodCargoDBTableView1CARGO_DELETE->index()).center());
        // The rows are read after the click. All three are still there: a dropped consignee
        // remains in the grid and is marked, not removed.
        for (int r = 0; r < grid->dataModel()->rowCount(); ++r)
            shown << grid->dataModel()->text(r, f->GridGoodCargoDBTableView1CARGO_DELETE->index());
        QTest::mouseClick(zdtest::named<QPushButton>(f, "cxBtnCargoSave"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("cxBtnCargo"), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 3);
    // Saving leaves the sum of the kept consignees in the session, and the card and the lot row
    // must both take it over, because the demand sent is built from them.
    const double left = global.FSessionState.CargoTotalValue;
    EXPECT_GT(left, 0.0);
    EXPECT_DOUBLE_EQ(dm().FCard.fieldByName(QStringLiteral("LotValue")).asFloat(), left);
    EXPECT_DOUBLE_EQ(dm().FLotRows.fieldByName(QStringLiteral("LotValue")).asFloat(), left);

    Control<ui::EditorItem>("erForGridSpinPriceoffer")
        ->stepBy(-1, dm().FCard.fieldByName(QStringLiteral("PriceOffer")).asFloat());
    Button("btnEditDemandInfo")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; })) << LastBox();
    EXPECT_EQ(host.posted.back().wParam, 3);
    const auto sent = server.requests(QStringLiteral("AddAlterDemand"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(SentDemand(sent[0]).p_LOT_VALUE, left);
    std::vector<std::int32_t> firms;
    for (const TFirmCargo &k : SentDemand(sent[0]).p_Arr_TFirmCargo)
        firms.push_back(k.p_ID_FIRM);
    // Of the three consignees one was dropped in the dialog and one had been dropped earlier, so
    // firm 41 is the single one left to send.
    EXPECT_EQ(firms, std::vector<std::int32_t>{41})
        << "the dropped consignee and the one dropped before stay home";
}

// The consignees of a queued counter demand (view 5) are fetched for it and shown read only,
// their original volumes editable.
TEST_F(DemandsScreen, ConsigneesOfAQueuedCounterDemandAreFetchedForIt)
{
    global.FSessionState.SessionType = 4;
    global.FSessionState.IsGroupAnalogues = 1;
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    Settle();
    FocusLot(104);
    // The queue shows the consignee button as the consignees stood when it opened: those that
    // "О заявке" fetched.
    Button("btnInfoDemand")->click();
    // The consignees fetched with this card have to be there before the queue is opened, because
    // the queue's button depends on them.
    ASSERT_TRUE(CardOf(104));
    Button("btnCrossDemand")->click();
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return !dm().FQueue.isEmpty() && Idle() && !Button("cxBtnCargo")->isHidden(); }));
    // Opening the views has already asked for consignees, so the number is taken here and the
    // click may add exactly one.
    const std::size_t before = Asked(QStringLiteral("GetFirmsCargo"));
    const std::int32_t alterGood = dm().FQueue.fieldByName(QStringLiteral("IdGoodAlter")).asInteger();
    bool seen = false;
    zdtest::whenModal<TCargoThirdPeriod>([&](TCargoThirdPeriod *f) {
        seen = true;
        // A queued counter demand is looked at and not changed, so nothing can be dropped and the
        // lower panel is hidden.
        EXPECT_FALSE(f->GridGoodCargoDBTableView1CARGO_DELETE->isVisible());
        EXPECT_TRUE(zdtest::named<QWidget>(f, "RzPanel2")->isHidden());
        EXPECT_TRUE(f->GridGoodCargoDBTableView1CARGO_VALUE_OLD->isEditable());
        f->reject();
    });
    const double volume = dm().FCard.fieldByName(QStringLiteral("LotValue")).asFloat();
    QTest::mouseClick(Button("cxBtnCargo"), Qt::LeftButton);
    EXPECT_TRUE(seen);
    const auto asked = server.requests(QStringLiteral("GetFirmsCargo"));
    ASSERT_EQ(asked.size(), before + 1);
    // The request pairs the good of the list demand, 7004, with the good of the focused counter
    // demand.
    EXPECT_EQ(asked.back().params[0].i, 7004);
    EXPECT_EQ(asked.back().params[1].i, alterGood);
    // Without this the comparison before it would also hold if the queue had no good and 0 were
    // sent.
    EXPECT_NE(alterGood, 0);
    EXPECT_EQ(global.FSessionState.CargoCount, 3);
    // The dialog was closed without saving, so the volume on the card has to stay as it was before
    // the click.
    EXPECT_DOUBLE_EQ(dm().FCard.fieldByName(QStringLiteral("LotValue")).asFloat(), volume);
}

// Saved terms (payment and delivery period) reach the card and the counter demand sent.
TEST_F(DemandsScreen, SavedTermsReachTheCardAndTheCounterDemand)
{
    const TermsLists lists;
    Init();
    FocusLot(109);
    Button("btnAddAlterDemand")->click();
    ASSERT_TRUE(CardReady(109));
    // Selecting everything first makes the typed text replace the old value instead of being added
    // to it.
    const auto type = [](QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    // The button inside the card's row is found by its rectangle and clicked with the mouse. An
    // empty rectangle means that the row has no visible button, and the click would go nowhere.
    const auto clickButtonOf = [&](const char *row) {
        const QRect button = Card("GridDemandInfo")->buttonRect(QLatin1String(row));
        ASSERT_FALSE(button.isEmpty()) << row;
        QTest::mouseClick(Card("GridDemandInfo")->viewport(), Qt::LeftButton, {}, button.center());
    };

    // "Сохранить", which closes a dialog whose values pass its checks.
    const auto save = [&](TTermsDialog *d) {
        QTest::mouseClick(zdtest::named<ui::PanelButton>(d, "btnSave"), Qt::LeftButton);
        // A dialog whose checks fail stays open, and its event loop would hold the test for good.
        // The failure is recorded with the last box's text and the dialog is closed by hand.
        if (d->isVisible()) {
            ADD_FAILURE() << "not saved: " << LastBox();
            d->reject();
        }
    };
    TPaymentCondition payment;
    QString paymentText;
    // Text and structure are copied inside the action, while the dialog is certain to exist; the
    // comparisons with the card follow after it has closed.
    zdtest::whenModal<TFPaymentConditions>([&](TFPaymentConditions *d) {
        zdtest::named<QComboBox>(d, "cbDeliveryValue")->setCurrentIndex(0);
        type(zdtest::named<ui::NumericEdit>(d, "nePrepayment"), QStringLiteral("30"));
        type(zdtest::named<ui::NumericEdit>(d, "nePrepaymentPeriod"), QStringLiteral("5"));
        type(zdtest::named<ui::NumericEdit>(d, "neDelayPeriod"), QStringLiteral("10"));
        paymentText = zdtest::named<QPlainTextEdit>(d, "mPayCondition")->toPlainText();
        save(d);
        payment = d->FPayCondition;
    });
    clickButtonOf("GridDemandInfoUslOpl");
    ASSERT_FALSE(paymentText.isEmpty());
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("UslOpl")).asString(), paymentText);
    // The data module keeps the structure next to the card's text, because both are sent with the
    // demand.
    EXPECT_EQ(dm().FPaymentCondition, payment);

    TDeliveryPeriod delivery;
    QString deliveryText;
    zdtest::whenModal<TFDeliveryPeriod>([&](TFDeliveryPeriod *d) {
        zdtest::named<QComboBox>(d, "cbDeliveryMethod")->setCurrentIndex(0);
        zdtest::named<QComboBox>(d, "cbDeliveryTerm")->setCurrentIndex(1);
        deliveryText = zdtest::named<QPlainTextEdit>(d, "mDeliveryPeriod")->toPlainText();
        save(d);
        delivery = d->FDelivPeriod;
    });
    clickButtonOf("GridDemandInfoSrokPost");
    ASSERT_FALSE(deliveryText.isEmpty());
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("DeliveryPeriod")).asString(), deliveryText);

    Button("btnEditDemandInfo")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS) > 0; })) << LastBox();
    EXPECT_EQ(host.posted.back().wParam, 3);
    const auto sent = server.requests(QStringLiteral("AddAlterDemand"));
    ASSERT_EQ(sent.size(), 1u);
    // The card's text has line breaks, and the demand carries it on one line with each break
    // turned into a space. The expected text is converted in the same way.
    const auto oneLine = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")); };
    EXPECT_EQ(SentDemand(sent[0]).p_USL_OPL, oneLine(paymentText));
    EXPECT_EQ(SentDemand(sent[0]).p_DELIVERY_PERIOD, oneLine(deliveryText));
    TPaymentCondition sentPayment;
    TPaymentCondition::soapBinding().fromValue(sent[0].param(QStringLiteral("v_PaymentCondition")),
                                               sentPayment);
    // The terms travel twice: as text inside the demand and as structures of their own. Both have
    // to come from the same saved dialog.
    EXPECT_EQ(sentPayment, payment);
    TDeliveryPeriod sentDelivery;
    TDeliveryPeriod::soapBinding().fromValue(sent[0].param(QStringLiteral("v_DeliveryPeriod")), sentDelivery);
    EXPECT_EQ(sentDelivery, delivery);
}

// A card asked for and forgotten before the card worker took the request (the panel closed
// meanwhile) is not fetched: never a request for demand 0 and its "not found" box.
TEST_F(DemandsScreen, ACardForgottenBeforeItsRequestIsNotFetched)
{
    Init();
    FocusLot(102);
    const QString op = QStringLiteral("GetDemandInfo");
    // The hold keeps lot 102's answer back, so the worker is still busy while the next request is
    // made and then forgotten.
    auto hold = std::make_shared<sim::HttpHold>();
    server.script(op, sim::Outcome::held(hold));
    Button("btnInfoDemand")->click();
    ASSERT_TRUE(zdtest::waitUntil([&] { return server.requests(op).size() == 1; }));
    FocusLot(103);                    // asks for lot 103's card while lot 102's is on its way
    Button("btnInfoDemand")->click(); // closes the panel: the card is forgotten
    hold->release();
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FCardFetch.FDemandInfoIsRunning == 0; }));
    // Once released, the worker could still take up the forgotten request; this leaves it the time
    // to do so before the log is read.
    zdtest::pump(200);
    // A forgotten card leaves demand 0 behind. Checking every logged call shows that the worker
    // looked at the id again before asking.
    for (const sim::LoggedCall &call : server.requests(op))
        EXPECT_GT(call.param(QStringLiteral("p_ID_Demand")).i, 0);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
}

// ---- The card while the list lives: the countdown, pages taken over, period data ----

// An open card stays quiet while nothing happens: the one-second lot countdown rewrites the time
// cells only, the trader's lot stays current and shown selected, and the server hears nothing.
TEST_F(DemandsScreen, AnIdleOpenCardAsksTheServerNothingWhileTheCountdownRuns)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA); // period state 3: the countdown runs
    Settle();
    ASSERT_TRUE(Control<ui::Timer>("UpdateTimerInDemands")->enabled());
    ClickLot(103);
    Click(Button("btnInfoDemand"));
    ASSERT_TRUE(CardOf(103));
    // Emptied once the card is there, so that whatever is logged from now on was caused by the
    // countdown.
    server.clearLog();

    // At least three ticks of the real timer on the lot's own time cell.
    data::DataSet &list = dm().FList;
    const int time = list.fieldIndex(QStringLiteral("Time"));
    // The lot's row is searched for on each look, so the right cell is read wherever the row
    // stands.
    const auto cell = [&] {
        return list.valueAt(list.find(QStringLiteral("NumLot"), {103}), time).toString();
    };
    // The list starts with the text as it is now, and each change adds one entry. More than three
    // entries therefore mean at least three ticks, which take some seconds: hence the longer limit
    // of 8000.
    QStringList ticks{cell()};
    ASSERT_TRUE(zdtest::waitUntil(
        [&] {
            if (cell() != ticks.back())
                ticks << cell();
            return ticks.size() > 3;
        },
        8000))
        << ticks.join(QStringLiteral(" | ")).toStdString();

    // These requests load a card and what belongs to it. A countdown that moved the cursor or
    // reported a changed row would set them off again every second.
    for (const char *op : {"GetFirmsCargo", "GetIncotermDeliveryLink", "GetDemandInfo", "GetCombDemandInfo"})
        EXPECT_TRUE(server.requests(QLatin1String(op)).empty()) << op;
    EXPECT_TRUE(ShownCurrent(103));
    EXPECT_TRUE(CardOf(103));
}

// A page taken over keeps the trader's lot current wherever it now stands, and the open card and
// its queue stay with it; when the lot has left the page the first row is current and the card
// and the queue follow that row, never keeping the lot that is gone.
TEST_F(DemandsScreen, APageTakenOverKeepsTheTradersLotAndTheOpenCardFollowsIt)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    Settle();
    ClickLot(104);
    Click(Button("btnCrossDemand"));
    // The ids are compared as a set, so their order does not matter. They are read by row index,
    // which leaves the queue's cursor in place; moving it would start requests of its own.
    const auto queueIs = [&](std::set<int> ids) {
        std::set<int> shown;
        data::DataSet &queue = dm().FQueue;
        for (int k = 0; k < queue.recordCount(); ++k)
            shown.insert(queue.valueAt(k, queue.fieldIndex(QStringLiteral("IdDemand"))).toInt());
        return shown == ids;
    };
    ASSERT_TRUE(zdtest::waitUntil([&] { return queueIs({9001, 9002}) && CardOf(104) && Idle(); }));

    // The changes add up from step to step. In the last one the inserted lot 100 is still in the
    // world, so it is the first row when lot 104 goes, and its counter demand 9100 becomes the
    // queue.
    const struct
    {
        const char *step;
        std::function<void()> change;
        int current;
        std::set<int> queue;
    } steps[] = {
        {"the same page", [] {}, 104, {9001, 9002}},
        {"a lot inserted before",
         [&] {
             // Lot 100 sorts before all others and pushes lot 104 one row down. A cursor kept by
             // row number would then stand on a different lot.
             server.locked([&] {
                 sim::DemandsWorld::Demand lot = *server.demands().lot(102);
                 lot.id = lot.lotId = 5100;
                 lot.numLot = 100;
                 lot.idGood = 7100;
                 for (auto &g : lot.goods)
                     g.id = 7100;
                 server.demands().put(lot);
                 // Copied after the lot's own numbers were set, so it inherits lot id 5100 and lot
                 // number 100 and belongs to the new lot. Its own id, good and trader are then
                 // replaced.
                 sim::DemandsWorld::Demand counter = lot;
                 counter.kind = sim::DemandsWorld::Kind::Counter;
                 counter.id = 9100;
                 counter.idGood = 9600;
                 counter.trader = 301;
                 counter.firm = 31;
                 counter.status = QStringLiteral("Не рассмотрена");
                 server.demands().put(counter);
             });
         },
         104,
         {9001, 9002}},
        {"the lot gone", [&] { server.locked([&] { server.demands().removeDemand(5004); }); }, 100, {9100}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.change();
        // Cleared after the change and before the refresh, so that the next line waits for this
        // refresh and the check on the queue requests covers this step alone.
        server.clearLog();
        ui::sendMessage(frame, WM_REFRESH_DATA); // the period data of the main window's polling
        Next(kAll, 1);
        ASSERT_TRUE(zdtest::waitUntil([&] { return Idle() && queueIs(step.queue) && CardOf(step.current); }))
            << "current " << CurrentLot() << ", card "
            << dm().FCard.fieldByName(QStringLiteral("NumLot")).asInteger();
        EXPECT_TRUE(ShownCurrent(step.current));
        EXPECT_EQ(Label("lblCurLot")->text(), QString::number(step.current));
        if (step.current == 104) { // the same lot: nothing to fetch again
            EXPECT_TRUE(server.requests(QStringLiteral("GetBuyerDemands")).empty());
        }
    }
}

// The card's rows keep their places while the trader works on it: neither a refused send nor the
// period data that the main window passes on meanwhile moves the offer spin under the mouse.
TEST_F(DemandsScreen, TheOfferSpinStaysUnderTheMouseWhileTheTraderWorksOnTheCard)
{
    Init();
    ui::sendMessage(frame, WM_REFRESH_DATA); // the period's layout comes first, as in the main window
    Settle();
    ui::RecordGridView *card = Card("GridDemandInfo");
    const QString spinRow = QStringLiteral("GridDemandInfoPriceOffer");
    // The arrow's place is taken in screen coordinates, so a move of the whole card inside the
    // window counts as well as a move of the row. Button 1 of the row is the lower arrow.
    const auto downArrow = [&] {
        const QRect r = card->buttonRect(spinRow, 0, 1);
        return r.isNull() ? r : QRect(card->viewport()->mapToGlobal(r.topLeft()), r.size());
    };
    const auto offer = [&] { return dm().FCard.fieldByName(QStringLiteral("PriceOffer")).asFloat(); };
    // The remembered place is turned back into the card's coordinates at the time of the click, as
    // a mouse that has not moved would hit it.
    const auto clickAt = [&](const QRect &global) {
        QTest::mouseClick(card->viewport(), Qt::LeftButton, {},
                          card->viewport()->mapFromGlobal(global.center()));
    };
    // The card stands still: the same place on several looks in a row.
    const auto settled = [&] {
        // A row that is not shown gives an empty rectangle, which never counts as standing still.
        // Three looks must equal the one before.
        QRect last;
        int same = 0;
        return zdtest::waitUntil([&] {
            const QRect now = downArrow();
            same = !now.isNull() && now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        });
    };
    // Each case ends in a refusal without a request being needed: the new demand is lowered below
    // the current price first, and the counter demand is sent exactly as it opened.
    const struct
    {
        QPushButton *view;
        int lot;
        bool lowerFirst; // a new demand below the last price is refused
        const char *refusal;
    } cases[] = {
        {Button("btnAddDemand"), 102, true, "Цена должна быть больше текущей"},
        {Button("btnAddAlterDemand"), 109, false, "Данные не изменились, заявка не принята"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        boxes.shown.clear();
        ClickLot(c.lot);
        Click(c.view);
        ASSERT_TRUE(CardReady(c.lot));
        ASSERT_TRUE(settled());
        // Remembered before anything happens and used for all later clicks; measuring again would
        // hide the very shift this test looks for.
        const QRect down = downArrow();
        if (c.lowerFirst) {
            const double before = offer();
            clickAt(down);
            ASSERT_TRUE(zdtest::waitUntil([&] { return offer() < before; }));
        }
        Click(Button("btnEditDemandInfo"));
        ASSERT_TRUE(zdtest::waitUntil([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.shown.back().text, QString::fromUtf8(c.refusal));
        ui::sendMessage(frame, WM_REFRESH_DATA); // the main window's next period data
        Settle();
        ASSERT_TRUE(settled());
        // By now the card has been through a refused send and new period data. Either could show
        // or hide a row above the spin and push it away from the mouse.
        EXPECT_EQ(downArrow(), down) << "the lower arrow stood at y " << down.y() << ", now at y "
                                     << downArrow().y();
        EXPECT_FALSE(card->row(QStringLiteral("GridDemandInfoCost"))->isVisible());
        // Read again, because the first case has already lowered the offer once.
        const double before = offer();
        clickAt(down);
        EXPECT_TRUE(zdtest::waitUntil([&] { return offer() < before; }))
            << "the lower arrow lowers the offer";
        Click(c.view); // closes the panel
    }
}

} // namespace
