/*
 * Lets the trader edit the payment terms of a demand: the delivery volume, a prepaid share and the
 * deferred rest, each share with a term or date and a moment. The choices form a chain: volume and
 * prepaid share decide the prepayment moments, these three decide the deferred moments, and each
 * chosen moment decides whether its part takes days or a date. A change must therefore refresh
 * everything after it in that order, and the condition text last. The controls are loaded from
 * FPayCondition on opening and go back into it only through StoreValues.
 */
#include "client/demands/ZDPaymentConditions.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumericEdit.h"
#include "platform/ui/PanelButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel *Label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

QComboBox *ListBox(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(false);
    return box;
}

} // namespace

TFPaymentConditions::TFPaymentConditions(QWidget *AOwner, const TTraderHeader &ASoapHeader,
                                         const TAppSettings &AAppSettings, const TSessionData &ASessionData,
                                         const QStringList &AVolumes, const QStringList &AMoments,
                                         const QStringList &AConditions,
                                         const TPaymentCondition &APaymentCondition)
    : TTermsDialog(AOwner, QStringLiteral("Условия оплаты"), QSize(396, 320)), FSessionData(ASessionData),
      FLists(AVolumes, AMoments, AConditions)
{
    setObjectName(QStringLiteral("FPaymentConditions"));
    // Every field of the caller's terms but the three that the dialog always sends as reset.
    FPayCondition = APaymentCondition;
    // These assignments have to follow the copy above, which would otherwise bring the caller's
    // values back.
    FPayCondition.p_DEFERRED_2 = -1;
    FPayCondition.p_DEFERRED_TERM_2 = -1;
    FPayCondition.p_ID_APPLICATION = 6;

    FPaymentConditionsDataModule = new TPaymentConditionsDataModule(
        this, ASoapHeader, AAppSettings, [this](const std::exception &e) { ShowServerError(e); });
    BuildControls();
    // Widths are measured on the full name lists, not on the filtered ones shown later, so
    // refilling a box needs no new layout. FitSize comes after them because the widths affect the
    // size of the dialog.
    FitListWidth(cbDeliveryValue, FLists.VolumeNames());
    for (QComboBox *moment : {cbPrepaymentMoment, cbDelayMoment})
        FitListWidth(moment, FLists.MomentNames());
    FitSize();
    // The volumes must be in their box before SetValues can choose one of them by its code.
    FillVolumes();
    SetValues();
}

void TFPaymentConditions::BuildControls()
{
    QWidget *upper = FUpperPanel;
    cbDeliveryValue = ListBox("cbDeliveryValue", upper);

    // Builds one group box with its share, term, date and moment. The controls are passed as
    // references to the member pointers, so the call itself fills those members; the prepayment
    // and the deferred part differ only in names, title and term limit.
    const auto part = [upper](const char *group, const QString &title, ui::NumericEdit *&share, int termMax,
                              ui::NumericEdit *&term, QComboBox *&unit, ui::DatePicker *&date,
                              QComboBox *&moment, const char *shareName, const char *termName,
                              const char *unitName, const char *dateName, const char *momentName) {
        auto *box = new QGroupBox(title, upper);
        box->setObjectName(QLatin1String(group));
        share = new ui::NumericEdit(0, 100, false, box);
        share->setObjectName(QLatin1String(shareName));
        share->setFixedWidth(48);
        term = new ui::NumericEdit(0, termMax, true, box);
        term->setObjectName(QLatin1String(termName));
        term->setFixedWidth(56);
        unit = ListBox(unitName, box);
        unit->addItem(QStringLiteral("банковских дней"));
        // There is just one unit, so the box serves as a caption and cannot be opened.
        unit->setEnabled(false);
        date = new ui::DatePicker(box);
        date->setObjectName(QLatin1String(dateName));
        date->setFixedWidth(116);
        // The term in days and the date share one row. The row starts with days, and
        // UpdateTermControls swaps the two when the chosen moment needs a date.
        date->hide();
        moment = ListBox(momentName, box);

        auto *termRow = new QHBoxLayout;
        termRow->setSpacing(4);
        termRow->addWidget(term);
        termRow->addWidget(unit, 1);
        termRow->addWidget(date);
        termRow->addStretch(0);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(8, 4, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        grid->addWidget(Label(QStringLiteral("Размер, %"), box), 0, 0);
        grid->addWidget(share, 0, 1);
        grid->addWidget(Label(QStringLiteral("Срок"), box), 0, 2, Qt::AlignRight);
        grid->addLayout(termRow, 0, 3);
        grid->addWidget(Label(QStringLiteral("Момент"), box), 1, 0);
        grid->addWidget(moment, 1, 1, 1, 3);
        grid->setColumnStretch(3, 1);
        return box;
    };
    gbPrepayment =
        part("gbPrepayment", QStringLiteral("Предоплата"), nePrepayment, 10000, nePrepaymentPeriod,
             cbPrepaymentPeriod, dtpPrepaymentDate, cbPrepaymentMoment, "nePrepayment", "nePrepaymentPeriod",
             "cbPrepaymentPeriod", "dtpPrepaymentDate", "cbPrepaymentMoment");
    gbDelay =
        part("gbDelay", QStringLiteral("Отсрочка"), neDelay, 1000, neDelayPeriod, cbDelayPeriod, dtpDelayDate,
             cbDelayMoment, "neDelay", "neDelayPeriod", "cbDelayPeriod", "dtpDelayDate", "cbDelayMoment");
    // The deferred share stays disabled for good, since it is worked out from the prepaid one. The
    // term and the moment are only disabled at first: ApplyEnabling and FillDelayMoments decide on
    // them later.
    neDelay->setEnabled(false);
    neDelayPeriod->setEnabled(false);
    cbDelayMoment->setEnabled(false);

    mPayCondition = new QPlainTextEdit(upper);
    mPayCondition->setObjectName(QStringLiteral("mPayCondition"));
    mPayCondition->setReadOnly(true);
    mPayCondition->setEnabled(false);
    FMemo = mPayCondition;

    auto *volume = new QHBoxLayout;
    volume->addWidget(Label(QStringLiteral("Объём поставки:"), upper));
    volume->addWidget(cbDeliveryValue, 1);
    auto *column = new QVBoxLayout(upper);
    column->setContentsMargins(8, 8, 8, 6);
    column->setSpacing(6);
    column->addLayout(volume);
    column->addWidget(gbPrepayment);
    column->addWidget(gbDelay);
    column->addWidget(mPayCondition, 1);

    // The trader's input; values set by code run none of these.
    connect(cbDeliveryValue, &QComboBox::currentIndexChanged, this,
            Reaction(&TFPaymentConditions::cbDeliveryValueChange));
    // `textEdited` is sent for typing only, not when code sets the text. neDelay needs no
    // connection, as it changes only together with the prepaid share.
    connect(nePrepayment, &QLineEdit::textEdited, this, Reaction(&TFPaymentConditions::nePrepaymentChange));
    connect(cbPrepaymentMoment, &QComboBox::currentIndexChanged, this,
            Reaction(&TFPaymentConditions::cbPrepaymentMomentChange));
    connect(cbDelayMoment, &QComboBox::currentIndexChanged, this,
            Reaction(&TFPaymentConditions::cbDelayMomentChange));
    for (ui::NumericEdit *term : {nePrepaymentPeriod, neDelayPeriod})
        connect(term, &QLineEdit::textEdited, this, Reaction(&TFPaymentConditions::TermChange));
    for (ui::DatePicker *date : {dtpPrepaymentDate, dtpDelayDate})
        connect(date, &QDateEdit::dateChanged, this, Reaction(&TFPaymentConditions::TermChange));
    connect(btnSave, &ui::PanelButton::mouseEntered, this, [this] { btnSaveMouseEnter(); });
}

void TFPaymentConditions::FillVolumes()
{
    // Nothing is chosen yet; SetValues picks the volume of the terms.
    FillCodeBox(cbDeliveryValue, FLists.Volumes(), -1);
}

void TFPaymentConditions::SetValues()
{
    // Marks the controls as being loaded. Both ways out set it back to true, the failing one
    // before it passes the exception on, so the dialog does not stay in the loading state.
    FValuesSetted = false;
    try {
        const TPaymentCondition &pc = FPayCondition;
        // The volume comes first because the lists of moments below are filtered by it.
        ChooseCode(cbDeliveryValue, pc.p_DELIVERIES);
        const auto setPart = [](ui::NumericEdit *share, ui::NumericEdit *term, ui::DatePicker *date,
                                std::int32_t shareValue, std::int32_t termValue, double dateValue) {
            // Setting the date would otherwise send `dateChanged`, which is connected to
            // TermChange.
            const QSignalBlocker quiet(date);
            // A negative share means the part is not set: it shows 0 %, no term and today's date.
            // A share of 30 with term 5 and date 0 shows 30, 5 and today.
            if (shareValue < 0) {
                share->setValue(0);
                term->setValue(0);
                date->setDayCount(Today());
            } else {
                share->setValue(shareValue);
                term->setValue(termValue > 0 ? termValue : 0);
                date->setDayCount(dateValue > 0 ? dateValue : Today());
            }
        };
        setPart(nePrepayment, nePrepaymentPeriod, dtpPrepaymentDate, pc.p_PREPAYMENT, pc.p_PREPAYMENT_TERM,
                pc.p_PREPAYMENT_DATE);
        setPart(neDelay, neDelayPeriod, dtpDelayDate, pc.p_DEFERRED_1, pc.p_DEFERRED_TERM_1,
                pc.p_DEFERRED_DATE);
        // Needs the shares loaded just above: a part with share 0 gets its term cleared and its
        // inputs disabled.
        ApplyEnabling();
        FillPrepaymentMoments();
        // Without a stored moment the first entry, chosen by the fill above, stays selected.
        if (pc.p_PREPAYMENT_MOMENT > 0)
            ChooseCode(cbPrepaymentMoment, pc.p_PREPAYMENT_MOMENT);
        // The deferred moments depend on the prepayment moment just chosen.
        FillDelayMoments();
        if (pc.p_DEFERRED_MOMENT > 0)
            ChooseCode(cbDelayMoment, pc.p_DEFERRED_MOMENT);
        // Comes after both moments are chosen, since they decide between days and a date.
        UpdateTermControls();
    } catch (...) {
        FValuesSetted = true;
        throw;
    }
    FValuesSetted = true;
    RefreshConditionText();
}

void TFPaymentConditions::FillPrepaymentMoments()
{
    // Only the kind of the prepaid share, not its exact value, takes part in the filter.
    const QList<TCodeItem> items = FLists.PrepaymentMoments(ChosenCode(cbDeliveryValue),
                                                            TPaymentLists::ShareKind(nePrepayment->value()));
    // The first moment is preselected, or none if the list is empty. With one entry there is
    // nothing to choose, so the box is enabled only from two entries on.
    FillCodeBox(cbPrepaymentMoment, items, items.isEmpty() ? -1 : 0);
    cbPrepaymentMoment->setEnabled(items.size() > 1);
    // The preselected moment may differ from the one before, and the deferred list depends on it.
    FillDelayMoments();
}

void TFPaymentConditions::FillDelayMoments()
{
    const QList<TCodeItem> items =
        FLists.DelayMoments(ChosenCode(cbDeliveryValue), TPaymentLists::ShareKind(nePrepayment->value()),
                            ChosenCode(cbPrepaymentMoment));
    FillCodeBox(cbDelayMoment, items, items.isEmpty() ? -1 : 0);
    cbDelayMoment->setEnabled(items.size() > 1);
}

void TFPaymentConditions::UpdateTermControls()
{
    // A part without a moment follows code -1, which takes a term in days.
    const auto follow = [this](ui::NumericEdit *share, ui::NumericEdit *term, QComboBox *unit,
                               ui::DatePicker *date, QComboBox *moment) {
        // A part with share 0 keeps the control it showed last; its inputs are disabled anyway.
        if (share->value() <= 0)
            return;
        const bool inDays = FLists.IsMomentInDays(ChosenCode(moment));
        term->setVisible(inDays);
        unit->setVisible(inDays);
        date->setVisible(!inDays);
    };
    follow(nePrepayment, nePrepaymentPeriod, cbPrepaymentPeriod, dtpPrepaymentDate, cbPrepaymentMoment);
    follow(neDelay, neDelayPeriod, cbDelayPeriod, dtpDelayDate, cbDelayMoment);
}

void TFPaymentConditions::ApplyEnabling()
{
    const auto apply = [](ui::NumericEdit *share, ui::NumericEdit *term, ui::DatePicker *date) {
        const bool on = share->value() > 0;
        term->setEnabled(on);
        date->setEnabled(on);
        // Clears a term left from an earlier share, so it does not come back when the share is
        // raised again. The date is kept.
        if (!on)
            term->setValue(0);
    };
    apply(nePrepayment, nePrepaymentPeriod, dtpPrepaymentDate);
    apply(neDelay, neDelayPeriod, dtpDelayDate);
}

void TFPaymentConditions::VolumeOrShareChanged()
{
    FillPrepaymentMoments();
    // Only when both lists are empty is the combination refused; one empty list is accepted. On
    // refusal the typed values stay, while the term controls and the condition text are not
    // refreshed.
    if (cbPrepaymentMoment->currentText().isEmpty() && cbDelayMoment->currentText().isEmpty()) {
        ShowInfo(QStringLiteral("Невозможно установить данное условие оплаты"));
        return;
    }
    UpdateTermControls();
    RefreshConditionText();
}

void TFPaymentConditions::cbDeliveryValueChange()
{
    VolumeOrShareChanged();
}

void TFPaymentConditions::nePrepaymentChange()
{
    // The two shares always make up 100 after an edit: typing 30 gives 70 deferred. Typing 100
    // gives 0, and ApplyEnabling then clears and disables the deferred term, so it must run after
    // this line.
    neDelay->setValue(100 - nePrepayment->value());
    ApplyEnabling();
    VolumeOrShareChanged();
}

void TFPaymentConditions::cbPrepaymentMomentChange()
{
    // The deferred list is rebuilt first, because the next call reads the moment chosen in it.
    FillDelayMoments();
    UpdateTermControls();
    RefreshConditionText();
}

void TFPaymentConditions::cbDelayMomentChange()
{
    UpdateTermControls();
    RefreshConditionText();
}

void TFPaymentConditions::TermChange()
{
    RefreshConditionText();
}

void TFPaymentConditions::btnSaveMouseEnter()
{
    // Takes the focus from the field being edited as soon as the pointer reaches the button, so
    // that field finishes its input before the click.
    btnSave->setFocus();
}

TPaymentInput TFPaymentConditions::Input() const
{
    const auto part = [](const ui::NumericEdit *share, const ui::NumericEdit *term,
                         const ui::DatePicker *date, const QComboBox *moment) {
        TPaymentPart p;
        p.Share = share->value();
        p.TermEnabled = term->isEnabled();
        // `isHidden` tells whether the control itself was hidden. `isVisible` would also be false
        // while the dialog is not on screen, and both the term and the date would then count as
        // not shown.
        p.TermShown = !term->isHidden();
        p.TermBlank = term->isBlank();
        p.Term = term->value();
        p.DateEnabled = date->isEnabled();
        p.DateShown = !date->isHidden();
        p.Date = date->dayCount();
        // The code is -1 when the part has no moment, as with an empty list.
        p.Moment = ChosenCode(moment);
        return p;
    };
    TPaymentInput in;
    in.Volume = ChosenCode(cbDeliveryValue);
    in.Prepayment = part(nePrepayment, nePrepaymentPeriod, dtpPrepaymentDate, cbPrepaymentMoment);
    in.Delay = part(neDelay, neDelayPeriod, dtpDelayDate, cbDelayMoment);
    in.Text = FText;
    return in;
}

void TFPaymentConditions::StoreValues()
{
    // Until this runs, FPayCondition still holds the terms of the last store or of the opening,
    // whatever the controls show.
    StorePaymentValues(Input(), FPayCondition);
}

QString TFPaymentConditions::RequestText()
{
    // Sends the stored terms, not the controls, so edits appear in the text only after StoreValues
    // has run.
    return FPaymentConditionsDataModule->GetPayConditionString(FPayCondition);
}

QString TFPaymentConditions::CheckValues() const
{
    // Reads the controls directly and changes nothing, so it can judge the input before
    // StoreValues writes it into the terms.
    return CheckPaymentValues(Input(), FSessionData.s_Date_Reg);
}
