/*
 * Gives the test process a private home and temporary folder, and supplies event-loop waits,
 * golden file reads and environment changes that undo themselves. isolateEnvironment() has to run
 * before the Qt application object is built, because the platform plugin is chosen from
 * QT_QPA_PLATFORM at that moment; its settings last for the whole process. Changes made through
 * ScopedEnv last only until that object is destroyed.
 */
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zdtest {

void isolateEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    qputenv("no_proxy", "127.0.0.1,localhost");

    // One folder per test process holds its home and its temporary folder (outside the home, as
    // the system's is), and goes when the process ends, whatever the tests left in it.
    QByteArray tmpl = QDir::tempPath().toUtf8() + "/zdtest-XXXXXX";
    // mkdtemp replaces the X's inside tmpl itself, so from here on tmpl holds the real folder
    // name.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary home");
    // Static because a handler given to atexit cannot capture; being constructed before the
    // registration, it is also destroyed only after the handler has run.
    static std::string root;
    root = tmpl.toStdString();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    const QString home = QString::fromUtf8(tmpl) + QStringLiteral("/home");
    for (const char *sub : {"data", "config", "cache", "runtime", "Documents"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    QDir(QString::fromUtf8(tmpl)).mkpath(QStringLiteral("tmp"));
    // The XDG rules want the runtime folder open to its owner alone (0700).
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("TMPDIR", tmpl + "/tmp");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
}

QByteArray golden(const QString &name)
{
    QFile f(QStringLiteral(ZD_SOURCE_DIR "/tests/golden/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing golden file " + name.toStdString());
    return f.readAll();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // One last check after the deadline, so a condition met during the final pass still counts
        // as success.
        if (t.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

ScopedEnv::~ScopedEnv()
{
    for (const auto &[name, old] : m_saved) {
        if (old)
            qputenv(name.constData(), *old);
        else
            qunsetenv(name.constData());
    }
}

void ScopedEnv::set(const QByteArray &name, const QByteArray &value)
{
    save(name);
    qputenv(name.constData(), value);
}

void ScopedEnv::unset(const QByteArray &name)
{
    save(name);
    qunsetenv(name.constData());
}

void ScopedEnv::clearProxies()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "XDG_CURRENT_DESKTOP"})
        unset(name);
}

void ScopedEnv::save(const QByteArray &name)
{
    // Only the first value seen for a name is kept: with A=1, set to 2 and then 3, the destructor
    // restores 1. nullopt marks a variable that was not set, as distinct from an empty one.
    if (m_saved.count(name) == 0)
        m_saved[name] = qEnvironmentVariableIsSet(name.constData())
                            ? std::optional<QByteArray>(qgetenv(name.constData()))
                            : std::nullopt;
}

} // namespace zdtest
