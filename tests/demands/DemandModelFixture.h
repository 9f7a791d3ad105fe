#pragma once

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

namespace demandtest {

// What a demands data module gets from its screen, with the global data module's real datasets
// and the simulator behind the main client and the workers, and a record of every callback.
class DemandModelFixture : public ::testing::Test
{
protected:
    struct PriceStepCall
    {
        double step;
        QString vat, currency;
        bool newCard;
    };

    DemandModelFixture()
    {
        EXPECT_TRUE(server.start());
        global.FAppSettings->FAppCaption = QStringLiteral("Zernodesk 1.0.0.0 - Демо");
        global.FAppSettings->FServerURL = server.url();
        global.FAppSettings->FFormatSettings = ServerFormats();
        global.HTTPRIOMAIN.url = server.url();
        global.FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("ключ")};
        global.FPeriodData.per_ID_State = 3;
        global.FPeriodData.per_Sound_Time_Begin = 300.0 / 86400.0;
        DemandsPageSize = 20;
        SessionType = 0;
        TraderDirection = 1;
        OutputCurrencyCode = QStringLiteral("000");
    }
    ~DemandModelFixture() override
    {
        // The module of the test is gone by now: its workers end on their own.
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
        DemandsPageSize = 1;
        SessionType = 0;
        TraderDirection = 0;
        OutputCurrencyCode.clear();
        AnalogMode = 0;
        IsFixedDelivCondition = 0;
    }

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
    TDemandsGlobalData Global() { return {global.cdsCargo, global.cdsGoodAnalog, global.cdsTraderClients}; }

    TDemandsCallbacks Callbacks()
    {
        TDemandsCallbacks cb;
        cb.RefreshIntarface = [this] { ++refreshes; };
        cb.SetPriceStep = [this](double step, const QString &vat, const QString &currency, bool newCard) {
            priceSteps.push_back({step, vat, currency, newCard});
        };
        cb.LockInterface = [this](bool lock) { locks.push_back(lock); };
        cb.GetAlterDemandInfo = [this] { ++alterEmptied; };
        cb.ErrorDemandsFrame = [this](const std::exception &e) {
            errors.push_back(QString::fromUtf8(e.what()));
            transportFailures += dynamic_cast<const soap::HttpError *>(&e) != nullptr;
        };
        cb.CancelStatus = [this] { ++cancelled; };
        return cb;
    }

    // A card as the card worker makes it, put into the module's datasets as the module takes it.
    static void LoadCard(TDemandsDataModule &dm, const TDemandInfo &info, const QString &goods, std::int32_t view)
    {
        TGetDemandInfoDataModuleThread reader;
        reader.GetOwnDemandInfo(info.p_ID_Demand, view, 1, 0, 1, info);
        reader.GetOwnCombinedDemandInfo(view, goods, ServerFormats(), false);
        dm.FCard.copyFrom(reader.cdsDemandInfoThread);
        dm.FLotRows.copyFrom(reader.cdsCombinedDemandsThread);
        dm.FBtnID = view;
    }

    // One list row with the values the card rules read.
    static void SetListRow(TDemandsDataModule &dm, std::int32_t baseGood, std::int32_t buyCount)
    {
        dm.FList.empty();
        dm.FList.append();
        dm.FList.fieldByName("BaseGood").setAsInteger(baseGood);
        dm.FList.fieldByName("BuyCount").setAsInteger(buyCount);
        dm.FList.post();
    }

    MoneyEnvironment env;
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    TGlobalDataModule global{QCoreApplication::applicationFilePath(), TAccessComponents{}};
    int headersSent = 0;
    int refreshes = 0;
    int alterEmptied = 0;
    int cancelled = 0;
    int transportFailures = 0;
    std::vector<PriceStepCall> priceSteps;
    std::vector<bool> locks;
    std::vector<QString> errors;
};

} // namespace demandtest
