#pragma once

#include "client/core/PolevodIntf.h"
#include "client/core/ZDFrameStub.h"

class TAppSettings;

// The deals screen.
class TDealsFrame : public TFrameStub
{
public:
    explicit TDealsFrame(QWidget *parent = nullptr) : TFrameStub(QStringLiteral("DealsFrame"), parent) {}

    void InitialisationFrame(TAppSettings &, TTraderHeader &, TCallBackSendSOAPHeader, soap::SoapClient &,
                             TCallBackErrorProcedure ACallBackErrorDealsProcedure)
    {
        ++InitialisationCount;
        FCallBackErrorDealsProcedure = std::move(ACallBackErrorDealsProcedure);
    }

    TCallBackErrorProcedure FCallBackErrorDealsProcedure;
};
