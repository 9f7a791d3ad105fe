#pragma once

#include "client/core/ZDFrameStub.h"
#include "client/polevod/PolevodIntf.h"

class TAppSettings;

// The demands screen of period types 1, 2, 4 and 5.
class TDemandsFrame : public TFrameStub
{
public:
    explicit TDemandsFrame(QWidget *parent = nullptr);

    void InitialisationFrame(TAppSettings &AAppSettings, TTraderHeader &ASOAPHeader, TPeriodData &APeriodData,
                             TCallBackSendSOAPHeader ACallBackSendSOAPHeader, soap::SoapClient &AHTTPRIO,
                             TCallBackErrorProcedure ACallBackErrorDemandsProcedure,
                             TCallBackGetExchangeTimeProcedure ACallBackGetExchangeTimeProcedure);

    QComboBox *cbDemandFilter;
    QComboBox *LCBValutaFiltr;
    QTableView *GridDemands;

    TCallBackErrorProcedure FCallBackErrorDemandsProcedure;
    TCallBackGetExchangeTimeProcedure FCallBackGetExchangeTimeProcedure;
};
