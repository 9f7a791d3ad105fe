#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"

#include "client/demands/ZDDemandReading.h"
#include "client/misc/ZDMisc.h"

using demand_reading::TRowReader;

TGetAlterDemandsDataModuleThread::TGetAlterDemandsDataModuleThread(TDemandScreen screen)
    : cdsAlterDemandsThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsAlterDemandsThread")
                                                             : QStringLiteral("cdsAlterDemandsThirdThread")),
      m_screen(screen)
{
    demand_shapes::DefineQueue(cdsAlterDemandsThread, screen);
    cdsAlterDemandsThread.setIndexFieldNames(QStringLiteral("NumLot"));
}

void TGetAlterDemandsDataModuleThread::GetAlterDemands(const QString &AAlterDemandsString,
                                                       const zd::Formats &AFormats)
{
    data::DataSet &ds = cdsAlterDemandsThread;
    ds.empty();
    const bool demands = m_screen == TDemandScreen::Demands;
    const zd::Formats regional = zd::regionalFormats();
    demand_reading::ReadRows(ds, AAlterDemandsString, AFormats, [&](TRowReader &row, int r) {
        const std::int32_t baseGood = row.intOr0(14);
        const double curPrice = row.number(4);
        const QString vat = row.text(29);
        const QString currency = row.text(20);
        row.set("NumLot", r + 1);
        row.set("NumLot1", QString::number(r + 1) + QLatin1Char('/') + row.text(37));
        row.setText("IdGood", 0);
        row.setText("IdDemand", 21);
        row.setText("AddGood", 1);
        row.setText("Act", 27);
        row.set("ActValue", vat);
        row.set("CodeTNVED", row.text(2));
        row.set("CurPrice", curPrice);
        row.setNumber("PriceStep", 5);
        row.set("Sort", baseGood > 0 ? QStringLiteral("Сборный") : row.text(6));
        row.set("SizeGood", row.text(7));
        row.set("Wood", row.text(8));
        row.set("Marka", row.text(9));
        row.set("DeliveryCondition", row.text(10));
        row.set("DeliveryPeriod", row.text(11));
        row.set("UslOpl", row.text(12));
        row.set("AddInformation", row.text(13));
        row.setText("BaseGood", 14);
        row.set("IdUslPost", row.text(16));
        row.setNumber("LotValue", 17);
        row.set("Cost", curPrice);
        row.set("StartPrice", curPrice);
        double v = 0;
        // The real VAT sum comes when the counter demand's goods arrive.
        row.set("SumAct", zd::TryStrToFloat(vat, v, regional)
                              ? zd::FormatFloat(GetCurrencyDisplayFormat(currency), 0.0, regional).trimmed()
                              : QStringLiteral("-"));
        row.set("NameGood", baseGood > 0 ? row.text(18)
                                         : demand_reading::Joined({row.text(18), row.text(8), row.text(9), row.text(7)},
                                                                  QStringLiteral(" ")));
        row.set("EdIzm", row.text(19));
        row.set("Valuta", currency);
        row.setText("IdTrader", 22);
        row.set("Location", row.text(24));
        row.set("Standart", row.text(26));
        if (demands) {
            const QString withoutVat = row.text(30);
            row.set("sum_without_NDS", withoutVat == QLatin1String("0")
                                           ? QStringLiteral("-")
                                           : zd::FormatFloat(QStringLiteral("### ### ### ### ### ##0.00"),
                                                             row.number(30), regional)
                                                 .trimmed());
            row.set("status", row.text(42));
        } else {
            row.set("StatusDemand", row.text(42));
            row.set("NameGoodRef", row.text(18));
            row.set("CodeEdIzm", row.text(39));
        }
        row.set("packet", row.text(38));
        row.setText("IdGoodAlter", 43);
        row.set("NameCountry", row.text(44));
    });
}
