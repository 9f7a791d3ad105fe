// The corrections screen against the simulator's purchase session (type 4: the demo trader's
// lots 201 and 202 with counter demands, analogue goods on lot 201), headless: the default and
// pending filter, the layout by direction, the two views, admitting and rejecting counter
// demands, taking over a counter demand's terms, the checks before a correction, the status after
// it and the lock.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/correction/ZDDemandsThirdPeriodDataModule.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/WindowMessages.h"
#include "sim/DemandsWorld.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandScreenFixture.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every test starts with Init, which fills the lot list, and then goes on to Open, which loads a
// lot's card, and FocusCounter, which needs the queue that Open fills in view 5. The helpers that
// wait return void because the ASSERT macros contain a bare return. Work done by background
// workers is awaited through Idle(), so a test never reads a half-loaded screen.
class CorrectionsScreen
    : public demandtest::ScreenFixture<TDemandsThirdPeriodFrame, TDemandsThirdPeriodDataModule>
{
protected:
    // Purchase() has to be static: it runs to build the base class's argument, before the base or
    // any member of this fixture exists.
    CorrectionsScreen() : ScreenFixture(Purchase()) {}

    // The demo trader, a buyer in the purchase session: he corrects his own lots.
    static ScreenSetup Purchase()
    {
        ScreenSetup s;
        s.session = sim::DemandsWorld::kSessionType4;
        s.sessionType = 4;
        s.periodType = 3;
        s.soundTimeBegin = 0;
        // The default trader is a buyer. A test for another direction overwrites the global state
        // before it calls Init, as ASellerInAPurchaseSessionOnlyLooks does.
        s.direction = 2;
        // The first test relies on this value when it expects the analogue filter and its legend
        // label to be visible.
        s.groupAnalogues = 1;
        s.size = QSize(1196, 690);
        s.references = [](TGlobalDataModule &global) {
            // The code "000" is the entry the currency filter is expected to stand on after the
            // start, so renaming it here breaks ABuyerOfAPurchaseSessionStartsOnHisOwnDemands.
            Add(global.cdsValuta,
                {{"CodeVal", QStringLiteral("000")}, {"NameVal", QStringLiteral("Валюта заявки")}});
            Add(global.cdsAct, {{"ID", 3}, {"Value", 20.0}, {"StrValue", QStringLiteral("20")}});
            Add(global.cdsTraderClients,
                {{"CodeClient", QStringLiteral("100234")}, {"NameClient", QStringLiteral("ОАО Зерно")}});
        };
        return s;
    }

    TDemandsThirdPeriodDataModule &dm() override { return *frame->FDemandsThirdPeriodDataModule; }
    // Until the workers rest: none runs and no request went out since the last look.
    void Settle()
    {
        // Idle() alone is not enough, because events still queued can start a new worker a moment
        // later. A round therefore counts the requests, pumps for 40 ms and counts again. With 7
        // before and 8 after, it goes round once more; with 8 and 8 and no worker running, it
        // returns. The limit of 50 rounds keeps a screen that goes on asking from hanging the
        // test.
        std::size_t seen = server.requests().size();
        for (int k = 0; k < 50; ++k) {
            ASSERT_TRUE(zdtest::waitUntil([&] { return Idle(); }));
            zdtest::pump(40);
            const std::size_t now = server.requests().size();
            if (now == seen && Idle())
                return;
            seen = now;
        }
    }
    void Init()
    {
        // Changes to the global state belong before this call, since the screen is set up here.
        // The wait below needs at least one lot under the starting filter; with an empty list it
        // would time out.
        frame->InitialisationFrame(Context());
        ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FDemandsCount > 0 && Idle(); }));
        Settle();
    }
    void FocusLot(int numLot)
    {
        // The record number counts from 1 and the grid's rows from 0, so record 2 must be grid row
        // 1. Waiting for the grid matters because the view buttons are clicked right after this.
        ASSERT_TRUE(dm().FList.locate(QStringLiteral("NumLot"), {numLot}));
        ASSERT_TRUE(zdtest::waitUntil(
            [&] { return Grid("GridDemandsThird")->currentRow() == dm().FList.recNo() - 1; }));
    }
    // Opens a view on a lot and waits for its card (and in view 5 for its queue).
    void Open(int numLot, QPushButton *button)
    {
        // The lot must be current before the click, as the button opens the view for the current
        // lot.
        FocusLot(numLot);
        button->click();
        // Comparing the lot number keeps the card of a lot opened earlier from ending the wait too
        // soon. The emptiness test comes first so that no field is read from an empty card. In
        // view 5 the queue must have rows as well, so this helper suits only lots that have
        // counter demands there.
        ASSERT_TRUE(zdtest::waitUntil([&] {
            return Idle() && !dm().FCard.isEmpty() &&
                   dm().FCard.fieldByName(QStringLiteral("NumLot")).asInteger() == numLot &&
                   (frame->CardView() != 5 || !dm().FQueue.isEmpty());
        }));
        Settle();
    }
    void FocusCounter(int idDemand)
    {
        // Works only after Open has filled the queue in view 5. Settling afterwards lets requests
        // caused by the move finish, so a test that clears the server log next does not count them
        // as its own.
        ASSERT_TRUE(dm().FQueue.locate(QStringLiteral("IdDemand"), {idDemand}));
        Settle();
    }
    QStringList Items(QComboBox *box)
    {
        // Text and data are joined as "text=data", so one list comparison checks the order, the
        // captions and the stored values together.
        QStringList items;
        for (int k = 0; k < box->count(); ++k)
            items << box->itemText(k) + u'=' + box->itemData(k).toString();
        return items;
    }
};

TEST_F(CorrectionsScreen, ABuyerOfAPurchaseSessionStartsOnHisOwnDemands)
{
    Init();
    // The stored value is not the position: "Свои на покупку" sits at index 1 with the value 2,
    // and the last entry at index 4 has the value 10. The pending index checked further down is
    // the position, 1, and not the value.
    EXPECT_EQ(Items(Combo("cbDemandFilterThird")),
              (QStringList{QStringLiteral("Все=0"), QStringLiteral("Свои на покупку=2"),
                           QStringLiteral("За государственные средства=4"), QStringLiteral("Наблюдаемые=5"),
                           QStringLiteral("Сделано в Беларуси=10")}));
    EXPECT_EQ(Combo("cbDemandFilterThird")->currentText(), QStringLiteral("Свои на покупку"));
    EXPECT_EQ(Items(Combo("cbDemandFilterThirdAnalog")),
              (QStringList{QStringLiteral("Все=0"), QStringLiteral("Аналоги=1")}));
    // The demands screen starts with the same choice in its next period.
    EXPECT_EQ(global.FSessionState.PendingDemandFilterIndex, 1);
    const auto own = server.requests(QStringLiteral("GetOwnFilterDemandsNew"));
    // Must stop the test here if nothing was asked, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back().param(QStringLiteral("v_Frame_Num")).i, 1);
    EXPECT_EQ(Label("pCoundDemandsThird")->text(), QStringLiteral("2"));
    EXPECT_EQ(Label("pCurDemandsThird")->text(), QStringLiteral("1-2"));
    // Both lots fit on the first page, hence the range "1-2" of 2 and no page to turn to in either
    // direction.
    EXPECT_FALSE(Button("btnNextLotThird")->isEnabled());
    EXPECT_FALSE(Button("btnPreviousLotThird")->isEnabled());
    EXPECT_EQ(Combo("LCBValutaFiltrThird")->currentData().toString(), QStringLiteral("000"));
    // Direction 2 corrects: its buttons are there, the card panel is closed.
    EXPECT_FALSE(Button("btnThirdEditDemand")->isHidden());
    EXPECT_FALSE(Button("btnCorrectDemandInfo")->isHidden());
    EXPECT_FALSE(Button("btnAlterDemandApply")->isHidden());
    EXPECT_FALSE(Button("btnThirdGoodAnalog")->isHidden());
    EXPECT_TRUE(Control<QWidget>("pMain2ClientInfo")->isHidden());
    // The analogue purchase shows its column, filter and legend line.
    EXPECT_FALSE(Combo("cbDemandFilterThirdAnalog")->isHidden());
    EXPECT_FALSE(Label("Label1")->isHidden());

    // "Все" lists every lot of the session; the main window's pending index selects it.
    Combo("cbDemandFilterThird")->setCurrentIndex(0);
    // The new filter is answered in the background, so the count is awaited. The lot added to the
    // buyer's own two belongs to another buyer; UnlockingAppliesTheOwnDemandRulesAgain uses it as
    // lot 203.
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FDemandsCount == 3 && Idle(); }));
    EXPECT_EQ(global.FSessionState.PendingDemandFilterIndex, 0);
    EXPECT_EQ(Label("pCurDemandsThird")->text(), QStringLiteral("1-3"));
}

TEST_F(CorrectionsScreen, ASellerInAPurchaseSessionOnlyLooks)
{
    // Both values are set before Init so that the filter entries and the button layout are built
    // for a seller from the start.
    global.FSOAPHeader.ID_Naprav = 2;
    global.FSessionState.TraderDirection = 1;
    Init();
    // The seller starts on the full list instead of his own demands, although the entry at index 1
    // now offers those for sale.
    EXPECT_EQ(Combo("cbDemandFilterThird")->currentText(), QStringLiteral("Все"));
    EXPECT_EQ(Combo("cbDemandFilterThird")->itemText(1), QStringLiteral("Свои на продажу"));
    EXPECT_FALSE(Button("btnCrossThirdInfoDemand")->isHidden());
    // These four are the buttons that change something; the one button left visible opens the view
    // with the queue.
    for (QPushButton *b : {Button("btnThirdEditDemand"), Button("btnCorrectDemandInfo"),
                           Button("btnAlterDemandApply"), Button("btnThirdGoodAnalog")})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    Open(201, Button("btnCrossThirdInfoDemand"));
    EXPECT_FALSE(
        Card("GridDemandThirdInfo")->row(QStringLiteral("GridDemandThirdInfoCodeClient"))->isVisible());
    // The card can be opened but its terms stay closed to editing. The row name is streamed so
    // that a failure tells which of the five it was.
    for (const char *r :
         {"GridDemandThirdInfoCost", "GridDemandThirdInfoUslOpl", "GridDemandThirdInfoSrokPost",
          "GridDemandThirdInfoMultiEditorUslPost", "GridDemandThirdInfoAct"})
        EXPECT_FALSE(Card("GridDemandThirdInfo")->row(QLatin1String(r))->isEditable()) << r;
    EXPECT_FALSE(Grid("GridAlterDemandsThird")
                     ->column(QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk"))
                     ->isVisible());
}

TEST_F(CorrectionsScreen, TheTwoViewsToggleAndShowTheirParts)
{
    Init();
    // Clicking the other view's button while the panel is open switches the view, which the second
    // Open below relies on. Clicking the button of the view already open closes the panel, as the
    // test of the checks does on purpose.
    Open(201, Button("btnThirdEditDemand"));
    EXPECT_FALSE(Control<QWidget>("pMain2ClientInfo")->isHidden());
    EXPECT_TRUE(Control<QWidget>("pInfo2AlterDemands")->isHidden());
    EXPECT_TRUE(Control<QWidget>("pnlDemandAlter")->isHidden());
    EXPECT_FALSE(Button("btnCloseInfoAlter")->isHidden());
    // The caption carries the number of the lot on the card, so it has to be renewed when a card
    // is opened.
    EXPECT_EQ(Button("btnCorrectDemandInfo")->text(), QStringLiteral("Скорректировать лот №201"));
    EXPECT_TRUE(Button("btnCorrectDemandInfo")->isEnabled());
    EXPECT_TRUE(Card("GridDemandThirdInfo")->row(QStringLiteral("GridDemandThirdInfoCost"))->isEditable());

    // View 5: the queue, the counter card and the decision columns of an own lot open to analogues.
    Open(201, Button("btnCrossThirdInfoDemand"));
    EXPECT_EQ(frame->CardView(), 5);
    EXPECT_FALSE(Control<QWidget>("pInfo2AlterDemands")->isHidden());
    EXPECT_FALSE(Control<QWidget>("pnlDemandAlter")->isHidden());
    EXPECT_TRUE(Button("btnCloseInfoAlter")->isHidden());
    // The three are 9101, which is undecided, 9102, which is admitted, and 9103, which is
    // rejected. The button checks below and the admitting test depend on these starting states.
    EXPECT_EQ(dm().FQueue.recordCount(), 3);
    EXPECT_TRUE(Grid("GridAlterDemandsThird")
                    ->column(QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk"))
                    ->isVisible());
    EXPECT_TRUE(Grid("GridAlterDemandsThird")
                    ->column(QStringLiteral("GridAlterDemandsThirdDBTableViewReject"))
                    ->isVisible());
    // Each row's buttons follow its status.
    const auto editor = [&](const char *column, int id) {
        // The result of find serves directly as a grid row, without the minus 1 that a record
        // number needs.
        const int row = dm().FQueue.find(QStringLiteral("IdDemand"), {id});
        return Grid("GridAlterDemandsThird")->column(QLatin1String(column))->editorAt(row);
    };
    // An admitted demand gets the lock button and an undecided one the unlock button; the reject
    // column pairs its two buttons in the same way. Pointers are compared, so the column must hand
    // out the frame's own editor items.
    EXPECT_EQ(editor("GridAlterDemandsThirdDBTableViewDopusk", 9102), frame->btnDopuskLock);
    EXPECT_EQ(editor("GridAlterDemandsThirdDBTableViewDopusk", 9101), frame->btnDopuskUnlock);
    EXPECT_EQ(editor("GridAlterDemandsThirdDBTableViewReject", 9103), frame->btnRejected);
    EXPECT_EQ(editor("GridAlterDemandsThirdDBTableViewReject", 9101), frame->btnUnRejected);
    // The queue's ">" closes the panel, and the card, the rows and the queue are forgotten.
    Button("btnCloseInfo1")->click();
    EXPECT_TRUE(Control<QWidget>("pMain2ClientInfo")->isHidden());
    EXPECT_TRUE(dm().FQueue.isEmpty());
    EXPECT_TRUE(dm().FCard.isEmpty());
}

TEST_F(CorrectionsScreen, AdmittingAndRejectingAskAndSayWhatIsAlreadyDecided)
{
    Init();
    Open(201, Button("btnCrossThirdInfoDemand"));
    // The order of the cases matters, because an answer of Yes changes the state on the server.
    // The two "already decided" cases need 9102 and 9103 untouched, so they stand before the cases
    // that admit 9103 and reject 9102.
    const struct
    {
        int counter;
        bool admit;
        const char *text;
        ui::Answer answer;
        // A null pointer means that neither operation may reach the server, which covers both the
        // plain notices and a question answered with No.
        const char *operation; // asked once after Yes
    } cases[] = {
        {9102, true, "Данная встречная заявка уже допущена.", ui::Answer::None, nullptr},
        {9103, false, "Данная встречная заявка уже отклонена.", ui::Answer::None, nullptr},
        {9101, true, "Допустить встречную заявку?", ui::Answer::No, nullptr},
        {9103, true, "Допустить встречную заявку?", ui::Answer::Yes,
         "AcceptAlterDemand"}, // a rejected one may be admitted
        {9102, false, "Отклонить встречную заявку?", ui::Answer::Yes, "RejectAlterDemand"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        FocusCounter(c.counter);
        // Cleared after the focus has settled, so that the counts below hold only what the
        // decision itself sent.
        server.clearLog();
        boxes.shown.clear();
        boxes.answers = {c.answer};
        // The main window's handlers of the queue's buttons call these.
        if (c.admit)
            frame->Dopusk();
        else
            frame->Rejected();
        // Exactly one box is required before the first element is read, and a notice must not be
        // followed by a question.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.text));
        if (c.answer != ui::Answer::None) {
            EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Заявки"));
            EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Question);
        }
        // Both operations are counted so that a wrong one cannot slip through. Admitting 9103 must
        // give 1 + 0 = 1, and the check further down then makes sure that this one request was
        // AcceptAlterDemand.
        const std::size_t accepted = server.requests(QStringLiteral("AcceptAlterDemand")).size();
        const std::size_t rejected = server.requests(QStringLiteral("RejectAlterDemand")).size();
        EXPECT_EQ(accepted + rejected, c.operation ? 1u : 0u);
        if (c.operation) {
            EXPECT_EQ(server.requests(QString::fromLatin1(c.operation)).size(), 1u);
            // The next case looks up its counter demand in the queue, so the queue has to be
            // filled again and at rest before the loop goes on.
            ASSERT_TRUE(zdtest::waitUntil([&] { return Idle() && !dm().FQueue.isEmpty(); }));
            Settle();
        }
    }
}

TEST_F(CorrectionsScreen, TheChecksBeforeACorrectionRunInTheirOrder)
{
    Init();
    Open(201, Button("btnThirdEditDemand"));
    // Writes through edit and post as a user's entry would, so the change handlers attached to the
    // field take part.
    const auto set = [&](const char *field, const QVariant &v) {
        dm().FCard.edit();
        dm().FCard.fieldByName(QLatin1String(field)).setValue(v);
        dm().FCard.post();
    };
    // Each case spoils one thing on a freshly opened card. The last one leaves the card unchanged
    // as well, yet expects the period message, which shows that the period is checked before the
    // comparison with the snapshot.
    const struct
    {
        const char *text;
        std::function<void()> change;
    } cases[] = {
        {"Данные не изменились, заявка не принята", [] {}},
        {"Объем лота не может быть отрицательным либо нулевым", [&] { set("LotValue", 0.0); }},
        {"Стоимость лота не может быть отрицательной либо нулевой", [&] { set("Cost", 0.0); }},
        {"Поля должны быть заполнеными", [&] { set("UslOpl", QString()); }},
        {"Период не активен", [&] { global.FPeriodData.per_ID_State = 4; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The snapshot is taken before the change: the first case then counts as unchanged, while
        // a field set by a later case differs from it.
        dm().SaveInfoDemand();
        // Set back before the change runs, so that a case may overwrite the state and the next one
        // still starts from 3.
        global.FPeriodData.per_ID_State = 3;
        c.change();
        boxes.shown.clear();
        Button("btnCorrectDemandInfo")->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
        // A refused correction must leave no trace: nothing is sent and the lock's message stays
        // at 0.
        EXPECT_TRUE(server.requests(QStringLiteral("EditEngDemand")).empty());
        EXPECT_EQ(frame->SendLock().FMessage, 0);
        // Back to the card as it came: close the panel and open the view again.
        Button("btnThirdEditDemand")->click();
        // Open clicks this same button, and on an open panel that click would close it, so the
        // panel must be closed first.
        ASSERT_TRUE(Control<QWidget>("pMain2ClientInfo")->isHidden());
        Open(201, Button("btnThirdEditDemand"));
    }
}

TEST_F(CorrectionsScreen, ACorrectionIsSentOnceLockedAndConfirmedWhenItsCardArrives)
{
    Init();
    Open(201, Button("btnThirdEditDemand"));
    const double cost = dm().FCard.fieldByName(QStringLiteral("Cost")).asFloat();
    // One price step up over the whole lot.
    Control<ui::EditorItem>("erForVerticalGridSpinPrice")->stepBy(+1, cost);
    // The cost has to differ from the loaded one, otherwise the click below would be refused as an
    // unchanged demand.
    EXPECT_GT(dm().FCard.fieldByName(QStringLiteral("Cost")).asFloat(), cost);
    Button("btnCorrectDemandInfo")->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    // Read without waiting: the request is already in the server's log when click() returns.
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    // Locked until the corrected card is back, then the status, once.
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_SHOW_STATUS, 1) == 1 && Idle(); }));
    // Gives a second status message or a repeated request time to arrive, so the counts of 1 below
    // mean "once" and not merely "so far".
    zdtest::pump(50);
    EXPECT_EQ(host.count(WM_SHOW_STATUS, 1), 1);
    EXPECT_EQ(server.requests(QStringLiteral("EditEngDemand")).size(), 1u);
    EXPECT_TRUE(Button("btnCorrectDemandInfo")->isEnabled());
    EXPECT_TRUE(Card("GridDemandThirdInfo")->isEnabled());
}

TEST_F(CorrectionsScreen, TakingOverACounterDemandsTermsFillsTheOwnCard)
{
    Init();
    Open(201, Button("btnCrossThirdInfoDemand"));
    // The queue's cursor has to stay on 9101 to the end of the test, because the terms taken over
    // are compared with the queue's current record.
    FocusCounter(9101);
    ASSERT_TRUE(zdtest::waitUntil([&] { return Idle(); }));
    frame->GetAlterDemandInfo();
    // The counter card marks what differs from the own card; taking over is possible.
    const auto corrected = data::tcolorFromRgb(255, 202, 176);
    // A row without a style falls back to an empty CellStyle, so a missing mark fails the
    // comparison instead of reading an empty optional.
    EXPECT_EQ(Card("GridDemandThirdInfoAlter")
                  ->row(QStringLiteral("GridDemandThirdInfoAlterUslOpl"))
                  ->style()
                  .value_or(data::CellStyle{})
                  .background,
              corrected);
    // A click on a disabled button does nothing in Qt, so the test stops here rather than failing
    // later on terms that were never taken over.
    ASSERT_TRUE(Button("btnAlterDemandApply")->isEnabled());
    Button("btnAlterDemandApply")->click();
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("UslOpl")).asString(),
              dm().FQueue.fieldByName(QStringLiteral("UslOpl")).asString());
    EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("DeliveryPeriod")).asString(),
              QStringLiteral("в течение 10 дней с даты заключения договора"));
    // Nothing was sent by taking over; the correction then goes with the new terms.
    EXPECT_TRUE(server.requests(QStringLiteral("EditEngDemand")).empty());
}

TEST_F(CorrectionsScreen, UnlockingAppliesTheOwnDemandRulesAgain)
{
    Init();
    // Lot 203 is absent from the buyer's own list, so the filter has to show the whole session
    // before the lot can be opened.
    Combo("cbDemandFilterThird")->setCurrentIndex(0);
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FDemandsCount == 3 && Idle(); }));
    Open(203, Button("btnThirdEditDemand"));
    EXPECT_FALSE(Button("btnCorrectDemandInfo")->isEnabled()); // another buyer's lot
    // Locking disables controls whatever the lot. The trap is the unlocking: it must bring back
    // the view button but leave the correcting and taking-over buttons disabled, as they were for
    // another buyer's lot.
    frame->SendLock().LockInterface(true);
    EXPECT_FALSE(Button("btnCrossThirdInfoDemand")->isEnabled());
    frame->SendLock().LockInterface(false);
    EXPECT_TRUE(Button("btnCrossThirdInfoDemand")->isEnabled());
    EXPECT_FALSE(Button("btnCorrectDemandInfo")->isEnabled());
    EXPECT_FALSE(Button("btnAlterDemandApply")->isEnabled());
    EXPECT_FALSE(Card("GridDemandThirdInfo")->row(QStringLiteral("GridDemandThirdInfoCost"))->isEditable());
}

// A refresh of an idle screen asks for its list and nothing more: the page taken over puts the
// same demand current again, which is no new lot to look up, with the card panel closed or open.
TEST_F(CorrectionsScreen, ARefreshOfAnIdleScreenAsksOnlyForItsList)
{
    Init();
    const auto list = [&] { return server.requests(QStringLiteral("GetOwnFilterDemandsNew")).size(); };
    // Clears the log first, so the wait for one list request and the four empty checks concern
    // this refresh alone. The operation's name is streamed to tell which lookup was made
    // needlessly.
    const auto refresh = [&] {
        server.clearLog();
        ui::sendMessage(frame, WM_REFRESH_DATA);
        ASSERT_TRUE(zdtest::waitUntil([&] { return list() == 1 && Idle(); }));
        for (const char *op :
             {"GetIncotermDeliveryLink", "GetFirmsCargo", "GetDemandInfo", "GetBuyerDemands"})
            EXPECT_TRUE(server.requests(QLatin1String(op)).empty()) << op;
    };
    {
        SCOPED_TRACE("panel closed");
        refresh();
    }
    // Lot 201 by a click on its row, its card by the button.
    ui::DataGridView *grid = Grid("GridDemandsThird");
    const int row = dm().FList.find(QStringLiteral("NumLot"), {201});
    // A lot that is not found must end the test here, since the row is used to build a model
    // index.
    ASSERT_GE(row, 0);
    const QModelIndex cell = grid->dataModel()->index(
        row, grid->column(QStringLiteral("GridDemandsThirdDBTableView1NumLot"))->index());
    // A real mouse click is used instead of FocusLot, so the current lot changes the way a user
    // changes it. Item views take mouse events on their viewport, and visualRect gives the cell in
    // the viewport's coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseClick(Button("btnThirdEditDemand"), Qt::LeftButton);
    ASSERT_TRUE(zdtest::waitUntil([&] {
        return Idle() && !dm().FCard.isEmpty() &&
               dm().FCard.fieldByName(QStringLiteral("NumLot")).asInteger() == 201;
    }));
    {
        SCOPED_TRACE("panel open");
        refresh();
        // The refreshed list must leave the open card alone: it still shows lot 201.
        EXPECT_EQ(dm().FCard.fieldByName(QStringLiteral("NumLot")).asInteger(), 201);
    }
}

} // namespace
