#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace zdtest {

// Points HOME, XDG_*, XDG_RUNTIME_DIR and TMPDIR at a private temporary folder that is removed
// when the process exits, keeps loopback traffic off any proxy and selects the offscreen
// platform, before any Qt object exists.
void isolateEnvironment();

// Reads a file of tests/golden.
QByteArray golden(const QString &name);

// Processes the main thread's events until `done` holds or the time is up; returns `done()`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);
// Processes events for about `ms` milliseconds.
void pump(int ms);

// Sets or removes environment variables for one test and restores them when it goes.
class ScopedEnv
{
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv();

    void set(const QByteArray &name, const QByteArray &value);
    void unset(const QByteArray &name);
    // No proxy from the environment or the desktop settings.
    void clearProxies();

private:
    void save(const QByteArray &name);
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace zdtest
