#pragma once

#include "platform/soap/SoapClient.h"

#include <QString>

// The notice service: the exchange's current notices for an application.

inline const QString kZERNOInfoNs = QStringLiteral("urn:ZERNOInfoIntf-IZERNOInfo");

const soap::ServiceDesc &ZERNOInfoService();

// The service address behind the notice base path: trimmed, + "/soap/IZERNOInfo".
QString ZERNOInfoEndpoint(const QString &url);

class IZERNOInfo
{
public:
    explicit IZERNOInfo(soap::SoapClient &client) : m_client(client) {}

    // Request: the application identifier. True: Response holds the notices, one a line (LF),
    // blank when there are none; False: Response holds the service's error text. Response is
    // emptied before the call.
    bool GetNotices(const QString &Request, QString &Response);

private:
    soap::SoapClient &m_client;
};

// The notice window's text for an answer: empty when the answer is blank (no window then);
// otherwise each notice followed by an empty line. The text stays Unicode.
QString NoticeBoardText(const QString &response);
