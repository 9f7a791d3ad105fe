// The main window and its top frame against the trading server simulator: polling pacing with a
// scripted random source, stage rules, tabs per period type, the screens' messages, closing.
#include "client/account/ZDDealsDataModule.h"
#include "client/account/ZDDealsFrame.h"
#include "client/account/ZDDepositFrame.h"
#include "client/account/ZDMessageFrame.h"
#include "client/app/ZDMainForm.h"
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDErrorForm.h"
#include "client/core/ZDMainFormPlan.h"
#include "client/core/ZDTopFrame.h"
#include "client/correction/ZDDemandsThirdPeriodDataModule.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Formats.h"
#include "platform/ui/AppState.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "sim/DemandsWorld.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ClientFixture.h"
#include "tests/support/GridChecks.h"
#include "tests/support/MessageCounter.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TextFit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

using zdtest::MessageCounter;
using zdtest::named;

// Until the widgets under `root` keep their places: the same geometry on several looks in a row.
bool LaidOut(QWidget *root)
{
    QList<QRect> last;
    int same = 0;
    return zdtest::waitUntil([&] {
        QList<QRect> now;
        for (const QWidget *w : root->findChildren<QWidget *>())
            if (w->isVisible())
                now << QRect(w->mapTo(root, QPoint()), w->size());
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 5;
    });
}

class MainWindow : public zdtest::ClientFixture
{
protected:
    void SetUp() override
    {
        zdtest::ClientFixture::SetUp();
        if (HasFatalFailure())
            return;
        connectDirectly();
        // No messages yet (unless the demo's), and none arrive by themselves.
        server.locked([&] {
            if (!demoMessages)
                server.messages().setMessages({});
            server.messages().setIncomingEvery(0);
        });
        dm->FAppSettings->FServerURL = server.url();
        dm->FSOAPHeader = TTraderHeader{traderID, 11, 1, sessionID, 3, role, QStringLiteral("k")};
        BeforeForm();
        form = std::make_unique<TMainForm>(*dm);
        ui::AppState::setMainWindow(form.get());
        form->FormCreate();
        form->show();
        dm->FSessionState.OutputCurrencyCode.clear();
    }
    void TearDown() override
    {
        form->ErrorStop = true; // close without the question
        form->close();
        form.reset();
        zdtest::ClientFixture::TearDown();
        QCoreApplication::removePostedEvents(nullptr);
    }

    // A period-data message as the top frame posts it.
    void periodData(int stage, int type, int state = 3)
    {
        dm->FSessionData.s_ID_Stage_Session = stage;
        dm->FPeriodData.per_ID_Type_Period = type;
        dm->FPeriodData.per_ID_State = state;
        ui::sendMessage(form.get(), WM_REFRESH_DATA);
    }
    // The window's controls and screens by their object names.
    template<class T> T *inWindow(const char *name) const { return named<T>(form.get(), name); }
    QTabWidget *pageControl() const { return inWindow<QTabWidget>("pcMain"); }
    TColorTabBar *tabBar() const { return dynamic_cast<TColorTabBar *>(pageControl()->tabBar()); }
    TTopFrame *topFrame() const { return inWindow<TTopFrame>("TopFrame"); }
    TDemandsFrame *demandsScreen() const { return inWindow<TDemandsFrame>("DemandsFrame"); }
    TDemandsThirdPeriodFrame *correctionsScreen() const
    {
        return inWindow<TDemandsThirdPeriodFrame>("DemandsThirdPeriodFrame");
    }
    TDealsFrame *dealsScreen() const { return inWindow<TDealsFrame>("DealsFrame"); }
    TDepositFrame *depositScreen() const { return inWindow<TDepositFrame>("DepositFrame"); }
    TMessageFrame *messageScreen() const { return inWindow<TMessageFrame>("MessageFrame"); }

    std::vector<bool> tabs() const
    {
        std::vector<bool> v;
        for (int i = 0; i < pageControl()->count(); ++i)
            v.push_back(pageControl()->isTabVisible(i));
        return v;
    }

    // The session and what a test sets before the window is created.
    virtual void BeforeForm() {}
    std::int32_t sessionID = 8812;
    std::int32_t traderID = 101;
    std::int32_t role = 1;
    bool demoMessages = false;
    std::unique_ptr<TMainForm> form;

    // A row of a reference list.
    static void addRow(data::DataSet &ds, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        ds.append();
        for (const auto &[f, v] : values)
            ds.fieldByName(QLatin1String(f)).setValue(v);
        ds.post();
    }
    // The window once laid out, every text of `screen` fitting; written to $ZD_SCREENSHOT_DIR as
    // `name`.png when that is set.
    void shoot(QWidget *screen, const QString &name)
    {
        ASSERT_TRUE(LaidOut(form.get())) << name.toStdString();
        zdtest::ExpectTextsFit(screen, name);
        const QImage shot = form->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("ZD_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
        }
    }
};

TEST_F(MainWindow, CreationInitialisesTheFramesAndAsksForThePeriodState)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zernodesk 1.0.0.0 - Основной сервер"));
    EXPECT_EQ(form->FInterval, 15000);
    EXPECT_FALSE(form->GlobalTimer->enabled());
    EXPECT_EQ(tabs(), std::vector<bool>(5, false));
    ASSERT_NE(correctionsScreen()->FDemandsThirdPeriodDataModule, nullptr);
    // The deposits screen in its tab; the messages screen read the traders and the messages
    // (before any event runs: the first period data refresh the messages screen again).
    EXPECT_EQ(depositScreen()->parentWidget(), inWindow<QWidget>("tsDeposit"));
    EXPECT_EQ(depositScreen()->FSessionID, 8812);
    EXPECT_EQ(server.requests(QStringLiteral("GetAllTraders")).size(), 1u);
    EXPECT_EQ(server.requests(QStringLiteral("ReceiveMessage")).size(), 1u);
    EXPECT_TRUE(server.requests(QStringLiteral("GetFirmDepositInfo")).empty());
    // The demands screen asks for its list as soon as its filters are filled.
    ASSERT_NE(demandsScreen()->FDemandsDataModule, nullptr);
    EXPECT_TRUE(zdtest::waitUntil([&] { return !demandsScreen()->FDemandsDataModule->FList.isEmpty(); }));
    // The deals screen asks for its list as soon as its filters are filled.
    ASSERT_NE(dealsScreen()->FDealsDataModule, nullptr);
    EXPECT_TRUE(zdtest::waitUntil([&] { return !dealsScreen()->FDealsDataModule->cdsDeals.isEmpty(); }));
    EXPECT_EQ(named<QLabel>(topFrame(), "lblNameNaprav")->text(), QStringLiteral("П о к у п а т е л ь"));
    EXPECT_TRUE(named<QLabel>(topFrame(), "lblSessionName")
                    ->text()
                    .startsWith(QStringLiteral("С е с с и я: №8812 ")));
    // The first request of the period-state worker reaches the main window as period data.
    ASSERT_TRUE(zdtest::waitUntil([&] { return form->GlobalTimer->enabled(); }));
    EXPECT_EQ(server.requests(QStringLiteral("GetPeriodState")).size(), 1u);
    QString clock;
    form->GetExchangeTime(clock);
    EXPECT_EQ(clock, named<QLabel>(topFrame(), "lblExchangeTime")->text());
}

// Every screen gets the one context: the shared objects and data, the main client with the header
// sender, and the main window's callbacks.
TEST_F(MainWindow, EveryScreenGetsTheOneContext)
{
    std::vector<std::pair<QWidget *, const TScreenContext *>> screens{
        {dealsScreen(), &dealsScreen()->FContext}, {demandsScreen(), &demandsScreen()->Context()}};
    screens.emplace_back(correctionsScreen(), &correctionsScreen()->Context());
    for (const auto &[screen, context] : screens) {
        SCOPED_TRACE(screen->objectName().toStdString());
        const TScreenContext &c = *context;
        EXPECT_EQ(c.AppSettings, dm->FAppSettings.get());
        EXPECT_EQ(c.SOAPHeader, &dm->FSOAPHeader);
        EXPECT_EQ(c.PeriodData, &dm->FPeriodData);
        EXPECT_EQ(c.Shared, &dm->FSharedData);
        EXPECT_EQ(c.SessionState, &dm->FSessionState);
        EXPECT_EQ(c.HTTPRIO, &dm->HTTPRIOMAIN);
        EXPECT_EQ(c.SoftwareID, ApplicationID);
        // The corrections screen has no clock.
        if (screen == correctionsScreen()) {
            EXPECT_FALSE(c.GetExchangeTime);
            continue;
        }
        QString clock;
        c.GetExchangeTime(clock);
        EXPECT_EQ(clock, named<QLabel>(topFrame(), "lblExchangeTime")->text());
    }
    // A screen's main-thread request goes out on the main client with the global header.
    QString vat;
    demandsScreen()->Context().Caller().Request(&IPolevod::GetNDS, vat);
    const auto calls = server.requests(QStringLiteral("GetNDS"));
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].header.has_value());
    TTraderHeader seen;
    TTraderHeader::soapBinding().fromValue(*calls[0].header, seen);
    EXPECT_EQ(seen, dm->FSOAPHeader);

    // The deposits and messages screens call through clients of their own, with the same header.
    EXPECT_EQ(depositScreen()->FDepositDataModule->HTTPRIODEPOSIT.url, dm->FAppSettings->FServerURL);
    EXPECT_EQ(messageScreen()->FSoftwareID, ApplicationID);
    const auto read = server.requests(QStringLiteral("ReceiveMessage"));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].header.has_value());
    TTraderHeader::soapBinding().fromValue(*read[0].header, seen);
    EXPECT_EQ(seen, dm->FSOAPHeader);
}

TEST_F(MainWindow, SlowRequestsStretchTheIntervalUntilTheConnectionErrorDialog)
{
    // A period-state request that the server does not answer.
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return form->GlobalTimer->enabled() && topFrame()->FPeriodIsRunning == 0; }));
    const auto hold = server.hold(QStringLiteral("GetPeriodState"));
    const auto release = qScopeGuard([&] { hold->release(); });
    ui::sendMessage(topFrame(), WM_GET_PERIOD_STATE);
    ASSERT_TRUE(zdtest::waitUntil([&] { return topFrame()->PeriodRequestAwaitsServer(); }));
    ASSERT_EQ(topFrame()->FPeriodIsRunning, 1);

    zd::FakeRandom random;
    form->FInterval = 15000;
    std::vector<int> seen;
    for (int k = 0; k < 5; ++k) {
        form->GlobalTimerTimer();
        seen.push_back(form->FInterval);
        EXPECT_TRUE(form->GlobalTimer->enabled());
        EXPECT_EQ(form->GlobalTimer->interval(), 9000); // random 0 + 0 + 1, raised to 9000
    }
    EXPECT_EQ(seen, (std::vector<int>{16500, 18150, 19965, 21961, 24157}));
    EXPECT_EQ(named<QLabel>(topFrame(), "lblInterval")->text(), QStringLiteral("24157 / 9000"));

    QString shownText;
    zdtest::whenModal<TErrorForm>([&](TErrorForm *dlg) {
        shownText = named<QPlainTextEdit>(dlg, "MemoSystemError")->toPlainText();
        EXPECT_EQ(named<QLabel>(topFrame(), "lblInterval")->text(),
                  QStringLiteral("Превышен интервал ожидания"));
        // A second failure meanwhile stops the timer and opens nothing more.
        form->ShowConnectionError(soap::HttpError(0, QStringLiteral("again")));
        named<QPushButton>(dlg, "btnOK")->click();
    });
    form->GlobalTimerTimer();
    EXPECT_EQ(form->FInterval, 26572);
    EXPECT_EQ(shownText, QStringLiteral("Превышен интервал ожидания"));
    EXPECT_TRUE(form->GlobalTimer->enabled()); // retried
    EXPECT_FALSE(form->ErrorStop);
}

// The client's own business is no lost connection: a tick that finds the period-state answer
// waiting for the main thread, or that comes late because the main thread was busy, neither
// stretches the interval nor opens the connection-error dialog (at the stage's 60000 ms one
// stretched tick would).
TEST_F(MainWindow, ABusyClientIsNoLostConnection)
{
    zdtest::ModalWatcher dialogs([](QWidget *w) { w->close(); });
    const auto idle = [&] { return form->GlobalTimer->enabled() && topFrame()->FPeriodIsRunning == 0; };
    ASSERT_TRUE(zdtest::waitUntil(idle));
    ASSERT_EQ(form->FInterval, 60000);
    // The test ticks by hand: the window's own first tick (7 s after the period data) must not
    // come in between on a slow machine.
    form->GlobalTimer->setInterval(600000);
    const auto asked = [&] { return server.requests(QStringLiteral("GetPeriodState")).size(); };

    // The answer is here, but the main thread has not taken it yet when the tick comes.
    auto hold = server.hold(QStringLiteral("GetPeriodState"));
    auto release = qScopeGuard([&] { hold->release(); });
    const std::size_t before = asked() + 1;
    ui::sendMessage(topFrame(), WM_GET_PERIOD_STATE);
    // At the server, not only begun: the worker marks itself waiting before the request is out.
    ASSERT_TRUE(zdtest::waitUntil([&] { return asked() == before; }));
    ASSERT_TRUE(topFrame()->PeriodRequestAwaitsServer());
    hold->release();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (topFrame()->PeriodRequestAwaitsServer() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms); // no events: the delivery waits
    ASSERT_FALSE(topFrame()->PeriodRequestAwaitsServer());
    ASSERT_EQ(topFrame()->FPeriodIsRunning, 1);
    form->GlobalTimerTimer();
    EXPECT_EQ(form->FInterval, 60000);
    EXPECT_TRUE(form->GlobalTimer->enabled());
    ASSERT_TRUE(zdtest::waitUntil(idle));
    EXPECT_EQ(asked(), before); // the tick asked for nothing more while the answer was on its way

    // A tick due while the main thread was busy for longer comes late, whatever is in flight.
    hold = server.hold(QStringLiteral("GetPeriodState"));
    ui::sendMessage(topFrame(), WM_GET_PERIOD_STATE);
    ASSERT_TRUE(zdtest::waitUntil([&] { return topFrame()->PeriodRequestAwaitsServer(); }));
    form->GlobalTimer->stop();
    form->GlobalTimer->setInterval(50);
    ui::sendMessage(form.get(), WM_REFRESH_DATA); // period data start the timer
    ASSERT_TRUE(form->GlobalTimer->enabled());
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + TMainForm::kLateTickMs + 500)); // busy
    ASSERT_TRUE(zdtest::waitUntil([&] { return form->GlobalTimer->interval() >= 9000; }));     // it ticked
    EXPECT_EQ(form->FInterval, 60000);
    zdtest::pump(100);
    EXPECT_TRUE(dialogs.seen.isEmpty()) << dialogs.seen.join(u',').toStdString();
}

TEST_F(MainWindow, NextTickLiesWithinTheIntervalAndATenthAndNeverBelow9000)
{
    zd::FakeRandom random;
    topFrame()->FPeriodIsRunning = 0;
    struct Case
    {
        int interval, r1, r2, next;
    };
    for (const Case c : {Case{9000, 8999, 899, 9899}, Case{60000, 59999, 5999, 65999},
                         Case{60000, 10, 20, 9000}, Case{15000, 9000, 1000, 10001}}) {
        form->FInterval = c.interval;
        random.push(c.r1);
        random.push(c.r2);
        form->GlobalTimerTimer();
        EXPECT_EQ(form->GlobalTimer->interval(), c.next) << c.interval;
    }
    const std::vector<int> bounds = random.bounds();
    EXPECT_EQ(bounds, (std::vector<int>{9000, 900, 60000, 6000, 60000, 6000, 15000, 1500}));
}

TEST_F(MainWindow, TabsAndRefreshesFollowThePeriodTypeAndTheStage)
{
    MessageCounter demandsRefreshes(demandsScreen(), WM_REFRESH_DATA);
    MessageCounter correctionsRefreshes(correctionsScreen(), WM_REFRESH_DATA);
    // Before a stage 15 or 24 only a change of the period type refreshes a screen.
    periodData(0, 1);
    EXPECT_EQ(tabs(), (std::vector<bool>{true, false, false, true, true}));
    EXPECT_EQ(demandsRefreshes.count, 1);
    EXPECT_EQ(dm->FSessionState.OutputCurrencyCode, QStringLiteral("000"));
    periodData(0, 1);
    EXPECT_EQ(demandsRefreshes.count, 1);
    EXPECT_EQ(server.requests(QStringLiteral("ReceiveMessage")).size(), 3u); // at start, then always

    periodData(15, 1);
    EXPECT_EQ(form->FInterval, 60000);
    EXPECT_EQ(demandsRefreshes.count, 2);

    dm->FSessionState.PendingDemandFilterThirdIndex = 2;
    periodData(24, 3);
    EXPECT_EQ(form->FInterval, 15000);
    EXPECT_EQ(tabs(), (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(pageControl()->currentIndex(), 1);
    EXPECT_EQ(correctionsRefreshes.count, 1);
    EXPECT_EQ(named<QComboBox>(correctionsScreen(), "cbDemandFilterThird")->currentIndex(), 2);
    EXPECT_EQ(dm->FSessionState.PendingDemandFilterThirdIndex, 0);

    dm->FSessionState.OutputCurrencyCode = QStringLiteral("643");
    periodData(25, 5);
    EXPECT_EQ(pageControl()->tabText(0), QStringLiteral("Адресные заявки"));
    EXPECT_EQ(tabs(), (std::vector<bool>{true, false, false, true, true}));
    EXPECT_EQ(dm->FSessionState.OutputCurrencyCode,
              QStringLiteral("643")); // type 5 keeps the display currency
    const int before = demandsRefreshes.count;
    periodData(25, 5); // stage 25: the screens do not refresh
    EXPECT_EQ(demandsRefreshes.count, before);

    dm->FPeriodData.per_NCD_Sign = 1;
    form->setActivePage(3);
    periodData(24, 2);
    EXPECT_EQ(pageControl()->currentIndex(), 0); // the type changed
    EXPECT_TRUE(server.requests(QStringLiteral("GetFirmDepositInfo")).empty());
    form->setActivePage(3);
    periodData(24, 2);
    // The deposits screen refreshes while its tab is active, with the session's control flag.
    EXPECT_EQ(server.requests(QStringLiteral("GetFirmDepositInfo")).size(), 1u);
    EXPECT_EQ(depositScreen()->FIsNeedControlDeposit, 1);
    EXPECT_EQ(named<ui::StringGrid>(depositScreen(), "sgFirms")->cell(0, 7), QStringLiteral("+"));
}

TEST_F(MainWindow, EndOfTheSessionLogsOffOnceAndClosesWithoutAsking)
{
    periodData(20, 2);
    EXPECT_EQ(server.requests(QStringLiteral("User_LogOff")).size(), 1u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Торговая сессия завершена. Приложение будет закрыто."));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Завершение работы"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->GlobalTimer->enabled());
    periodData(20, 2);
    EXPECT_EQ(server.requests(QStringLiteral("User_LogOff")).size(), 1u);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(form->GlobalTimer->enabled());
}

TEST_F(MainWindow, StatusLineAndUnreadMessages)
{
    ui::sendMessage(form.get(), WM_SHOW_STATUS, 2);
    EXPECT_EQ(inWindow<QLabel>("lblCurrentState")->text(), QStringLiteral("Заявка принята"));
    const int remaining = form->TimerMessage->remainingTime();
    ASSERT_TRUE(zdtest::waitUntil([&] { return form->TimerMessage->remainingTime() < remaining; }));
    ui::sendMessage(form.get(), WM_SHOW_STATUS, 3);
    EXPECT_EQ(inWindow<QLabel>("lblCurrentState")->text(), QStringLiteral("Встречная заявка принята"));
    EXPECT_LT(form->TimerMessage->remainingTime(), remaining); // not extended
    form->TimerMessage->fire();
    EXPECT_EQ(inWindow<QLabel>("lblCurrentState")->text(), QStringLiteral("..."));
    EXPECT_FALSE(form->TimerMessage->enabled());

    periodData(0, 1);
    ui::sendMessage(form.get(), WM_NEW_MESSAGES, 3);
    ui::sendMessage(form.get(), WM_NEW_MESSAGES, 2);
    EXPECT_EQ(pageControl()->tabText(4), QStringLiteral("Сообщения (5)"));
    EXPECT_EQ(tabBar()->tabBackground(4), QColor(255, 0, 0));
    pageControl()->setCurrentIndex(4); // as the trader does
    EXPECT_EQ(pageControl()->tabText(4), QStringLiteral("Сообщения"));
    EXPECT_EQ(dm->FSessionState.NewMessageCount, 0);
    ui::sendMessage(form.get(), WM_NEW_MESSAGES, 3);
    EXPECT_EQ(pageControl()->tabText(4), QStringLiteral("Сообщения"));
}

TEST_F(MainWindow, DealsScreenRefreshesWhileItsTabIsActive)
{
    MessageCounter refreshes(dealsScreen(), WM_REFRESH_DATA);
    periodData(15, 3);
    EXPECT_EQ(refreshes.count, 0); // the corrections tab became the active one
    form->setActivePage(2);
    periodData(15, 3);
    EXPECT_EQ(refreshes.count, 1);
    periodData(25, 3); // stage 25: no refresh
    EXPECT_EQ(refreshes.count, 1);
    form->setActivePage(1);
    periodData(15, 3);
    EXPECT_EQ(refreshes.count, 1);
}

TEST_F(MainWindow, UnreadCountFollowsTheMessagesScreen)
{
    const auto tabText = [&] { return pageControl()->tabText(4); };
    const auto arrive = [&](int n) {
        server.locked([&] {
            for (int k = 0; k < n; ++k)
                server.messages().post(205, 101, QStringLiteral("Сообщение %1").arg(k));
        });
    };
    periodData(0, 1);
    zdtest::pump(20);
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения"));

    arrive(1);
    periodData(0, 1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return tabText() == QStringLiteral("Сообщения (1)"); }));
    EXPECT_EQ(tabBar()->tabBackground(4), QColor(255, 0, 0));
    arrive(2);
    periodData(0, 1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return tabText() == QStringLiteral("Сообщения (3)"); }));
    // Nothing new: the count stays.
    periodData(0, 1);
    zdtest::pump(50);
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения (3)"));
    EXPECT_EQ(named<ui::StringGrid>(messageScreen(), "sgMessages")->rowCount(), 3);

    pageControl()->setCurrentIndex(4);
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения"));
    arrive(1);
    ui::sendMessage(form.get(), WM_REFRESH_DATA);
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return named<ui::StringGrid>(messageScreen(), "sgMessages")->rowCount() == 4; }));
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения"));
    EXPECT_EQ(dm->FSessionState.NewMessageCount, 0);
    EXPECT_EQ(named<ui::StringGrid>(messageScreen(), "sgMessages")->rowCount(), 4);
}

TEST_F(MainWindow, FaultsOfTheMessagesAndDepositsScreensStopPollingWithoutABox)
{
    MessageCounter demandsCleared(demandsScreen(), WM_CLEAR_DATA);
    MessageCounter correctionsCleared(correctionsScreen(), WM_CLEAR_DATA);
    // A fault in the trader list: the refresh goes on and reads the messages.
    periodData(15, 1);
    ASSERT_TRUE(form->GlobalTimer->enabled());
    const size_t read = server.requests(QStringLiteral("ReceiveMessage")).size();
    server.script(QStringLiteral("GetAllTraders"), sim::Outcome::soapFault(QStringLiteral("Сбой списка")));
    periodData(15, 1);
    EXPECT_EQ(server.requests(QStringLiteral("ReceiveMessage")).size(), read + 1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return form->ErrorStop; }));
    EXPECT_FALSE(form->GlobalTimer->enabled());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(demandsCleared.count, 1);

    // The deposits screen posts to the main window, not to its tab.
    form->ErrorStop = false;
    server.script(QStringLiteral("GetFirmDepositInfo"),
                  sim::Outcome::soapFault(QStringLiteral("Сбой задатка")));
    form->setActivePage(3);
    periodData(15, 1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return form->ErrorStop; }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(demandsCleared.count, 2);

    // Any other failure is shown in the default error box and the main window goes on.
    server.script(QStringLiteral("ReceiveMessage"), sim::Outcome::error(5, QStringLiteral("Нет доступа")));
    const size_t pages = server.requests(QStringLiteral("GetFirmDepositInfo")).size();
    periodData(15, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Нет доступа"));
    // The deposits screen, refreshed after the messages screen, still is.
    EXPECT_EQ(server.requests(QStringLiteral("GetFirmDepositInfo")).size(), pages + 1);
}

TEST_F(MainWindow, ErrorStopClearsTheScreensOfThePeriod)
{
    TDealsDataModule &deals = *dealsScreen()->FDealsDataModule;
    ASSERT_TRUE(zdtest::waitUntil([&] { return !deals.cdsDeals.isEmpty(); }));
    periodData(15, 3);
    MessageCounter demandsCleared(demandsScreen(), WM_CLEAR_DATA);
    MessageCounter correctionsCleared(correctionsScreen(), WM_CLEAR_DATA);
    ui::sendMessage(form.get(), WM_ERROR_STOP);
    EXPECT_TRUE(form->ErrorStop);
    EXPECT_FALSE(form->GlobalTimer->enabled());
    EXPECT_EQ(correctionsCleared.count, 1);
    EXPECT_TRUE(deals.cdsDeals.isEmpty());
    EXPECT_EQ(named<QLabel>(dealsScreen(), "pCountDeal")->text(), QStringLiteral("0"));
    EXPECT_EQ(demandsCleared.count, 0);
    // Closing in the error-stop state asks nothing and does not log off.
    form->close();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(server.requests(QStringLiteral("User_LogOff")).empty());
}

TEST_F(MainWindow, ClosingAsksAndLogsOffOnYes)
{
    boxes.answers = {ui::Answer::No, ui::Answer::Yes};
    form->close();
    EXPECT_TRUE(form->isVisible());
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Завершить программу?"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Завершение работы"));
    EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(server.requests(QStringLiteral("User_LogOff")).size(), 1u);
}

TEST_F(MainWindow, PeriodStateFaultsCloseOtherFailuresAreShown)
{
    form->TopFrameError(zd::Exception(QStringLiteral("Неверный ответ")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Неверный ответ"));
    EXPECT_EQ(boxes.shown.back().caption, QStringLiteral("Ошибка"));
    form->TopFrameError(soap::SoapFault(QStringLiteral("Сессия трейдера не найдена")));
    EXPECT_TRUE(form->ErrorStop);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Сессия трейдера не найдена"));
}

// The demands screen in the main window at its usual and its minimum size: the list, each view of
// the card panel and the queue with its counter card; every text has its room. Written to
// $ZD_SCREENSHOT_DIR when it is set.
TEST_F(MainWindow, DemandsScreenFitsAtTheUsualAndTheMinimumSize)
{
    TDemandsFrame *demands = demandsScreen();
    TDemandsDataModule &data = *demands->FDemandsDataModule;
    // The server stays in the period the pictures need; each is also applied at once.
    const auto period = [&](std::int32_t type, std::int32_t direction) {
        server.setCycle({sim::SimPeriod{type, 3, 36000, QStringLiteral("Закрытый период торгов")}}, 0);
        dm->FSessionState.TraderDirection = direction;
        periodData(15, type);
        pageControl()->setCurrentIndex(0);
        EXPECT_TRUE(zdtest::waitUntil(
            [&] { return data.FDemandList.FDemandsIsRunning == 0 && !data.FList.isEmpty(); }));
    };
    const auto focus = [&](int numLot) {
        ASSERT_TRUE(data.FList.locate(QStringLiteral("NumLot"), {numLot}));
        ASSERT_TRUE(zdtest::waitUntil([&] {
            return named<ui::DataGridView>(demands, "GridDemands")->currentRow() == data.FList.recNo() - 1;
        }));
    };
    const auto card = [&](int numLot) {
        return zdtest::waitUntil([&] {
            return data.FCardFetch.FDemandInfoIsRunning == 0 &&
                   data.FCardFetch.FAlterDemandInfoIsRunning == 0 && !data.FCard.isEmpty() &&
                   data.FCard.fieldByName(QStringLiteral("NumLot")).asInteger() == numLot;
        });
    };

    // The reference lists the card looks its texts up in.
    addRow(dm->cdsAct, {{"ID", 3}, {"Value", 20.0}, {"StrValue", QStringLiteral("20")}});
    addRow(dm->cdsTraderClients,
           {{"CodeClient", QStringLiteral("100234")}, {"NameClient", QStringLiteral("ОАО «Зерно»")}});
    addRow(dm->cdsClientBranches, {{"CodeClient", QStringLiteral("100234")},
                                   {"BranchID", 111},
                                   {"BranchName", QStringLiteral("Филиал №1")}});
    addRow(dm->cdsUslPost, {{"IdUslPost", QStringLiteral("1")}, {"IdEng", QStringLiteral("FCA")}});
    addRow(dm->cdsFunds, {{"IdF", 1}, {"NameF", QStringLiteral("Собственные средства")}});
    dm->cdsTraderClients.first();

    form->showNormal();
    const QSize usual(1200, 800);
    for (const auto &[size, tag] :
         {std::pair{usual, QStringLiteral("usual")}, std::pair{QSize(), QStringLiteral("minimum")}}) {
        form->resize(size.isValid() ? size : form->minimumSizeHint());
        period(2, 1);
        focus(104);
        shoot(demands, QStringLiteral("demands_list_") + tag);
        for (const char *name : {"btnAddDemand", "btnAddAlterDemand", "btnInfoDemand", "btnCrossDemand"}) {
            QPushButton *view = named<QPushButton>(demands, name);
            view->click();
            ASSERT_TRUE(card(104)) << view->objectName().toStdString();
            shoot(demands, QStringLiteral("demands_view%1_").arg(demands->CardView()) + tag);
        }
        // The queue with the counter card of another firm's counter demand.
        ASSERT_TRUE(
            zdtest::waitUntil([&] { return data.FQueue.locate(QStringLiteral("IdDemand"), {9001}); }));
        ASSERT_TRUE(card(104));
        shoot(demands, QStringLiteral("demands_queue_") + tag);
        named<QPushButton>(demands, "btnCrossDemand")->click(); // closes
        // The correction view on a seller's screen.
        period(1, 2);
        focus(106);
        named<QPushButton>(demands, "btnEditDemand")->click();
        ASSERT_TRUE(card(106));
        shoot(demands, QStringLiteral("demands_view1_") + tag);
        named<QPushButton>(demands, "btnEditDemand")->click();
    }
}

// The rows per page are those that fit the list of the screen shown: a session entered in the
// correction period, whose list tab is the only one shown, fills the corrections list, the
// demands list fills its own grid when its period comes, and a lower window asks for fewer rows.
TEST_F(MainWindow, EachDemandListHoldsTheRowsThatFitItsGrid)
{
    server.locked([&] {
        const sim::DemandsWorld::Demand base = *server.demands().lot(101);
        for (int k = 0; k < 33; ++k) {
            sim::DemandsWorld::Demand d = base;
            d.id = d.lotId = 8000 + k;
            d.idGood = 8500 + k;
            d.numLot = 200 + k;
            for (auto &g : d.goods)
                g.id = 8500 + k;
            server.demands().put(d);
        }
    });
    form->showNormal();
    const struct
    {
        int type;
        QWidget *screen;
        TDemandsDataModuleBase *data;
        int page;
        int height, then;                 // of the window when the period comes, and afterwards
        const char *list, *count, *range; // the object names of the screen's list and its counts
    } cases[] = {
        {3, correctionsScreen(), correctionsScreen()->FDemandsThirdPeriodDataModule.get(), pgCorrections, 800,
         600, "GridDemandsThird", "pCoundDemandsThird", "pCurDemandsThird"},
        {2, demandsScreen(), demandsScreen()->FDemandsDataModule.get(), pgDemands, 600, 800, "GridDemands",
         "pCountDemands", "pCurDemands"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto list = [&] { return named<ui::DataGridView>(c.screen, c.list); };
        const auto count = [&] { return named<QLabel>(c.screen, c.count)->text(); };
        const auto range = [&] { return named<QLabel>(c.screen, c.range)->text(); };
        // The rows that the grid shows whole, under its header, with room left for the scroll bar.
        const auto fits = [&] {
            const QScrollBar *bar = list()->horizontalScrollBar();
            const int room =
                list()->viewport()->height() -
                (bar->isVisible() ? 0 : bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
            return std::max(1, room / list()->verticalHeader()->defaultSectionSize());
        };
        const auto shows = [&](int rows) {
            return c.data->FDemandList.FDemandsIsRunning == 0 && count() == QStringLiteral("45") &&
                   range() == QStringLiteral("1-%1").arg(rows) && c.data->FList.recordCount() == rows;
        };
        const auto seen = [&] {
            return (count() + u' ' + range()).toStdString() + ", fit " + std::to_string(fits());
        };
        form->resize(1200, c.height);
        server.setCycle({sim::SimPeriod{c.type, 3, 36000, QStringLiteral("Период")}}, 0);
        periodData(15, c.type);
        ASSERT_EQ(pageControl()->currentIndex(), c.page);
        ASSERT_TRUE(zdtest::waitUntil([&] { return fits() > 10 && shows(fits()); })) << seen();
        const int first = fits();

        form->resize(1200, c.then);
        ASSERT_TRUE(zdtest::waitUntil([&] { return fits() != first && shows(fits()); })) << seen();
        EXPECT_EQ(dm->FSessionState.DemandsPageSize, fits());
    }
}

// The demo trader, a buyer in the purchase session (type 4): in its correction period he corrects
// his lots 201 and 202 and decides on the analogue counter demands to lot 201.
class PurchaseMainWindow : public MainWindow
{
protected:
    PurchaseMainWindow() { sessionID = sim::DemandsWorld::kSessionType4; }
    void BeforeForm() override
    {
        dm->FSessionData.s_ID_Session_Type = 4;
        dm->FSessionState.SessionType = 4;
        dm->FSessionState.TraderDirection = 2;
        dm->FSessionState.IsGroupAnalogues = 1;
    }
};

// The corrections screen in the main window at its usual and its minimum size: the list, the
// own card and the queue with the counter card and the admit and reject buttons; every text has
// its room. Written to $ZD_SCREENSHOT_DIR when it is set.
TEST_F(PurchaseMainWindow, CorrectionsScreenFitsAtTheUsualAndTheMinimumSize)
{
    TDemandsThirdPeriodFrame *screen = correctionsScreen();
    TDemandsThirdPeriodDataModule &data = *screen->FDemandsThirdPeriodDataModule;
    addRow(dm->cdsAct, {{"ID", 3}, {"Value", 20.0}, {"StrValue", QStringLiteral("20")}});
    addRow(dm->cdsTraderClients,
           {{"CodeClient", QStringLiteral("100234")}, {"NameClient", QStringLiteral("ОАО «Зерно»")}});
    addRow(dm->cdsFunds, {{"IdF", 2}, {"NameF", QStringLiteral("Государственные средства")}});
    const auto idle = [&] {
        return data.FDemandList.FDemandsIsRunning == 0 && data.FCardFetch.FDemandInfoIsRunning == 0 &&
               data.FCardFetch.FAlterDemansIsRunning == 0 && data.FCardFetch.FAlterDemandInfoIsRunning == 0;
    };
    const auto card = [&](int numLot) {
        return zdtest::waitUntil([&] {
            return idle() && !data.FCard.isEmpty() &&
                   data.FCard.fieldByName(QStringLiteral("NumLot")).asInteger() == numLot;
        });
    };
    server.setCycle({sim::SimPeriod{3, 3, 36000, QStringLiteral("Корректировка заявок")}}, 0);
    periodData(15, 3);
    EXPECT_EQ(pageControl()->currentIndex(), 1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return idle() && !data.FList.isEmpty(); }));

    form->showNormal();
    for (const auto &[size, tag] : {std::pair{QSize(1196, 690), QStringLiteral("usual")},
                                    std::pair{QSize(), QStringLiteral("minimum")}}) {
        form->resize(size.isValid() ? size : form->minimumSizeHint());
        ASSERT_TRUE(data.FList.locate(QStringLiteral("NumLot"), {201}));
        shoot(screen, QStringLiteral("corrections_list_") + tag);
        named<QPushButton>(screen, "btnThirdEditDemand")->click();
        ASSERT_TRUE(card(201));
        shoot(screen, QStringLiteral("corrections_view1_") + tag);
        named<QPushButton>(screen, "btnCrossThirdInfoDemand")->click();
        ASSERT_TRUE(card(201));
        ASSERT_TRUE(zdtest::waitUntil([&] { return idle() && data.FQueue.recordCount() == 3; }));
        ASSERT_TRUE(data.FQueue.locate(QStringLiteral("IdDemand"), {9101}));
        ASSERT_TRUE(zdtest::waitUntil(idle));
        screen->GetAlterDemandInfo();
        shoot(screen, QStringLiteral("corrections_queue_") + tag);
        named<QPushButton>(screen, "btnCrossThirdInfoDemand")->click(); // closes
    }
}

// The exchange's staff (role 3) with the demo's deposits and messages.
class StaffMainWindow : public MainWindow
{
protected:
    StaffMainWindow()
    {
        traderID = 900;
        role = 3;
        demoMessages = true;
    }
};

// The messages the screen read while the window was being created count as unread once the tabs
// show, although the messages page was current while every tab was hidden.
TEST_F(StaffMainWindow, MessagesReadAtStartAreCountedOnTheTab)
{
    // The screen's count arrives (posted) before any period data, as at a real start.
    const int read = named<ui::StringGrid>(messageScreen(), "sgMessages")->rowCount();
    ASSERT_GT(read, 0);
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm->FSessionState.NewMessageCount == read; }))
        << dm->FSessionState.NewMessageCount;
    periodData(15, 1);
    ASSERT_TRUE(zdtest::waitUntil([&] { return pageControl()->isTabVisible(4); }));
    EXPECT_NE(pageControl()->currentIndex(), 4);
    EXPECT_EQ(pageControl()->tabText(4), QStringLiteral("Сообщения (%1)").arg(read));
}

// The deposits and messages screens at the usual and at the minimum size of the main window:
// wrapped headers, button captions and the rows in view fit; written to $ZD_SCREENSHOT_DIR when it is set.
TEST_F(StaffMainWindow, DepositsAndMessagesFitAtTheUsualAndTheMinimumSize)
{
    // The simulator's own period (type 1) arrives meanwhile: keep to it.
    periodData(15, 1);
    pageControl()->setCurrentIndex(3);
    TDepositFrame *deposits = depositScreen();
    ui::StringGrid *firms = named<ui::StringGrid>(deposits, "sgFirms");
    ASSERT_TRUE(zdtest::waitUntil([&] { return firms->rowCount() == 30; }));
    ASSERT_EQ(firms->rowCount(), 30);
    firms->selectDataRow(2);
    TMessageFrame *messages = messageScreen();
    named<ui::StringGrid>(messages, "sgTraders")->selectDataRow(3);
    named<QPlainTextEdit>(messages, "mMessage")
        ->setPlainText(QStringLiteral("Просим подтвердить условия поставки по лоту 14."));

    const QByteArray dir = qgetenv("ZD_SCREENSHOT_DIR");
    form->showNormal();
    for (const auto &[name, size] :
         {std::pair{"usual", QSize(1280, 800)}, std::pair{"minimum", form->minimumSizeHint()}}) {
        form->resize(size);
        for (int page : {3, 4}) {
            pageControl()->setCurrentIndex(page);
            ASSERT_TRUE(LaidOut(form.get())) << name << " page " << page;
            // Captions and wrapped header texts are not cut off.
            for (QPushButton *b : pageControl()->widget(page)->findChildren<QPushButton *>()) {
                if (b->isVisibleTo(form.get())) {
                    const QRect need = b->fontMetrics().boundingRect(
                        b->rect(), Qt::AlignCenter | Qt::TextWordWrap, b->text());
                    EXPECT_TRUE(b->rect().contains(need)) << name << " " << b->objectName().toStdString();
                }
            }
            ui::StringGrid *grid = page == 3 ? firms : named<ui::StringGrid>(messages, "sgMessages");
            for (int c = 0; c < grid->columnCount(); ++c) {
                if (grid->headerLook(c).wrap) {
                    EXPECT_LE(
                        grid->textHeight(grid->headerText(c), grid->columnWidth(c), grid->headerLook(c)),
                        grid->horizontalHeader()->height())
                        << name << " column " << c;
                    // No word is split.
                    for (const QString &w : grid->headerText(c).split(u' '))
                        EXPECT_LE(grid->horizontalHeader()->fontMetrics().horizontalAdvance(w) + 4,
                                  grid->columnWidth(c))
                            << name << " column " << c;
                }
            }
            // Every row in view is as high as its wrapped texts need: no text is cut in half.
            EXPECT_EQ(zdtest::cutRows(*grid), QList<int>()) << name;
            const QImage shot = form->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            if (!dir.isEmpty()) {
                const QString file =
                    QStringLiteral("%1_%2.png")
                        .arg(page == 3 ? QStringLiteral("deposits") : QStringLiteral("messages"),
                             QString::fromLatin1(name));
                EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(file)));
            }
        }
    }
}

class TopFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zd::setRegionalFormats(zd::Formats::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
        header.ID_Naprav = 0;
        frame.FOwnAppSettings = &settings;
        frame.FOwnSOAPHeader = &header;
        frame.FOwnPeriodData = &period;
        frame.FOwnSessionData = &session;
        frame.FEventPeriodState = event;
    }

    zd::FakeClock clock{QDateTime(QDate(2026, 12, 12), QTime(8, 0), Qt::UTC)};
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header;
    TPeriodData period;
    TSessionData session;
    std::shared_ptr<zd::AutoResetEvent> event = std::make_shared<zd::AutoResetEvent>();
    TTopFrame frame;
};

TEST_F(TopFrame, PeriodTextsByStateTypeAndSession)
{
    period.per_ID_State = 3;
    period.per_ID_Type_Period = 2;
    period.per_Is_Special_Trading_Period = 1;
    period.per_Number_Trading_Period = 1;
    period.per_Name_Type_Period = QStringLiteral("Торги");
    frame.ReceivePeriodData();
    EXPECT_EQ(named<QGroupBox>(&frame, "gbNamePeriod")->height(), 50);
    EXPECT_EQ(named<QGroupBox>(&frame, "gbNamePeriod")->y(), 37);
    EXPECT_EQ(named<QLabel>(&frame, "lblNamePeriod")->text(), QStringLiteral("Торги"));
    EXPECT_EQ(named<QLabel>(&frame, "lblPeriodState")->text(), QStringLiteral("АКТИВЕН"));

    period.per_Number_Trading_Period = 2;
    session.s_IsCpNoOrg = 1;
    frame.ReceivePeriodData();
    EXPECT_EQ(named<QGroupBox>(&frame, "gbNamePeriod")->height(), 25);
    EXPECT_EQ(named<QLabel>(&frame, "lblNamePeriod")->text(), QStringLiteral("Закрытый период торгов"));

    period.per_ID_Type_Period = 5;
    period.per_ID_State = 2;
    period.per_Name_Type_Period = QStringLiteral("Адресные");
    frame.ReceivePeriodData();
    EXPECT_EQ(named<QLabel>(&frame, "lblNamePeriod")->text(),
              QStringLiteral("Закрытый период торгов")); // not active: the name stays
    EXPECT_EQ(named<QLabel>(&frame, "lblPeriodState")->text(), QStringLiteral("ПАУЗА"));

    session.s_ID_Stage_Session = 25;
    frame.ReceivePeriodData();
    EXPECT_EQ(named<QLabel>(&frame, "lblNamePeriod")->text(),
              QStringLiteral("Период подтверждения сделок покупателями"));
    EXPECT_EQ(named<QLabel>(&frame, "lblPeriodState")->text(), QStringLiteral("АКТИВЕН"));
}

TEST_F(TopFrame, ClockCountdownAndRunOutWakeUps)
{
    // No server time: local clock, and no offset.
    clock.setLocalOffsetSeconds(3 * 3600);
    settings.FDeltaTime = 0.5;
    period.per_ID_State = 3;
    period.per_Cur_Time = 0;
    period.per_Time_Remaind = 0.5 / 86400.0;
    frame.ReceivePeriodData();
    EXPECT_EQ(settings.FDeltaTime, 0.0);
    frame.TimeTimeTimer();
    EXPECT_EQ(named<QLabel>(&frame, "lblExchangeTime")->text(), QStringLiteral("11:00:00"));
    EXPECT_EQ(named<QLabel>(&frame, "lblRemaindTime")->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(frame.RunOutTimer->enabled());
    frame.TimeTimeTimer(); // run out: the worker is woken 2 s later and every 2 s
    EXPECT_TRUE(frame.RunOutTimer->enabled());
    EXPECT_EQ(frame.RunOutTimer->interval(), 2000);
    frame.RunOutTimer->fire();
    EXPECT_TRUE(event->isSet());

    // Server time: exchange time (UTC + 2 h) corrected by the server's offset.
    period.per_Cur_Time = zd::dayCountFromDateTime(QDateTime(QDate(2026, 12, 12), QTime(10, 0, 30), Qt::UTC));
    period.per_Time_Remaind = (65 * 60 + 1) / 86400.0;
    frame.ReceivePeriodData();
    EXPECT_FALSE(frame.RunOutTimer->enabled());
    frame.TimeTimeTimer();
    EXPECT_EQ(named<QLabel>(&frame, "lblExchangeTime")->text(), QStringLiteral("10:00:30"));
    EXPECT_EQ(named<QLabel>(&frame, "lblRemaindTime")->text(), QStringLiteral("01:05:00"));

    period.per_ID_State = 2; // pause: the countdown stands
    frame.TimeTimeTimer();
    EXPECT_EQ(named<QLabel>(&frame, "lblRemaindTime")->text(), QStringLiteral("01:05:00"));
    period.per_ID_State = 4;
    frame.TimeTimeTimer();
    EXPECT_EQ(named<QLabel>(&frame, "lblRemaindTime")->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(named<QLabel>(&frame, "lblNameNaprav")->text(), QStringLiteral("[НАПРАВЛЕННОСТЬ]"));
}

} // namespace

// The form binds the corrections queue's decision buttons: admit and reject reach the screen,
// whose empty queue says so; the disabled "rejected" button does nothing.
TEST_F(MainWindow, TheCorrectionsQueueButtonsReachTheScreen)
{
    TDemandsThirdPeriodFrame &f = *correctionsScreen();
    EXPECT_EQ(f.btnDopuskUnlock->caption(), QStringLiteral("Допустить"));
    EXPECT_EQ(f.btnDopuskUnlock->hint(), QStringLiteral("Допустить товар-аналог к торгам по лоту"));
    EXPECT_EQ(f.btnUnRejected->caption(), QStringLiteral("Отклонить"));
    EXPECT_EQ(f.btnUnRejected->hint(), QStringLiteral("Отклонить товар-аналог"));
    EXPECT_FALSE(f.btnRejected->isEnabled());
    const std::size_t before = boxes.shown.size();
    f.btnDopuskUnlock->click(0);
    f.btnUnRejected->click(0);
    ASSERT_EQ(boxes.shown.size(), before + 2);
    EXPECT_EQ(boxes.shown[before].text, QStringLiteral("Нет встречных заявок для допуска"));
    EXPECT_EQ(boxes.shown[before + 1].text, QStringLiteral("Нет встречных заявок для отклонения"));
    f.btnRejected->click(0);
    EXPECT_EQ(boxes.shown.size(), before + 2);
}
