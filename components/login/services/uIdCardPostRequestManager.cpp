/*
 * Splits the request text into one JSON member, posts the object and hands back the answer's body
 * when the status lets it count.
 */
#include "components/login/services/uIdCardPostRequestManager.h"

#include "platform/soap/SoapTransport.h"

#include <QJsonDocument>

TIdCardPostRequestManager::TIdCardPostRequestManager(const QString &aIdCardReaderUrl)
    : fIdCardReaderUrl(aIdCardReaderUrl)
{}

void TIdCardPostRequestManager::SendRequestAndReceiveResponse(const QString &aRequest, QString &aResponse)
{
    // Emptied first, so a post that throws leaves no old answer behind.
    aResponse.clear();
    // Only the first colon splits: "data:12:30" becomes {"data":"12:30"}.
    const qsizetype colon = aRequest.indexOf(u':');
    if (colon >= 0)
        fObjJSON.insert(aRequest.left(colon), aRequest.mid(colon + 1));
    fsJSON = QString::fromUtf8(QJsonDocument(fObjJSON).toJson(QJsonDocument::Compact));

    const soap::HttpAnswer answer =
        soap::httpPostLocal(fIdCardReaderUrl, "application/json; charset=utf-8", fsJSON.toUtf8());
    if ((answer.status >= 200 && answer.status < 300) || answer.status == 400)
        aResponse = QString::fromUtf8(answer.body);
}
