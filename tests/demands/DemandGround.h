#pragma once

// The ground the demands and corrections tests stand on: the global data module's real datasets
// and the simulator behind the main client and the workers, the demo trader logged in, and the
// session's process-wide values set for the test and put back after it.

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDScreenContext.h"
#include "platform/thread/Worker.h"
#include "platform/ui/MessageBox.h"
#include "sim/DemandsWorld.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandTestSupport.h"

#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>

namespace demandtest {

class DemandGround : public ::testing::Test
{
protected:
    // What differs between the tests; the defaults are the grain session's buyer.
    struct Setup
    {
        std::int32_t session = sim::DemandsWorld::kSession;
        std::int32_t sessionType = 0;
        std::int32_t periodType = 0;
        double soundTimeBegin = 300.0 / 86400.0;
        // The effective direction: 1 buyer, 2 seller.
        int direction = 1;
        int groupAnalogues = 0;
        int pageSize = 20;
    };

    explicit DemandGround(const Setup &s)
    {
        EXPECT_TRUE(server.start());
        global.FAppSettings->FAppCaption = QStringLiteral("Zernodesk 1.0.0.0 - Демо");
        global.FAppSettings->FServerURL = server.url();
        global.FAppSettings->FFormatSettings = ServerFormats();
        global.HTTPRIOMAIN.url = server.url();
        global.FSOAPHeader = TTraderHeader{101, 11, 1, s.session, 3, 1, QStringLiteral("ключ")};
        global.FSessionData.s_ID_Session_Type = s.sessionType;
        global.FPeriodData.per_ID_Type_Period = s.periodType;
        global.FPeriodData.per_ID_State = 3;
        global.FPeriodData.per_Sound_Time_Begin = s.soundTimeBegin;
        DemandsPageSize = s.pageSize;
        SessionType = s.sessionType;
        TraderDirection = s.direction;
        IsGroupAnalogues = s.groupAnalogues;
        OutputCurrencyCode = QStringLiteral("000");
        PendingDemandFilterIndex = 0;
        PendingDemandFilterThirdIndex = 0;
    }
    ~DemandGround() override
    {
        // The test's modules are gone by now: their workers end on their own.
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
        QCoreApplication::removePostedEvents(nullptr);
        // The process-wide values, as at the program's start.
        DemandsPageSize = 1;
        SessionType = 0;
        TraderDirection = 0;
        IsGroupAnalogues = 0;
        OutputCurrencyCode.clear();
        AnalogMode = 0;
        PressedButtonID = 0;
        CargoCount = 0;
        IsFixedDelivCondition = 0;
        PendingDemandFilterIndex = 0;
        PendingDemandFilterThirdIndex = 0;
    }

    // What the main window hands a screen and its data module, the headers sent counted.
    TScreenContext Context()
    {
        TScreenContext c;
        c.AppSettings = global.FAppSettings.get();
        c.SOAPHeader = &global.FSOAPHeader;
        c.PeriodData = &global.FPeriodData;
        c.HTTPRIO = &global.HTTPRIOMAIN;
        c.SendSOAPHeader = [this] {
            ++headersSent;
            global.SendSOAPHeader();
        };
        return c;
    }

    MoneyEnvironment env;
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    TGlobalDataModule global{QCoreApplication::applicationFilePath(), TAccessComponents{}};
    int headersSent = 0;
};

} // namespace demandtest
