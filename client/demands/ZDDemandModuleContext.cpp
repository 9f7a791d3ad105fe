/*
 * Gives the parts of one demand model their shared footing: the dataset names for the served
 * screen and references into that screen's context. The same TDemandScreen value picks the names
 * and decides whether a period record is passed on. The loader here refills a lookup dataset from
 * a text table.
 */
#include "client/demands/ZDDemandModuleContext.h"

#include "platform/soap/TextTable.h"

#include <utility>

TDemandDataSetNames TDemandDataSetNames::For(TDemandScreen screen)
{
    if (screen == TDemandScreen::Demands) {
        // Filled by position (List, Card, LotRows, Currency, Queue and so on), so reordering the
        // struct's members would silently swap names.
        return {QStringLiteral("cdsDemands"),         QStringLiteral("cdsDemandInfo"),
                QStringLiteral("cdsCombinedDemands"), QStringLiteral("cdsCurrency"),
                QStringLiteral("cdsAlterDemands"),    QStringLiteral("cdsAlterCombinedDemands"),
                QStringLiteral("cdsUslPostLink"),     QStringLiteral("cdsIncUslPost")};
    }
    return {QStringLiteral("cdsDemandsThird"),         QStringLiteral("cdsDemandThirdInfo"),
            QStringLiteral("cdsCombinedDemandsThird"), QStringLiteral("cdsCurrencyThird"),
            QStringLiteral("cdsAlterDemandsThird"),    QStringLiteral("cdsAlterCombinedDemandsThird"),
            QStringLiteral("cdsUslPostLinkThrid"),     QStringLiteral("cdsIncUslPostThrid")};
}

// AppSettings, SOAPHeader, SessionState and HTTPRIO are dereferenced here, so they must be set
// beforehand and outlive this object; FOwnPeriodData may be null.
TDemandModuleContext::TDemandModuleContext(const TScreenContext &AContext, TDemandsGlobalData AGlobal,
                                           TDemandEvents AEvents, TDemandScreen AScreen)
    : FOwnAppSettings(*AContext.AppSettings), FOwnSOAPHeader(*AContext.SOAPHeader),
      // The corrections screen has no lot countdown and reads no period record.
      FOwnPeriodData(AScreen == TDemandScreen::Demands ? AContext.PeriodData : nullptr),
      FSessionState(*AContext.SessionState), FOWNHTTPRIO(*AContext.HTTPRIO),
      FCallBackSendSOAPHeader(AContext.SendSOAPHeader), FEvents(std::move(AEvents)),
      FGlobal(std::move(AGlobal)), FCaller(AContext.Caller()), FScreen(AScreen),
      FNames(TDemandDataSetNames::For(AScreen))
{}

void demand_data::ReadLookup(data::DataSet &ds, const QString &table,
                             const std::function<void(const soap::TextTable &, int)> &row)
{
    EmptyDataSet(ds);
    if (!table.isEmpty()) {
        const soap::TextTable t(table);
        // Lives until this block ends, so the closing first() runs after the guard is gone.
        const data::ControlsDisabled quiet(ds);
        for (int r = 0; r < t.rowCount(); ++r) {
            ds.append();
            row(t, r);
            ds.post();
        }
    }
    ds.first();
}
