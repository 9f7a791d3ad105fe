/*
 * Turns the callbacks of a demands data module into counters and lists that a test can check, and
 * fills the module's datasets directly. A test takes the dataset bundle and the callback set from
 * here for its module, then either drives the module or puts a card and a list row into it. The
 * callbacks write into the fixture's own fields, so each test starts with empty records.
 */
#pragma once

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDGetDemandInfoDataModuleThread.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandGround.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

namespace demandtest {

// What a demands data module gets from its screen, on the demand tests' ground, and a record of
// every callback.
class DemandModelFixture : public DemandGround
{
protected:
    // newCard tells the two sources apart: cardArrived records true and cardChanged false, so one
    // list keeps the order of both.
    struct PriceStepCall
    {
        double step;
        QString vat, currency;
        bool newCard;
    };

    DemandModelFixture() : DemandGround(Setup{}) {}

    TDemandsGlobalData Global() { return {global.cdsCargo, global.cdsGoodAnalog, global.cdsTraderClients}; }

    // The callbacks capture this, so the module that holds them must be gone before the fixture
    // is.
    TDemandEvents Callbacks()
    {
        TDemandEvents cb;
        cb.pageShown = [this] { ++refreshes; };
        cb.cardArrived = [this](double step, const QString &vat, const QString &currency) {
            priceSteps.push_back({step, vat, currency, true});
        };
        cb.cardChanged = [this](double step, const QString &vat, const QString &currency) {
            priceSteps.push_back({step, vat, currency, false});
        };
        cb.sendLocked = [this](bool lock) { locks.push_back(lock); };
        cb.counterCardChanged = [this] { ++alterEmptied; };
        cb.failed = [this](const std::exception &e) {
            errors.push_back(QString::fromUtf8(e.what()));
            // The comparison adds 1 for an HttpError and 0 for another exception, whose text is
            // still kept in errors.
            transportFailures += dynamic_cast<const soap::HttpError *>(&e) != nullptr;
        };
        cb.sendDeclined = [this] { ++cancelled; };
        return cb;
    }

    // A card as the card worker makes it, put into the module's datasets as the module takes it.
    static void LoadCard(TDemandsDataModule &dm, const TDemandInfo &info, const QString &goods,
                         std::int32_t view)
    {
        // The reader lives only for this call, so its rows are copied into the module before it
        // goes.
        TGetDemandInfoDataModuleThread reader;
        reader.GetOwnDemandInfo(info.p_ID_Demand, view, 1, 0, 1, info);
        reader.GetOwnCombinedDemandInfo(view, goods, ServerFormats(), false);
        dm.FCard.copyFrom(reader.cdsDemandInfoThread);
        dm.FLotRows.copyFrom(reader.cdsCombinedDemandsThread);
        dm.FCardFetch.FBtnID = view;
    }

    // One list row with the values the card rules read.
    static void SetListRow(TDemandsDataModule &dm, std::int32_t baseGood, std::int32_t buyCount)
    {
        // Emptying first leaves one row however often a test calls this.
        dm.FList.empty();
        dm.FList.append();
        dm.FList.fieldByName("BaseGood").setAsInteger(baseGood);
        dm.FList.fieldByName("BuyCount").setAsInteger(buyCount);
        dm.FList.post();
    }

    int refreshes = 0;
    int alterEmptied = 0;
    int cancelled = 0;
    int transportFailures = 0;
    std::vector<PriceStepCall> priceSteps;
    std::vector<bool> locks;
    std::vector<QString> errors;
};

} // namespace demandtest
