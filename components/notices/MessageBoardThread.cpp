/*
 * Performs one fetch on a worker thread: copies the inputs on the main thread, makes the SOAP call
 * on its own, then hands the response back on the main thread.
 */
#include "components/notices/MessageBoardThread.h"

#include "components/notices/MessageBoardIntf.h"

TMessageBoardThread::TMessageBoardThread(TGetDataFromComponent AGetDataFromComponent,
                                         TSendDataToComponenent ASendDataToComponent,
                                         TSendErrorToComponent ASendErrorToComponent)
    : AccessWorker(THttpTextStyle::Common), FGetDataFromComponent(std::move(AGetDataFromComponent)),
      FSendDataToComponent(std::move(ASendDataToComponent)),
      FSendErrorToComponent(std::move(ASendErrorToComponent))
{}

void TMessageBoardThread::Run()
{
    // Run waits for these copies, so the call below never reads the window's fields from this
    // thread.
    synchronize([this] { FGetDataFromComponent(FSoftwareID, FURL, FTransport); });
    soap::SoapClient &client = FdmMessageBoardThread.HTTPRIO;
    client.url = ZERNOInfoEndpoint(FURL);
    client.transport = FTransport;

    FResponse.clear();
    IZERNOInfo service(client);
    // After a false answer FResponse holds the service's error text, not notices.
    if (!service.GetNotices(FSoftwareID, FResponse))
        ServiceRefused(FResponse);
    synchronize([this] { FSendDataToComponent(FResponse); });
}

// Calls back without synchronize, so it has to be entered on the main thread already.
void TMessageBoardThread::SendError(const std::exception &ErrorObject, int ErrorCode)
{
    FSendErrorToComponent(ErrorObject, ErrorCode);
}
