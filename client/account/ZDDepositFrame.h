#pragma once

#include "client/core/ZDFrameStub.h"
#include "client/polevod/PolevodIntf.h"

class TAppSettings;

// The deposits screen (created at run time in its tab).
class TDepositFrame : public TFrameStub
{
public:
    explicit TDepositFrame(QWidget *parent = nullptr);

    void InitialisationFrame(TTraderHeader &ASoapHeader, TAppSettings &AAppSettings);
};
