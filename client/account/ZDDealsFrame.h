#pragma once

#include "client/core/ZDFrameStub.h"

// The deals screen.
class TDealsFrame : public TFrameStub
{
public:
    explicit TDealsFrame(QWidget *parent = nullptr);

    void InitialisationFrame(const TScreenContext &AContext);
};
