#include "client/demands/ZDGetAlterDemandsThread.h"

void TGetAlterDemandsThread::Requests()
{
    // The queue was forgotten (the view left it) after it was asked for: nothing to fetch.
    if (Asked() < 1)
        return;
    QString response;
    Request(&IPolevod::GetBuyerDemands, Asked(), response);
    FDataModule.GetAlterDemands(response, FFormats);
    Deliver(FDataModule.cdsAlterDemandsThread);
}
