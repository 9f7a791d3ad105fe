#include "client/account/ZDDealsFrame.h"

TDealsFrame::TDealsFrame(QWidget *parent) : TFrameStub(QStringLiteral("DealsFrame"), parent) {}

void TDealsFrame::InitialisationFrame(TAppSettings &, TTraderHeader &, TCallBackSendSOAPHeader,
                                      soap::SoapClient &,
                                      TCallBackErrorProcedure ACallBackErrorDealsProcedure)
{
    ++InitialisationCount;
    FCallBackErrorDealsProcedure = std::move(ACallBackErrorDealsProcedure);
}
