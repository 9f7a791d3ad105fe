/*
 * Builds the main window and drives it from window messages and two timers. GlobalTimer asks the
 * top frame for the period state, and WM_REFRESH_DATA turns the period data into a plan that shows
 * tabs, refreshes screens and sets the polling interval. The constructor creates the widgets, and
 * FormCreate must follow to connect them to the data module. ErrorStop is shared by the error
 * paths and closeEvent: once it is set, the window closes without a question or a log-off.
 */
#include "client/app/ZDMainForm.h"

#include "client/account/ZDDealsFrame.h"
#include "client/account/ZDDepositFrame.h"
#include "client/account/ZDMessageFrame.h"
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDErrorForm.h"
#include "client/core/ZDMainFormPlan.h"
#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"
#include "client/core/ZDTopFrame.h"
#include "client/correction/ZDDemandsThirdPeriodFrame.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/data/DataSetModel.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Exception.h"
#include "platform/ui/AppState.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// RunZernodesk sets this before FormCreate, and the destructor clears it, so it must be checked
// for null outside the window's lifetime.
TMainForm *MainForm = nullptr;

namespace {

// A page control whose tabs can be coloured one by one.
class TPageControl : public QTabWidget
{
public:
    explicit TPageControl(QWidget *parent) : QTabWidget(parent), bar(new TColorTabBar(this))
    {
        // The bar has to be in place before the first tab is added, because QTabWidget does not
        // move existing tabs to a new bar.
        setTabBar(bar);
    }
    TColorTabBar *bar;
};

} // namespace

void TColorTabBar::setTabBackground(int index, const QColor &color)
{
    // Colours are keyed by index and do not follow a tab that is moved or removed. That works here
    // because the window hides tabs and keeps their positions.
    m_colors[index] = color;
    update();
}

QColor TColorTabBar::tabBackground(int index) const
{
    // A tab without a colour gives an invalid QColor, which paintEvent takes as "no fill".
    return m_colors.value(index);
}

// Replaces the stock painting completely. The order matters: the fill goes over the tab's shape
// and under its label, or it would hide the caption.
void TColorTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        p.drawControl(QStyle::CE_TabBarTabShape, opt);
        const QColor c = m_colors.value(i);
        // The fill leaves 2 pixels free at the left, top and right, so a tab 100 wide gets a band
        // of 96 that reaches its lower edge.
        if (c.isValid())
            p.fillRect(opt.rect.adjusted(2, 2, -2, 0), c);
        p.drawControl(QStyle::CE_TabBarTabLabel, opt);
    }
}

TMainForm::TMainForm(TGlobalDataModule &dm, QWidget *parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("MainForm"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelTop = new QWidget(central);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(93);
    TopFrame = new TTopFrame(PanelTop);
    auto *topLayout = new QHBoxLayout(PanelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(TopFrame);

    PanelClient = new QWidget(central);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    auto *clientLayout = new QVBoxLayout(PanelClient);
    clientLayout->setContentsMargins(2, 2, 2, 2);
    auto *pages = new TPageControl(PanelClient);
    pcMain = pages;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMainBar = pages->bar;
    clientLayout->addWidget(pcMain);

    // Adds an empty page and returns it. The order of these calls fixes the tab indexes, which
    // must agree with the pg constants used in the rest of the form.
    const auto page = [this](const char *name, const QString &caption) {
        auto *w = new QWidget(pcMain);
        w->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        pcMain->addTab(w, caption);
        return w;
    };
    tsMain1 = page("tsMain1", QStringLiteral("Заявки"));
    DemandsFrame = new TDemandsFrame(tsMain1);
    tsMain1->layout()->addWidget(DemandsFrame);
    tsMain2 = page("tsMain2", QStringLiteral("Заявки - 3 период"));
    DemandsThirdPeriodFrame = new TDemandsThirdPeriodFrame(tsMain2);
    tsMain2->layout()->addWidget(DemandsThirdPeriodFrame);
    // The form binds the queue's decision buttons to the window's handlers; the disabled
    // "rejected" button's handler does nothing, and so does a click on lblPriceThird.
    // The counter demand of the row whose button was pressed is the one decided on.
    DemandsThirdPeriodFrame->btnDopuskUnlock->setOnClick(
        [this](int row) { DemandsThirdPeriodFrame->Dopusk(row); });
    DemandsThirdPeriodFrame->btnUnRejected->setOnClick(
        [this](int row) { DemandsThirdPeriodFrame->Rejected(row); });
    DemandsThirdPeriodFrame->btnRejected->setOnClick([](int) {});
    tsMain3 = page("tsMain3", QStringLiteral("Сделки"));
    DealsFrame = new TDealsFrame(tsMain3);
    tsMain3->layout()->addWidget(DealsFrame);
    // This page stays empty until FormCreate puts the deposits screen into it, so FDepositFrame is
    // null up to then.
    tsDeposit = page("tsDeposit", QStringLiteral("Задаток"));
    tsMain4 = page("tsMain4", QStringLiteral("Сообщения"));
    MessageFrame = new TMessageFrame(tsMain4);
    tsMain4->layout()->addWidget(MessageFrame);
    // currentChanged also fires when code changes or hides a page. The flag keeps those changes
    // from clearing the unread count and posting another refresh.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (!m_programmaticTab)
            ui::guarded([this] { pcMainChange(); });
    });

    PanelBottom = new QWidget(central);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(6, 2, 6, 2);
    lblCurrentInfo = new QLabel(QStringLiteral("Строка состояния"), PanelBottom);
    lblCurrentInfo->setObjectName(QStringLiteral("lblCurrentInfo"));
    lblCurrentState = new QLabel(QStringLiteral("..."), PanelBottom);
    lblCurrentState->setObjectName(QStringLiteral("lblCurrentState"));
    QFont bold = lblCurrentState->font();
    bold.setBold(true);
    lblCurrentState->setFont(bold);
    bottom->addWidget(lblCurrentInfo);
    bottom->addWidget(lblCurrentState, 1);

    layout->addWidget(PanelTop);
    layout->addWidget(PanelClient, 1);
    layout->addWidget(PanelBottom);
    setCentralWidget(central);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBarMain"));
    setStatusBar(status);

    // Polling begins with StartGlobalTimer, called from the first WMRefreshData. The 7000 ms hold
    // for the first tick, and GlobalTimerTimer then chooses each following interval.
    GlobalTimer = new ui::Timer(this, 7000);
    GlobalTimer->setHandler([this] { GlobalTimerTimer(); });
    TimerMessage = new ui::Timer(this, 3000);
    TimerMessage->setHandler([this] { TimerMessageTimer(); });

    resize(1200, 800);
    setWindowState(Qt::WindowMaximized);
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}

// Needs a data module whose FAppSettings is already set, so DataModuleCreate has to run first.
void TMainForm::FormCreate()
{
    TAppSettings &s = *m_dm.FAppSettings;
    FDepositFrame = new TDepositFrame(tsDeposit);
    tsDeposit->layout()->addWidget(FDepositFrame);
    m_dm.FSessionState.NewMessageCount = 0;
    ErrorStop = false;
    m_dm.FSessionState.CargoCount = 0;
    setWindowTitle(s.FAppCaption);

    TopFrame->InitialisationFrame(s, m_dm.FSOAPHeader, m_dm.FPeriodData, m_dm.FSessionData,
                                  m_dm.FSessionState, [this](const std::exception &e) { TopFrameError(e); });
    // The context carries pointers into the data module and callbacks that use this form. The data
    // module must therefore outlive the screens, which is why RunZernodesk destroys the form
    // first.
    TScreenContext context;
    context.AppSettings = &s;
    context.SOAPHeader = &m_dm.FSOAPHeader;
    context.PeriodData = &m_dm.FPeriodData;
    context.Shared = &m_dm.FSharedData;
    context.SessionState = &m_dm.FSessionState;
    context.HTTPRIO = &m_dm.HTTPRIOMAIN;
    context.SendSOAPHeader = [this] { m_dm.SendSOAPHeader(); };
    // The demands, corrections and deals screens report HTTP-level failures here.
    context.Error = [this](const std::exception &e) { ShowConnectionError(e); };
    context.GetExchangeTime = [this](QString &t) { GetExchangeTime(t); };
    // Without a path loader the built-in ApplicationID is used.
    context.SoftwareID =
        m_dm.Components.PathLoaderAgri ? m_dm.Components.PathLoaderAgri->SoftwareID : ApplicationID;
    DemandsFrame->InitialisationFrame(context);
    // The corrections screen gets the same context, but without the exchange clock.
    TScreenContext noClock = context;
    noClock.GetExchangeTime = nullptr;
    DemandsThirdPeriodFrame->InitialisationFrame(noClock);
    DealsFrame->InitialisationFrame(context);
    // The deposits and messages screens keep their own failures to themselves.
    ui::guarded([&] { FDepositFrame->InitialisationFrame(context); });
    ui::guarded([&] { MessageFrame->InitialisationFrame(context); });
    FInterval = s.FDataRefreshTime;
    // Asks for the first period state. The tabs are hidden below and stay so until WMRefreshData
    // has a plan that says which of them to show.
    ui::sendMessage(TopFrame, WM_GET_PERIOD_STATE);
    for (int i = 0; i < pcMain->count(); ++i)
        setTabShown(i, false);
}

void TMainForm::GetExchangeTime(QString &AExchangeTime)
{
    AExchangeTime = TopFrame->ExchangeTimeText();
}

// setCurrentIndex emits currentChanged before it returns, so the flag needs to be set just around
// the call.
void TMainForm::setActivePage(int index)
{
    m_programmaticTab = true;
    pcMain->setCurrentIndex(index);
    m_programmaticTab = false;
}

void TMainForm::setTabShown(int index, bool shown)
{
    // Hiding the active tab moves to another one: that is the code's doing, not the trader's.
    m_programmaticTab = true;
    pcMain->setTabVisible(index, shown);
    m_programmaticTab = false;
}

// Polling stops first, so that no tick arrives while the error form waits for an answer. If a form
// is already open, a second error returns at once and leaves the decision to the first. A true
// answer resumes polling, and a false one closes the window with ErrorStop set, so closeEvent does
// not ask again.
void TMainForm::ShowConnectionError(const std::exception &e)
{
    GlobalTimer->stop();
    if (ErrorFormIsShown())
        return;
    if (ShowErrorForm(zd::messageOf(e))) {
        StartGlobalTimer();
    } else {
        ErrorStop = true;
        close();
    }
}

// Sorts failures by type: an HTTP error goes to the error form, where the trader may go on, a SOAP
// fault is shown and ends the program, and anything else is shown while the window stays open.
void TMainForm::TopFrameError(const std::exception &e)
{
    if (const auto *h = dynamic_cast<const soap::HttpError *>(&e)) {
        ShowConnectionError(*h);
        return;
    }
    if (dynamic_cast<const soap::SoapFault *>(&e)) {
        GlobalTimer->stop();
        ErrorStop = true;
        ui::showMessage(zd::messageOf(e), QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok,
                        ui::Answer::None, this);
        close();
        return;
    }
    ui::showMessage(zd::messageOf(e), QStringLiteral("Ошибка"), ui::Icon::Error, ui::Buttons::Ok,
                    ui::Answer::None, this);
}

// Does nothing while the timer runs, so refreshes between ticks neither postpone the next poll nor
// reset the time from which lateness is measured.
void TMainForm::StartGlobalTimer()
{
    if (GlobalTimer->enabled())
        return;
    GlobalTimer->ensureRunning();
    m_globalTimerStarted.start();
}

// One polling step: with no request running it asks for the period state, otherwise it may
// lengthen FInterval, and then it sets the time of the next tick. With a timer interval of 9000, a
// tick later than 11000 ms after the start counts as late.
void TMainForm::GlobalTimerTimer()
{
    // A tick that comes well after its time found the main thread busy: what the period-state
    // worker waited for meanwhile was the client, not the server, so this tick does not judge.
    const bool late = m_globalTimerStarted.isValid() &&
                      m_globalTimerStarted.elapsed() > qint64(GlobalTimer->interval()) + kLateTickMs;
    // Stopped here so that StartGlobalTimer at the end really starts it again and records a new
    // start time.
    GlobalTimer->stop();
    if (!TopFrame)
        return;
    if (TopFrame->FPeriodIsRunning >= 1) {
        // Only a request that waits for the server's answer stretches the interval.
        if (!late && TopFrame->PeriodRequestAwaitsServer()) {
            // Grows by a tenth per waiting tick: from 10000 to 11000, then 12100, and the tenth
            // step gives 25934, which passes the limit of 25000.
            FInterval = FInterval + FInterval / 10;
            if (FInterval > 25000) {
                const QString text = QStringLiteral("Превышен интервал ожидания");
                TopFrame->lblInterval->setText(text);
                // ShowConnectionError decides whether polling resumes or the window closes, so the
                // step ends here without choosing a new interval.
                ShowConnectionError(zd::Exception(text));
                return;
            }
        }
    } else {
        ui::sendMessage(TopFrame, WM_GET_PERIOD_STATE);
    }
    TopFrame->lblInterval->setText(QString::number(FInterval));
    zd::Random &random = zd::Random::instance();
    // The next delay is drawn at random from FInterval and is at least 9000 ms. With FInterval
    // 10000, draws of 8500 and 700 give 9201, while 3000 and 200 give 3201, which is raised to
    // 9000.
    const int r1 = random.random(FInterval);
    const int tenth = FInterval / 10;
    // For an FInterval below 10 the tenth is 0, and no number is drawn from an empty range.
    const int r2 = tenth > 0 ? random.random(tenth) : 0;
    int next = r1 + r2 + 1;
    if (next < 9000)
        next = 9000;
    GlobalTimer->setInterval(next);
    TopFrame->lblInterval->setText(TopFrame->lblInterval->text() + QStringLiteral(" / ") +
                                   QString::number(next));
    StartGlobalTimer();
}

// Works as a one-shot: it puts the idle text back and stops itself until WMShowStatus starts it
// again.
void TMainForm::TimerMessageTimer()
{
    lblCurrentState->setText(QStringLiteral("..."));
    TimerMessage->stop();
}

// Every window message counts as handled, even one with an unknown code, and other events go to
// QMainWindow. The handlers run inside ui::guarded because Qt does not support exceptions that
// leave an event handler.
bool TMainForm::event(QEvent *e)
{
    if (const auto *m = ui::asWindowMessage(e)) {
        const int msg = m->message;
        const qintptr w = m->wParam;
        ui::guarded([&] {
            switch (msg) {
            case WM_REFRESH_DATA:
                WMRefreshData();
                break;
            case WM_ERROR_STOP:
                WMErrorStop();
                break;
            case WM_SHOW_STATUS:
                WMShowStatus(w);
                break;
            case WM_NEW_MESSAGES:
                WMNewMessages(w);
                break;
            default:
                break;
            }
        });
        return true;
    }
    return QMainWindow::event(e);
}

// Gives a null pointer for None, so callers test the result before sending to it.
TScreen *TMainForm::Screen(TTradingScreen screen) const
{
    switch (screen) {
    case TTradingScreen::Demands:
        return DemandsFrame;
    case TTradingScreen::Corrections:
        return DemandsThirdPeriodFrame;
    case TTradingScreen::Deals:
        return DealsFrame;
    case TTradingScreen::None:
        break;
    }
    return nullptr;
}

// Applies one plan to the whole window. The plan is worked out from the new period type, the
// previous one in FIDTypePeriod and the page open at the start, so these must not change before
// PlanPeriodData has run.
void TMainForm::WMRefreshData()
{
    // After the end of the session nothing more is refreshed.
    if (m_sessionEnded)
        return;
    // Has no effect when the timer is already running, as after a tab click between two ticks.
    StartGlobalTimer();

    const TPeriodData &p = m_dm.FPeriodData;
    const int type = p.per_ID_Type_Period;
    const TPeriodDataPlan plan =
        PlanPeriodData(TSessionStage(m_dm.FSessionData.s_ID_Stage_Session), TPeriodType(type),
                       TPeriodType(FIDTypePeriod), pcMain->currentIndex(), FCanRefreshFrames);

    // The stage.
    if (plan.Interval)
        FInterval = *plan.Interval;
    FCanRefreshFrames = plan.CanRefreshFrames;
    if (plan.EndSession) {
        // Set before the message box, whose own event loop can deliver another WM_REFRESH_DATA:
        // that one then returns at the top. ErrorStop is set as well, so that close() neither asks
        // nor logs off a second time.
        m_sessionEnded = true;
        GlobalTimer->stop();
        ErrorStop = true;
        m_dm.LogOff();
        ui::showMessage(QStringLiteral("Торговая сессия завершена. Приложение будет закрыто."),
                        QStringLiteral("Завершение работы"), ui::Icon::Information, ui::Buttons::Ok,
                        ui::Answer::None, this);
        close();
    }

    // The period type.
    if (TScreen *screen = Screen(plan.Refresh))
        ui::sendMessage(screen, WM_REFRESH_DATA);
    // The filter handed over goes to the list of the screen whose period came.
    if (plan.PendingFilter == TTradingScreen::Demands && DemandsFrame) {
        // A filter of 0 means there is nothing to select, and the list keeps its current one.
        if (const int filter = m_dm.FSessionState.TakePendingDemandFilter())
            DemandsFrame->ListPanel()->SelectFilter(filter);
    } else if (plan.PendingFilter == TTradingScreen::Corrections && DemandsThirdPeriodFrame) {
        if (const int filter = m_dm.FSessionState.TakePendingDemandFilterThird())
            DemandsThirdPeriodFrame->ListPanel()->SelectFilter(filter);
    }
    // A plan without TradingTabs leaves the three trading tabs as they are.
    if (plan.TradingTabs) {
        for (int page : {pgDemands, pgCorrections, pgDeals})
            setTabShown(page, (*plan.TradingTabs)[page]);
    }
    if (!plan.DemandsCaption.isEmpty())
        pcMain->setTabText(pgDemands, plan.DemandsCaption);

    // These two tabs do not depend on the period: they appear with the first refresh, whatever the
    // plan says.
    setTabShown(pgDeposit, true);
    setTabShown(pgMessages, true);
    ui::sendMessage(MessageFrame, WM_REFRESH_DATA);

    // A change of period type.
    if (plan.ActivatePage)
        setActivePage(*plan.ActivatePage);
    // Sent after the page switch, and separately from plan.Refresh above, so a screen can be
    // refreshed for the change of period as well.
    if (TScreen *screen = Screen(plan.RefreshOnChange))
        ui::sendMessage(screen, WM_REFRESH_DATA);
    if (plan.ResetCurrency != TTradingScreen::None) {
        // Through the lookup list, so the screen's change handler runs.
        if (plan.ResetCurrency == TTradingScreen::Demands) {
            // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
            DemandsFrame->ListPanel()->SetDisplayCurrency(QStringLiteral("000"));
        } else {
            // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
            DemandsThirdPeriodFrame->ListPanel()->SetDisplayCurrency(QStringLiteral("000"));
        }
    }

    // Hiding the active tab may have moved to the deposits page: what counts is the page now.
    if (pcMain->currentIndex() == pgDeposit && FDepositFrame)
        ui::sendMessage(FDepositFrame, WM_REFRESH_DATA, p.per_NCD_Sign);
    // Stored last, so that the next call compares its period type with this one and can recognise
    // a change.
    FIDTypePeriod = type;
}

// Stops polling, lets the window close without a question and clears the screens that belong to
// the current period type. During Correction, for example, the corrections and deals are cleared
// and the demands keep their rows.
void TMainForm::WMErrorStop()
{
    GlobalTimer->stop();
    ErrorStop = true;
    switch (TPeriodType(m_dm.FPeriodData.per_ID_Type_Period)) {
    case TPeriodType::PreTrading:
        ui::sendMessage(DemandsFrame, WM_CLEAR_DATA);
        break;
    case TPeriodType::ClosedTrading:
    case TPeriodType::TradingAndResults:
    case TPeriodType::Addressed:
        ui::sendMessage(DemandsFrame, WM_CLEAR_DATA);
        ui::sendMessage(DealsFrame, WM_CLEAR_DATA);
        break;
    case TPeriodType::Correction:
        ui::sendMessage(DemandsThirdPeriodFrame, WM_CLEAR_DATA);
        ui::sendMessage(DealsFrame, WM_CLEAR_DATA);
        break;
    case TPeriodType::None:
        break;
    }
}

// An unknown code leaves the text alone. The timer is started in either case, and its tick brings
// back "...".
void TMainForm::WMShowStatus(qintptr wParam)
{
    switch (wParam) {
    case 1:
        lblCurrentState->setText(QStringLiteral("Заявка скорректирована"));
        break;
    case 2:
        lblCurrentState->setText(QStringLiteral("Заявка принята"));
        break;
    case 3:
        lblCurrentState->setText(QStringLiteral("Встречная заявка принята"));
        break;
    default:
        break;
    }
    TimerMessage->ensureRunning();
}

void TMainForm::WMNewMessages(qintptr wParam)
{
    // Only a messages tab that the trader sees takes them as read: while every tab is hidden
    // (before the first period data) the current index may rest on it.
    if (wParam == 0 || (pcMain->currentIndex() == pgMessages && pcMain->isTabVisible(pgMessages)))
        return;
    // A reference, so the sum is kept in the session state: 2 unread and 3 new ones show as
    // "Сообщения (5)". pcMainChange sets it back to 0 when the trader opens the tab.
    int &unread = m_dm.FSessionState.NewMessageCount;
    unread += int(wParam);
    pcMain->setTabText(pgMessages, QStringLiteral("Сообщения (") + QString::number(unread) + u')');
    pcMainBar->setTabBackground(pgMessages, data::colorFromTColor(255));
}

// Runs for the trader's own tab changes, because the connected handler filters out those made by
// code. Opening the messages page removes the count and the highlight that WMNewMessages set.
void TMainForm::pcMainChange()
{
    if (pcMain->currentIndex() == pgMessages) {
        pcMain->setTabText(pgMessages, QStringLiteral("Сообщения"));
        pcMainBar->setTabBackground(pgMessages, data::colorFromTColor(12632256));
        m_dm.FSessionState.NewMessageCount = 0;
    }
    // Posted, not sent, so the refresh runs after the tab change has finished, and its plan sees
    // the new page as current.
    ui::postMessage(this, WM_REFRESH_DATA);
}

// Asks and logs off when ErrorStop is not set. If the question or LogOff throws, the local close
// stays true and the window closes all the same.
void TMainForm::closeEvent(QCloseEvent *e)
{
    bool close = true;
    try {
        if (!ErrorStop) {
            const ui::Answer a =
                ui::showMessage(QStringLiteral("Завершить программу?"), QStringLiteral("Завершение работы"),
                                ui::Icon::Information, ui::Buttons::YesNo, ui::Answer::None, this);
            if (a == ui::Answer::Yes)
                m_dm.LogOff();
            else
                close = false;
        }
    } catch (...) {
        // nothing here may keep the window from closing
    }
    // After a "No" the window stays open and GlobalTimer keeps polling.
    if (!close) {
        e->ignore();
        return;
    }
    // RunZernodesk turns off quitting on the last closed window, so quit has to be called here. It
    // is queued, which lets this close event finish before the loop ends.
    e->accept();
    GlobalTimer->stop();
    // Closing the main window ends the message loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
