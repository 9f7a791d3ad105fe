/*
 * Lays out the header band in fixed coordinates and keeps it current from two sources: the
 * period-state worker's readings and a one-second tick. InitialisationFrame comes first, for it
 * stores the pointers to the shared records that the later methods read. Each reading then reaches
 * ReceivePeriodData, which renews the labels, the remaining time and the clock offset and sets the
 * tick going. TimeTimeTimer counts down locally between readings, and once an active period has no
 * time left RunOutTimer wakes the worker again.
 */
#include "client/core/ZDTopFrame.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDGetPeriodStateThread.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Formats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

QGroupBox *box(QWidget *parent, const char *name, QRect geometry)
{
    auto *g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(geometry);
    return g;
}

// A time of day in `formats`' long time form, padded to eight characters with a leading "0".
QString clockText(double dayCount, const zd::Formats &formats)
{
    QString t = zd::TimeToStr(dayCount, formats);
    // At most one zero is added, enough for an hour without its leading digit: "9:05:07" has seven
    // characters and becomes "09:05:07", while "10:05:07" stays as it is.
    if (t.size() < 8)
        t.prepend(u'0');
    return t;
}

// The operator's mark: a golden ear of grain on green.
QPixmap logoPicture()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 110, 58));
    p.drawEllipse(QRectF(1, 1, 46, 46));
    p.setBrush(QColor(232, 190, 60));
    p.setPen(QPen(QColor(232, 190, 60), 2));
    p.drawLine(QPointF(24, 40), QPointF(24, 12));
    for (int k = 0; k < 4; ++k) {
        const double y = 14 + k * 6;
        p.drawEllipse(QRectF(15, y, 8, 5));
        p.drawEllipse(QRectF(25, y, 8, 5));
    }
    return pm;
}

} // namespace

TTopFrame::TTopFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TopFrame"));
    setMinimumSize(1000, 93);
    QFont bold = font();
    bold.setBold(true);

    imgLogo = label(this, "imgLogo", QString(), QRect(8, 8, 48, 48));
    imgLogo->setPixmap(logoPicture());
    Logo = label(this, "Logo", QStringLiteral("Ольмарис"), QRect(64, 14, 200, 30));
    QFont logoFont = bold;
    logoFont.setPointSize(logoFont.pointSize() + 6);
    Logo->setFont(logoFont);
    lblVersion = label(this, "lblVersion", QStringLiteral("В е р с и я - "), QRect(8, 62, 360, 18));
    lblSessionName = label(this, "lblSessionName", QStringLiteral("С е с с и я: "), QRect(280, 6, 700, 18));
    lblSessionName->setFont(bold);
    lblNameNaprav = label(this, "lblNameNaprav", QStringLiteral("[НАПРАВЛЕННОСТЬ]"), QRect(280, 28, 300, 18));
    lblNameNaprav->setFont(bold);

    gbNamePeriod = box(this, "gbNamePeriod", QRect(280, 62, 420, 28));
    lblNamePeriod =
        label(gbNamePeriod, "lblNamePeriod", QStringLiteral("Период не определен"), QRect(8, 4, 404, 20));
    lblNamePeriod->setFont(bold);
    // At y 27 this line lies almost wholly below the bottom of its 28-high box, and Qt clips
    // children to their parent. It comes into view when ReceivePeriodData makes the box 50 high,
    // since 27 + 18 = 45 fits.
    lblAnalogPeriod =
        label(gbNamePeriod, "lblAnalogPeriod",
              QStringLiteral("Аналоги: особый порядок первого периода торгов"), QRect(8, 27, 404, 18));

    gbPeriodState = box(this, "gbPeriodState", QRect(710, 48, 130, 42));
    lblPeriodState = label(gbPeriodState, "lblPeriodState", QStringLiteral("..."), QRect(8, 12, 114, 22));
    lblPeriodState->setFont(bold);
    lblPeriodState->setAlignment(Qt::AlignCenter);

    gbTime = box(this, "gbTime", QRect(850, 4, 140, 42));
    lblNameExchangeTime =
        label(gbTime, "lblNameExchangeTime", QStringLiteral("Биржевое время"), QRect(8, 2, 124, 16));
    lblExchangeTime = label(gbTime, "lblExchangeTime", FExchangeTimeText, QRect(8, 18, 124, 20));
    lblExchangeTime->setFont(bold);
    lblExchangeTime->setAlignment(Qt::AlignCenter);

    gbRemainTime = box(this, "gbRemainTime", QRect(850, 48, 140, 42));
    lblRemainder = label(gbRemainTime, "lblRemainder", QStringLiteral("Осталось "), QRect(8, 2, 124, 16));
    lblRemaindTime = label(gbRemainTime, "lblRemaindTime", QStringLiteral("00:00:00"), QRect(8, 18, 124, 20));
    lblRemaindTime->setFont(bold);
    lblRemaindTime->setAlignment(Qt::AlignCenter);

    lblInterval = label(this, "lblInterval", QStringLiteral("[ИНТЕРВАЛ]"), QRect(590, 28, 250, 18));
    lblInterval->hide();

    TimeTime = new ui::Timer(this, 1000);
    // The tick reads FOwnPeriodData, null until InitialisationFrame, so the timer may run only
    // after that; ReceivePeriodData is where it is set going.
    TimeTime->setHandler([this] { TimeTimeTimer(); });
    RunOutTimer = new ui::Timer(this, 2000);
    RunOutTimer->setHandler([this] {
        if (FEventPeriodState)
            FEventPeriodState->set();
    });
}

TTopFrame::~TTopFrame()
{
    // Terminating the worker also wakes it; it then ends by itself and calls nothing here.
    FGetPeriodStateThread.terminate();
}

void TTopFrame::resizeEvent(QResizeEvent *e)
{
    // The clock and the countdown keep to the right edge.
    const int right = std::max(e->size().width(), minimumWidth()) - 8;
    // gbPeriodState is placed from gbRemainTime's new position, so it has to move last. At width
    // 1200 right is 1192, the two time boxes go to x 1052 and the state box to 1052 - 10 - 130 =
    // 912.
    gbTime->move(right - gbTime->width(), gbTime->y());
    gbRemainTime->move(right - gbRemainTime->width(), gbRemainTime->y());
    gbPeriodState->move(gbRemainTime->x() - 10 - gbPeriodState->width(), gbPeriodState->y());
    QWidget::resizeEvent(e);
}

// Call it once, before any reading can arrive. The four pointers refer to the caller's own
// objects, which must outlive the frame, and the version and session texts are added to the
// captions already in the labels, so a second call would append them again.
void TTopFrame::InitialisationFrame(TAppSettings &AAppSettings, TTraderHeader &ASOAPHeader,
                                    TPeriodData &APeriodData, TSessionData &ASessionData,
                                    TSessionState &ASessionState, TErrorProcedure AErrorProcedure)
{
    FOwnAppSettings = &AAppSettings;
    FOwnSOAPHeader = &ASOAPHeader;
    FOwnPeriodData = &APeriodData;
    FOwnSessionData = &ASessionData;
    FErrorProcedure = std::move(AErrorProcedure);

    // The event must exist before the worker that is handed it; RunOutTimer and event() set the
    // same object to ask for a new reading.
    FEventPeriodState = std::make_shared<zd::AutoResetEvent>();
    FGetPeriodStateThread = zd::startWorker<TGetPeriodStateThread>(
        FEventPeriodState, AAppSettings, ASOAPHeader, APeriodData, ASessionData, ASessionState,
        [this] { ReceivePeriodData(); }, [this](int n) { PeriodIsRunning(n); },
        [this](const std::exception &e) { PeriodStateError(e); }, FAwaitingServer);

    lblVersion->setText(lblVersion->text() + AAppSettings.FVersionString);
    lblSessionName->setText(lblSessionName->text() + QStringLiteral("№") +
                            QString::number(ASOAPHeader.Session_ID) + u' ' + ASessionData.s_NameSession);
    if (ASOAPHeader.ID_Naprav == 1)
        lblNameNaprav->setText(QStringLiteral("П о к у п а т е л ь"));
    else if (ASOAPHeader.ID_Naprav == 2)
        lblNameNaprav->setText(QStringLiteral("П р о д а в е ц"));
}

bool TTopFrame::event(QEvent *e)
{
    if (const auto *m = ui::asWindowMessage(e)) {
        if (m->message == WM_GET_PERIOD_STATE) {
            if (FEventPeriodState)
                FEventPeriodState->set();
            return true;
        }
    }
    return QWidget::event(e);
}

void TTopFrame::PeriodIsRunning(int APeriodIsRunning)
{
    FPeriodIsRunning = APeriodIsRunning;
}

void TTopFrame::PeriodStateError(const std::exception &ErrorExc)
{
    if (FErrorProcedure)
        FErrorProcedure(ErrorExc);
}

void TTopFrame::ReceivePeriodData()
{
    const TPeriodData &p = *FOwnPeriodData;
    const TSessionData &s = *FOwnSessionData;
    // A frame without a parent is its own window(), so null is passed then instead of the frame
    // itself.
    ui::postMessage(parentWidget() ? window() : nullptr, WM_REFRESH_DATA);

    const bool special =
        p.per_Is_Special_Trading_Period == 1 && p.per_Number_Trading_Period == 1 && p.per_ID_Type_Period == 2;
    // Name and box change here only in state 3, so other states leave the last active period's
    // name standing. Both shapes end at y 87 (37 + 50 and 62 + 25): the special first period grows
    // upward to uncover the second line.
    if (special && p.per_ID_State == 3) {
        gbNamePeriod->setGeometry(gbNamePeriod->x(), 37, gbNamePeriod->width(), 50);
        lblNamePeriod->setText(p.per_Name_Type_Period);
    } else if (p.per_ID_State == 3) {
        gbNamePeriod->setGeometry(gbNamePeriod->x(), 62, gbNamePeriod->width(), 25);
        lblNamePeriod->setText(p.per_Name_Type_Period);
    }
    // Unlike the block above, this renames the period whatever its state; a type outside 1 to 4
    // keeps the name set so far.
    if (s.s_IsCpNoOrg == 1) {
        switch (p.per_ID_Type_Period) {
        case 1:
            lblNamePeriod->setText(QStringLiteral("Предторговый период"));
            break;
        case 2:
            lblNamePeriod->setText(QStringLiteral("Закрытый период торгов"));
            break;
        case 3:
            lblNamePeriod->setText(QStringLiteral("Период корректировки заявок"));
            break;
        case 4:
            lblNamePeriod->setText(QStringLiteral("Период торгов и подведения итогов"));
            break;
        default:
            break;
        }
    }
    switch (p.per_ID_State) {
    case 0:
        lblPeriodState->setText(QStringLiteral("НЕ АКТИВЕН"));
        break;
    case 1:
        lblPeriodState->setText(QStringLiteral("ОСТАНОВЛЕН"));
        break;
    case 2:
        lblPeriodState->setText(QStringLiteral("ПАУЗА"));
        break;
    case 3:
        lblPeriodState->setText(QStringLiteral("АКТИВЕН"));
        break;
    case 4:
        lblPeriodState->setText(QStringLiteral("ЗАВЕРШЕН"));
        break;
    default:
        break;
    }
    // Has to follow the switches above, because it overrides the texts they have just set.
    if (s.s_IsCpNoOrg == 1 && s.s_ID_Stage_Session == 25) {
        lblNamePeriod->setText(QStringLiteral("Период подтверждения сделок покупателями"));
        lblPeriodState->setText(QStringLiteral("АКТИВЕН"));
    }
    // The frame's own copy, which the tick counts down; every reading replaces it, so an error of
    // the local countdown lasts only until the next one.
    FTimeRemaind = p.per_Time_Remaind;
    // Without the server's time there is no offset to correct the clock by.
    FOwnAppSettings->FDeltaTime = p.per_Cur_Time == 0 ? 0.0 : p.per_Cur_Time - GetExchangeNow();
    if (!(p.per_ID_State == 3 && FTimeRemaind <= 0))
        RunOutTimer->stop();
    TimeTime->ensureRunning();
}

void TTopFrame::TimeTimeTimer()
{
    const TPeriodData &p = *FOwnPeriodData;
    // With a server time known, the offset corrects the clock: a reading of 10:00:05 taken when
    // GetExchangeNow gave 10:00:00 stored plus 5 s. Without it the local time is shown.
    const double now = p.per_Cur_Time != 0 ? GetExchangeNow() + FOwnAppSettings->FDeltaTime
                                           : zd::dayCountFromDateTime(zd::Clock::instance().currentLocal());
    FExchangeTimeText = clockText(now, zd::regionalFormats());
    lblExchangeTime->setText(FExchangeTimeText);

    switch (p.per_ID_State) {
    case 3:
        if (FTimeRemaind > 0) {
            RunOutTimer->stop();
            // The remainder need not be a whole number of seconds: 1.5 s goes to 0.5, then to
            // -0.5, which is raised to 0 so that the label ends on zero. The tick after that takes
            // the else branch.
            FTimeRemaind -= zd::kOneSecond;
            if (FTimeRemaind < 0)
                FTimeRemaind = 0;
            lblRemaindTime->setText(clockText(FTimeRemaind, FOwnAppSettings->FFormatSettings));
        } else {
            // Run out: wake the worker 2 s from now and every 2 s while it stays so.
            RunOutTimer->ensureRunning();
        }
        break;
    case 0:
    case 1:
    case 4:
        RunOutTimer->stop();
        lblRemaindTime->setText(QStringLiteral("00:00:00"));
        break;
    default:
        // Any other state, such as the pause (2), keeps the last remaining time on show.
        RunOutTimer->stop();
        break;
    }
}
