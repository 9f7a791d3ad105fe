#pragma once

#include "client/core/PolevodIntf.h"
#include "client/core/ZDFrameStub.h"

class TAppSettings;

// The deposits screen (created at run time in its tab).
class TDepositFrame : public TFrameStub
{
public:
    explicit TDepositFrame(QWidget *parent = nullptr) : TFrameStub(QStringLiteral("DepositFrame"), parent) {}

    void InitialisationFrame(TTraderHeader &, TAppSettings &) { ++InitialisationCount; }
};
