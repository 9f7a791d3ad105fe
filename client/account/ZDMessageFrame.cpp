#include "client/account/ZDMessageFrame.h"

TMessageFrame::TMessageFrame(QWidget *parent) : TFrameStub(QStringLiteral("MessageFrame"), parent) {}

void TMessageFrame::InitialisationFrame(const TScreenContext &AContext)
{
    Initialise(AContext);
}
