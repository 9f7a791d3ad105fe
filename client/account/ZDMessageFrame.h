#pragma once

#include "client/core/ZDFrameStub.h"

// The messages screen.
class TMessageFrame : public TFrameStub
{
public:
    explicit TMessageFrame(QWidget *parent = nullptr);

    void InitialisationFrame(const TScreenContext &AContext);
};
