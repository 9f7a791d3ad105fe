#include "components/update/MorvaneDataModule.h"

#include "components/update/MorvaneCheckVers.h"
#include "platform/soap/SoapErrors.h"

IUpdateSrv &TDMUpdate::GetUpdateSrv(const QString &ServerPath, const soap::TransportSettings &Transport)
{
    HTTPRIO.url = UpdateSrvEndpoint(ServerPath);
    HTTPRIO.transport = Transport;
    return FUpdateSrv;
}

QString TDMUpdate::CallGetDownloadLinkNew(const QString &SoftwareID)
{
    QString errMsg;
    std::int32_t errCode = 0;
    const QString url = FUpdateSrv.GetDownloadLinkNew(SoftwareID, errMsg, errCode);
    if (errCode != 0)
        throw soap::ServerError(errMsg);
    // A success without an address is a failed check: the updater would start with nothing to fetch.
    if (url.trimmed().isEmpty())
        throw zd::Exception(SNoDownloadAddress);
    return url;
}
