#include "client/account/ZDDealsFrame.h"

TDealsFrame::TDealsFrame(QWidget *parent) : TFrameStub(QStringLiteral("DealsFrame"), parent) {}

void TDealsFrame::InitialisationFrame(const TScreenContext &AContext)
{
    Initialise(AContext);
}
