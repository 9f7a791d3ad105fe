#include "client/demands/ZDDemandsFrame.h"

#include <QComboBox>
#include <QTableView>
#include <QVBoxLayout>

TDemandsFrame::TDemandsFrame(QWidget *parent) : TFrameStub(QStringLiteral("DemandsFrame"), parent)
{
    cbDemandFilter = hiddenCombo("cbDemandFilter", 16);
    LCBValutaFiltr = hiddenCombo("LCBValutaFiltr", 0);
    LCBValutaFiltr->setEditable(true);
    GridDemands = new QTableView(this);
    GridDemands->setObjectName(QStringLiteral("GridDemands"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridDemands);
}

void TDemandsFrame::InitialisationFrame(const TScreenContext &AContext)
{
    Initialise(AContext);
}
