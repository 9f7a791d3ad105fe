#pragma once

#include "client/core/PolevodIntf.h"
#include "client/core/ZDFrameStub.h"

class TAppSettings;

// The messages screen.
class TMessageFrame : public TFrameStub
{
public:
    explicit TMessageFrame(QWidget *parent = nullptr) : TFrameStub(QStringLiteral("MessageFrame"), parent) {}

    void InitialisationFrame(TTraderHeader &, TAppSettings &, const QString &ASoftwareID)
    {
        ++InitialisationCount;
        SoftwareID = ASoftwareID;
    }
    QString SoftwareID;
};
