#pragma once

#include "client/demands/ZDTermsDialog.h"

#include <QStringList>

// The delivery-period dialog's data module: its SOAP client and the wording request.
class TDeliveryPeriodDataModule : public TTermsDataModule
{
public:
    using TTermsDataModule::TTermsDataModule;

    // GetDeliveryPeriodText with `ADeliveryPeriod` as its io record: the wording the server
    // returns ("" after a SOAP fault, which goes to the error callback); other failures raise.
    QString GetDeliveryPeriodString(TDeliveryPeriod &ADeliveryPeriod);
};

// The two delivery reference lists as the dialog reads them: methods (code, name, start-date
// flag) and terms (term code, method code, name, end-date flag). Codes are read as integers,
// flags as Booleans ("0" false, another number true, or "true"/"false").
class TDeliveryLists
{
public:
    TDeliveryLists(const QStringList &AMethods, const QStringList &ATerms)
        : FlstMethods(AMethods), FlstTerms(ATerms)
    {}

    // In list order; a code that is no number raises.
    QList<TCodeItem> Methods() const;
    // The terms of one method, in list order.
    QList<TCodeItem> Terms(std::int32_t AMethod) const;
    // Every method name and every term name, for the widths of the boxes.
    QStringList MethodNames() const;
    QStringList TermNames() const;
    // The flags of the first row with the code; false when no row has it.
    bool IsDateFromShown(std::int32_t AMethod) const;
    bool IsDateToShown(std::int32_t ATerm) const;

private:
    const QStringList &FlstMethods;
    const QStringList &FlstTerms;
};

// The dialog's controls as values.
struct TDeliveryInput
{
    QString MethodText;       // what the method box shows
    std::int32_t Method = -1; // -1: none chosen
    QString TermText;
    std::int32_t Term = -1;
    bool DateFromShown = false;
    double DateFrom = 0; // day counts
    bool DateToShown = false;
    double DateTo = 0;
    QString Text;          // the wording
    QString MethodCaption; // captions of the method's and the term's labels, for the messages
    QString TermCaption;
};

// The message of the first failing save check, or empty. Dates are compared as whole days.
QString CheckDeliveryValues(const TDeliveryInput &AInput, double ASessionDate);
// Writes the input into the period: the chosen codes (-1 for none), the shown dates (0 for a
// hidden one) and the wording.
void StoreDeliveryValues(const TDeliveryInput &AInput, TDeliveryPeriod &ADelivPeriod);
