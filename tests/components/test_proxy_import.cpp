// Proxy import from the system and the default browser, against fixture home and root folders.
#include "components/discovery/PathLoaderCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// Builds a throwaway home folder and system root, fills them with settings files, and checks which
// proxy text or browser kind the discovery functions report for them. The functions see the
// fixture through env: its root folder, its variables and its runTool callback. gtest makes a new
// fixture object for each test, so nothing carries over from one test to the next. Within a test,
// files, variables and tool answers stay until they are overwritten or removed, so loops over case
// tables must replace or clear what the previous case left.
class ProxyImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QTemporaryDir has an empty path when creation fails; the fixture would then resolve to
        // /root and /home of the real machine, so stop here.
        ASSERT_TRUE(tmp.isValid());
        env.root = tmp.path() + QStringLiteral("/root");
        env.vars[QStringLiteral("HOME")] = home();
        // These entries carry no fixture prefix. Programs are written under env.root, and a found
        // path is expected back without it, as in "/usr/bin/firefox".
        env.vars[QStringLiteral("PATH")] = QStringLiteral("/usr/local/bin:/usr/bin");
        // Answers come from the tool map, keyed by the program and its arguments joined with
        // single blanks. A command that is not in the map gives a null string, like a tool that
        // printed nothing, but it is still counted in toolRuns.
        env.runTool = [this](const QString &program, const QStringList &args) {
            ++toolRuns;
            return tool.count(program + u' ' + args.join(u' ')) ? tool.at(program + u' ' + args.join(u' '))
                                                                : QString();
        };
    }

    QString home() const { return tmp.path() + QStringLiteral("/home"); }

    // Writes a file under the fixture; paths starting with "~/" go to the home folder, others
    // under the root.
    void write(const QString &path, const QString &content)
    {
        // Only the tilde is cut, so "~/.config/x" becomes home() + "/.config/x". Other paths need
        // a leading slash, because no separator is added after the root.
        const QString full = path.startsWith(QLatin1String("~/")) ? home() + path.mid(1) : env.root + path;
        // QFile does not create parent folders, so without this the open below fails for a new
        // path.
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        // A fatal assertion leaves only this helper; the calling test records the failure and
        // carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The data is flushed when f is destroyed on return, so a caller can look the file up
        // straight away.
        f.write(content.toUtf8());
    }

    // Makes desktopId the user's default for one MIME type and installs its desktop entry. The
    // same type also appears under Added Associations with other.desktop, an id these tests never
    // install, so a reader that ignored section headings would go wrong.
    void defaultBrowser(const QString &desktopId, const QString &exec,
                        const QString &mimeType = QStringLiteral("x-scheme-handler/http"))
    {
        write(QStringLiteral("~/.config/mimeapps.list"),
              QStringLiteral("[Added Associations]\n%1=other.desktop;\n\n[Default Applications]\n%1=%2;\n")
                  .arg(mimeType, desktopId));
        write(QStringLiteral("/usr/share/applications/") + desktopId,
              QStringLiteral("[Desktop Entry]\nName=Browser\nExec=%1\nType=Application\n").arg(exec));
    }

    // Sets up a single profile and its prefs.js. With IsRelative=1 the Path value counts from the
    // folder holding profiles.ini, which is why the second file goes to abcd1234.default beneath
    // it.
    void firefoxPrefs(const QString &prefs)
    {
        write(QStringLiteral("~/.mozilla/firefox/profiles.ini"),
              QStringLiteral("[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
                             "Path=abcd1234.default\n"));
        write(QStringLiteral("~/.mozilla/firefox/abcd1234.default/prefs.js"), prefs);
    }

    QTemporaryDir tmp;
    // Tests change this and the fixture files between calls and expect the new answer at once, so
    // the lookups must not cache results.
    TBrowserEnvironment env;
    std::map<QString, QString> tool;
    int toolRuns = 0;
};

TEST_F(ProxyImport, SystemProxyFromEnvironmentThenDesktop)
{
    struct Case
    {
        const char *what;
        std::map<QString, QString> vars;
        // Empty means that the file is absent, not that it exists without content.
        QString kioslaverc;
        std::map<QString, QString> gsettings;
        QString expected;
    };
    // Values are in the form gsettings prints them: strings in single quotes, numbers bare, each
    // with a line end. The lookup has to strip these to get from 'gnome.proxy' and 8080 to
    // "gnome.proxy:8080".
    const std::map<QString, QString> gnomeManual{
        {QStringLiteral("gsettings get org.gnome.system.proxy mode"), QStringLiteral("'manual'\n")},
        {QStringLiteral("gsettings get org.gnome.system.proxy.http host"), QStringLiteral("'gnome.proxy'\n")},
        {QStringLiteral("gsettings get org.gnome.system.proxy.http port"), QStringLiteral("8080\n")},
    };
    // KDE puts a blank between host and port. The scheme is dropped and the blank turned into a
    // colon, giving "kde.proxy:3128"; the same proxy line with ProxyType=2 gives nothing.
    const QString kdeManual =
        QStringLiteral("[Proxy Settings]\nProxyType=1\nhttpProxy=http://kde.proxy 3128\n");
    const Case cases[] = {
        {"nothing set", {}, {}, {}, QString()},
        {"http_proxy with credentials and path",
         {{QStringLiteral("http_proxy"), QStringLiteral("http://user:p@ss@proxy.local:3128/")}},
         {},
         {},
         QStringLiteral("proxy.local:3128")},
        {"https only",
         {{QStringLiteral("HTTPS_PROXY"), QStringLiteral("https://secure.proxy:443")}},
         {},
         {},
         QStringLiteral("secure.proxy:443")},
        {"blank http_proxy falls through",
         {{QStringLiteral("http_proxy"), QStringLiteral("  ")},
          {QStringLiteral("https_proxy"), QStringLiteral("10.1.1.1:8080")}},
         {},
         {},
         QStringLiteral("10.1.1.1:8080")},
        {"KDE manual",
         {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE")}},
         kdeManual,
         {},
         QStringLiteral("kde.proxy:3128")},
        {"KDE not manual",
         {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE")}},
         QStringLiteral("[Proxy Settings]\nProxyType=2\nhttpProxy=http://kde.proxy 3128\n"),
         {},
         QString()},
        {"GNOME manual",
         {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("ubuntu:GNOME")}},
         {},
         gnomeManual,
         QStringLiteral("gnome.proxy:8080")},
        {"GNOME automatic",
         {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")}},
         {},
         {{QStringLiteral("gsettings get org.gnome.system.proxy mode"), QStringLiteral("'auto'\n")}},
         QString()},
        {"environment wins over the desktop",
         {{QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")},
          {QStringLiteral("http_proxy"), QStringLiteral("env.proxy:3128")}},
         {},
         gnomeManual,
         QStringLiteral("env.proxy:3128")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[k, v] : c.vars)
            env.vars[k] = v;
        // Cases without KDE settings do not rewrite this file, so a copy left by an earlier case
        // has to go. The result is ignored because the file is often not there.
        QFile::remove(home() + QStringLiteral("/.config/kioslaverc"));
        if (!c.kioslaverc.isEmpty())
            write(QStringLiteral("~/.config/kioslaverc"), c.kioslaverc);
        // Replaces all answers, so a case with an empty map gets empty output for any command.
        tool = c.gsettings;
        EXPECT_EQ(GetSystemProxyServer(env), c.expected);
        // Removes just the names this case added, keeping HOME and PATH. A leftover http_proxy
        // would answer for the later cases, since the environment is asked before the desktop.
        for (const auto &[k, v] : c.vars)
            env.vars.remove(k);
    }
}

// The preference lines are matched as text. Their order, letter case and a carriage return do not
// matter, but a missing blank after the comma or a leading blank makes the type line go
// unrecognised, and then no proxy is reported.
TEST_F(ProxyImport, FirefoxManualProxyOfTheFirstProfile)
{
    const QString type1 = QStringLiteral("user_pref(\"network.proxy.type\", 1);\n");
    const QString host = QStringLiteral("user_pref(\"network.proxy.http\", \"ff.proxy.local\");\n");
    const QString port = QStringLiteral("user_pref(\"network.proxy.http_port\", 3128);\n");
    // Host and port are joined with a colon only when a port line exists: "ff.proxy.local" alone,
    // or "ff.proxy.local:3128" with the port. A host value without its closing parenthesis is
    // still read.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("// Mozilla User Preferences\n") + host + type1 + port,
         QStringLiteral("ff.proxy.local:3128")},
        {type1 + host, QStringLiteral("ff.proxy.local")},
        {QStringLiteral("USER_PREF(\"NETWORK.PROXY.TYPE\", 1);\r\n") + host,
         QStringLiteral("ff.proxy.local")},
        {QStringLiteral("user_pref(\"network.proxy.type\", 2);\n") + host + port, QString()},
        {QStringLiteral("user_pref(\"network.proxy.type\",1);\n") + host + port, QString()}, // blanks count
        {QStringLiteral("  ") + type1 + host, QString()},
        {type1 + port, QStringLiteral(":3128")}, // no host line: the host part is empty
        {type1 + QStringLiteral("user_pref(\"network.proxy.http\", \"unterminated.host\""),
         QStringLiteral("unterminated.host")},
    };
    for (const auto &[prefs, expected] : cases) {
        // The pairs carry no label, so the file content itself identifies a failing case.
        SCOPED_TRACE(prefs.toStdString());
        firefoxPrefs(prefs);
        EXPECT_EQ(GetFirefoxProxyServer(env), expected);
    }
}

TEST_F(ProxyImport, FirefoxProfilePathsAndMissingFiles)
{
    EXPECT_EQ(GetFirefoxProxyServer(env), QString()); // no profiles.ini
    const QString prefs = QStringLiteral("user_pref(\"network.proxy.type\", 1);\n"
                                         "user_pref(\"network.proxy.http\", \"abs.proxy\");\n");
    // Lies outside both home and root and already includes the temporary folder, so the lookup
    // must use it unchanged; prefixing env.root would miss it.
    const QString absolute = tmp.path() + QStringLiteral("/elsewhere/profile");
    // The first profile is spelled in lower case on purpose of the check: section and key names
    // must match regardless of case, or Profile1 would be taken for the first.
    write(QStringLiteral("~/.mozilla/firefox/profiles.ini"),
          QStringLiteral("[profile0]\npath=%1\nisrelative=0\n[Profile1]\nPath=second\nIsRelative=1\n")
              .arg(absolute));
    EXPECT_EQ(GetFirefoxProxyServer(env), QString()); // no prefs.js there yet
    QDir().mkpath(absolute);
    QFile f(absolute + QStringLiteral("/prefs.js"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(prefs.toUtf8());
    // f stays in scope until the test ends, so it is closed by hand to get the buffered data onto
    // the disk before the lookup reads it.
    f.close();
    // This profile also has a valid manual proxy, so choosing the wrong profile shows up as
    // "second" rather than as an empty result.
    write(QStringLiteral("~/.mozilla/firefox/second/prefs.js"),
          QStringLiteral(
              "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"second\");\n"));
    EXPECT_EQ(GetFirefoxProxyServer(env), QStringLiteral("abs.proxy"));
}

// Settings files are added from the weakest place to the strongest: the Profile folder beside the
// program, the program's folder, then the home folder. None is removed in between, so each new
// result shows that the later file takes precedence.
TEST_F(ProxyImport, OperaSettingsInTheUserFolderWinOverThoseBesideTheBrowser)
{
    defaultBrowser(QStringLiteral("opera.desktop"), QStringLiteral("opera %U"));
    write(QStringLiteral("/usr/lib/opera/opera"), QStringLiteral("#!/bin/sh\n"));
    // The launcher in PATH is a link into the browser's own folder.
    QDir().mkpath(env.root + QStringLiteral("/usr/bin"));
    // Settings beside the browser are expected in /usr/lib/opera, so the link must be followed
    // before its folder is taken; /usr/bin holds none. The target is a full fixture path, since
    // the file system itself resolves it.
    ASSERT_TRUE(QFile::link(env.root + QStringLiteral("/usr/lib/opera/opera"),
                            env.root + QStringLiteral("/usr/bin/opera")));
    EXPECT_EQ(GetDefaultBrowserKind(env), bkOpera);
    EXPECT_EQ(GetOperaProxyServer(env), QString()); // no settings anywhere

    write(QStringLiteral("/usr/lib/opera/Profile/operaprefs.ini"),
          QStringLiteral("[Proxy]\nUse HTTP=1\nHTTP server=profile.proxy:81\n"));
    EXPECT_EQ(GetOperaProxyServer(env), QStringLiteral("profile.proxy:81"));

    write(QStringLiteral("/usr/lib/opera/operaprefs.ini"),
          QStringLiteral("[Proxy]\nUse HTTP=1\nHTTP server=beside.proxy:82\n"));
    EXPECT_EQ(GetOperaProxyServer(env), QStringLiteral("beside.proxy:82"));

    write(QStringLiteral("~/.opera/operaprefs.ini"),
          QStringLiteral("[User Prefs]\nLanguage=ru\n[Proxy]\nHTTP server=user.proxy:83\nUse HTTP=1\n"));
    EXPECT_EQ(GetOperaProxyServer(env), QStringLiteral("user.proxy:83"));
    EXPECT_EQ(GetBrowserProxyServer(env), QStringLiteral("user.proxy:83"));

    // The first file found decides, even when its proxy is off.
    write(QStringLiteral("~/.opera/operaprefs.ini"),
          QStringLiteral("[Proxy]\nUse HTTP=0\nHTTP server=user.proxy:83\n"));
    // Falling through to the next file would give "beside.proxy:82" here.
    EXPECT_EQ(GetOperaProxyServer(env), QString());
}

// The system proxy and the Firefox proxy differ, so the answer reveals its source: "ff" for
// Firefox, "sys.proxy:3128" for Chrome and for an unrecognised browser.
TEST_F(ProxyImport, DefaultBrowserKindAndItsProxy)
{
    env.vars[QStringLiteral("http_proxy")] = QStringLiteral("http://sys.proxy:3128");
    firefoxPrefs(QStringLiteral(
        "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"ff\");\n"));

    struct Case
    {
        const char *what;
        QString desktopId;
        QString exec;
        QString mimeType;
        int kind;
        QString proxy;
    };
    const Case cases[] = {
        {"Chrome", QStringLiteral("google-chrome.desktop"),
         QStringLiteral("/usr/bin/google-chrome-stable %U"), QStringLiteral("x-scheme-handler/http"),
         bkChrome, QStringLiteral("sys.proxy:3128")},
        {"Firefox through PATH", QStringLiteral("firefox-esr.desktop"), QStringLiteral("firefox-esr %u"),
         QStringLiteral("x-scheme-handler/http"), bkFirefox, QStringLiteral("ff")},
        {"HTML files only, quoted program", QStringLiteral("fx.desktop"),
         QStringLiteral("\"/opt/Mozilla Firefox/firefox\" %u"), QStringLiteral("text/html"), bkFirefox,
         QStringLiteral("ff")},
        {"another browser", QStringLiteral("org.kde.falkon.desktop"), QStringLiteral("falkon %u"),
         QStringLiteral("x-scheme-handler/http"), bkOther, QStringLiteral("sys.proxy:3128")},
    };
    // Only the bare name firefox-esr needs a file to be found through PATH. The Chrome and quoted
    // Firefox programs are given by full path and are recognised without existing in the fixture.
    write(QStringLiteral("/usr/bin/firefox-esr"), QStringLiteral("#!/bin/sh\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        defaultBrowser(c.desktopId, c.exec, c.mimeType);
        EXPECT_EQ(GetDefaultBrowserKind(env), c.kind) << GetDefaultBrowserPath(env).toStdString();
        EXPECT_EQ(GetBrowserProxyServer(env), c.proxy);
        // Also prepares the checks after the loop: mimeapps.list still names the last case's
        // entry, which is now gone.
        QFile::remove(env.root + QStringLiteral("/usr/share/applications/") + c.desktopId);
    }
    EXPECT_EQ(GetDefaultBrowserPath(env), QString()); // the entry named is not installed
    EXPECT_EQ(GetDefaultBrowserKind(env), bkOther);
}

// All three browsers are installed up front and only the lists change, so a new result can come
// from nothing but list precedence. Opera's entry sits in the user's applications folder, which
// must be searched as well.
TEST_F(ProxyImport, DefaultBrowserFollowsTheXdgOrder)
{
    write(QStringLiteral("/usr/bin/firefox"), QStringLiteral("#!/bin/sh\n"));
    write(QStringLiteral("/usr/share/applications/firefox.desktop"),
          QStringLiteral("[Desktop Entry]\nExec=firefox %u\n"));
    write(QStringLiteral("/usr/share/applications/chromium.desktop"),
          QStringLiteral("[Desktop Entry]\nExec=/usr/bin/chromium %U\n"));
    write(QStringLiteral("~/.local/share/applications/opera.desktop"),
          QStringLiteral("[Desktop Entry]\nExec=/usr/bin/opera\n"));

    // System default only.
    write(QStringLiteral("/etc/xdg/mimeapps.list"),
          QStringLiteral("[Default Applications]\nx-scheme-handler/http=chromium.desktop\n"));
    EXPECT_EQ(GetDefaultBrowserPath(env), QStringLiteral("/usr/bin/chromium"));

    // The user's list wins; an id that is not installed is passed over.
    write(QStringLiteral("~/.config/mimeapps.list"),
          QStringLiteral("[Default Applications]\nx-scheme-handler/http=missing.desktop;firefox.desktop;\n"));
    EXPECT_EQ(GetDefaultBrowserPath(env), QStringLiteral("/usr/bin/firefox"));

    // The desktop's own list wins over the user's general one; user entries over system ones.
    env.vars[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("KDE");
    // The file name prefix is the desktop name in lower case: KDE gives kde-mimeapps.list.
    write(QStringLiteral("~/.config/kde-mimeapps.list"),
          QStringLiteral("[Default Applications]\nx-scheme-handler/http=opera.desktop\n"));
    EXPECT_EQ(GetDefaultBrowserKind(env), bkOpera);
    EXPECT_EQ(toolRuns, 0); // nothing was spawned for it
}

TEST_F(ProxyImport, GarbageFilesGiveEmptyResults)
{
    // A fixed seed makes the junk the same on every run, so a failure can be repeated.
    std::mt19937 rng(2102);
    QByteArray junk(qsizetype(64) * 1024, '\0');
    for (char &c : junk)
        c = char(rng());
    junk.replace('=', '~'); // no key can parse
    for (const QString &path :
         {QStringLiteral("~/.config/mimeapps.list"), QStringLiteral("~/.mozilla/firefox/profiles.ini"),
          QStringLiteral("~/.opera/operaprefs.ini"), QStringLiteral("~/.config/kioslaverc")}) {
        // Written directly because write() takes text and encodes it as UTF-8, which would alter
        // the raw bytes.
        const QString full = home() + path.mid(1);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    // Without a KDE desktop the junk in kioslaverc would not be put to the test.
    env.vars[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("KDE");
    EXPECT_EQ(GetDefaultBrowserPath(env), QString());
    EXPECT_EQ(GetDefaultBrowserKind(env), bkOther);
    EXPECT_EQ(GetSystemProxyServer(env), QString());
    EXPECT_EQ(GetFirefoxProxyServer(env), QString());
    EXPECT_EQ(GetOperaProxyServer(env), QString());
    EXPECT_EQ(GetBrowserProxyServer(env), QString());
}

} // namespace
