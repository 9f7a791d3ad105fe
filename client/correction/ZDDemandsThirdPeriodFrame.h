#pragma once

#include "client/core/ZDFrameStub.h"

// The corrections screen of period type 3.
class TDemandsThirdPeriodFrame : public TFrameStub
{
public:
    explicit TDemandsThirdPeriodFrame(QWidget *parent = nullptr);

    void InitialisationFrame(const TScreenContext &AContext);

    // Admit and reject an analogue counter demand (bound to the main window's buttons).
    void Dopusk() { ++DopuskCount; }
    void Rejected() { ++RejectedCount; }
    int DopuskCount = 0;
    int RejectedCount = 0;

    QComboBox *cbDemandFilterThird;
    QComboBox *LCBValutaFiltrThird;
};
