/*
 * Runs TAppSettings against real ini files in a temporary folder and checks what it reads, what it
 * saves and how it reports failures. The fixture points XDG_DATA_HOME into that folder before a
 * test body starts, so the per-user file never touches the real home. TAppSettings reads its files
 * while it is being constructed, so a test writes them with put first and then looks at the public
 * fields. Errors travel through the showError callback to the default error box, which the
 * fixture's recorder catches.
 */
#include "client/core/ZDAppSettings.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A program at <tmp>/bin/Zernodesk and a data home of its own for each test.
class AppSettingsTest : public ::testing::Test
{
protected:
    // Creates the bin folder but no program file: the settings get the program's path as a string
    // and derive the other paths from it. The data folder is left out as well, since a start has
    // to create it.
    void SetUp() override
    {
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
    }
    // A variable that was unset before comes back set but empty, which the XDG base directory
    // rules treat as unset.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldDataHome); }

    QString exe() const { return dir.filePath(QStringLiteral("bin/Zernodesk")); }
    // As the client gives it: the application's default error box.
    static void showError(const std::exception &e) { ui::showDefaultError(e); }
    QString mainIni() const { return exe() + QStringLiteral(".ini"); }
    // Spelled out in full rather than taken from the settings, so FUserIniFileName can be checked
    // against it.
    QString userIni() const { return dir.filePath(QStringLiteral("data/ZERNO/Zernodesk/Zernodesk.ini")); }

    // Replaces the whole file and creates missing folders. A failed ASSERT_TRUE leaves only this
    // function, so the calling test goes on after it. The bytes reach the disk when f is closed at
    // the end of the scope.
    static void put(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker text keeps a missing file apart from an empty one in comparisons.
    static QByteArray content(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // GoogleTest builds a new fixture object for each test, so no test sees files or recorded
    // boxes of another.
    QTemporaryDir dir;
    ui::RecordingMessageBoxes boxes;

private:
    QByteArray m_oldDataHome;
};

// These values differ from the proxy values in the main ini texts, so a check shows which file was
// read.
const QByteArray kUserProxy = "[Proxy]\nProxyServer=user-proxy:3128\nProxyUser=uu\nProxyPassword=up\n";

} // namespace

TEST_F(AppSettingsTest, WithoutMainIniNothingIsRead)
{
    put(userIni(), kUserProxy);
    const TAppSettings s(exe(), showError);

    // Without a main ini this is false, while a main ini that merely lacks the key gives true.
    EXPECT_FALSE(s.FPathAllowSetProxy);
    EXPECT_EQ(s.FPathMenuID, QString());
    EXPECT_EQ(s.FPathURLType, 0);
    EXPECT_EQ(s.FPathURL, QString());
    EXPECT_EQ(s.FProxyServer, QString()); // the per-user file is not used either
    EXPECT_EQ(s.FProxyUser, QString());
    EXPECT_EQ(s.FPlace, QString());
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_EQ(s.FWorkFolder, dir.filePath(QStringLiteral("bin")) + QLatin1Char('/'));
    EXPECT_EQ(s.FIniFileName, mainIni());
    EXPECT_EQ(s.FUserIniFileName, userIni());
    EXPECT_TRUE(s.FTempFolderName.endsWith(QLatin1Char('/')));
    EXPECT_EQ(s.FMACAddress, QString());
    EXPECT_EQ(s.FVersionString, QStringLiteral(ZD_VERSION));
    EXPECT_EQ(s.FVersion, 100); // "1.0.0.0"
    EXPECT_EQ(s.FDataRefreshTime, 15000);
    EXPECT_EQ(s.FDeltaTime, 0.0);
}

TEST_F(AppSettingsTest, PerUserFolderExistsAfterEveryStart)
{
    const QString folder = QFileInfo(userIni()).absolutePath();
    {
        const TAppSettings s(exe(), showError);
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A start creates the folder but not the file; that appears with the first save.
    EXPECT_FALSE(QFile::exists(userIni()));
    // The second start has to create the folder again, so its creation cannot depend on a first
    // run.
    QDir(folder).removeRecursively();
    {
        const TAppSettings s(exe(), showError);
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(AppSettingsTest, FixedFormatsForServerAnswers)
{
    const TAppSettings s(exe(), showError);
    const zd::Formats &f = s.FFormatSettings;
    EXPECT_EQ(zd::StrToFloat(QStringLiteral("1234,5"), f), 1234.5);
    // The same day read with the fixed day.month.year format and with the default one, which takes
    // year-month-day.
    EXPECT_EQ(zd::StrToDate(QStringLiteral("05.03.2024"), f),
              zd::StrToDate(QStringLiteral("2024-03-05"), zd::Formats{}));
    const double t = zd::StrToDateTime(QStringLiteral("05.03.2024 9:05:03"), f);
    // The round trip keeps the hour without a leading zero: 9:05:03, not 09:05:03.
    EXPECT_EQ(zd::DateTimeToStr(t, f), QStringLiteral("05.03.2024 9:05:03"));
    EXPECT_EQ(f.shortTimeFormat, QStringLiteral("h:mm"));
}

TEST_F(AppSettingsTest, MainIniWithProxyFromTheUserFile)
{
    put(mainIni(), "[PathLoader]\n"
                   "MenuID=7\n"
                   "PathLoaderURLType=2\n"
                   "PathLoaderURL=\"http://a/scripts/x.dll;http://b/scripts/y.dll\"\n"
                   "[Proxy]\n"
                   "ProxyServer=main-proxy:8080\n"
                   "[Global]\n"
                   "Location=Склад 4\n");
    put(userIni(), kUserProxy);
    const TAppSettings s(exe(), showError);

    EXPECT_TRUE(s.FPathAllowSetProxy); // missing key: true
    EXPECT_EQ(s.FPathMenuID, QStringLiteral("7"));
    EXPECT_EQ(s.FPathURLType, 2);
    // The surrounding quotes are removed and the semicolon between the two addresses stays part of
    // the value.
    EXPECT_EQ(s.FPathURL, QStringLiteral("http://a/scripts/x.dll;http://b/scripts/y.dll"));
    // The main ini names a proxy too, but with setting allowed the per-user file wins.
    EXPECT_EQ(s.FProxyServer, QStringLiteral("user-proxy:3128"));
    EXPECT_EQ(s.FProxyUser, QStringLiteral("uu"));
    EXPECT_EQ(s.FProxyPassword, QStringLiteral("up"));
    EXPECT_EQ(s.FPlace, QStringLiteral("Склад 4"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppSettingsTest, ProxyFromTheMainIniWhenNotAllowedToSetIt)
{
    put(mainIni(), "[PathLoader]\nAllowSetProxy=0\nPathLoaderURLType=1\nPathLoaderURL=http://ignored\n"
                   "[Proxy]\nProxyServer=main-proxy:8080\nProxyUser=mu\nProxyPassword=mp\n");
    put(userIni(), kUserProxy);
    const TAppSettings s(exe(), showError);

    EXPECT_FALSE(s.FPathAllowSetProxy);
    EXPECT_EQ(s.FPathURLType, 1);
    EXPECT_EQ(s.FPathURL, QString()); // read only for type 2
    EXPECT_EQ(s.FProxyServer, QStringLiteral("main-proxy:8080"));
    EXPECT_EQ(s.FProxyUser, QStringLiteral("mu"));
    EXPECT_EQ(s.FProxyPassword, QStringLiteral("mp"));
}

TEST_F(AppSettingsTest, SaveUserSettingsWritesTheProxyTrio)
{
    // The main ini is needed for reading back: without it the per-user file would be ignored. It
    // has no AllowSetProxy key, so setting the proxy counts as allowed.
    put(mainIni(), "[PathLoader]\nMenuID=1\n");
    TAppSettings s(exe(), showError);
    s.FProxyServer = QStringLiteral("10.0.0.1:3128");
    s.FProxyUser = QStringLiteral("иван");
    s.FProxyPassword = QStringLiteral("p;w=d");
    s.SaveUserSettings();
    EXPECT_TRUE(boxes.shown.empty());

    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(userIni()).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets only the owner read
    // and write the saved password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second object reads the file afresh, which shows that Cyrillic letters, a semicolon and an
    // equals sign survive the round trip.
    const TAppSettings again(exe(), showError);
    EXPECT_EQ(again.FProxyServer, QStringLiteral("10.0.0.1:3128"));
    EXPECT_EQ(again.FProxyUser, QStringLiteral("иван"));
    EXPECT_EQ(again.FProxyPassword, QStringLiteral("p;w=d"));

    // Other lines of the per-user file stay.
    put(userIni(), "; mine\n[Proxy]\nProxyServer=old\nOther=1\n");
    s.SaveUserSettings();
    // ProxyServer is replaced where it stands, and the two missing keys are appended after Other=1
    // in the same section.
    EXPECT_EQ(
        content(userIni()),
        QByteArray(
            "; mine\n[Proxy]\nProxyServer=10.0.0.1:3128\nOther=1\nProxyUser=иван\nProxyPassword=p;w=d\n"));
}

TEST_F(AppSettingsTest, SavingReplacesALinkedOrWiderPerUserFileWithAPrivateOne)
{
    put(mainIni(), "[PathLoader]\nMenuID=1\n");
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    put(victim, "someone else's file\n");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    // Constructed before the loop because this creates the per-user folder, which QFile::link
    // needs.
    TAppSettings s(exe(), showError);
    s.FProxyServer = QStringLiteral("10.0.0.1:3128");
    s.FProxyPassword = QStringLiteral("secret");
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "a link in its place" : "a file readable by others");
        // Removes the previous pass's file; for a link, only the link goes, not its target. In the
        // first pass there is nothing to remove and the result is ignored.
        QFile::remove(userIni());
        if (linked) {
            ASSERT_TRUE(QFile::link(victim, userIni()));
        } else {
            put(userIni(), kUserProxy);
            ASSERT_EQ(::chmod(QFile::encodeName(userIni()).constData(), 0644), 0);
        }
        s.SaveUserSettings();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
        struct stat st
        {
        };
        // lstat looks at the entry itself. stat would follow a link left in place and report the
        // victim, also a regular file.
        ASSERT_EQ(::lstat(QFile::encodeName(userIni()).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(TAppSettings(exe(), showError).FProxyPassword, QStringLiteral("secret"));
    }
    // Writing through the link would have changed this content.
    EXPECT_EQ(content(victim), QByteArray("someone else's file\n"));
}

TEST_F(AppSettingsTest, FailuresGoToTheDefaultErrorBox)
{
    // Saving where a folder is in the way: one box, no exception.
    TAppSettings s(exe(), showError);
    // Makes a folder at the very path of the file, so it can be neither written nor read as one.
    QDir().mkpath(userIni());
    s.FProxyServer = QStringLiteral("p:1");
    s.SaveUserSettings();
    // Fatal, because the next lines index the first box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains(userIni())) << boxes.lastText().toStdString();

    // Reading stops at the failure and keeps what came before it.
    put(mainIni(), "[PathLoader]\nMenuID=9\n[Global]\nLocation=L\n");
    const TAppSettings broken(exe(), showError);
    // The recorder keeps the box from the failed save, so one more makes two.
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(broken.FPathMenuID, QStringLiteral("9"));
    EXPECT_TRUE(broken.FPathAllowSetProxy);
    // Location is read after the proxy, so the failure at the per-user file leaves it empty
    // although the main ini has it.
    EXPECT_EQ(broken.FPlace, QString());
}
