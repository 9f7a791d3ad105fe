#pragma once

#include "client/demands/ZDPaymentConditionsDataModule.h"
#include "client/demands/ZDTermsDialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
namespace ui {
class DatePicker;
class NumericEdit;
} // namespace ui

// The payment-terms dialog "Условия оплаты": the trader composes the terms of the shown demand
// on a copy; after every change the server words them. The screen opens it with its header,
// settings, the session record, the three payment reference lists and its terms:
//
//   TFPaymentConditions dialog(this, header, settings, Shared().FSessionData, VolumesList,
//                              PaymentMomentsList, PaymentConditionsList, FPaymentCondition);
//   if (dialog.exec() == TFPaymentConditions::ResultSaved)
//       FPaymentCondition = dialog.FPayCondition; // the saved copy; any other close keeps the old terms
//
// Creating it fails (the constructor raises) when the first wording request fails with an error
// code or a transport failure; a SOAP fault is shown and the dialog opens without a wording.
class TFPaymentConditions : public TTermsDialog
{
public:
    TFPaymentConditions(QWidget *AOwner, const TTraderHeader &ASoapHeader, const TAppSettings &AAppSettings,
                        const TSessionData &ASessionData, const QStringList &AVolumes,
                        const QStringList &AMoments, const QStringList &AConditions,
                        const TPaymentCondition &APaymentCondition);

    QComboBox *cbDeliveryValue;
    QGroupBox *gbPrepayment;
    ui::NumericEdit *nePrepayment;
    ui::NumericEdit *nePrepaymentPeriod;
    QComboBox *cbPrepaymentPeriod;
    ui::DatePicker *dtpPrepaymentDate;
    QComboBox *cbPrepaymentMoment;
    QGroupBox *gbDelay;
    ui::NumericEdit *neDelay;
    ui::NumericEdit *neDelayPeriod;
    QComboBox *cbDelayPeriod;
    ui::DatePicker *dtpDelayDate;
    QComboBox *cbDelayMoment;
    QPlainTextEdit *mPayCondition;

    TPaymentConditionsDataModule *FPaymentConditionsDataModule;
    const TSessionData &FSessionData;
    TPaymentCondition FPayCondition; // the edited copy; the caller's after a save

    // The trader's input.
    void cbDeliveryValueChange();
    void nePrepaymentChange();
    void cbPrepaymentMomentChange();
    void cbDelayMomentChange();
    void TermChange(); // a term or a date
    void btnSaveMouseEnter();

    // The controls as values.
    TPaymentInput Input() const;

protected:
    void StoreValues() override;
    QString RequestText() override;
    QString CheckValues() const override;

private:
    void BuildControls();
    void FillVolumes();
    void SetValues();
    void FillPrepaymentMoments();
    void FillDelayMoments();
    void UpdateTermControls();
    // Term edits and pickers of a part are enabled only while its share is above 0; a term edit
    // that is disabled holds 0.
    void ApplyEnabling();
    // After a new volume or prepayment share: the moments again, or the box of an impossible
    // combination.
    void VolumeOrShareChanged();
    void RefreshConditionText() { RefreshText(); }

    TPaymentLists FLists;
};
