#include "components/discovery/PathLoaderThread.h"

#include "components/discovery/PathLoaderIntf.h"
#include "platform/soap/SoapErrors.h"

TPathLoaderThread::TPathLoaderThread(TGetDataFromPLComponent AGetDataFromComponent,
                                     TSendDataToPLComponent ASendDataToComponent,
                                     TSendErrorToPLComponent ASendErrorToComponent)
    : AccessWorker(THttpTextStyle::Discovery), FGetDataFromComponent(std::move(AGetDataFromComponent)),
      FSendDataToComponent(std::move(ASendDataToComponent)),
      FSendErrorToComponent(std::move(ASendErrorToComponent))
{}

void TPathLoaderThread::Run()
{
    synchronize([this] { FGetDataFromComponent(FPathLoaderURL, FTransport, FSoftwareID, FMenuID); });
    soap::SoapClient &client = FdmPathLoader.HTTPRIO;
    client.transport = FTransport;

    QStringList endpoints;
    try {
        endpoints = DiscoveryEndpoints(FPathLoaderURL);
    } catch (const zd::Exception &e) {
        // Nothing to ask: a configuration fault only support can mend, never a wait.
        ServiceRefused(e.message());
    }

    IPathLoaderSrv service(client);
    std::exception_ptr failure;
    bool answered = false;
    for (const QString &endpoint : endpoints) {
        if (terminated())
            throw zd::WorkerAborted();
        // The code reported is the one of the failure that ends the attempt, never an earlier
        // address's.
        FErrorCode = 0;
        try {
            client.url = endpoint;
            FErrorMsg.clear();
            FPaths.clear();
            FMenu.clear();
            if (!service.GetDllPathAndMenu(FSoftwareID, FMenuID, FMenu, FPaths, FErrorMsg))
                ServiceRefused(FErrorMsg);
            // A True answer without a connection is no answer: the client could only end.
            if (DiscoveryMenuIsEmpty(FMenu))
                ServiceRefused(kEmptyDiscoveryMenu);
            answered = true;
            break;
        } catch (const soap::HttpError &e) {
            FErrorCode = e.status();
            failure = std::current_exception();
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
    }
    if (!answered)
        std::rethrow_exception(failure);
    synchronize([this] { FSendDataToComponent(FMenu, FPaths); });
}

void TPathLoaderThread::SendError(const std::exception &ErrorObject, int ErrorCode)
{
    FSendErrorToComponent(ErrorObject, ErrorCode);
}
