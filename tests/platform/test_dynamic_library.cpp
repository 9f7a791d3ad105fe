/*
 * Tests how a library given by bare file name is found, loaded and asked for symbols. A file in
 * the override folder decides the outcome; otherwise the program's folder and the system's places
 * can supply it, but not the working directory. The override folder, the working directory and the
 * last error outlive a library object, so the fixture resets the first two after each test, and
 * the error is read right after the failing call.
 */
#include "platform/sys/AppPaths.h"
#include "platform/sys/DynamicLibrary.h"
#include "platform/sys/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using zd::DynamicLibrary;
using zd::lastError;
using namespace zd::winerr;

namespace {

const QString kPlugin = QStringLiteral("libzdtestplugin.so"); // built beside this program

using PluginFunction = int (*)();

class DynamicLibraryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The override is static and would steer the loads of later tests. Both resets also run
        // when an ASSERT has left the test early, and before the temporary folder is deleted.
        DynamicLibrary::setOverrideFolder({});
        QDir::setCurrent(m_cwd);
    }
    QString programFolder() const { return QFileInfo(zd::programPath()).absolutePath(); }
    QTemporaryDir folder;

private:
    QString m_cwd = QDir::currentPath();
};

TEST_F(DynamicLibraryTest, ProgramFolderAndSymbols)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.load(kPlugin)) << library.errorText().toStdString();
    EXPECT_EQ(library.path(), QDir(programFolder()).filePath(kPlugin));
    auto value = reinterpret_cast<PluginFunction>(library.resolve("zd_test_plugin_value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42);
    EXPECT_EQ(library.resolve("zd_no_such_function"), nullptr);
    EXPECT_EQ(lastError(), ERROR_PROC_NOT_FOUND);
    // An object that holds a library refuses a second load, even of the same name. A failed load
    // leaves it usable, as the next test shows.
    EXPECT_FALSE(library.load(kPlugin));
    EXPECT_EQ(lastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DynamicLibraryTest, OverrideFolderComesFirstAndDecides)
{
    DynamicLibrary::setOverrideFolder(folder.path());
    // A file there that is no library is reported as such; the program's good copy is not tried.
    QFile bad(folder.filePath(kPlugin));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a library");
    bad.close();
    DynamicLibrary library;
    EXPECT_FALSE(library.load(kPlugin));
    EXPECT_EQ(lastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(library.errorText().isEmpty());

    ASSERT_TRUE(QFile::remove(folder.filePath(kPlugin)));
    ASSERT_TRUE(QFile::copy(QDir(programFolder()).filePath(kPlugin),
                            folder.filePath(QStringLiteral("libzdcopy.so"))));
    ASSERT_TRUE(library.load(QStringLiteral("libzdcopy.so")));
    EXPECT_EQ(library.path(), folder.filePath(QStringLiteral("libzdcopy.so")));
}

TEST_F(DynamicLibraryTest, MissingEverywhereAndSystemSearch)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.load(QStringLiteral("libzd-no-such-library.so")));
    EXPECT_EQ(lastError(), ERROR_MOD_NOT_FOUND);

    DynamicLibrary system;
    ASSERT_TRUE(system.load(QStringLiteral("libz.so.1"))) << system.errorText().toStdString();
    EXPECT_TRUE(QFileInfo(system.path()).isAbsolute());
    EXPECT_NE(system.resolve("zlibVersion"), nullptr);
}

TEST_F(DynamicLibraryTest, WorkingDirectoryIsNeverSearched)
{
    ASSERT_TRUE(
        QFile::copy(QDir(programFolder()).filePath(kPlugin), folder.filePath(QStringLiteral("libzdcwd.so"))));
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    DynamicLibrary library;
    EXPECT_FALSE(library.load(QStringLiteral("libzdcwd.so")));
    EXPECT_EQ(lastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(library.load(QStringLiteral("./libzdcwd.so")));
    EXPECT_EQ(lastError(), ERROR_INVALID_PARAMETER);

    const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
    // The Linux loader takes an empty entry in this list as the working directory, and the two
    // colons leave two such entries.
    qputenv("LD_LIBRARY_PATH", "/nonexistent::");
    EXPECT_FALSE(library.load(QStringLiteral("libzdcwd.so")));
    EXPECT_EQ(lastError(), ERROR_MOD_NOT_FOUND);
    // A null array means the variable was unset, which differs from set but empty. The checks
    // above use EXPECT, so a failed one still lets the test go on to this restore.
    if (saved.isNull())
        qunsetenv("LD_LIBRARY_PATH");
    else
        qputenv("LD_LIBRARY_PATH", saved);
}

TEST_F(DynamicLibraryTest, DestroyingTheObjectKeepsTheLibraryMapped)
{
    PluginFunction value = nullptr;
    {
        auto library = std::make_unique<DynamicLibrary>();
        ASSERT_TRUE(library->load(kPlugin));
        value = reinterpret_cast<PluginFunction>(library->resolve("zd_test_plugin_value"));
    }
    // The object is gone here; had its destructor unmapped the library, this pointer would dangle
    // and the call could crash.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42);
}

} // namespace
