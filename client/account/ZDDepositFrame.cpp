#include "client/account/ZDDepositFrame.h"

TDepositFrame::TDepositFrame(QWidget *parent) : TFrameStub(QStringLiteral("DepositFrame"), parent) {}

void TDepositFrame::InitialisationFrame(const TScreenContext &AContext)
{
    Initialise(AContext);
}
