#pragma once

#include "client/core/ZDFrameStub.h"
#include "client/polevod/PolevodIntf.h"

class TAppSettings;

// The corrections screen of period type 3.
class TDemandsThirdPeriodFrame : public TFrameStub
{
public:
    explicit TDemandsThirdPeriodFrame(QWidget *parent = nullptr);

    void InitialisationFrame(TAppSettings &AAppSettings, TTraderHeader &ASOAPHeader, TPeriodData &APeriodData,
                             TCallBackSendSOAPHeader ACallBackSendSOAPHeader, soap::SoapClient &AHTTPRIO,
                             TCallBackErrorProcedure ACallBackErrorDemandsThirdProcedure);

    // Admit and reject an analogue counter demand (bound to the main window's buttons).
    void Dopusk() { ++DopuskCount; }
    void Rejected() { ++RejectedCount; }
    int DopuskCount = 0;
    int RejectedCount = 0;

    QComboBox *cbDemandFilterThird;
    QComboBox *LCBValutaFiltrThird;
    TCallBackErrorProcedure FCallBackErrorDemandsThirdProcedure;
};
