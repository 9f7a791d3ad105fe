#include "components/AccessWorker.h"

#include "client/core/PolevodIntf.h"
#include "platform/soap/SoapErrors.h"

QString AccessErrorText(int ErrorCode, const QString &text)
{
    return ErrorCode > 0 ? QStringLiteral("(%1) %2").arg(ErrorCode).arg(text) : text;
}

QString AccessHttpText(THttpTextStyle style, int status, const QString &message)
{
    switch (style) {
    case THttpTextStyle::Discovery: return HttpStatusTextDiscovery(status, message);
    case THttpTextStyle::Update: return HttpStatusTextUpdate(status, message);
    case THttpTextStyle::Common: break;
    }
    return HttpStatusText(status, message);
}

void AccessWorker::ServiceRefused(const QString &text)
{
    FErrorCode = -1;
    throw zd::Exception(text);
}

void AccessWorker::execute()
{
    try {
        Run();
    } catch (...) {
        HandleThreadException(std::current_exception());
    }
}

void AccessWorker::HandleThreadException(const std::exception_ptr &e)
{
    try {
        try {
            std::rethrow_exception(e);
        } catch (const zd::WorkerAborted &) {
            return;
        } catch (const soap::HttpError &h) {
            FErrorCode = h.status();
            const zd::Exception text(AccessHttpText(m_style, h.status(), h.message()));
            synchronize([this, &text] { SendError(text, FErrorCode); });
        } catch (const std::exception &ex) {
            synchronize([this, &ex] { SendError(ex, FErrorCode); });
        }
    } catch (...) {
        // abandoned meanwhile, or the window's handler failed: nobody is left to tell
    }
}
