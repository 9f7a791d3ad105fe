#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTabBar>

class QLabel;
class QTabWidget;
class TDealsFrame;
class TDemandsFrame;
class TDemandsThirdPeriodFrame;
class TDepositFrame;
class TGlobalDataModule;
class TMessageFrame;
class TScreen;
class TTopFrame;
enum class TTradingScreen;
namespace ui {
class Timer;
}

// A tab bar whose tabs can carry a background colour of their own.
class TColorTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;
    void setTabBackground(int index, const QColor &color);
    QColor tabBackground(int index) const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QMap<int, QColor> m_colors;
};

// The trader's main window: the top frame and the five screens, the polling of the period
// state, the stage and period rules, the window messages of the screens, connection errors and
// the closing.
class TMainForm : public QMainWindow
{
public:
    explicit TMainForm(TGlobalDataModule &dm, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The creation handler.
    void FormCreate();

    void GlobalTimerTimer();
    // How much later than its time a polling tick may come before it counts as late.
    static constexpr int kLateTickMs = 2000;
    void TimerMessageTimer();
    void ShowConnectionError(const std::exception &e);
    void TopFrameError(const std::exception &e);
    void GetExchangeTime(QString &AExchangeTime);
    void pcMainChange();

    // Changes the active page the way code does: the trader's tab handler does not run.
    void setActivePage(int index);
    void setTabShown(int index, bool shown);

    QWidget *PanelTop;
    TTopFrame *TopFrame;
    QWidget *PanelClient;
    QTabWidget *pcMain;
    TColorTabBar *pcMainBar;
    QWidget *tsMain1;
    QWidget *tsMain2;
    QWidget *tsMain3;
    QWidget *tsDeposit;
    QWidget *tsMain4;
    TDemandsFrame *DemandsFrame;
    TDemandsThirdPeriodFrame *DemandsThirdPeriodFrame;
    TDealsFrame *DealsFrame;
    TDepositFrame *FDepositFrame = nullptr;
    TMessageFrame *MessageFrame;
    QWidget *PanelBottom;
    QLabel *lblCurrentInfo;
    QLabel *lblCurrentState;
    ui::Timer *GlobalTimer;
    ui::Timer *TimerMessage;

    int FInterval = 0;
    int FIDTypePeriod = 0;
    bool ErrorStop = false;
    bool FCanRefreshFrames = false;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    TScreen *Screen(TTradingScreen screen) const;
    void WMRefreshData();
    void WMErrorStop();
    void WMShowStatus(qintptr wParam);
    void WMNewMessages(qintptr wParam);

    // Starts the polling timer when it is off, noting when (a tick's lateness is measured from it).
    void StartGlobalTimer();

    TGlobalDataModule &m_dm;
    QElapsedTimer m_globalTimerStarted;
    bool m_programmaticTab = false;
    bool m_sessionEnded = false;
};

extern TMainForm *MainForm;
