#pragma once

#include "client/core/ZDFrameStub.h"
#include "client/polevod/PolevodIntf.h"

class TAppSettings;

// The deals screen.
class TDealsFrame : public TFrameStub
{
public:
    explicit TDealsFrame(QWidget *parent = nullptr);

    void InitialisationFrame(TAppSettings &AAppSettings, TTraderHeader &ASOAPHeader,
                             TCallBackSendSOAPHeader ACallBackSendSOAPHeader, soap::SoapClient &AHTTPRIO,
                             TCallBackErrorProcedure ACallBackErrorDealsProcedure);

    TCallBackErrorProcedure FCallBackErrorDealsProcedure;
};
