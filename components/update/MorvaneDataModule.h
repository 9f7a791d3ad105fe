#pragma once

#include "components/update/UpdateSrvIntf.h"
#include "platform/soap/SoapClient.h"

#include <QString>

// The update service's client for the calls the version check makes on the main thread.
class TDMUpdate
{
public:
    // Points the client at the service behind `ServerPath` with the proxy.
    IUpdateSrv &GetUpdateSrv(const QString &ServerPath, const soap::TransportSettings &Transport);
    // The installer's download address; a non-zero iErrCode is raised with the service's text.
    QString CallGetDownloadLinkNew(const QString &SoftwareID);

    soap::SoapClient HTTPRIO;

private:
    IUpdateSrv FUpdateSrv{HTTPRIO};
};
