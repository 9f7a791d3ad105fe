#pragma once

// The demands screen against the simulator, as the screen benchmarks set it up: trader 101 in
// session 8812, a running period of type 2.

#include "client/core/ZDDataModule.h"
#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "sim/TradingServerSim.h"

#include <QCoreApplication>

namespace bench {

inline void pointAtSimulator(TGlobalDataModule &g, const sim::TradingServerSim &server)
{
    g.FAppSettings->FServerURL = server.url();
    g.HTTPRIOMAIN.url = server.url();
    g.FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")};
    g.FPeriodData.per_ID_Type_Period = 2;
    g.FPeriodData.per_ID_State = 3;
}

inline TScreenContext screenContext(TGlobalDataModule &g)
{
    TScreenContext c;
    c.AppSettings = g.FAppSettings.get();
    c.SOAPHeader = &g.FSOAPHeader;
    c.PeriodData = &g.FPeriodData;
    c.Shared = &g.FSharedData;
    c.SessionState = &g.FSessionState;
    c.HTTPRIO = &g.HTTPRIOMAIN;
    c.SendSOAPHeader = [&g] { g.SendSOAPHeader(); };
    return c;
}

// Starts the screen and lets its own first page come, so that no answer arrives while measuring.
inline TDemandsDataModule &openScreen(TDemandsFrame &frame, TGlobalDataModule &g)
{
    frame.InitialisationFrame(screenContext(g));
    TDemandsDataModule &dm = *frame.FDemandsDataModule;
    for (int k = 0; k < 500 && (dm.FDemandList.FDemandsCount == 0 || dm.FDemandList.FDemandsIsRunning != 0);
         ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return dm;
}

// A page the list worker read, taken over by the screen as the worker's delivery does.
inline void takeOverPage(TDemandsFrame &frame, TGetDemandsDataModuleThread &page, int rows, int total)
{
    TDemandsDataModule &dm = *frame.FDemandsDataModule;
    dm.FList.copyFrom(page.cdsDemandsThread);
    dm.cdsDatePost.copyFrom(page.cdsDatePostThread);
    dm.FDemandList.FDemandsCount = total;
    dm.FDemandList.FGetDemandsCount = rows;
    frame.RefreshIntarface();
}

} // namespace bench
