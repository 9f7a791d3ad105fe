/*
 * Checks how IniFile parses, looks up and rewrites ini files, working on real files in a temporary
 * directory. A test usually writes raw bytes first, then constructs an IniFile on that path, since
 * construction is where an unreadable file is reported. Reads are checked through the typed
 * getters with a default that differs from the stored value. Writes are checked by comparing the
 * file's bytes, and in places by a second IniFile that has only the disk to go by. The later tests
 * cover file modes, symbolic links and failed writes, where the previous content has to survive.
 */
#include "platform/sys/Exception.h"
#include "platform/sys/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using zd::IniFile;

namespace {

// gtest builds a new fixture for each test, so each one starts with its own empty directory, which
// QTemporaryDir removes on destruction.
class IniFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name = QStringLiteral("a.ini")) const { return dir.filePath(name); }

    // The bytes go out untranslated, so line breaks and a byte order mark reach the parser exactly
    // as written. The QFile closes on return, which flushes the data before an IniFile opens the
    // path. A failed ASSERT here leaves only this helper, not the calling test.
    void put(const QByteArray &bytes, const QString &name = QStringLiteral("a.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // An unopenable file gives a marker instead of an empty string, so a lost file can't pass for
    // an empty one.
    std::string content(const QString &name = QStringLiteral("a.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(IniFileTest, ReadsCaseInsensitivelyWithTrimmedAndUnquotedValues)
{
    put("\xEF\xBB\xBF; comment line\r\n"
        "garbage without equals\r\n"
        "=no key\r\n"
        "[ PathLoader ]\r\n"
        "  menuid =  42  \r\n"
        "PathLoaderURL = \"http://a/x.dll;http://b/y.dll\"\r\n"
        "Single='quoted'\r\n"
        "Pair=\"a\";\"b\"\r\n"
        "Lone=\"open\r\n"
        "Empty=\r\n"
        "MenuID=second\r\n"
        "[Broken\r\n"
        "Inside=broken\r\n"
        "[Прокси]\r\n"
        "Сервер=proxy:8080\r\n"
        "[pathloader]\r\n"
        "Later=ignored\r\n");
    const IniFile ini(path());
    // Three rules meet here: names match in any case, the spaces around 42 are trimmed, and the
    // first of two equal keys wins over the later "MenuID=second".
    EXPECT_EQ(ini.readString("PATHLOADER", "MenuID", "def"), QStringLiteral("42"));
    EXPECT_EQ(ini.readString("PathLoader", "pathloaderurl", "def"),
              QStringLiteral("http://a/x.dll;http://b/y.dll"));
    EXPECT_EQ(ini.readString("PathLoader", "Single", "def"), QStringLiteral("quoted"));
    // Only the outermost pair of quotes is removed: "a";"b" becomes a";"b, with the inner quotes
    // kept.
    EXPECT_EQ(ini.readString("PathLoader", "Pair", "def"), QStringLiteral("a\";\"b"));
    EXPECT_EQ(ini.readString("PathLoader", "Lone", "def"), QStringLiteral("\"open"));
    EXPECT_EQ(ini.readString("PathLoader", "Empty", "def"), QString()); // present but empty
    EXPECT_EQ(ini.readString("PathLoader", "Missing", "def"), QStringLiteral("def"));
    // A line without its closing bracket starts no section.
    EXPECT_EQ(ini.readString("PathLoader", "Inside", "def"), QStringLiteral("broken"));
    // Case folding has to cover Cyrillic too, not just ASCII.
    EXPECT_EQ(ini.readString("прокси", "СЕРВЕР", "def"), QStringLiteral("proxy:8080"));
    // Only the first section of a name counts.
    EXPECT_EQ(ini.readString("PathLoader", "Later", "def"), QStringLiteral("def"));
    EXPECT_EQ(ini.readString("Nowhere", "MenuID", "def"), QStringLiteral("def"));
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheDefault)
{
    put("[S]\nZero=0\nFive=5\nHex=0x10\nWord=yes\nEmpty=\nNeg=-3\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readInteger("S", "Five", 9), 5);
    EXPECT_EQ(ini.readInteger("S", "Hex", 9), 16);
    EXPECT_EQ(ini.readInteger("S", "Word", 9), 9);
    EXPECT_EQ(ini.readInteger("S", "Empty", 9), 9);
    EXPECT_EQ(ini.readInteger("S", "Missing", 9), 9);
    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    // Any nonzero integer counts as true, so -3 does as well.
    EXPECT_TRUE(ini.readBool("S", "Neg", false));
    // Asking with both defaults shows that a non-numeric word yields the default, not a fixed
    // value.
    EXPECT_TRUE(ini.readBool("S", "Word", true));
    EXPECT_FALSE(ini.readBool("S", "Word", false));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    const IniFile ini(path(QStringLiteral("none.ini")));
    EXPECT_EQ(ini.readString("S", "K", "def"), QStringLiteral("def"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.ini"))));
}

TEST_F(IniFileTest, UnreadableFileThrows)
{
    // A directory can't be read as a file even by root, whereas removed permission bits would not
    // stop root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dir.ini")));
    EXPECT_THROW(IniFile{path(QStringLiteral("dir.ini"))}, zd::Exception);
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLine)
{
    const QByteArray original = "; settings\r\n"
                                "[Proxy]\r\n"
                                "Unknown = keep me\r\n"
                                "proxyserver = old:1\r\n"
                                "ProxyUser=u\r\n"
                                "\r\n"
                                "[Global]\r\n"
                                "Location=Минск\r\n";
    put(original);
    IniFile ini(path());

    // Only the value changes: the key keeps its lower-case spelling and the spaces around its
    // equals sign.
    ini.writeString("PROXY", "ProxyServer", "new:3128");
    QByteArray expected = original;
    expected.replace("proxyserver = old:1", "proxyserver = new:3128");
    EXPECT_EQ(content(), expected.toStdString());

    // A new key goes after the section's last line, before its blank separator.
    ini.writeString("Proxy", "ProxyPassword", "p=w");
    // The value itself holds an equals sign, so reading it back as p=w requires splitting at the
    // first one.
    expected.replace("ProxyUser=u\r\n", "ProxyUser=u\r\nProxyPassword=p=w\r\n");
    EXPECT_EQ(content(), expected.toStdString());

    // A new section goes at the end, in the file's line breaks.
    ini.writeString("Extra", "Key", "значение");
    expected += "\r\n[Extra]\r\nKey=значение\r\n";
    EXPECT_EQ(content(), expected.toStdString());

    const IniFile reread(path());
    EXPECT_EQ(reread.readString("Proxy", "ProxyServer", ""), QStringLiteral("new:3128"));
    EXPECT_EQ(reread.readString("Proxy", "ProxyPassword", ""), QStringLiteral("p=w"));
    EXPECT_EQ(reread.readString("Extra", "Key", ""), QStringLiteral("значение"));
}

TEST_F(IniFileTest, WritingAfterALastLineWithoutBreak)
{
    // The missing final break must be added first, or the new key would run on as "K=1L=2".
    put("[A]\nK=1");
    IniFile ini(path());
    ini.writeString("A", "L", "2");
    EXPECT_EQ(content(), "[A]\nK=1\nL=2\n");
}

TEST_F(IniFileTest, EveryWriteLeavesTheFilePrivateToItsOwner)
{
    put("[Proxy]\nProxyServer=p:1\n", QStringLiteral("wide.ini"));
    // Setting the mode explicitly makes the starting point independent of the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("wide.ini"))).constData(), 0644), 0);
    for (const QString &name : {QStringLiteral("new.ini"), QStringLiteral("wide.ini")}) {
        SCOPED_TRACE(name.toStdString());
        IniFile ini(path(name));
        ini.writeString("Proxy", "ProxyPassword", "secret");
        EXPECT_EQ(IniFile(path(name)).readString("Proxy", "ProxyPassword", ""), QStringLiteral("secret"));
        // The struct keyword is required because a function named stat hides the type.
        struct stat st
        {
        };
        // lstat looks at the directory entry itself, so a symbolic link would fail the regular
        // file check.
        ASSERT_EQ(::lstat(QFile::encodeName(path(name)).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(content(QStringLiteral("new.ini")), "[Proxy]\nProxyPassword=secret\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file is left";
}

TEST_F(IniFileTest, ALinkInItsPlaceIsReplacedNeverWrittenThrough)
{
    put("[Victim]\nKeep=1\n", QStringLiteral("victim"));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("victim"))).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim")), path(QStringLiteral("linked.ini"))));
    // This link's target doesn't exist; writing through it would have to create that target.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("not/there")), path(QStringLiteral("dangling.ini"))));
    for (const QString &name : {QStringLiteral("linked.ini"), QStringLiteral("dangling.ini")}) {
        SCOPED_TRACE(name.toStdString());
        IniFile ini(path(name));
        ini.writeString("Proxy", "ProxyPassword", "secret");
        EXPECT_FALSE(QFileInfo(path(name)).isSymLink());
        EXPECT_EQ(IniFile(path(name)).readString("Proxy", "ProxyPassword", ""), QStringLiteral("secret"));
    }
    EXPECT_EQ(content(QStringLiteral("victim")), "[Victim]\nKeep=1\n");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("victim"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "its mode untouched too";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("not/there"))));
}

TEST_F(IniFileTest, AWriteThatFailsHalfwayLeavesTheOldFile)
{
    put("[S]\nK=old\n");
    IniFile ini(path());
    // The file size limit makes the write itself fail, whoever runs the test.
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit applies to the whole process, so the old one is kept for restoring. Lowering only
    // the soft limit allows raising it again without privileges.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The old file takes 10 bytes and fits; the new one needs about 207, so the write runs out
    // partway.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // EXPECT rather than ASSERT, so that a failure here still reaches the line restoring the
    // limit.
    EXPECT_THROW(ini.writeString("S", "K", QString(200, u'x')), zd::Exception);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(content(), "[S]\nK=old\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.ini")});
}

TEST_F(IniFileTest, WriteFailuresThrowAndLeaveTheFile)
{
    // Construction succeeds even though the folder is missing; only the write reports it.
    IniFile nowhere(dir.filePath(QStringLiteral("missing/folder/a.ini")));
    EXPECT_THROW(nowhere.writeString("S", "K", "v"), zd::Exception);

    put("[S]\nK=old\n");
    IniFile ini(path());
    // A line break inside a value would split it into two lines of the file, so the write is
    // refused before the old content is touched.
    EXPECT_THROW(ini.writeString("S", "K", "two\nlines"), zd::Exception);
    EXPECT_EQ(content(), "[S]\nK=old\n");
}
