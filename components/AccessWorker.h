#pragma once

#include "platform/thread/Worker.h"

#include <QString>
#include <functional>

// Which Russian wording an access component gives to HTTP-level failures.
enum class THttpTextStyle
{
    Common,
    Discovery,
    Update
};

// One request of an access component (discovery, version check, login, notices): a worker of
// its own that asks its window for the inputs, calls the service and hands back the result or
// the failure, each on the main thread, then frees itself. A window that gives up on a request
// abandons the worker through its handle: none of the worker's callbacks reaches it afterwards.
class AccessWorker : public zd::OneShotWorker
{
protected:
    explicit AccessWorker(THttpTextStyle style) : m_style(style) {}

    // The request itself: inputs, calls, result (each main-thread step through synchronize()).
    virtual void Run() = 0;
    // Main thread: the failure with its error code (HTTP status, -1 when the service answered
    // false, 0 otherwise).
    virtual void SendError(const std::exception &ErrorObject, int ErrorCode) = 0;

    // Raises the failure of a service that answered false: error code -1 and the service's text.
    [[noreturn]] void ServiceRefused(const QString &text);

    int FErrorCode = 0;

private:
    void run() final { Run(); }
    // Every failure but an abort reaches the window; HTTP-level ones in Russian with their status
    // as code.
    void reportError(const std::exception &e) final;

    const THttpTextStyle m_style;
};

// How windows show a failure: "(" + code + ") " + text when the code is above 0, else the text.
QString AccessErrorText(int ErrorCode, const QString &text);
// The Russian text of an HTTP-level failure in the given wording.
QString AccessHttpText(THttpTextStyle style, int status, const QString &message);
