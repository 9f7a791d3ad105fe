// The version check against the update simulator: its results, its boxes, the per-user copy of
// the updater and the exact arguments a (fake) updater receives.
#include "components/update/Morvane.h"
#include "components/update/MorvaneCheckVers.h"
#include "components/update/MorvaneSplashForm.h"
#include "platform/sys/Exception.h"
#include "platform/thread/Worker.h"
#include "platform/ui/AppState.h"
#include "platform/ui/MessageBox.h"
#include "sim/UpdateSim.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// Runs the version check against a local simulator of the update service and looks at what the
// user and the updater would get. Execute() asks for the version, shows a box if needed and
// returns 0 to go on, 1 when the updater was started and 2 when the client must end.
// PrepareFiles() has to run before an accepted update, since Execute() starts the per-user copy it
// makes. The updater is a shell script that writes its arguments to a file, and message boxes are
// recorded and answered from a list. Cases in a loop share this state, so they clear what they
// check.
const QString kApp = QStringLiteral("{2F1A6C3E-7B4D-4E59-9A10-5C3D8E7F6A21}");
// The fake updater downloads nothing, so the address need not answer. The blank in the file name
// shows whether it reaches the updater as one argument.
const QString kInstaller = QStringLiteral("http://127.0.0.1:1/files/Zernodesk setup.exe");

// Writes each argument it gets as one line "<value>" into "<its own path>.args".
const QByteArray kFakeUpdater = "#!/bin/sh\n"
                                "out=\"$0.args\"\n"
                                ": > \"$out.tmp\"\n"
                                "for a in \"$@\"; do printf '<%s>\\n' \"$a\" >> \"$out.tmp\"; done\n"
                                "mv \"$out.tmp\" \"$out\"\n";

// Takes the text from the component's own exception type when it is one; other exceptions offer
// only what(), read here as UTF-8.
QString messageOf(const std::exception &e)
{
    if (const auto *z = dynamic_cast<const zd::Exception *>(&e))
        return z->message();
    return QString::fromUtf8(e.what());
}

class UpdateComp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator must be running before its base address is handed to the component further
        // down.
        ASSERT_TRUE(update.start());
        ASSERT_TRUE(tmp.isValid());
        // A blank and Cyrillic letters in the path, because this folder is one of the arguments
        // handed to the updater.
        appDir = tmp.path() + QStringLiteral("/Зерно клиент");
        ASSERT_TRUE(QDir().mkpath(appDir));
        // The source that PrepareFiles() copies: _Morvane beside the client becomes Morvane in the
        // per-user folder.
        QFile updater(appDir + QStringLiteral("/_Morvane"));
        ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
        updater.write(kFakeUpdater);
        updater.close();
        userFolder = TUpdateComp::UserFolder(QStringLiteral("Zernodesk"));
        // The per-user folder lies outside the temporary one and outlives a test. A leftover
        // argument file would pass for a new run of the updater, and a leftover copy for a
        // prepared one.
        QDir(userFolder).removeRecursively();

        // The last part of this path is the name seen as the caption of the boxes and as the
        // updater's first argument. FileVersion keeps its default, which the tests expect to be
        // ZD_VERSION.
        comp.ProgramPath = appDir + QStringLiteral("/Zernodesk");
        comp.SoftwareID = kApp;
        comp.ServerPath = update.baseUrl();
        comp.Language = ru;
    }
    // Runs while the members still exist, so a worker that is still waiting for its answer can
    // finish before the simulator is destroyed.
    void TearDown() override { EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10))); }

    // The script appends .args to its own path, and the copy that runs is Morvane in the per-user
    // folder. The folder's name already ends with a slash.
    QString argsFile() const { return userFolder + QStringLiteral("Morvane.args"); }

    // The arguments the fake updater recorded (waits for it; empty when it never ran).
    QStringList receivedArguments() const
    {
        // The script writes to a temporary name and renames it at the end, so the file is complete
        // as soon as it exists.
        if (!zdtest::waitUntil([&] { return QFileInfo::exists(argsFile()); }, 10000))
            return {};
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList args;
        // The brackets keep blank values visible: "< >" has three characters and mid(1, 1) gives
        // the single blank back. Skipping empty parts therefore drops just the piece after the
        // last line break.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            args << line.mid(1, line.size() - 2);
        return args;
    }

    // Declared before the component, so it is destroyed after it.
    sim::UpdateSim update;
    QTemporaryDir tmp;
    QString appDir;
    QString userFolder;
    TUpdateComp comp;
    ui::RecordingMessageBoxes boxes;
};

TEST_F(UpdateComp, CurrentVersionGoesOnWithoutAnyBox)
{
    EXPECT_EQ(comp.Execute(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    const auto calls = update.requests(QStringLiteral("CheckVersionNew"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param(QStringLiteral("strSoftwareID")).s, kApp);
    EXPECT_EQ(calls[0].param(QStringLiteral("strVersion")).s, QStringLiteral(ZD_VERSION));

    // A code the client does not know counts as current.
    sim::Outcome three;
    // The code comes without a version or a text, and the client must neither complain nor ask for
    // a download address.
    three.values[QStringLiteral("iErrCode")] = soap::Value::ofInt(3);
    update.script(QStringLiteral("CheckVersionNew"), three);
    EXPECT_EQ(comp.Execute(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(update.requests(QStringLiteral("GetDownloadLinkNew")).empty());
}

TEST_F(UpdateComp, OutdatedAndAcceptedStartsTheUpdaterWithTheTenValues)
{
    // A value that is not set reaches the updater as a single blank, and a missing port as 0, so
    // the number and order of the arguments stay fixed.
    struct Case
    {
        const char *what;
        QString proxy, user, pass;
        TLanguage language;
        QStringList proxyArgs; // values 4 to 7
        QString languageArg;
    };
    // The proxy is split at the colon: proxyhost:http gives proxyhost and 0, as the port is no
    // number. The quotes and the backslash in the password must arrive unchanged, which a command
    // line built as one string could easily spoil.
    const Case cases[] = {
        {"no proxy", {}, {}, {}, ru, {" ", "0", " ", " "}, "ru"},
        {"proxy without user", "proxy.local:3128", {}, {}, ru, {"proxy.local", "3128", " ", " "}, "ru"},
        {"blanks and quotes",
         "10.0.0.1:8080",
         "Иван Петров",
         "pa ss \"x\" \\",
         en,
         {"10.0.0.1", "8080", "Иван Петров", "pa ss \"x\" \\"},
         "en"},
        {"no port", "proxyhost", {}, "secret", ru, {"proxyhost", "0", " ", "secret"}, "ru"},
        {"bad port", "proxyhost:http", "u", {}, ru, {"proxyhost", "0", "u", " "}, "ru"},
    };
    update.announce(QStringLiteral("1.2.10.0"), kInstaller);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(comp.PrepareFiles(comp.ProgramPath));
        // Removes the record of the previous case; otherwise the wait below would end at once with
        // the old arguments.
        QFile::remove(argsFile());
        boxes.shown.clear();
        boxes.answers = {ui::Answer::Yes};
        comp.Transport = {c.proxy, c.user, c.pass};
        comp.Language = c.language;

        EXPECT_EQ(comp.Execute(), 1);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Версия программы устарела. Обновить программу?"));
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Zernodesk"));
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Question);
        EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::YesNo);
        EXPECT_TRUE(boxes.shown[0].systemModal);

        // Three values, then four for the proxy, then three more make the ten. The folder is
        // passed with its closing slash.
        const QStringList expected =
            QStringList{QStringLiteral("Zernodesk"), QStringLiteral(ZD_VERSION), QStringLiteral("1.2.10.0")} +
            c.proxyArgs + QStringList{appDir + u'/', kInstaller, c.languageArg};
        EXPECT_EQ(receivedArguments(), expected);

        // The service got the trader's proxy for both calls.
        const auto link = update.requests(QStringLiteral("GetDownloadLinkNew"));
        // Requests pile up over the cases, so the last one belongs to this case.
        ASSERT_FALSE(link.empty());
        EXPECT_EQ(link.back().param(QStringLiteral("strSoftwareID")).s, kApp);
    }
}

TEST_F(UpdateComp, OutdatedAndDeclinedEndsWithoutUpdater)
{
    update.announce(QStringLiteral("9.0"), kInstaller);
    ASSERT_TRUE(comp.PrepareFiles(comp.ProgramPath));
    boxes.answers = {ui::Answer::No};
    EXPECT_EQ(comp.Execute(), 2);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(update.requests(QStringLiteral("GetDownloadLinkNew")).empty());
    // Gives an updater started by mistake time to leave its file before its absence is checked.
    zdtest::pump(200);
    EXPECT_FALSE(QFileInfo::exists(argsFile()));
}

TEST_F(UpdateComp, CheckFailuresShowTheirTextAndEndTheClient)
{
    // The step that causes the failure is a function, because it changes either the simulator's
    // answer or the component itself, and it must run just before Execute().
    struct Case
    {
        const char *what;
        std::function<void()> script;
        QString text;
    };
    sim::Outcome refused;
    refused.values[QStringLiteral("iErrCode")] = soap::Value::ofInt(1);
    refused.values[QStringLiteral("strErrMsg")] =
        soap::Value::ofString(QStringLiteral("Версия не зарегистрирована"));
    const QString op = QStringLiteral("CheckVersionNew");
    // The four HTTP statuses have fixed texts, while the fault and code 1 show what the service
    // sent. The unreachable server stays last, since it changes the component's address and
    // nothing puts it back.
    const Case cases[] = {
        {"400", [&] { update.script(op, sim::Outcome::http(400, "bad")); },
         QStringLiteral("Некорректный запрос")},
        {"502", [&] { update.script(op, sim::Outcome::http(502, "gw")); },
         QStringLiteral("Некорректный шлюз")},
        {"404", [&] { update.script(op, sim::Outcome::http(404, "nf")); },
         QStringLiteral("Ресурс не найден")},
        {"407", [&] { update.script(op, sim::Outcome::http(407, "px")); },
         QStringLiteral("Необходима авторизация прокси")},
        {"fault", [&] { update.script(op, sim::Outcome::soapFault(QStringLiteral("Сбой сервиса"))); },
         QStringLiteral("Сбой сервиса")},
        {"code 1", [&] { update.script(op, refused); }, QStringLiteral("Версия не зарегистрирована")},
        {"unreachable", [&] { comp.ServerPath = QStringLiteral("http://127.0.0.1:1"); },
         QStringLiteral("Невозможно установить соединение с сервером")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        c.script();
        EXPECT_EQ(comp.Execute(), 2);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Zernodesk"));
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
        EXPECT_TRUE(boxes.shown[0].systemModal);
    }
}

TEST_F(UpdateComp, MissingValuesAreNamed)
{
    struct Case
    {
        const char *what;
        std::function<void(TUpdateComp &)> change;
        QString name;
    };
    // The name in the box is not that of the field: ProgramPath is reported as InternalName and
    // FileVersion as CurVersion. With two values missing just one is named, and SoftwareID comes
    // before ServerPath.
    const Case cases[] = {
        {"program", [](TUpdateComp &u) { u.ProgramPath.clear(); }, QStringLiteral("InternalName")},
        {"version", [](TUpdateComp &u) { u.FileVersion.clear(); }, QStringLiteral("CurVersion")},
        {"software id", [](TUpdateComp &u) { u.SoftwareID.clear(); }, QStringLiteral("SoftwareID")},
        {"server path", [](TUpdateComp &u) { u.ServerPath.clear(); }, QStringLiteral("ServerPath")},
        {"server path and id", [](TUpdateComp &u) { u.ServerPath.clear(), u.SoftwareID.clear(); },
         QStringLiteral("SoftwareID")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new component for each case, so a value cleared in one is not missing in the next as
        // well.
        TUpdateComp u;
        u.ProgramPath = comp.ProgramPath;
        u.SoftwareID = kApp;
        u.ServerPath = update.baseUrl();
        c.change(u);
        boxes.shown.clear();
        EXPECT_EQ(u.Execute(), 2);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не задан параметр \"%1\"").arg(c.name));
        // Unlike a failed check, a missing value is shown without an icon.
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::None);
        EXPECT_TRUE(boxes.shown[0].systemModal);
    }
    // The values are checked before the service is contacted, so not one of the cases sent a
    // request.
    EXPECT_TRUE(update.requests().empty());
}

TEST_F(UpdateComp, UpdaterThatCannotStartIsAFailure)
{
    update.announce(QStringLiteral("9.0"), kInstaller);
    const QString copy = userFolder + QStringLiteral("Morvane");

    // No per-user copy at all.
    boxes.answers = {ui::Answer::Yes};
    EXPECT_EQ(comp.Execute(), 2);
    // The first box is the question answered with yes, the second the failure.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Невозможно найти файл: ") + copy);
    EXPECT_EQ(boxes.shown[1].icon, ui::Icon::Error);

    // A copy that is there but cannot run.
    ASSERT_TRUE(comp.PrepareFiles(comp.ProgramPath));
    // Without the right to execute, the file is found but cannot be started, which leads to a
    // different text from that of a missing file.
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    boxes.shown.clear();
    boxes.answers = {ui::Answer::Yes};
    EXPECT_EQ(comp.Execute(), 2);
    ASSERT_EQ(boxes.shown.size(), 2u);
    // Only the beginning is compared; whatever follows the path is left open.
    EXPECT_TRUE(
        boxes.shown[1].text.startsWith(QStringLiteral("Невозможно запустить программу обновления: ") + copy))
        << boxes.shown[1].text.toStdString();
    EXPECT_EQ(boxes.shown[1].icon, ui::Icon::Error);
    zdtest::pump(200);
    EXPECT_FALSE(QFileInfo::exists(argsFile()));
}

TEST_F(UpdateComp, MissingDownloadAddressReachesTheCaller)
{
    update.announce(QStringLiteral("9.0"), kInstaller);
    ASSERT_TRUE(comp.PrepareFiles(comp.ProgramPath));
    struct Case
    {
        const char *what;
        int code;
        QString message, address, expected;
    };
    // With a refusal the service's text counts even though an address came along. A success needs
    // an address that is more than blanks.
    const Case cases[] = {
        {"refused", 1, QStringLiteral("Обновление не найдено"), kInstaller,
         QStringLiteral("Обновление не найдено")},
        {"success without an address", 0, QString(), QString(), SNoDownloadAddress},
        {"success with a blank address", 0, QString(), QStringLiteral("  "), SNoDownloadAddress},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim::Outcome none;
        none.values[QStringLiteral("iErrCode")] = soap::Value::ofInt(c.code);
        none.values[QStringLiteral("strErrMsg")] = soap::Value::ofString(c.message);
        none.values[QStringLiteral("return")] = soap::Value::ofString(c.address);
        update.script(QStringLiteral("GetDownloadLinkNew"), none);
        boxes.answers = {ui::Answer::Yes};
        // Here the failure leaves Execute() as an exception instead of a box and a result of 2, so
        // returning at all is the mistake.
        try {
            comp.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception &e) {
            EXPECT_EQ(messageOf(e), c.expected);
        }
        zdtest::pump(200);
        EXPECT_FALSE(QFileInfo::exists(argsFile())) << "the updater is not started";
    }
}

TEST_F(UpdateComp, PrepareFilesCopiesUnlessTheMarkerIsThere)
{
    const QString copy = userFolder + QStringLiteral("Morvane");
    // A stale copy is replaced.
    ASSERT_TRUE(QDir().mkpath(userFolder));
    QFile stale(copy);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();

    EXPECT_TRUE(comp.PrepareFiles(comp.ProgramPath));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), kFakeUpdater);
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
    // The copy is the one file in the folder, so no temporary file was left behind.
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files), QStringList{QStringLiteral("Morvane")});

    // With the marker nothing is copied and the existing copy stays as it is.
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The marker is the client's path with .loc added. It is empty, so its presence alone decides.
    QFile marker(appDir + QStringLiteral("/Zernodesk.loc"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(TUpdateComp::IsZERNOTrader(comp.ProgramPath));
    EXPECT_FALSE(comp.PrepareFiles(comp.ProgramPath));
    EXPECT_FALSE(QFileInfo(copy).isExecutable());

    // Without the updater beside the client nothing happens either.
    QFile::remove(marker.fileName());
    QFile::remove(appDir + QStringLiteral("/_Morvane"));
    EXPECT_FALSE(comp.PrepareFiles(comp.ProgramPath));
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST_F(UpdateComp, WaitingWindowStaysUpUntilTheAnswer)
{
    // The answer is held back long enough for the window to be up when the watcher looks for it.
    update.script(QStringLiteral("CheckVersionNew"), sim::Outcome::delay(1000));
    // Without this flag the test would also pass if the window never appeared and none of the
    // checks inside ran.
    bool seen = false;
    // Set up before Execute(), which does not return until the answer is there; the function runs
    // while it waits.
    zdtest::whenModal<TFormSplashMorvane>(
        [&](TFormSplashMorvane *splash) {
            seen = true;
            EXPECT_TRUE(splash->InProcess);
            EXPECT_EQ(zdtest::named<QLabel>(splash, "lbBackgroundMessage")->text(),
                      QStringLiteral("Ожидайте, идет проверка обновлений..."));
            EXPECT_EQ(splash->size(), QSize(413, 98));
            EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(splash->parentWidget(), nullptr); // no main window yet: a taskbar entry of its own
            // Neither the Escape key nor close() may hide the window while the check is in
            // process.
            QTest::keyClick(splash, Qt::Key_Escape);
            splash->close();
            EXPECT_TRUE(splash->isVisible());
        },
        50);
    EXPECT_EQ(comp.Execute(), 0);
    EXPECT_TRUE(seen);
}

TEST_F(UpdateComp, WindowDestroyedDuringTheCheckGetsNoCallback)
{
    update.script(QStringLiteral("CheckVersionNew"), sim::Outcome::delay(300));
    {
        auto *splash = new TFormSplashMorvane;
        // The values have to be set before show(), which is what starts the check.
        splash->FSoftwareID = kApp;
        splash->FVersion = QStringLiteral("1.0");
        splash->FURL = update.baseUrl();
        splash->show();
        // Once the simulator has the request, the worker is certainly waiting for the answer.
        // Deleting the window earlier could miss the moment the test is about.
        ASSERT_TRUE(zdtest::waitUntil([&] { return !update.requests().empty(); }));
        delete splash;
    }
    // The worker still gets its answer and ends without touching the window.
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(5)));
}

} // namespace
