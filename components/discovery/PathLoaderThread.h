#pragma once

#include "components/AccessWorker.h"
#include "platform/soap/SoapClient.h"

#include <QString>
#include <functional>

// Main thread: the dialog's inputs (address list text, proxy, application and menu identifiers).
using TGetDataFromPLComponent = std::function<void(
    QString &APathLoaderURL, soap::TransportSettings &ATransport, QString &SoftwareID, QString &MenuID)>;
// Main thread: the answer of the first address that answered True.
using TSendDataToPLComponent = std::function<void(const QString &MenuList, const QString &PathList)>;
// Main thread: the failure that ended the attempt and its error code.
using TSendErrorToPLComponent = std::function<void(const std::exception &ErrorObject, int ErrorCode)>;

// The worker's SOAP client of the discovery service.
struct TdmPathLoaderThread
{
    soap::SoapClient HTTPRIO;
};

// One discovery request: tries the addresses of the list in order until one answers True.
// Start it with zd::startWorker<TPathLoaderThread>(...); it frees itself when it ends.
class TPathLoaderThread : public AccessWorker
{
public:
    TPathLoaderThread(TGetDataFromPLComponent AGetDataFromComponent,
                      TSendDataToPLComponent ASendDataToComponent,
                      TSendErrorToPLComponent ASendErrorToComponent);

protected:
    void Run() override;
    void SendError(const std::exception &ErrorObject, int ErrorCode) override;

private:
    QString FPathLoaderURL;
    soap::TransportSettings FTransport;
    QString FSoftwareID;
    QString FMenuID;
    QString FMenu;
    QString FPaths;
    QString FErrorMsg;
    TdmPathLoaderThread FdmPathLoader;
    TGetDataFromPLComponent FGetDataFromComponent;
    TSendDataToPLComponent FSendDataToComponent;
    TSendErrorToPLComponent FSendErrorToComponent;
};
