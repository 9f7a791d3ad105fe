#pragma once

#include "sim/HttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Loopback fixture for the updater: a download server, an authenticating proxy and a fake
// installer.
namespace updtest {

using namespace std::chrono_literals;

// Serves scripted answers per path and records every request. The n-th request for a path gets
// the n-th answer given for it; the last answer repeats. Unknown paths get 404.
class DownloadServer
{
public:
    DownloadServer();
    ~DownloadServer();
    DownloadServer(const DownloadServer &) = delete;
    DownloadServer &operator=(const DownloadServer &) = delete;

    void route(const QByteArray &path, QList<sim::HttpResponse> answers);
    QString url(const QByteArray &path) const;
    quint16 port() const { return m_server->port(); }

    QList<sim::HttpRequest> requests() const;
    int count(const QByteArray &path) const;
    // Waits until `n` requests for `path` have arrived (false after `timeout`).
    bool waitForRequests(const QByteArray &path, int n = 1, std::chrono::milliseconds timeout = 20s) const;

private:
    sim::HttpResponse answer(const sim::HttpRequest &r);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QMap<QByteArray, QList<sim::HttpResponse>> m_routes;
    QList<sim::HttpRequest> m_seen;
    std::unique_ptr<sim::HttpServer> m_server;
};

sim::HttpResponse fileAnswer(const QByteArray &body);
sim::HttpResponse statusAnswer(int status);
sim::HttpResponse redirectAnswer(const QByteArray &location, int status = 302);
// Sends the head and `after` bytes of `body`, then nothing more.
sim::HttpResponse stallAnswer(const QByteArray &body, qint64 after);
sim::HttpResponse trickleAnswer(const QByteArray &body, int pieceBytes, int pieceDelayMs);

// An HTTP forward proxy that wants basic authentication. With the right credentials it fetches
// the absolute URL it is asked for (without following redirects) and passes the answer on;
// otherwise it answers 407. It records what it saw.
class AuthProxy
{
public:
    struct Seen
    {
        QByteArray method, target, authorization;
        int status = 0; // what the proxy answered
    };

    AuthProxy(QByteArray user, QByteArray password);
    ~AuthProxy();
    AuthProxy(const AuthProxy &) = delete;
    AuthProxy &operator=(const AuthProxy &) = delete;

    quint16 port() const { return m_server->port(); }
    QList<Seen> seen() const;

private:
    sim::HttpResponse answer(const sim::HttpRequest &r);

    const QByteArray m_expected; // "Basic <base64>"
    mutable std::mutex m_mutex;
    QList<Seen> m_seen;
    std::unique_ptr<sim::HttpServer> m_server;
};

// A fake installer: a shell script that writes its arguments, NUL-separated, to `argsFile`,
// writes an executable fake client `<dir>/<moduleName>` (dir from its "/dir=" argument) that
// records its start in `clientStartedFile`, and exits with `exitCode`.
QByteArray fakeInstaller(const QString &argsFile, const QString &moduleName, const QString &clientStartedFile,
                         int exitCode = 0);

// The arguments a fake installer recorded; empty when it never ran.
QStringList recordedArgs(const QString &argsFile);

// Polls until the file exists (false after `timeout`).
bool waitForFile(const QString &path, std::chrono::milliseconds timeout = 20s);

QString shellQuote(const QString &s);
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &content);
// A fresh temporary folder under `parent` (the system's temporary folder when empty).
QString makeTempDir(const QString &nameTemplate, const QString &parent = {});

} // namespace updtest
