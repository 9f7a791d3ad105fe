#pragma once

#include "platform/thread/Worker.h"
#include "platform/ui/WindowMessages.h"

#include <QString>
#include <functional>
#include <future>

class QObject;

// From the download worker to the window.
constexpr int WM_DOWNLOAD_PROGRESS = ui::WM_USER + 100;

// WParam values of WM_DOWNLOAD_PROGRESS.
enum TDownloadProgress : int
{
    dpBegin = 0,    // posted; LParam: expected size in bytes (0 when the server does not say)
    dpProgress = 1, // posted; LParam: bytes received so far
    dpFailed = 2,   // sent and waited for; LParam 0
};

// A posted WM_DOWNLOAD_PROGRESS names the download that posted it, so the window can tell a
// late message of an aborted download from one of the download it waits for.
class TDownloadMessage : public ui::WindowMessageEvent
{
public:
    TDownloadMessage(quint64 download, qintptr wParam, qintptr lParam)
        : ui::WindowMessageEvent(WM_DOWNLOAD_PROGRESS, wParam, lParam), download(download)
    {}
    const quint64 download;
};

// The most a download may bring: far above any installer, and a failure beyond it rather than a
// full disk.
constexpr qint64 kMaxInstallerBytes = 1LL << 30; // 1 GiB

struct TDownloadParams
{
    QString targetFile;  // created afresh: whatever is in its place goes first, a link included
    QString url;         // http or https, also for every redirect
    QString proxyServer; // empty: the system proxy (zd::systemProxyAddress)
    int proxyPort = 0;   // 0: the proxy's default port
    QString proxyUser;   // empty: no proxy authentication
    QString proxyPass;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 15000; // the longest wait for any data once connected
    qint64 maxBytes = kMaxInstallerBytes;
};

// Downloads one file with an HTTP GET on a worker thread of its own and frees itself when done.
// It posts progress to `window` as TDownloadMessage, sends the failure (WParam 2) and waits for
// the window to handle it, and finally hands its result to `onFinished` on the main thread. A
// failed or aborted download removes the file it created.
// Terminating its handle aborts the transfer within about a second; from then on nothing of
// it reaches the window (the check runs on the main thread). `window` must outlive the worker:
// wait for Ended() before destroying it.
class TThreadDownload : public zd::Worker
{
public:
    using FinishedHandler = std::function<void(bool succeeded)>;

    // `predecessor`, when valid, is the end of an earlier download of the same file: this one
    // writes only once that is over.
    TThreadDownload(QObject *window, quint64 serial, TDownloadParams params, FinishedHandler onFinished,
                    std::shared_future<void> predecessor = {});
    ~TThreadDownload() override;

    quint64 Serial() const { return m_serial; }
    // Ready once the worker has closed its file and will not touch the window any more.
    std::shared_future<void> Ended() const { return m_endedFuture; }

protected:
    void execute() override;

private:
    bool Download();
    void RemoveTarget();

    QObject *const m_window;
    const quint64 m_serial;
    const TDownloadParams m_params;
    const FinishedHandler m_onFinished;
    const std::shared_future<void> m_predecessor;
    std::promise<void> m_ended;
    std::shared_future<void> m_endedFuture;
    bool m_created = false; // the target file is this download's own
};
