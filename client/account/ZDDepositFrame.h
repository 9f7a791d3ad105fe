#pragma once

#include "client/core/ZDFrameStub.h"

// The deposits screen (created at run time in its tab).
class TDepositFrame : public TFrameStub
{
public:
    explicit TDepositFrame(QWidget *parent = nullptr);

    void InitialisationFrame(const TScreenContext &AContext);
};
