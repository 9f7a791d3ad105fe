#pragma once

#include "client/demands/ZDDeliveryPeriodDataModule.h"
#include "client/demands/ZDTermsDialog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
namespace ui {
class DatePicker;
}

// The delivery-period dialog "Срок поставки": how the delivery starts, its term and the dates
// they ask for, composed on a copy and worded by the server after every change. The screen opens
// it like the payment-terms dialog:
//
//   TFDeliveryPeriod dialog(this, header, settings, Shared().FSessionData, DeliveryMethodsList,
//                           DeliveryTermsList, FDeliveryPeriod);
//   if (dialog.exec() == TFDeliveryPeriod::ResultSaved)
//       FDeliveryPeriod = dialog.FDelivPeriod;
//
// Unlike that dialog it always opens: a failure while its controls are set (a method or term
// that the lists lack, a failed first wording request) leaves them as far as they were set.
class TFDeliveryPeriod : public TTermsDialog
{
public:
    TFDeliveryPeriod(QWidget *AOwner, const TTraderHeader &ASoapHeader, const TAppSettings &AAppSettings,
                     const TSessionData &ASessionData, const QStringList &AMethods, const QStringList &ATerms,
                     const TDeliveryPeriod &ADelivPeriod);
    ~TFDeliveryPeriod() override;

    QLabel *lblDeliveryMethod;
    QComboBox *cbDeliveryMethod;
    QLabel *lblDeliveryDateFrom;
    ui::DatePicker *dtpDeliveryDateFrom;
    QLabel *lblDeliveryTerm;
    QComboBox *cbDeliveryTerm;
    QLabel *lblDeliveryDateTo;
    ui::DatePicker *dtpDeliveryDateTo;
    QPlainTextEdit *mDeliveryPeriod;

    TDeliveryPeriodDataModule *FDeliveryPeriodDataModule;
    const TSessionData &FSessionData;
    TDeliveryPeriod FDelivPeriod; // the edited copy; the caller's after a save

    // The trader's input.
    void cbDeliveryMethodChange();
    void cbDeliveryTermChange();
    void DateChange();

    TDeliveryInput Input() const;

protected:
    void StoreValues() override;
    bool CanRequestText() const override;
    QString RequestText() override;
    QString CheckValues() const override;

private:
    void BuildControls();
    void FillDeliveryMethods();
    void SetValues();
    void FillDeliveryTerms();
    // The reactions to a method and to a term; false when no item is chosen in a box that has
    // items, where setting the values stops.
    bool MethodChosen();
    bool TermChosen();
    void SetDateFromShown(bool shown);
    void SetDateToShown(bool shown);
    void RefreshPeriodText() { RefreshText(); }

    TDeliveryLists FLists;
};

// The delivery-period dialog of the corrections screen while it is shown.
extern TFDeliveryPeriod *FDeliveryPeriod;
