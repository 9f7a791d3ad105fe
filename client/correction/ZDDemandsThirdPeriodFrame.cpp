#include "client/correction/ZDDemandsThirdPeriodFrame.h"

#include <QComboBox>

TDemandsThirdPeriodFrame::TDemandsThirdPeriodFrame(QWidget *parent)
    : TFrameStub(QStringLiteral("DemandsThirdPeriodFrame"), parent)
{
    cbDemandFilterThird = hiddenCombo("cbDemandFilterThird", 16);
    LCBValutaFiltrThird = hiddenCombo("LCBValutaFiltrThird", 0);
    LCBValutaFiltrThird->setEditable(true);
}

void TDemandsThirdPeriodFrame::InitialisationFrame(const TScreenContext &AContext)
{
    Initialise(AContext);
}
