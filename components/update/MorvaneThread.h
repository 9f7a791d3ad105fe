#pragma once

#include "components/AccessWorker.h"
#include "components/update/UpdateSrvIntf.h"
#include "platform/soap/SoapClient.h"

#include <QString>
#include <cstdint>
#include <functional>

// The inputs of a version check, asked for on the main thread.
using TGetDataFromForm = std::function<void(QString &SoftwareID, QString &Version, QString &URL,
                                            soap::TransportSettings &Transport)>;
// The service's answer: its code and its text (the error text, or the available version).
using TSendDataToForm = std::function<void(const QString &ErrMsg, std::int32_t ErrCode)>;
// A failed check.
using TSendErrorToForm = std::function<void(const std::exception &ErrorObject)>;

// The worker's own client of the update service.
struct TDataModuleUpdateThread
{
    soap::SoapClient HTTPRIOTHREAD;
};

// One version check: asks the waiting window for its inputs, calls CheckVersionNew and hands the
// answer or the failure back, each on the main thread; then frees itself.
class TUpdateThread : public AccessWorker
{
public:
    TUpdateThread(TGetDataFromForm AGetDataFromForm, TSendDataToForm ASendDataToForm,
                  TSendErrorToForm ASendErrorToForm);

protected:
    void Run() override;
    void SendError(const std::exception &ErrorObject, int ErrorCode) override;

private:
    QString FSoftwareID;
    QString FVersion;
    QString FURL;
    soap::TransportSettings FTransport;
    std::int32_t FErrCode = 0;
    QString FErrMsg;
    TDataModuleUpdateThread FDataModuleUpdateThread;
    TGetDataFromForm FGetDataFromForm;
    TSendDataToForm FSendDataToForm;
    TSendErrorToForm FSendErrorToForm;
};
