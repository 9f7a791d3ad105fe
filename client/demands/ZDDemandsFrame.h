#pragma once

#include "client/core/ZDFrameStub.h"

// The demands screen of period types 1, 2, 4 and 5.
class TDemandsFrame : public TFrameStub
{
public:
    explicit TDemandsFrame(QWidget *parent = nullptr);

    void InitialisationFrame(const TScreenContext &AContext);

    QComboBox *cbDemandFilter;
    QComboBox *LCBValutaFiltr;
    QTableView *GridDemands;
};
