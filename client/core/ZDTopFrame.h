#pragma once

#include "client/core/ZDSessionState.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/thread/Worker.h"

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class TAppSettings;
namespace ui {
class Timer;
}

using TErrorProcedure = std::function<void(const std::exception &)>;

// The header band of the main window: version, session, direction, the current period, the
// exchange clock and the countdown. Owns the period-state worker and posts WM_REFRESH_DATA to
// its owner whenever new period data arrive.
class TTopFrame : public QWidget
{
public:
    explicit TTopFrame(QWidget *parent = nullptr);
    ~TTopFrame() override;

    void InitialisationFrame(TAppSettings &AAppSettings, TTraderHeader &ASOAPHeader, TPeriodData &APeriodData,
                             TSessionData &ASessionData, TSessionState &ASessionState,
                             TErrorProcedure AErrorProcedure);

    // The worker's callbacks (main thread).
    void ReceivePeriodData();
    void PeriodIsRunning(int APeriodIsRunning);
    void PeriodStateError(const std::exception &ErrorExc);

    void TimeTimeTimer();
    // The exchange clock's text as of its last tick ("00:00:00" before the first); the clock
    // label shows it.
    const QString &ExchangeTimeText() const { return FExchangeTimeText; }

    QLabel *imgLogo;
    QLabel *Logo;
    QLabel *lblVersion;
    QLabel *lblSessionName;
    QLabel *lblNameNaprav;
    QGroupBox *gbNamePeriod;
    QLabel *lblNamePeriod;
    QLabel *lblAnalogPeriod;
    QGroupBox *gbPeriodState;
    QLabel *lblPeriodState;
    QGroupBox *gbTime;
    QLabel *lblNameExchangeTime;
    QLabel *lblExchangeTime;
    QGroupBox *gbRemainTime;
    QLabel *lblRemainder;
    QLabel *lblRemaindTime;
    QLabel *lblInterval;
    ui::Timer *TimeTime;

    TAppSettings *FOwnAppSettings = nullptr;
    TTraderHeader *FOwnSOAPHeader = nullptr;
    TPeriodData *FOwnPeriodData = nullptr;
    TSessionData *FOwnSessionData = nullptr;
    TErrorProcedure FErrorProcedure;
    std::shared_ptr<zd::AutoResetEvent> FEventPeriodState;
    zd::WorkerHandle FGetPeriodStateThread;
    int FPeriodIsRunning = 0;
    // Whether the period-state request in flight is waiting for the server's answer, rather than
    // for the main thread (its copy step or the delivery of an answer already here).
    bool PeriodRequestAwaitsServer() const { return FAwaitingServer->load(); }
    std::shared_ptr<std::atomic<bool>> FAwaitingServer = std::make_shared<std::atomic<bool>>(false);
    double FTimeRemaind = 0;
    QString FExchangeTimeText = QStringLiteral("00:00:00");

    // The wake-ups after the countdown ran out (every 2 s while it stays run out).
    ui::Timer *RunOutTimer;

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};
