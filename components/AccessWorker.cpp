#include "components/AccessWorker.h"

#include "platform/soap/HttpStatusText.h"
#include "platform/soap/SoapErrors.h"

QString AccessErrorText(int ErrorCode, const QString &text)
{
    return ErrorCode > 0 ? QStringLiteral("(%1) %2").arg(ErrorCode).arg(text) : text;
}

QString AccessHttpText(THttpTextStyle style, int status, const QString &message)
{
    switch (style) {
    case THttpTextStyle::Discovery:
        return HttpStatusTextDiscovery(status, message);
    case THttpTextStyle::Update:
        return HttpStatusTextUpdate(status, message);
    case THttpTextStyle::Common:
        break;
    }
    return HttpStatusText(status, message);
}

void AccessWorker::ServiceRefused(const QString &text)
{
    FErrorCode = -1;
    throw zd::Exception(text);
}

void AccessWorker::reportError(const std::exception &e)
{
    if (const auto *h = dynamic_cast<const soap::HttpError *>(&e)) {
        FErrorCode = h->status();
        SendError(zd::Exception(AccessHttpText(m_style, h->status(), h->message())), FErrorCode);
        return;
    }
    SendError(e, FErrorCode);
}
