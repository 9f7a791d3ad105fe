/*
 * Takes an update from the button click to the restart of the client, on the main thread except
 * for the download. The click recreates the log as a write test, starts a worker and makes the
 * exit button an abort button; the worker answers through event() and a callback to
 * DownloadFinished. Success leads to RunInstallation, which ends by closing the window; failure
 * gives the exit button its first caption back. FDownload says whether a download is still
 * awaited, FDownloadSerial sorts out late messages, and FEnded lets the destructor wait for
 * workers.
 */
#include "updater/unMain.h"

#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Process.h"
#include "platform/ui/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <climits>

namespace {

using namespace unConstants;

// `name` in `dir`, whether or not `dir` ends with a separator.
QString inDir(const QString &dir, const QString &name)
{
    // "/opt/app" and "/opt/app/" both give "/opt/app/update.log"; an empty `dir` gives
    // "/update.log", at the root.
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// A single blank stands for a proxy value that is not set. Two blanks, or blanks around other
// text, are kept unchanged.
QString oneBlankIsEmpty(const QString &value)
{
    return value == QLatin1String(" ") ? QString() : value;
}

QPixmap paintLogo()
{
    QPixmap pm(64, 64);
    // A new pixmap has undefined content, so it is cleared first; the corners outside the circle
    // stay transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 100, 200));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    // A downward arrow over a tray: "get the new version".
    p.setBrush(Qt::white);
    QPainterPath arrow;
    // The outline is symmetric about x = 32: the shaft spans 27 to 37, the head 19 to 45, and the
    // tip at y = 44 ends 3 above the tray.
    arrow.moveTo(27, 12);
    arrow.lineTo(37, 12);
    arrow.lineTo(37, 30);
    arrow.lineTo(45, 30);
    arrow.lineTo(32, 44);
    arrow.lineTo(19, 30);
    arrow.lineTo(27, 30);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.drawRect(QRectF(17, 47, 30, 4));
    return pm;
}

int progressValue(qint64 v)
{
    // The progress bar counts in int while sizes have 64 bits. A total of 3,000,000,000 becomes a
    // range up to 2,147,483,647, and a negative value becomes 0.
    return int(std::clamp<qint64>(v, 0, INT_MAX));
}

} // namespace

QString formatLogLine(const QDateTime &at, const zd::Formats &formats, const QString &text)
{
    return zd::DateTimeToStr(zd::dayCountFromDateTime(at), formats) + QLatin1String("   ") + text;
}

TfmMain::TfmMain(const QStringList &params, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmMain"));
    // The order matters: the widgets must exist before captions are written to them, and the
    // parameters must be read before LoadStrings looks at FLanguage and the title takes
    // FModuleName.
    BuildWindow();
    // FormCreate
    ReadParams(params);
    LoadStrings();
    ApplyCaptions();
    setWindowTitle(Text(txtCaption) + FModuleName);
    lblCurVersionValue->setText(FCurVersion);
    lblActVersionValue->setText(FActVersion);
}

TfmMain::~TfmMain()
{
    // The workers post to this window: abort the one that runs and let every one end before the
    // window goes. Events are processed meanwhile, since a worker may be waiting for the main
    // thread; an aborted worker ends within about a second.
    FDownload.terminate();
    // The 5 ms wait keeps the loop from spinning. User input is held back because a click could
    // start another download and change FEnded while it is being walked.
    for (const std::shared_future<void> &ended : FEnded) {
        while (ended.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfmMain::BuildWindow()
{
    setMinimumSize(430, 215);
    setMaximumSize(432, 215);
    resize(430, 215);

    imLogo = new QLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setPixmap(paintLogo());
    imLogo->setFixedSize(64, 64);

    lblCurVersion = new QLabel(this);
    lblCurVersion->setObjectName(QStringLiteral("lblCurVersion"));
    lblCurVersionValue = new QLabel(this);
    lblCurVersionValue->setObjectName(QStringLiteral("lblCurVersionValue"));
    lblActVersion = new QLabel(this);
    lblActVersion->setObjectName(QStringLiteral("lblActVersion"));
    lblActVersionValue = new QLabel(this);
    lblActVersionValue->setObjectName(QStringLiteral("lblActVersionValue"));
    QFont bold = lblCurVersionValue->font();
    bold.setBold(true);
    lblCurVersionValue->setFont(bold);
    lblActVersionValue->setFont(bold);
    for (QLabel *value : {lblCurVersionValue, lblActVersionValue})
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);

    prbDownload = new QProgressBar(this);
    prbDownload->setObjectName(QStringLiteral("prbDownload"));
    prbDownload->setTextVisible(false);
    QPalette blue = prbDownload->palette();
    blue.setColor(QPalette::Highlight, QColor(30, 100, 200));
    prbDownload->setPalette(blue);
    // The bar is visible only around a download; keeping its space while hidden stops the layout
    // from shifting when it appears.
    QSizePolicy keepPlace = prbDownload->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    prbDownload->setSizePolicy(keepPlace);
    prbDownload->hide();

    btUpdate = new QPushButton(this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btExit = new QPushButton(this);
    btExit->setObjectName(QStringLiteral("btExit"));
    for (QPushButton *b : {btUpdate, btExit})
        b->setMinimumWidth(100);
    // Enter presses this button, which also gets the focus in showEvent.
    btUpdate->setDefault(true);

    stbState = new QStatusBar(this);
    stbState->setObjectName(QStringLiteral("stbState"));
    stbState->setSizeGripEnabled(false);
    FStatusPanel = new QLabel(stbState);
    FStatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FStatusPanel->setMinimumHeight(FStatusPanel->fontMetrics().height() + 6);
    stbState->addWidget(FStatusPanel, 1);

    auto *versions = new QGridLayout;
    versions->setHorizontalSpacing(10);
    versions->setVerticalSpacing(8);
    versions->addWidget(lblCurVersion, 0, 0);
    versions->addWidget(lblCurVersionValue, 0, 1);
    versions->addWidget(lblActVersion, 1, 0);
    versions->addWidget(lblActVersionValue, 1, 1);
    versions->setColumnStretch(1, 1);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(imLogo, 0, Qt::AlignTop);
    top->addLayout(versions, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(btUpdate);
    buttons->addWidget(btExit);

    auto *body = new QVBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(14, 14, 14, 10);
    body->addLayout(top);
    body->addStretch(1);
    body->addWidget(prbDownload);
    body->addSpacing(8);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(body, 1);
    root->addWidget(stbState);

    // Centres by the size set above, without the window frame: for a screen centre of (960, 520)
    // the corner goes to (745, 413), as 215 / 2 is cut to 107. With no screen the position is left
    // to the system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    connect(btUpdate, &QPushButton::clicked, this, [this] { ui::guarded([this] { btUpdateClick(); }); });
    connect(btExit, &QPushButton::clicked, this, [this] { ui::guarded([this] { btExitClick(); }); });
}

void TfmMain::ReadParams(const QStringList &params)
{
    // A list that is too short yields empty strings instead of an index out of range.
    const auto at = [&](int i) { return i < params.size() ? params[i] : QString(); };
    FModuleName = at(0);
    FCurVersion = at(1);
    FActVersion = at(2);
    FProxyServer = oneBlankIsEmpty(at(3));
    bool ok = false;
    const int port = at(4).toInt(&ok, 10);
    FProxyPort = ok ? port : 0; // one blank, or anything but a decimal number: no port
    FProxyUser = oneBlankIsEmpty(at(5));
    FProxyPass = oneBlankIsEmpty(at(6));
    FInitialDir = at(7);
    FDownloadURL = at(8);
    FLanguage = at(9);
}

void TfmMain::LoadStrings()
{
    // Points into a static array, so nothing has to be freed. Until this runs, Text() answers from
    // the English set.
    FTexts = &textsFor(FLanguage);
}

void TfmMain::ApplyCaptions()
{
    setWindowTitle(Text(txtCaption));
    lblCurVersion->setText(Text(txtCurVersion));
    lblActVersion->setText(Text(txtActVersion));
    btExit->setText(Text(txtExit));
    btUpdate->setText(Text(txtUpdate));
}

QString TfmMain::statusText() const
{
    return FStatusPanel->text();
}

void TfmMain::SetStatus(const QString &text)
{
    FStatusPanel->setText(text);
}

QString TfmMain::GetMyDocumentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Same file name as ClientPath() but in the documents folder. The two must stay different files,
// since RunInstallation removes this one before it starts the client.
QString TfmMain::InstallerPath() const
{
    return GetMyDocumentsDir() + u'/' + FModuleName;
}

QString TfmMain::ClientPath() const
{
    return inDir(FInitialDir, FModuleName);
}

QString TfmMain::LogPath() const
{
    return inDir(FInitialDir, QStringLiteral("update.log"));
}

void TfmMain::setDownloadTimeouts(int connectMs, int readMs)
{
    // Takes effect with the next click on the update button, which copies both values into the
    // download's parameters; a running download is not changed.
    FConnectTimeoutMs = connectMs;
    FReadTimeoutMs = readMs;
}

bool TfmMain::event(QEvent *e)
{
    // Progress messages end here. Everything else must reach QWidget::event, which also dispatches
    // showEvent and closeEvent.
    if (const ui::WindowMessageEvent *m = ui::asWindowMessage(e); m && m->message == WM_DOWNLOAD_PROGRESS) {
        ui::guarded([&] { WMDownloadProgress(*m); });
        return true;
    }
    return QWidget::event(e);
}

void TfmMain::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    btUpdate->setFocus(Qt::OtherFocusReason);
}

void TfmMain::closeEvent(QCloseEvent *e)
{
    // Closing while a download runs is an abort; the worker is waited for when the window goes.
    ui::guarded([this] {
        if (DownloadRunning() && btExit->text() == Text(txtAbort))
            AbortDownload();
    });
    // Accepted in every case, so a download cannot hold the window open. Handlers call close()
    // from within themselves; main connects closed() to quit with a queued connection, so they
    // return before the program ends.
    e->accept();
    Q_EMIT closed();
}

namespace {

// The answer is dropped, as these boxes only inform. Their caption is the window title, including
// the module name.
void box(QWidget *window, const QString &text, ui::Icon icon)
{
    ui::MessageRequest r;
    r.text = text;
    r.caption = window->windowTitle();
    r.icon = icon;
    r.systemModal = true;
    r.parent = window;
    ui::messageBoxes().show(r);
}

} // namespace

void TfmMain::btUpdateClick()
{
    // Disabled before anything else, so a second click cannot start a parallel update. An abort or
    // a failed download enables it again.
    btUpdate->setEnabled(false);
    if (!CheckLogAccess()) {
        box(this, Text(txtNoRights), ui::Icon::Information);
        if (FLog) {
            WriteLog(Text(txtNoRights));
            CloseLog();
        }
        close();
        return;
    }
    SetStatus(Text(txtDownloading));
    prbDownload->setRange(0, 0); // busy until the size is known
    prbDownload->setValue(0);
    prbDownload->show();

    TDownloadParams p;
    p.targetFile = InstallerPath();
    p.url = FDownloadURL;
    p.proxyServer = FProxyServer;
    p.proxyPort = FProxyPort;
    p.proxyUser = FProxyUser;
    p.proxyPass = FProxyPass;
    p.connectTimeoutMs = FConnectTimeoutMs;
    p.readTimeoutMs = FReadTimeoutMs;
    // One download at a time: an earlier one that has not ended yet (it failed and is still
    // on its way out, or was aborted) reports nothing more, and the new one writes the file only
    // once the earlier one has closed it.
    FDownload.terminate();
    // A wait of zero seconds only polls: ends that are ready are dropped, and workers still on
    // their way out remain.
    std::erase_if(FEnded, [](const std::shared_future<void> &f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The newest remaining end is enough, because that worker was itself given the one before it.
    // An empty future means there is nothing to wait for.
    const std::shared_future<void> predecessor = FEnded.empty() ? std::shared_future<void>() : FEnded.back();
    auto worker = std::make_unique<TThreadDownload>(
        this, ++FDownloadSerial, p, [this](bool ok) { ui::guarded([this, ok] { DownloadFinished(ok); }); },
        predecessor);
    // Must be taken before the worker is moved into startWorker, after which this pointer is
    // empty.
    FEnded.push_back(worker->Ended());
    btExit->setText(Text(txtAbort));
    FDownload = zd::startWorker(std::move(worker)); // it frees itself
    // Still precedes the log lines about the outcome: those are written on this thread, after this
    // handler has returned.
    WriteLog(Text(txtDownloadStarted));
}

void TfmMain::btExitClick()
{
    // The caption is the button's state. Every path that ends a download has to restore the exit
    // text, or the next click would abort instead of close.
    if (btExit->text() == Text(txtExit))
        close();
    else
        AbortDownload();
}

void TfmMain::AbortDownload()
{
    FDownload.terminate(); // nothing of it reaches the window any more
    // An empty handle makes DownloadRunning() false, so progress still in the queue is ignored.
    // FEnded keeps the worker's end for the next download and the destructor.
    FDownload = {};
    prbDownload->hide();
    SetStatus(Text(txtInterrupted));
    btExit->setText(Text(txtExit));
    btUpdate->setEnabled(true);
    // The file stays on disk with the lines written so far; the next update attempt replaces it.
    CloseLog();
}

bool TfmMain::CheckLogAccess()
{
    // Windows does not remove a file that is still open, so an earlier log is closed first.
    CloseLog();
    const QString path = LogPath();
    // Every creation is exclusive, after whatever stood in its place has gone: the log is never
    // opened through a link someone put there.
    const auto createAfresh = [&path](QFile &file) {
        // The result is not needed: a missing file is fine, and one that could not be removed
        // makes the NewOnly open fail.
        QFile::remove(path);
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    };
    {
        // The probe lives in its own block so that it is closed before the removal below, which
        // tests the right to delete.
        QFile probe(path);
        if (!createAfresh(probe))
            return false;
    }
    const bool deleted = QFile::remove(path);
    auto log = std::make_unique<QFile>(path);
    if (createAfresh(*log))
        FLog = std::move(log);
    // FLog can be set although the result is false, when creating worked but deleting the probe
    // did not. The caller then still logs the refusal.
    return deleted && FLog;
}

// Static, so main can ask before a window exists. ".." is refused anywhere in the name:
// "client.exe" passes, "a..b.exe" does not, and a name of blanks counts as empty.
bool TfmMain::ModuleNameIsUsable(const QString &name)
{
    // It names files in the documents and the client's folders: a plain file name only.
    return !name.trimmed().isEmpty() && name != QLatin1String(".") && !name.contains(u'/') &&
           !name.contains(QLatin1String(".."));
}

void TfmMain::WriteLog(const QString &text)
{
    if (!FLog)
        return;
    const QString line = formatLogLine(zd::Clock::instance().currentLocal(), zd::regionalFormats(), text);
    // The file is opened without the Text flag, so CR LF is written as it stands on every
    // platform.
    FLog->write((line + QLatin1String("\r\n")).toUtf8());
    // Flushed after each line, so the log is up to date on disk while the installer runs or a box
    // is open.
    FLog->flush();
}

void TfmMain::CloseLog()
{
    // Destroying the QFile closes it. Without an open log this does nothing, so paths that overlap
    // may both call it.
    FLog.reset();
}

void TfmMain::WMDownloadProgress(const ui::WindowMessageEvent &m)
{
    // Posted progress may arrive after its download was aborted; the sent failure message comes
    // only from the download the window waits for.
    const auto *posted = dynamic_cast<const TDownloadMessage *>(&m);
    // If download 1 was aborted and download 2 runs, a late message numbered 1 is dropped here. A
    // message without a number only needs a running download.
    if (!DownloadRunning() || (posted && posted->download != FDownloadSerial))
        return;
    switch (m.wParam) {
    case dpBegin:
        // A size of 0 or less counts as unknown and leaves the range at 0 to 0, the busy
        // animation.
        if (m.lParam > 0) {
            prbDownload->setRange(0, progressValue(m.lParam));
            prbDownload->setValue(0);
        }
        break;
    case dpProgress:
        // A maximum of 0 means there is no scale yet. QProgressBar ignores values above its
        // maximum, so they are capped: 1200 with a maximum of 1000 shows a full bar.
        if (prbDownload->maximum() > 0)
            prbDownload->setValue(std::min(progressValue(m.lParam), prbDownload->maximum()));
        break;
    case dpFailed:
        // The log is completed and closed before the box opens, and the controls are released only
        // after it is answered.
        WriteLog(Text(txtDownloadFailedLog));
        CloseLog();
        prbDownload->setValue(0);
        box(this, Text(txtDownloadFailedBox), ui::Icon::Error);
        SetStatus(QString());
        btExit->setText(Text(txtExit));
        btUpdate->setEnabled(true);
        prbDownload->hide();
        break;
    default:
        break;
    }
}

void TfmMain::DownloadFinished(bool succeeded)
{
    // Runs only for the download the window waits for: an aborted one never gets here.
    FDownload = {};
    // Stop the animation.
    if (prbDownload->maximum() == 0)
        prbDownload->setRange(0, 1);
    // If the size never became known, the range is now 0 to 1 and the value 1, which shows as a
    // full, still bar.
    prbDownload->setValue(prbDownload->maximum());
    FLastDownloadOk = succeeded;
    // No box and no log line here: those belong to dpFailed.
    if (!succeeded) {
        SetStatus(QString());
        btExit->setText(Text(txtExit));
        return;
    }
    RunInstallation();
}

void TfmMain::RunInstallation()
{
    WriteLog(Text(txtDownloadDone));
    WriteLog(Text(txtInstallStarted));
    SetStatus(Text(txtInstalling));
    // Painted at once, because an ordinary update would wait for the event loop, which does not
    // run until the installer has ended.
    stbState->repaint();

    const QString installer = InstallerPath();
    // A newly written file has no execute permission on Unix-like systems; the bits are added to
    // those already set.
    QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner | QFile::ExeUser);
    // The installer runs to its end while the window waits, as an installation must not be
    // interrupted halfway.
    const zd::ProcessResult result =
        zd::runAndWait(installer, {QStringLiteral("/verysilent"), QStringLiteral("/dir=") + FInitialDir});
    if (!result.succeeded()) {
        InstallationFailed();
        return;
    }
    WriteLog(Text(txtInstallDone));
    SetStatus(Text(txtInstallDone) + QLatin1String("..."));
    QFile::remove(installer);
    box(this, Text(txtInstallDone), ui::Icon::Information);
    // Closed before DeleteWorkFiles removes it. After a success no update.log is left, unlike
    // after a failure.
    CloseLog();
    DeleteWorkFiles();
    zd::startDetached(ClientPath(), {});
    // The exit button still shows the abort text, but DownloadFinished has emptied FDownload, so
    // closeEvent does not take this for an abort.
    close();
}

void TfmMain::InstallationFailed()
{
    // Also for an installer that ran but reported failure: the client is not started and
    // update.log keeps the lines written so far.
    WriteLog(Text(txtInstallFailed));
    CloseLog();
    SetStatus(Text(txtInstallFailed) + QLatin1String("..."));
    // The installer goes after a failure too, so a later run has to download it again.
    QFile::remove(InstallerPath());
    box(this, Text(txtNotInstalled), ui::Icon::Error);
    // The failure text stays visible while the box is open and is cleared afterwards. The update
    // button remains disabled, leaving the exit.
    SetStatus(QString());
    btExit->setText(Text(txtExit));
}

void TfmMain::DeleteWorkFiles()
{
    // Results are ignored: a file that is not there needs no removal.
    QFile::remove(inDir(FInitialDir, QStringLiteral("Morvane")));
    QFile::remove(LogPath());
}
