/*
 * Fills the queue dataset with the counter demands against a good, one row for each row of the
 * answer. The screen given to the constructor fixes the dataset's name and its fields, and
 * GetAlterDemands later picks the fields to write by the same stored screen, so the two must
 * agree. Each call replaces the whole queue.
 */
#include "client/demands/ZDGetAlterDemandsDataModuleThread.h"

#include "client/demands/ZDDemandReading.h"
#include "client/misc/ZDMisc.h"

using demand_reading::TRowReader;
using namespace demand_shapes;

TGetAlterDemandsDataModuleThread::TGetAlterDemandsDataModuleThread(TDemandScreen screen)
    : cdsAlterDemandsThread(screen == TDemandScreen::Demands ? QStringLiteral("cdsAlterDemandsThread")
                                                             : QStringLiteral("cdsAlterDemandsThirdThread")),
      m_screen(screen)
{
    demand_shapes::DefineQueue(cdsAlterDemandsThread, screen);
    // NumLot is the row's place in the answer, so this index keeps the server's order.
    cdsAlterDemandsThread.setIndexFieldNames(QStringLiteral("NumLot"));
}

void TGetAlterDemandsDataModuleThread::GetAlterDemands(const QString &AAlterDemandsString,
                                                       const zd::Formats &AFormats)
{
    data::DataSet &ds = cdsAlterDemandsThread;
    ds.empty();
    const bool demands = m_screen == TDemandScreen::Demands;
    // AFormats belongs to the answer being read; the regional formats are for the texts made here
    // for display.
    const zd::Formats regional = zd::regionalFormats();
    demand_reading::ReadRows(ds, AAlterDemandsString, AFormats, [&](TRowReader &row, int r) {
        const std::int32_t baseGood = row.intOr0(14);
        const double curPrice = row.number(4);
        const QString vat = row.text(29);
        const QString currency = row.text(20);
        row.set(Queue::NumLot, r + 1);
        // Shows the place in the queue and field 37 together: the third row with "7" there reads
        // "3/7".
        row.set(Queue::NumLot1, QString::number(r + 1) + QLatin1Char('/') + row.text(37));
        row.setText(Queue::IdGood, 0);
        row.setText(Queue::IdDemand, 21);
        row.setText(Queue::AddGood, 1);
        row.setText(Queue::Act, 27);
        row.set(Queue::ActValue, vat);
        row.set(Queue::CodeTNVED, row.text(2));
        row.set(Queue::CurPrice, curPrice);
        row.setNumber(Queue::PriceStep, 5);
        // A base good above 0 marks a combined lot: it has no single sort, and its name below is
        // used without wood, mark and size.
        row.set(Queue::Sort, baseGood > 0 ? QStringLiteral("Сборный") : row.text(6));
        row.set(Queue::SizeGood, row.text(7));
        row.set(Queue::Wood, row.text(8));
        row.set(Queue::Marka, row.text(9));
        row.set(Queue::DeliveryCondition, row.text(10));
        row.set(Queue::DeliveryPeriod, row.text(11));
        row.set(Queue::UslOpl, row.text(12));
        row.set(Queue::AddInformation, row.text(13));
        row.setText(Queue::BaseGood, 14);
        row.set(Queue::IdUslPost, row.text(16));
        row.setNumber(Queue::LotValue, 17);
        // The one price of the answer fills the current price, the cost and the start price alike.
        row.set(Queue::Cost, curPrice);
        row.set(Queue::StartPrice, curPrice);
        // Only tells whether the VAT text is a number; the parsed value itself is not used. A
        // numeric VAT shows a formatted zero for now, any other text a dash.
        double v = 0;
        // The real VAT sum comes when the counter demand's goods arrive.
        row.set(Queue::SumAct,
                zd::TryStrToFloat(vat, v, regional)
                    ? zd::FormatFloat(GetCurrencyDisplayFormat(currency), 0.0, regional).trimmed()
                    : QStringLiteral("-"));
        row.set(Queue::NameGood,
                baseGood > 0 ? row.text(18)
                             : demand_reading::Joined({row.text(18), row.text(8), row.text(9), row.text(7)},
                                                      QStringLiteral(" ")));
        row.set(Queue::EdIzm, row.text(19));
        row.set(Queue::Valuta, currency);
        row.setText(Queue::IdTrader, 22);
        row.set(Queue::Location, row.text(24));
        row.set(Queue::Standart, row.text(26));
        if (demands) {
            // Compared as text, so just the exact "0" becomes a dash; other values are formatted
            // as numbers.
            const QString withoutVat = row.text(30);
            row.set(
                Queue::sum_without_NDS,
                withoutVat == QLatin1String("0")
                    ? QStringLiteral("-")
                    : zd::FormatFloat(QStringLiteral("### ### ### ### ### ##0.00"), row.number(30), regional)
                          .trimmed());
            row.set(Queue::status, row.text(42));
        } else {
            // These fields belong to the corrections layout, as sum_without_NDS belongs to the
            // demands one; a field written for one screen must be defined for that screen.
            row.set(Queue::StatusDemand, row.text(42));
            row.set(Queue::NameGoodRef, row.text(18));
            row.set(Queue::CodeEdIzm, row.text(39));
        }
        row.set(Queue::packet, row.text(38));
        row.setText(Queue::IdGoodAlter, 43);
        row.set(Queue::NameCountry, row.text(44));
    });
}
