/*
 * Drives the updater window from a button click to its closing, against a local HTTP server, a
 * fake installer and recorded message boxes. open() builds the window from a parameter list, the
 * tests click its buttons and pump the event loop until it closes or a box appears, and
 * boxes.onShow keeps the status line and the log as they were at that moment. The download runs in
 * a worker thread whose result reaches the window through the event loop, so whether a test pumps
 * events or blocks decides what the window has heard of.
 */
#include "platform/sys/Clock.h"
#include "platform/sys/Formats.h"
#include "platform/ui/MessageBox.h"
#include "tests/updater/UpdateFixture.h"
#include "updater/unMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace updtest;
using namespace unConstants;

// One name serves three purposes: the end of the window title, the installer's file name in the
// documents folder and the client's file name in the installation folder.
const QString Module = QStringLiteral("Zernodesk");

QString ru(int id)
{
    return QString::fromUtf8(RuTexts[size_t(id)]);
}

// Returns false once the timeout has passed. The condition is tested before the clock, so one met
// during the last round of events still counts.
bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = 20s)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// What the window showed when a box came up.
struct Shown
{
    ui::MessageRequest box;
    QString status;
    QStringList log;
};

class WindowTest : public ::testing::Test
{
protected:
    DownloadServer server;
    ui::RecordingMessageBoxes boxes;
    std::vector<Shown> shown;
    const QString root = makeTempDir(QStringLiteral("window "));
    const QString installDir = root + QStringLiteral("/client dir/");
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString argsFile = root + QStringLiteral("/installer args");
    const QString startedFile = root + QStringLiteral("/client started");
    // The time is fixed, so each expected log line can begin with the literal 05.03.2024 10:20:30.
    zd::FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC)};
    // This runs while the fixture is constructed, so the Russian formats are in force before
    // SetUp. They are a global setting, hence the value kept here for TearDown to put back.
    const zd::Formats savedFormats =
        zd::setRegionalFormats(zd::Formats::fromLocale(QLocale(QLocale::Russian)));
    std::unique_ptr<TfmMain> window;

    void SetUp() override
    {
        QDir().mkpath(installDir);
        // A stand-alone file to watch: a successful update must remove it, a failed installation
        // must leave it.
        writeFile(installDir + QStringLiteral("Morvane"), "updater copy");
        // The documents folder is not made anew for each test, unlike root, so an installer left
        // by an earlier test has to go first.
        QFile::remove(docs + u'/' + Module);
        // window is still null while the constructor runs in open(), so a box from there would be
        // recorded with an empty status.
        boxes.onShow = [this](const ui::MessageRequest &r) {
            shown.push_back({r, window ? window->statusText() : QString(), logLines()});
        };
    }
    void TearDown() override
    {
        window.reset(); // aborts a download still running and lets it end
        // No worker may live on into the next test or outlast the members of this fixture. The
        // window goes first, as its end aborts a running download.
        EXPECT_TRUE(zd::Worker::waitForAll(30s));
        zd::setRegionalFormats(savedFormats);
    }

    // The order is fixed: module, current version, available version, proxy server, port, user and
    // password, then folder, URL and language. A single blank stands for a value not given.
    QStringList params(const QString &url, const QString &language = QStringLiteral("ru"),
                       const QString &dir = QString()) const
    {
        return {Module,
                QStringLiteral("1.0.0.5"),
                QStringLiteral("1.0.0.7"),
                QStringLiteral(" "),
                QStringLiteral("0"),
                QStringLiteral(" "),
                QStringLiteral(" "),
                dir.isEmpty() ? installDir : dir,
                url,
                language};
    }
    // The new window is built before the assignment destroys a previous one, so both exist for a
    // moment unless the test resets window first. The reference returned dies with the next open()
    // or reset.
    TfmMain &open(const QStringList &p)
    {
        window = std::make_unique<TfmMain>(p);
        window->setDownloadTimeouts(2000, 500);
        window->show();
        return *window;
    }
    // The log ends each line with CR LF, so the split leaves an empty last piece that is dropped:
    // "a\r\nb\r\n" gives a and b. Empty content gives an empty list.
    QStringList logLines() const
    {
        const QByteArray all = readFile(installDir + QStringLiteral("update.log"));
        QStringList lines = QString::fromUtf8(all).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // Builds the lines the way the fake clock and the Russian formats make them: date, time, three
    // blanks and the text of each id.
    QStringList expectedLog(std::initializer_list<int> ids, const TTexts &texts = RuTexts) const
    {
        QStringList out;
        for (int id : ids)
            out << QStringLiteral("05.03.2024 10:20:30   ") + QString::fromUtf8(texts[size_t(id)]);
        return out;
    }
    // The answers in before are served first and the installer last, so a stalled answer there
    // meets the first download and the second one gets the installer. A nonzero exitCode makes the
    // installer report failure.
    void serveInstaller(QList<sim::HttpResponse> before = {}, int exitCode = 0)
    {
        before.append(fileAnswer(fakeInstaller(argsFile, Module, startedFile, exitCode)));
        server.route("/setup", before);
    }
    // Needs a window: it must not be called before open() or after a reset.
    bool closed() const { return !window->isVisible(); }
};

TEST_F(WindowTest, ShowsTheVersionsAndTheTextsOfItsLanguage)
{
    struct Case
    {
        const char *language;
        const TTexts *texts;
    };
    // "RU" belongs here because the language is matched exactly and falls back to English.
    for (const Case &c : {Case{"ru", &RuTexts}, Case{"en", &EnTexts}, Case{"RU", &EnTexts}}) {
        SCOPED_TRACE(c.language);
        TfmMain &w = open(params(server.url("/setup"), QString::fromLatin1(c.language)));
        const auto text = [&](int id) { return QString::fromUtf8((*c.texts)[size_t(id)]); };
        EXPECT_EQ(w.windowTitle(), text(txtCaption) + Module);
        EXPECT_EQ(w.lblCurVersion->text(), text(txtCurVersion));
        EXPECT_EQ(w.lblActVersion->text(), text(txtActVersion));
        EXPECT_EQ(w.lblCurVersionValue->text(), QStringLiteral("1.0.0.5"));
        EXPECT_EQ(w.lblActVersionValue->text(), QStringLiteral("1.0.0.7"));
        EXPECT_EQ(w.btUpdate->text(), text(txtUpdate));
        EXPECT_EQ(w.btExit->text(), text(txtExit));
        EXPECT_TRUE(w.prbDownload->isHidden());
        EXPECT_TRUE(w.statusText().isEmpty());
        EXPECT_EQ(w.focusWidget(), w.btUpdate);

        EXPECT_EQ(w.height(), 215);
        // Equal minimum and maximum make the height fixed, while the width may vary between 430
        // and 432.
        EXPECT_EQ(w.minimumHeight(), 215);
        EXPECT_EQ(w.maximumHeight(), 215);
        EXPECT_GE(w.width(), 430);
        EXPECT_EQ(w.minimumWidth(), 430);
        EXPECT_EQ(w.maximumWidth(), 432);
        const Qt::WindowFlags f = w.windowFlags();
        EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
        // Destroying the window here keeps two of them from existing at once when the next pass
        // calls open().
        window.reset();
    }
}

TEST_F(WindowTest, ParametersFollowTheOneBlankRules)
{
    struct Case
    {
        QString server, port, user, pass;
        QString expServer;
        int expPort;
        QString expUser, expPass;
    };
    // Exactly one blank means not given and becomes empty, while two blanks are kept as they are.
    // A port that is no number, "abc" or a blank, becomes 0. The blank inside "p w" survives.
    const Case cases[] = {
        {" ", " ", " ", " ", "", 0, "", ""},
        {"proxy.local", "3128", " ", " ", "proxy.local", 3128, "", ""},
        {"proxy.local", "8080", "trader", "p w", "proxy.local", 8080, "trader", "p w"},
        {"  ", "abc", "", "", "  ", 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server.toStdString() + "|" + c.port.toStdString());
        QStringList p = params(server.url("/setup"));
        // Indexes 3 to 6 are the proxy's places in the list built by params().
        p[3] = c.server;
        p[4] = c.port;
        p[5] = c.user;
        p[6] = c.pass;
        // The window is neither shown nor clicked, so the getters must be right as soon as the
        // constructor returns.
        const TfmMain w(p);
        EXPECT_EQ(w.ProxyServer(), c.expServer);
        EXPECT_EQ(w.ProxyPort(), c.expPort);
        EXPECT_EQ(w.ProxyUser(), c.expUser);
        EXPECT_EQ(w.ProxyPass(), c.expPass);
        EXPECT_EQ(w.InitialDir(), installDir);
        EXPECT_EQ(w.DownloadURL(), server.url("/setup"));
    }
    // The folder with or without its trailing separator names the same files.
    const TfmMain with(params(server.url("/setup")));
    QString bare = installDir;
    // installDir ends in a slash, so this cuts off just the separator.
    bare.chop(1);
    const TfmMain without(params(server.url("/setup"), QStringLiteral("ru"), bare));
    EXPECT_EQ(with.LogPath(), without.LogPath());
    EXPECT_EQ(with.ClientPath(), without.ClientPath());
    EXPECT_EQ(with.ClientPath(), installDir + Module);
    EXPECT_EQ(with.InstallerPath(), docs + u'/' + Module);
}

TEST_F(WindowTest, SuccessfulUpdateInstallsCleansUpRestartsTheClientAndCloses)
{
    ASSERT_TRUE(QDir(docs).removeRecursively()); // a documents folder that does not exist yet
    serveInstaller();
    TfmMain &w = open(params(server.url("/setup")));
    w.btUpdate->click();
    // No events have been handled since the click, so the button states must change within the
    // click itself.
    EXPECT_FALSE(w.btUpdate->isEnabled());
    EXPECT_EQ(w.btExit->text(), ru(txtAbort));
    ASSERT_TRUE(pumpUntil([&] { return closed(); }));

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].box.text, ru(txtInstallDone));
    EXPECT_EQ(shown[0].box.icon, ui::Icon::Information);
    EXPECT_EQ(shown[0].box.caption, ru(txtCaption) + Module);
    EXPECT_TRUE(shown[0].box.systemModal);
    // The status line carries three dots after the text, while the box and the log have the text
    // alone.
    EXPECT_EQ(shown[0].status, ru(txtInstallDone) + QStringLiteral("..."));
    // The snapshot is needed here, since update.log is deleted by the time the window has closed.
    EXPECT_EQ(shown[0].log,
              expectedLog({txtDownloadStarted, txtDownloadDone, txtInstallStarted, txtInstallDone}));

    EXPECT_EQ(recordedArgs(argsFile),
              (QStringList{QStringLiteral("/verysilent"), QStringLiteral("/dir=") + installDir}));
    // The client runs as a process of its own and may write its file after the window has closed,
    // hence the wait.
    EXPECT_TRUE(waitForFile(startedFile)) << "the client is started again";
    EXPECT_FALSE(QFileInfo::exists(installDir + QStringLiteral("update.log")));
    EXPECT_FALSE(QFileInfo::exists(installDir + QStringLiteral("Morvane")));
    EXPECT_FALSE(QFileInfo::exists(docs + u'/' + Module)) << "the installer is deleted";
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_EQ(server.count("/setup"), 1);
}

TEST_F(WindowTest, FailedDownloadIsLoggedAndShownAndMayBeTriedAgain)
{
    for (const char *language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        // The list grows with each box, so it is emptied for the count of one below to hold in the
        // second pass too.
        shown.clear();
        const TTexts &texts = textsFor(QString::fromLatin1(language));
        const auto text = [&](int id) { return QString::fromUtf8(texts[size_t(id)]); };
        server.route("/setup", {statusAnswer(404)});
        TfmMain &w = open(params(server.url("/setup"), QString::fromLatin1(language)));
        w.btUpdate->click();
        // The box is recorded while the window is still dealing with the failure, so the box alone
        // does not mean that the download is over.
        ASSERT_TRUE(pumpUntil([&] { return !shown.empty() && !w.DownloadRunning(); }));
        ASSERT_TRUE(zd::Worker::waitForAll(30s));
        // Hands over whatever the ended worker left queued, so the checks below see the window at
        // rest.
        QCoreApplication::processEvents();

        ASSERT_EQ(shown.size(), 1u);
        // The box and the log use different texts for the same failure, txtDownloadFailedBox and
        // txtDownloadFailedLog.
        EXPECT_EQ(shown[0].box.text, text(txtDownloadFailedBox));
        EXPECT_EQ(shown[0].box.icon, ui::Icon::Error);
        EXPECT_EQ(shown[0].box.caption, text(txtCaption) + Module);
        EXPECT_EQ(shown[0].log, expectedLog({txtDownloadStarted, txtDownloadFailedLog}, texts));
        EXPECT_EQ(logLines(), shown[0].log) << "the log is kept";
        EXPECT_TRUE(w.statusText().isEmpty());
        EXPECT_EQ(w.btExit->text(), text(txtExit));
        EXPECT_TRUE(w.btUpdate->isEnabled());
        EXPECT_TRUE(w.prbDownload->isHidden());
        EXPECT_FALSE(closed());
        EXPECT_TRUE(recordedArgs(argsFile).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(docs + u'/' + Module)) << "no empty installer stays behind";
    }

    // Again, now that the server has the file: a fresh log and a normal installation.
    serveInstaller();
    // window is still the one from the last pass, so the texts are English, and its failure box
    // stays in the list as the first of two.
    window->btUpdate->click();
    ASSERT_TRUE(pumpUntil([&] { return closed(); }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].box.text, QString::fromUtf8(EnTexts[txtInstallDone]));
    EXPECT_EQ(shown[1].log,
              expectedLog({txtDownloadStarted, txtDownloadDone, txtInstallStarted, txtInstallDone}, EnTexts));
}

TEST_F(WindowTest, AbortStopsTheDownloadAndTheNextStartBeginsAfresh)
{
    // 65536 bytes are announced but the transfer stops after 8192, so this download cannot
    // complete by itself.
    serveInstaller({stallAnswer(QByteArray(64 * 1024, 'x'), 8 * 1024)});
    TfmMain &w = open(params(server.url("/setup")));
    w.setDownloadTimeouts(2000, 60000); // only the abort ends the stalled transfer
    w.btUpdate->click();
    ASSERT_TRUE(pumpUntil([&] { return w.prbDownload->maximum() > 0; })) << "the transfer has begun";
    EXPECT_EQ(w.statusText(), ru(txtDownloading));
    EXPECT_FALSE(w.prbDownload->isHidden());
    // The bar's maximum is the announced size and not the 8192 bytes received.
    EXPECT_EQ(w.prbDownload->maximum(), 64 * 1024);
    EXPECT_EQ(logLines(), expectedLog({txtDownloadStarted}));

    w.btExit->click(); // "Прервать"
    // These checks run without pumping events: the abort must show in the window at once, whether
    // or not the worker has ended.
    EXPECT_EQ(w.statusText(), ru(txtInterrupted));
    EXPECT_EQ(w.btExit->text(), ru(txtExit));
    EXPECT_TRUE(w.btUpdate->isEnabled());
    EXPECT_TRUE(w.prbDownload->isHidden());
    EXPECT_FALSE(closed());

    // At once again: the second download gets the installer.
    w.setDownloadTimeouts(2000, 2000);
    // Nothing waits for the first worker here, so it may still be ending when the second starts.
    // Its late result must not be taken for the new download's.
    w.btUpdate->click();
    ASSERT_TRUE(pumpUntil([&] { return closed(); }));
    ASSERT_EQ(shown.size(), 1u) << "nothing of the aborted download reaches the window";
    EXPECT_EQ(shown[0].box.text, ru(txtInstallDone));
    EXPECT_EQ(shown[0].log,
              expectedLog({txtDownloadStarted, txtDownloadDone, txtInstallStarted, txtInstallDone}));
    // One request met the stalled answer, the other got the installer.
    EXPECT_EQ(server.count("/setup"), 2);
    EXPECT_EQ(recordedArgs(argsFile),
              (QStringList{QStringLiteral("/verysilent"), QStringLiteral("/dir=") + installDir}));
}

TEST_F(WindowTest, DownloadThatCompletesWhileBeingAbortedInstallsNothing)
{
    // The same arguments as in serveInstaller() give the bytes to expect in the downloaded file.
    const QByteArray installer = fakeInstaller(argsFile, Module, startedFile);
    serveInstaller();
    TfmMain &w = open(params(server.url("/setup")));
    w.btUpdate->click();
    // The main thread handles no events meanwhile: the worker completes and waits for it.
    ASSERT_TRUE(server.waitForRequests("/setup"));
    const QString target = docs + u'/' + Module;
    // Compares the content, since the file exists before it is complete. The loop blocks the main
    // thread for at most 2000 rounds of 5 ms, about 10 s, and must not pump events, or the
    // installation would begin.
    for (int i = 0; i < 2000 && readFile(target) != installer; ++i)
        QThread::msleep(5);
    ASSERT_EQ(readFile(target), installer);
    // The file can be complete shortly before the worker reports it; the pause lets the worker get
    // that far.
    QThread::msleep(100);
    w.btExit->click(); // "Прервать", handled before the worker's result
    ASSERT_TRUE(zd::Worker::waitForAll(30s));
    // A result still queued is delivered now. If the abort did not cancel it, a box, an
    // installation or more log lines would show up below.
    QCoreApplication::processEvents();

    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(recordedArgs(argsFile).isEmpty()) << "no installation after an abort";
    EXPECT_FALSE(QFileInfo::exists(target)) << "nor an installer left behind";
    EXPECT_EQ(w.statusText(), ru(txtInterrupted));
    EXPECT_TRUE(w.btUpdate->isEnabled());
    EXPECT_FALSE(closed());
    // The abort itself is not logged: the log ends with the start of the download.
    EXPECT_EQ(logLines(), expectedLog({txtDownloadStarted}));
}

TEST_F(WindowTest, ClosingDuringADownloadAbortsItAndTheWindowOutlivesTheWorker)
{
    server.route("/setup", {stallAnswer(QByteArray(64 * 1024, 'x'), 1024)});
    TfmMain &w = open(params(server.url("/setup")));
    w.setDownloadTimeouts(2000, 60000);
    bool closedSignal = false;
    QObject::connect(&w, &TfmMain::closed, [&] { closedSignal = true; });
    w.btUpdate->click();
    // Waits until the request has reached the server, so that the window closes during a transfer
    // and not before it.
    ASSERT_TRUE(server.waitForRequests("/setup"));
    w.close();
    // The signal must come from within close(), as no events are handled in between.
    EXPECT_TRUE(closedSignal);
    // The window counts the download as over once it is aborted, even if its thread is still
    // ending.
    EXPECT_FALSE(w.DownloadRunning());
    EXPECT_EQ(w.statusText(), ru(txtInterrupted));
    window.reset(); // returns once the aborted worker has ended
    EXPECT_TRUE(zd::Worker::waitForAll(30s));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(logLines(), expectedLog({txtDownloadStarted}));
}

TEST_F(WindowTest, FailedInstallationKeepsTheLogAndDoesNotStartTheClient)
{
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    // Two ways to fail with the same outcome: one installer runs and exits with 3, the other
    // cannot be started. The second body needs its length, 24, as its fourth byte is a NUL that
    // would otherwise end it.
    const Case cases[] = {
        {"installer reports failure", fakeInstaller(argsFile, Module, startedFile, 3)},
        {"not a program", QByteArray("MZ\x90\x00 not for this system", 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        server.route("/setup", {fileAnswer(c.body)});
        TfmMain &w = open(params(server.url("/setup")));
        w.btUpdate->click();
        ASSERT_TRUE(pumpUntil([&] { return !shown.empty(); }));
        QCoreApplication::processEvents();

        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].box.text, ru(txtNotInstalled));
        EXPECT_EQ(shown[0].box.icon, ui::Icon::Error);
        // The error stands in the status line while the box is up; further down the line must be
        // empty again.
        EXPECT_EQ(shown[0].status, ru(txtInstallFailed) + QStringLiteral("..."));
        const QStringList log =
            expectedLog({txtDownloadStarted, txtDownloadDone, txtInstallStarted, txtInstallFailed});
        EXPECT_EQ(shown[0].log, log);
        EXPECT_EQ(logLines(), log);
        EXPECT_TRUE(w.statusText().isEmpty());
        EXPECT_EQ(w.btExit->text(), ru(txtExit));
        EXPECT_FALSE(w.btUpdate->isEnabled()) << "only the exit button is left";
        EXPECT_FALSE(QFileInfo::exists(docs + u'/' + Module)) << "the installer is deleted";
        EXPECT_TRUE(QFileInfo::exists(installDir + QStringLiteral("Morvane")));
        // Something that must not happen can only be waited for, so each pass spends the full 300
        // ms here.
        EXPECT_FALSE(waitForFile(startedFile, 300ms)) << "the client is not started";

        // With no download running, the same button closes the window instead of aborting.
        w.btExit->click();
        EXPECT_TRUE(closed());
        window.reset();
    }
}

TEST_F(WindowTest, FolderThatCannotBeWrittenEndsTheUpdateBeforeAnyDownload)
{
    serveInstaller();
    writeFile(root + QStringLiteral("/plain file"), "x");
    // One path leads through a plain file, the other through a folder that does not exist. Neither
    // depends on permission bits, which would not stop a test run as root.
    for (const QString &dir :
         {root + QStringLiteral("/plain file/client/"), root + QStringLiteral("/missing/client/")}) {
        SCOPED_TRACE(dir.toStdString());
        shown.clear();
        TfmMain &w = open(params(server.url("/setup"), QStringLiteral("ru"), dir));
        w.btUpdate->click();
        // The window closes within the click itself, as no events are pumped here.
        EXPECT_TRUE(closed());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].box.text, ru(txtNoRights));
        EXPECT_EQ(shown[0].box.icon, ui::Icon::Information);
        EXPECT_TRUE(shown[0].box.systemModal);
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("update.log")));
        window.reset();
    }
    // Covers both passes, as the server lives for the whole test: the folder is tried before any
    // request goes out.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
