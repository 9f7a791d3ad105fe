#pragma once

#include <QJsonObject>
#include <QString>

// The HTTP exchange with the local ID-card signing service: one JSON object posted as
// "application/json; charset=utf-8", straight to the service (no proxy, no redirects, no
// time-out). One manager serves one exchange.
class TIdCardPostRequestManager
{
public:
    explicit TIdCardPostRequestManager(const QString &aIdCardReaderUrl);

    // `aRequest` is "name:value": the text before the first ":" names a string member of the
    // posted object and the rest is its value (without a ":" the object stays empty). The
    // answer's body comes back in `aResponse`; after an error status only a 400 answer's body
    // does (it carries the service's result), any other leaves it empty. A service that cannot
    // be reached throws zd::Exception with the transport's wording.
    void SendRequestAndReceiveResponse(const QString &aRequest, QString &aResponse);

    // The JSON text of the last request.
    const QString &JsonText() const { return fsJSON; }

private:
    QString fIdCardReaderUrl;
    QJsonObject fObjJSON;
    QString fsJSON;
};
