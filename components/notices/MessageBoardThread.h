#pragma once

#include "components/AccessWorker.h"
#include "platform/soap/SoapClient.h"

#include <QString>
#include <functional>

// Main thread: the wait window's inputs.
using TGetDataFromComponent =
    std::function<void(QString &SoftwareID, QString &URL, soap::TransportSettings &Transport)>;
// Main thread: the notices as the service sent them (LF-separated, blank when there are none).
using TSendDataToComponenent = std::function<void(const QString &Response)>;
// Main thread: the failure and its error code.
using TSendErrorToComponent = std::function<void(const std::exception &ErrorObject, int ErrorCode)>;

// The worker's SOAP client of the notice service.
struct TdmMessageBoardThread
{
    soap::SoapClient HTTPRIO;
};

// One fetch of the notices. Start it with zd::startWorker<TMessageBoardThread>(...); it frees
// itself when it ends.
class TMessageBoardThread : public AccessWorker
{
public:
    TMessageBoardThread(TGetDataFromComponent AGetDataFromComponent,
                        TSendDataToComponenent ASendDataToComponent,
                        TSendErrorToComponent ASendErrorToComponent);

protected:
    void Run() override;
    void SendError(const std::exception &ErrorObject, int ErrorCode) override;

private:
    // Texts stay Unicode: nothing of a notice is lost on the way.
    QString FSoftwareID;
    QString FURL;
    soap::TransportSettings FTransport;
    QString FResponse;
    TdmMessageBoardThread FdmMessageBoardThread;
    TGetDataFromComponent FGetDataFromComponent;
    TSendDataToComponenent FSendDataToComponent;
    TSendErrorToComponent FSendErrorToComponent;
};
