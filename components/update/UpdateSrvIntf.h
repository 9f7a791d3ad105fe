#pragma once

#include "platform/soap/SoapClient.h"

#include <QString>
#include <cstdint>

// The update service: whether the client's version is current, and where its installer is.

inline const QString kUpdateSrvNs = QStringLiteral("urn:UpdateSrvIntf-IUpdateSrv");

// Answers of CheckVersionNew in iErrCode.
enum TCheckVersionCode : std::int32_t
{
    cvCurrent = 0,  // the version is current
    cvError = 1,    // strErrMsg holds the error text
    cvOutdated = 2, // strErrMsg holds the available version
};

const soap::ServiceDesc &UpdateSrvService();

// The service address behind its base path: + "/soap/IUpdateSrv" (the base path is used as it
// comes, not trimmed).
QString UpdateSrvEndpoint(const QString &serverPath);

// Typed calls over a SOAP client. strErrMsg and iErrCode are reset before every call.
class IUpdateSrv
{
public:
    explicit IUpdateSrv(soap::SoapClient &client) : m_client(client) {}

    std::int32_t CheckVersionNew(const QString &strSoftwareID, const QString &strVersion, QString &strErrMsg,
                                 std::int32_t &iErrCode);
    // The installer's download address.
    QString GetDownloadLinkNew(const QString &strSoftwareID, QString &strErrMsg, std::int32_t &iErrCode);

private:
    soap::SoapClient &m_client;
};
