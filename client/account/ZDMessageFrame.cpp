#include "client/account/ZDMessageFrame.h"

TMessageFrame::TMessageFrame(QWidget *parent) : TFrameStub(QStringLiteral("MessageFrame"), parent) {}

void TMessageFrame::InitialisationFrame(TTraderHeader &, TAppSettings &, const QString &ASoftwareID)
{
    ++InitialisationCount;
    SoftwareID = ASoftwareID;
}
