#pragma once

#include "client/demands/ZDTermsDialog.h"

#include <QStringList>

// The payment-terms dialog's data module: its SOAP client and the wording request.
class TPaymentConditionsDataModule : public TTermsDataModule
{
public:
    using TTermsDataModule::TTermsDataModule;

    // GetPaymentConditionText with `APaymentCondition` as its io record: the wording the server
    // returns ("" after a SOAP fault, which goes to the error callback); other failures raise.
    QString GetPayConditionString(TPaymentCondition &APaymentCondition);
};

// The three payment reference lists as the dialog reads them: volumes (code, name), moments
// (code, name, day-count flag) and the allowed combinations (an unread string, volume code,
// share kind, prepayment moment code or empty, deferred moment code or empty). Rows are
// consecutive strings; a list whose length is not a whole number of rows ignores the rest.
class TPaymentLists
{
public:
    TPaymentLists(const QStringList &AVolumes, const QStringList &AMoments, const QStringList &AConditions)
        : FlstVolumes(AVolumes), FlstMoments(AMoments), FlstConditions(AConditions)
    {}

    // 1 all prepaid (exactly 100), 2 part prepaid (above 0), 3 nothing prepaid.
    static int ShareKind(int APrepayment);

    // In list order. Codes are read strictly: a code that is not a number raises.
    QList<TCodeItem> Volumes() const;
    // The prepayment moments allowed with the volume and share kind, one item per matching row
    // (repeats kept), in list order; none without a volume (-1).
    QList<TCodeItem> PrepaymentMoments(std::int32_t AVolume, int AShareKind) const;
    // The deferred-payment moments allowed with the volume, share kind and prepayment moment
    // (-1: none chosen, which matches rows without one).
    QList<TCodeItem> DelayMoments(std::int32_t AVolume, int AShareKind, std::int32_t APrepaymentMoment) const;

    // Every volume name and every moment name, for the widths of the boxes.
    QStringList VolumeNames() const;
    QStringList MomentNames() const;

    // The name of the first moment whose code string is exactly `ACode`; empty when none.
    QString GetMomentName(const QString &ACode) const;
    // Whether the moment takes a term in bank days (flag 1) rather than a date; true when no
    // moment has that code.
    bool IsMomentInDays(std::int32_t ACode) const;

private:
    const QStringList &FlstVolumes;
    const QStringList &FlstMoments;
    const QStringList &FlstConditions;
};

// One part of the terms (prepayment or deferred payment) as its controls stand.
struct TPaymentPart
{
    int Share = 0;
    bool TermEnabled = false;
    bool TermShown = true; // the term edit with its unit, else the date picker is shown
    bool TermBlank = false;
    int Term = 0;
    bool DateEnabled = false;
    bool DateShown = false;
    double Date = 0;          // day count
    std::int32_t Moment = -1; // chosen moment's code; -1 none
};

// The dialog's controls as values, for the save checks and for storing.
struct TPaymentInput
{
    std::int32_t Volume = -1; // chosen volume's code; -1 none
    TPaymentPart Prepayment;
    TPaymentPart Delay;
    QString Text; // the wording
};

// The message of the first failing save check (empty when all pass), in the dialog's order.
// Dates are compared with the session's date as whole days.
QString CheckPaymentValues(const TPaymentInput &AInput, double ASessionDate);
// Writes the input into the terms; p_ID_GOOD, p_DEFERRED_2, p_DEFERRED_TERM_2 and
// p_ID_APPLICATION are left as they are.
void StorePaymentValues(const TPaymentInput &AInput, TPaymentCondition &APayCondition);
