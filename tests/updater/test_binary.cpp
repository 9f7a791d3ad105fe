// Runs the real Morvane program against the loopback fixture, with a fresh HOME whose path holds
// a blank. The program's test seams record its message boxes (answered "OK") and press the update
// button once the window shows.
#include "tests/updater/UpdateFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace updtest;

// Passed to the program as its first parameter. The same name serves for the downloaded installer
// inside `docs` and for the fake client that the installer writes into `installDir`.
const QString Module = QStringLiteral("Zernodesk");
const QString Caption = QStringLiteral("Обновление ПМ Zernodesk");

// What one run left behind. The defaults stand when run() had to kill the program: `endedByItself`
// stays false and `exitCode` stays -1, which is how the failure tests tell an open window from a
// program that quit.
struct Outcome
{
    bool endedByItself = false;
    int exitCode = -1;
    QStringList boxes; // "<icon>\t<caption>\t<text>"
};

// Googletest builds a new fixture for each TEST_F, so folders and servers are fresh per test.
// Cases looped inside one test share them and have to remove what the previous case left. The
// paths are built from one another, so `home` and `work` must stay declared before the members
// that use them.
class BinaryTest : public ::testing::Test
{
protected:
    DownloadServer server;
    const QString home = makeTempDir(QStringLiteral("home with blank "));
    const QString docs = home + QStringLiteral("/Documents");
    const QString work = makeTempDir(QStringLiteral("morvane run "));
    // Ends with a slash: the tests append file names to it directly, and the fake installer must
    // receive it in exactly this form after "/dir=".
    const QString installDir = work + QStringLiteral("/client dir/");
    const QString boxLog = work + QStringLiteral("/boxes");
    const QString argsFile = work + QStringLiteral("/installer args");
    const QString startedFile = work + QStringLiteral("/client started");
    // A port on which nothing listens, for downloads and proxies that must fail to connect.
    quint16 deadPort = 0;

    void SetUp() override
    {
        // The program is expected to delete this copy after a successful installation and to leave
        // it alone after a failure, so it has to exist before each run.
        QDir().mkpath(installDir);
        writeFile(installDir + QStringLiteral("Morvane"), "updater copy");
        // The server lives only until SetUp returns. Its port is closed by then, and a later
        // connection to it finds no listener.
        DownloadServer gone;
        deadPort = gone.port();
    }

    QStringList params(const QString &url, const QString &language = QStringLiteral("ru")) const
    {
        // Tests change single entries by index: 0 is the module name, 3 to 6 are proxy host, port,
        // user and password, 7 is the installation folder and 8 the download address. A lone
        // blank, or "0" for the port, means that no proxy value is given. Inserting an entry
        // shifts every index used below.
        return {Module,
                QStringLiteral("1.0.0.5"),
                QStringLiteral("1.0.0.7"),
                QStringLiteral(" "),
                QStringLiteral("0"),
                QStringLiteral(" "),
                QStringLiteral(" "),
                installDir,
                url,
                language};
    }

    // Runs the program until it ends. With `stopAfterBoxes` > 0 it is stopped once that many
    // boxes were shown: after a failure it waits for the trader. `extraEnv` is added to its
    // environment, which otherwise names no proxy at all.
    Outcome run(const QStringList &args, int stopAfterBoxes = 0, const QMap<QString, QString> &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The XDG folders are set along with HOME because they take precedence over it where the
        // calling environment defines them. Otherwise the real user's settings could decide the
        // result.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MORVANE_TEST_BOX_LOG"), boxLog);
        env.insert(QStringLiteral("MORVANE_TEST_PRESS_UPDATE"), QStringLiteral("1"));
        // The second number is the read time-out in milliseconds. A stalled transfer thus fails
        // after about one second, far inside the 40 s guard below.
        env.insert(QStringLiteral("MORVANE_TEST_TIMEOUTS_MS"), QStringLiteral("2000,1000"));
        env.remove(QStringLiteral("NO_PROXY"));
        env.remove(QStringLiteral("no_proxy"));
        // The desktop name is removed with the proxy variables so that the desktop's own proxy
        // settings stay out of play. The system proxy case puts it back through `extraEnv`.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "XDG_CURRENT_DESKTOP"})
            env.remove(QString::fromLatin1(name));
        // Applied last, so a test can restore a variable removed above or replace one set above,
        // as the size cap test does with the time-outs.
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());

        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(MORVANE_BINARY), args);
        EXPECT_TRUE(p.waitForStarted(20000));
        Outcome out;
        const auto until = std::chrono::steady_clock::now() + 40s;
        // The 20 ms wait is also the polling interval: it returns false while the program still
        // runs, and the box log and the clock are then looked at.
        while (!p.waitForFinished(20)) {
            const bool timeUp = std::chrono::steady_clock::now() > until;
            if ((stopAfterBoxes > 0 && boxes().size() >= stopAfterBoxes) || timeUp) {
                p.kill();
                p.waitForFinished(20000);
                // Read again once the process is dead, so a box logged between the check and the
                // kill is included and an unexpected second box fails the comparison in the test.
                out.boxes = boxes();
                EXPECT_FALSE(timeUp) << "the program hung";
                return out;
            }
        }
        // A crash counts as not ended by itself, even though the process is gone.
        out.endedByItself = p.exitStatus() == QProcess::NormalExit;
        out.exitCode = p.exitCode();
        out.boxes = boxes();
        return out;
    }

    QStringList boxes() const
    {
        // The program adds one line per box. Skipping empty parts drops the piece after the final
        // line break, so one box gives a list of one and an empty log gives an empty list.
        const QString all = QString::fromUtf8(readFile(boxLog));
        return all.split(u'\n', Qt::SkipEmptyParts);
    }

    // The texts of update.log, each line checked for its date-time prefix and its CR LF.
    QStringList logTexts() const
    {
        const QString all = QString::fromUtf8(readFile(installDir + QStringLiteral("update.log")));
        if (all.isEmpty())
            return {};
        // Catches a last line that was cut off, which the split below would otherwise accept
        // silently.
        EXPECT_TRUE(all.endsWith(QLatin1String("\r\n")));
        QStringList texts;
        for (const QString &line : all.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // Three blanks part the date-time prefix from the text. With a prefix of 19 characters
            // `gap` is 19 and the text starts at 22. A fourth blank would remain at the front of
            // the text and fail the caller's comparison.
            const qsizetype gap = line.indexOf(QLatin1String("   "));
            EXPECT_GT(gap, 0) << line.toStdString();
            EXPECT_FALSE(line.left(gap).endsWith(u' '));
            texts << line.mid(gap + 3);
        }
        return texts;
    }

    // Checks everything a successful update leaves and removes. It reads files that survive from
    // run to run, so a test that calls it repeatedly must delete `argsFile` and `startedFile` in
    // between.
    void expectInstalledAndRestarted()
    {
        // The folder name holds a blank. Comparing the whole list proves that it arrived as one
        // argument, without added quotes and with no further arguments.
        EXPECT_EQ(recordedArgs(argsFile),
                  (QStringList{QStringLiteral("/verysilent"), QStringLiteral("/dir=") + installDir}));
        // The restarted client is a process of its own and may write its mark after the updater
        // has ended, hence a wait instead of a single check.
        EXPECT_TRUE(waitForFile(startedFile)) << "the client is started again";
        EXPECT_FALSE(QFileInfo::exists(installDir + QStringLiteral("update.log")));
        EXPECT_FALSE(QFileInfo::exists(installDir + QStringLiteral("Morvane")));
        EXPECT_FALSE(QFileInfo::exists(docs + u'/' + Module));
        EXPECT_TRUE(QFileInfo(docs).isDir()) << "the documents folder is created";
    }
};

TEST_F(BinaryTest, OnlyExactlyTenParametersStartTheProgram)
{
    server.route("/setup", {fileAnswer(fakeInstaller(argsFile, Module, startedFile))});
    const QStringList ten = params(server.url("/setup"));
    // Covers both neighbours of ten. Longer lists are padded with "extra", shorter ones are cut
    // from the end: for 9 only the language is missing, so nine otherwise good parameters must
    // still be refused.
    for (const qsizetype count : {0, 1, 9, 11, 12}) {
        SCOPED_TRACE(count);
        QStringList args = ten;
        while (args.size() < count)
            args << QStringLiteral("extra");
        args = args.mid(0, count);
        // No box limit is passed, so the program has to end on its own. A refused command line is
        // silent and still returns 0.
        const Outcome o = run(args);
        EXPECT_TRUE(o.endedByItself);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_TRUE(o.boxes.isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(installDir + QStringLiteral("update.log")));
}

TEST_F(BinaryTest, AModuleNameThatLeavesItsFolderIsRefusedLikeABadCommandLine)
{
    // A working installer is on offer, so a name wrongly accepted would leave visible traces: a
    // request, a log or recorded arguments.
    server.route("/setup", {fileAnswer(fakeInstaller(argsFile, Module, startedFile))});
    const QString victimDir = home + QStringLiteral("/victim");
    QDir().mkpath(victimDir);
    // Seen from `docs`, the first name leads to `victimDir`, which exists, so a missing folder
    // cannot be what stops the write. The fifth name has two dots without any separator and is
    // refused as well.
    for (const QString &name :
         {QStringLiteral("../victim/Zernodesk"), QStringLiteral(".."), QStringLiteral("a/b"),
          QStringLiteral("/tmp/x"), QStringLiteral("Zerno..desk"), QStringLiteral(" ")}) {
        SCOPED_TRACE(name.toStdString());
        QStringList args = params(server.url("/setup"));
        args[0] = name;
        const Outcome o = run(args);
        EXPECT_TRUE(o.endedByItself);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_TRUE(o.boxes.isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is downloaded";
    EXPECT_FALSE(QFileInfo::exists(installDir + QStringLiteral("update.log")));
    EXPECT_TRUE(QDir(victimDir).isEmpty());
    EXPECT_TRUE(recordedArgs(argsFile).isEmpty());
}

TEST_F(BinaryTest, LinksInPlaceOfTheLogAndTheInstallerAreReplacedNeverWrittenThrough)
{
    server.route("/setup", {fileAnswer(fakeInstaller(argsFile, Module, startedFile))});
    const QString victim = work + QStringLiteral("/victim");
    writeFile(victim, "keep me");
    QDir().mkpath(docs);
    // The first argument is the existing file, the second the link to it. Both links sit at places
    // the program writes to during an update, so writing through either would change `victim`.
    ASSERT_TRUE(QFile::link(victim, installDir + QStringLiteral("update.log")));
    ASSERT_TRUE(QFile::link(victim, docs + u'/' + Module));
    const Outcome o = run(params(server.url("/setup")));
    EXPECT_TRUE(o.endedByItself);
    EXPECT_EQ(o.boxes, QStringList{QStringLiteral("information\t") + Caption +
                                   QStringLiteral("\tУстановка обновления завершена")});
    // The existence checks follow links, and `victim` still exists. They would therefore fail if
    // the program had left one of the links behind.
    expectInstalledAndRestarted();
    EXPECT_EQ(readFile(victim), QByteArray("keep me"));

    // After a failure the log stays, a file of its own.
    QFile::remove(boxLog);
    // The successful run removed the log, so the link has to be placed anew for the failing run.
    ASSERT_TRUE(QFile::link(victim, installDir + QStringLiteral("update.log")));
    server.route("/missing", {statusAnswer(404)});
    // run() counts lines in the box log. Had the line from the first run not been removed, the
    // limit of one would be met at the first poll and the program killed too early.
    run(params(server.url("/missing")), 1);
    EXPECT_FALSE(QFileInfo(installDir + QStringLiteral("update.log")).isSymLink());
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Начато получение обновления"),
                                       QStringLiteral("Ошибка при получении обновления")}));
    EXPECT_EQ(readFile(victim), QByteArray("keep me"));
}

TEST_F(BinaryTest, UpdateRunsEndToEnd)
{
    // The blank in the password checks that it passes unchanged from the command line into the
    // credentials.
    AuthProxy proxy("trader", "se cret");
    server.route("/setup", {fileAnswer(fakeInstaller(argsFile, Module, startedFile))});
    server.route("/latest", {redirectAnswer("/setup")});
    enum Proxy
    {
        None,
        Given,
        System
    };
    struct Case
    {
        const char *name;
        QByteArray path;
        const char *language;
        Proxy proxy;
        const char *box;
    };
    const Case cases[] = {
        {"direct, Russian", "/setup", "ru", None,
         "information\tОбновление ПМ Zernodesk\tУстановка обновления завершена"},
        {"redirected, English", "/latest", "en", None,
         "information\tSoftware update Zernodesk\tUpdate installation completed"},
        {"through the given proxy", "/setup", "ru", Given,
         "information\tОбновление ПМ Zernodesk\tУстановка обновления завершена"},
        {"through the system proxy", "/setup", "ru", System,
         "information\tОбновление ПМ Zernodesk\tУстановка обновления завершена"},
    };
    const QString deadProxy = QStringLiteral("http://127.0.0.1:%1").arg(deadPort);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover start mark would satisfy waitForFile() at once, and old arguments would hide
        // an installer that never ran. The updater copy is written again because the previous
        // success deleted it.
        QFile::remove(argsFile);
        QFile::remove(startedFile);
        QFile::remove(boxLog);
        writeFile(installDir + QStringLiteral("Morvane"), "updater copy");
        // Removed so that each case proves that the program creates the documents folder itself.
        QDir(docs).removeRecursively();
        QStringList args = params(server.url(c.path), QString::fromLatin1(c.language));
        QMap<QString, QString> env;
        // Both proxy cases get the user and password as parameters; the system proxy settings
        // supply only host and port.
        if (c.proxy != None) {
            args[5] = QStringLiteral("trader");
            args[6] = QStringLiteral("se cret");
        }
        // The environment names a proxy nobody serves, so a program that preferred it could not
        // finish the download.
        if (c.proxy == Given) {
            args[3] = QStringLiteral("127.0.0.1");
            args[4] = QString::number(proxy.port());
            env[QStringLiteral("http_proxy")] = deadProxy; // the given one wins
        } else if (c.proxy == System) {
            // KDE's manual proxy, as the discovery dialog shows it.
            QDir().mkpath(home + QStringLiteral("/.config"));
            // Host and port are separated by a blank in this file, not by a colon. The file stays
            // in `home` afterwards, so a case added behind this one would start with it present.
            writeFile(home + QStringLiteral("/.config/kioslaverc"),
                      QStringLiteral("[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 %1\n")
                          .arg(proxy.port())
                          .toUtf8());
            env[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("KDE");
        }
        const Outcome o = run(args, 0, env);
        EXPECT_TRUE(o.endedByItself);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.boxes, QStringList{QString::fromUtf8(c.box)});
        expectInstalledAndRestarted();
    }
    // The redirected case asks once for "/latest" and then for "/setup". The proxy fetches from
    // the same server, so "/setup" gets 1 direct, 1 redirected and 2 proxied requests, 4 in total.
    EXPECT_EQ(server.count("/latest"), 1);
    EXPECT_EQ(server.count("/setup"), 4);
    const QList<AuthProxy::Seen> seen = proxy.seen();
    // One request per proxied case: the credentials go out with the first request instead of after
    // a 407 answer.
    ASSERT_EQ(seen.size(), 2);
    for (const AuthProxy::Seen &s : seen) {
        EXPECT_EQ(s.target, server.url("/setup").toUtf8());
        EXPECT_EQ(s.authorization, "Basic " + QByteArray("trader:se cret").toBase64());
        EXPECT_EQ(s.status, 200);
    }
}

TEST_F(BinaryTest, EveryFailureShowsAndLogsItsTexts)
{
    AuthProxy proxy("trader", "secret");
    const QString downloadFailed =
        QStringLiteral("error\t") + Caption + QStringLiteral("\tПри получении обновления возникла ошибка");
    const QString notInstalled =
        QStringLiteral("error\t") + Caption + QStringLiteral("\tОбновление не установлено");
    // A failed download logs two lines. A failed installation logs four, since the download was
    // completed before it.
    const QStringList downloadLog = {QStringLiteral("Начато получение обновления"),
                                     QStringLiteral("Ошибка при получении обновления")};
    const QStringList installLog = {
        QStringLiteral("Начато получение обновления"), QStringLiteral("Получение обновления завершено"),
        QStringLiteral("Начата установка обновления"), QStringLiteral("Ошибка установки обновления")};
    server.route("/missing", {statusAnswer(404)});
    // 100 of the 4096 bytes arrive and then nothing, so the read time-out has to end the transfer.
    server.route("/stall", {stallAnswer(QByteArray(4096, 'x'), 100)});
    server.route("/setup", {fileAnswer(fakeInstaller(argsFile, Module, startedFile))});
    // This installer does its work, including writing the client, but exits with 5. The exit code
    // alone must make the update count as failed.
    server.route("/fails", {fileAnswer(fakeInstaller(argsFile, Module, startedFile, 5))});
    // The literal is split because "E" is a hexadecimal digit and would otherwise be taken into
    // the escape. The length is 1 + 11 = 12 bytes. The data opens like an ELF program but has no
    // valid header, so the system cannot execute it.
    server.route("/garbage", {fileAnswer(QByteArray("\x7f"
                                                    "ELF garbage",
                                                    12))});
    // A script that would run as the installer if it were taken from a local file.
    const QString victim = work + QStringLiteral("/local installer");
    writeFile(victim, fakeInstaller(argsFile, Module, startedFile));
    server.route("/to-file", {redirectAnswer("file://" + QFile::encodeName(victim))});
    struct Case
    {
        const char *name;
        // Edits the parameter list by index. Each case has to set entry 8, because the loop hands
        // over an empty address.
        std::function<void(QStringList &)> setUp;
        QString box;
        QStringList log;
    };
    const Case cases[] = {
        {"HTTP error", [&](QStringList &a) { a[8] = server.url("/missing"); }, downloadFailed, downloadLog},
        {"nobody listens",
         [&](QStringList &a) { a[8] = QStringLiteral("http://127.0.0.1:%1/setup").arg(deadPort); },
         downloadFailed, downloadLog},
        {"stalled transfer", [&](QStringList &a) { a[8] = server.url("/stall"); }, downloadFailed,
         downloadLog},
        {"proxy refuses the credentials",
         [&](QStringList &a) {
             a[8] = server.url("/setup");
             a[3] = QStringLiteral("127.0.0.1");
             a[4] = QString::number(proxy.port());
             a[5] = QStringLiteral("trader");
             a[6] = QStringLiteral("guess");
         },
         downloadFailed, downloadLog},
        {"not http", [&](QStringList &a) { a[8] = QStringLiteral("file://") + victim; }, downloadFailed,
         downloadLog},
        {"redirect to another scheme", [&](QStringList &a) { a[8] = server.url("/to-file"); }, downloadFailed,
         downloadLog},
        {"installer reports failure", [&](QStringList &a) { a[8] = server.url("/fails"); }, notInstalled,
         installLog},
        {"installer cannot run", [&](QStringList &a) { a[8] = server.url("/garbage"); }, notInstalled,
         installLog},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed before each run: an old line would count towards the box limit and stop the
        // program before it failed.
        QFile::remove(boxLog);
        QFile::remove(startedFile);
        QStringList args = params(QString());
        c.setUp(args);
        // The failed program keeps its window open, so it is stopped after its first box.
        const Outcome o = run(args, 1);
        EXPECT_FALSE(o.endedByItself) << "after a failure the window stays open";
        EXPECT_EQ(o.boxes, QStringList{c.box});
        // The log is not deleted between cases, so an exact match also proves that each run starts
        // a new log instead of adding to the old one.
        EXPECT_EQ(logTexts(), c.log) << "update.log is kept";
        EXPECT_TRUE(QFileInfo::exists(installDir + QStringLiteral("Morvane")));
        EXPECT_FALSE(QFileInfo::exists(startedFile));
        EXPECT_FALSE(QFileInfo::exists(docs + u'/' + Module)) << "no installer, whole or partial, stays";
        // `argsFile` is not cleared in this loop. The check holds because the download failures
        // come before the cases that run an installer; a new download case belongs before those.
        if (c.log == downloadLog) {
            EXPECT_TRUE(recordedArgs(argsFile).isEmpty()) << "nothing was run";
        }
    }
    // Refused credentials are not tried a second time, and no other case goes through the proxy.
    EXPECT_EQ(proxy.seen().size(), 1);
    EXPECT_EQ(proxy.seen().value(0).status, 407);
}

TEST_F(BinaryTest, ADownloadOverTheSizeCapFailsAtOnce)
{
    // 3 GiB announced, a little sent, then silence that only the cap ends in time: the read
    // time-out is far beyond the test's patience.
    sim::HttpResponse huge = stallAnswer(QByteArray(4096, 'x'), 1024);
    // This framing adds no length of its own, so the header written by hand can announce far more
    // than the 4096 bytes of the body.
    huge.framing = sim::HttpResponse::Framing::UntilClose;
    // 3 * 1073741824 = 3221225472 bytes. That is more than a signed 32-bit number holds, hence the
    // LL.
    huge.headers.emplaceBack("Content-Length", QByteArray::number(3LL << 30));
    server.route("/huge", {huge});
    // The read time-out becomes 600 s while run() gives up after 40 s. A program that ignored the
    // announced size would be reported as hung.
    const Outcome o = run(params(server.url("/huge")), 1,
                          {{QStringLiteral("MORVANE_TEST_TIMEOUTS_MS"), QStringLiteral("2000,600000")}});
    EXPECT_EQ(o.boxes, QStringList{QStringLiteral("error\t") + Caption +
                                   QStringLiteral("\tПри получении обновления возникла ошибка")});
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Начато получение обновления"),
                                       QStringLiteral("Ошибка при получении обновления")}));
    EXPECT_FALSE(QFileInfo::exists(docs + u'/' + Module));
}

TEST_F(BinaryTest, FolderThatCannotBeWrittenEndsTheProgram)
{
    server.route("/setup", {fileAnswer(fakeInstaller(argsFile, Module, startedFile))});
    // A plain file stands where a parent folder would be needed. Creating a folder below it fails
    // for every user, including root, whom permission bits would not stop.
    writeFile(work + QStringLiteral("/plain file"), "x");
    QStringList args = params(server.url("/setup"));
    args[7] = work + QStringLiteral("/plain file/client/");
    // Unlike after a failed download, the program must end by itself once the box is answered, so
    // no box limit is given.
    const Outcome o = run(args);
    EXPECT_TRUE(o.endedByItself);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.boxes,
              QStringList{QStringLiteral("information\t") + Caption +
                          QStringLiteral("\tИзвините, у Вас недостаточно прав для установки обновления. "
                                         "Обратитесь к системному администратору")});
    // The folder is tested before anything is requested from the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
