#pragma once

#include "client/core/ZDFrameStub.h"
#include "client/polevod/PolevodIntf.h"

class TAppSettings;

// The messages screen.
class TMessageFrame : public TFrameStub
{
public:
    explicit TMessageFrame(QWidget *parent = nullptr);

    void InitialisationFrame(TTraderHeader &ASoapHeader, TAppSettings &AAppSettings,
                             const QString &ASoftwareID);
    QString SoftwareID;
};
