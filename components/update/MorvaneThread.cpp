/*
 * Makes the CheckVersionNew call away from the main thread, between two synchronize steps: the
 * first copies the inputs in, the second delivers the answer.
 */
#include "components/update/MorvaneThread.h"

TUpdateThread::TUpdateThread(TGetDataFromForm AGetDataFromForm, TSendDataToForm ASendDataToForm,
                             TSendErrorToForm ASendErrorToForm)
    : AccessWorker(THttpTextStyle::Update), FGetDataFromForm(std::move(AGetDataFromForm)),
      FSendDataToForm(std::move(ASendDataToForm)), FSendErrorToForm(std::move(ASendErrorToForm))
{}

void TUpdateThread::Run()
{
    synchronize([this] { FGetDataFromForm(FSoftwareID, FVersion, FURL, FTransport); });

    soap::SoapClient &client = FDataModuleUpdateThread.HTTPRIOTHREAD;
    client.url = UpdateSrvEndpoint(FURL);
    client.transport = FTransport;
    // The return value is dropped: the outcome is read from FErrMsg and FErrCode, which the second
    // synchronize passes on.
    IUpdateSrv(client).CheckVersionNew(FSoftwareID, FVersion, FErrMsg, FErrCode);

    synchronize([this] { FSendDataToForm(FErrMsg, FErrCode); });
}

void TUpdateThread::SendError(const std::exception &ErrorObject, int)
{
    FSendErrorToForm(ErrorObject);
}
