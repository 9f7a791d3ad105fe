#pragma once

#include "client/polevod/PolevodClasses.h"

#include <QString>
#include <QStringList>

namespace data {
class DataSet;
class FieldKey;
} // namespace data

// Puts payment terms into their state of nothing chosen; the two dates keep their values.
void ResetPaymentCondition(TPaymentCondition &pc);
// Puts a delivery period into its state of nothing chosen.
void ResetDeliveryPeriod(TDeliveryPeriod &dp);

// ---- Reference lists ----
// Flat lists: each row of the source table takes a fixed number of consecutive entries.
// They start empty, are filled once on the main thread (CurrencyList before the main window
// exists, the others when the reference data arrive) and are never changed afterwards, so the
// functions below may read them from worker threads. Read them through const access only.
extern QStringList CurrencyList;          // numeric code, letter code, decimals, default flag (1)
extern QStringList VolumesList;           // 2 entries a row
extern QStringList PaymentMomentsList;    // 3 entries a row
extern QStringList PaymentConditionsList; // 5 entries a row
extern QStringList DeliveryMethodsList;   // 3 entries a row
extern QStringList DeliveryTermsList;     // 4 entries a row

// ---- Money ----
// Numbers are read and written with the user's regional formats (zd::regionalFormats()).

// The decimals of a currency, by its letter code (any letter case) in CurrencyList; 2 for a code
// the list does not hold. Throws zd::Exception when the list's entry is not an integer.
int GetCurrencyDecimals(const QString &code);
// Rounds an amount to its currency's decimals, halves away from zero, on the amount's decimal
// value: 1.005 gives 1.01 at two decimals. Noise beyond four more decimals is ignored first.
double RoundCurrency(const QString &code, double value);
// The letter code of the last CurrencyList row flagged default; empty when none.
QString GetDefaultCurrency();
// "### ### ### ### ### ##0.00", or "### ### ### ### ### ##0" for a currency without decimals.
QString GetCurrencyDisplayFormat(const QString &code);
// The VAT on a * b at the rate `vatText` (a number, or "-" for instance): formatted with the
// currency's display mask and trimmed, or as a plain number; "-" when the rate is not a number.
QString GetVat(const QString &vatText, const QString &code, bool formatted, double a, double b);
// a * b with VAT at the rate `vatText` (0 when it is not a number), formatted as GetVat.
QString GetCostWithVat(const QString &vatText, const QString &code, bool formatted, double a, double b);

// What GetColumnTotal needs of a dataset: a walk over its records and field values by name.
// A field that does not exist throws zd::Exception. A float field's text is what the dataset
// shows without a display format (FloatToStr in the regional formats); a null reads as "" or 0.
class IRowSource
{
public:
    virtual ~IRowSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QString fieldText(const QString &field) const = 0;
    virtual double fieldFloat(const QString &field) const = 0;
};

// The total of a column over all records, in the currency `code`, at the VAT rate `vatText`:
// "StartPrice", "CurPrice" and "CurPriceAlter" are prices per unit, totalled with the lot's
// quantity (LotValueAlter for CurPriceAlter, else LotValue) and VAT; "PriceOffer" with the
// quantity only; any other column as it is. Blanks in the column's text are ignored and text
// that is not a number counts 0. The total is rounded to the currency like its terms. Leaves the
// dataset after its last record.
double GetColumnTotal(const QString &columnName, IRowSource &dataset, const QString &vatText,
                      const QString &code);
// GetColumnTotal over a dataset, walked with the dataset's own cursor.
double ColumnTotal(const QString &column, data::DataSet &ds, const QString &vatText, const QString &code);
// The same by key (refused on a dataset of another shape).
double ColumnTotal(const data::FieldKey &column, data::DataSet &ds, const QString &vatText,
                   const QString &code);

// ---- Time and places ----

// Exchange time: UTC plus two hours, as a day count (zd::Clock).
double GetExchangeNow();
// The user's documents folder; throws zd::Exception when the system names none.
QString GetMyDocumentsFolder();

// ---- Used by the settings ----

// The first IPv4 address of the computer's host name, dotted; empty when there is none.
QString GetLocalIPAddress();
// The user's temporary folder, with a trailing "/".
QString GetTempFolder();
// major * 100 + minor of a version text such as "3.12.0.1"; 0 without a first and a second
// point. A part that is not a number counts 0.
int GetVersionNumber(const QString &versionText);
