/*
 * Lets the trader compose a delivery period from a method, a term that depends on the method, and
 * up to two dates, and shows its wording. Choices run one way: the method decides whether the
 * start date shows and which terms are offered, and the term decides whether the end date shows.
 * Input() gathers the controls into one value, from which StoreValues fills FDelivPeriod and
 * CheckValues judges the entries. The same reactions serve the trader's changes and the initial
 * filling in SetValues, and FValuesSetted tells the two apart.
 */
#include "client/demands/ZDDeliveryPeriod.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

TFDeliveryPeriod *FDeliveryPeriod = nullptr;

// The period is edited as a copy, but the session is held by reference and has to outlive the
// dialog.
TFDeliveryPeriod::TFDeliveryPeriod(QWidget *AOwner, const TTraderHeader &ASoapHeader,
                                   const TAppSettings &AAppSettings, const TSessionData &ASessionData,
                                   const QStringList &AMethods, const QStringList &ATerms,
                                   const TDeliveryPeriod &ADelivPeriod)
    : TTermsDialog(AOwner, QStringLiteral("Срок поставки"), QSize(615, 177)), FSessionData(ASessionData),
      FDelivPeriod(ADelivPeriod), FLists(AMethods, ATerms)
{
    setObjectName(QStringLiteral("FDeliveryPeriod"));
    FDeliveryPeriodDataModule = new TDeliveryPeriodDataModule(
        this, ASoapHeader, AAppSettings, [this](const std::exception &e) { ShowServerError(e); });
    BuildControls();
    // Both widths are fitted before the boxes are filled. TermNames takes no method, so the term
    // box does not change width when another method brings other terms.
    FitListWidth(cbDeliveryMethod, FLists.MethodNames());
    FitListWidth(cbDeliveryTerm, FLists.TermNames());
    FitSize();
    try {
        FillDeliveryMethods();
        SetValues();
    } catch (const std::exception &) {
        // The dialog opens with what was set; the trader's next change works as usual.
    }
    // Covers a throw from FillDeliveryMethods, after which SetValues never ran to raise the flag.
    FValuesSetted = true;
}

TFDeliveryPeriod::~TFDeliveryPeriod()
{
    // The global is cleared only if it points to this dialog, so destroying another instance
    // leaves it intact.
    if (FDeliveryPeriod == this)
        FDeliveryPeriod = nullptr;
}

void TFDeliveryPeriod::BuildControls()
{
    QWidget *upper = FUpperPanel;
    const auto label = [upper](const char *name, const QString &text) {
        auto *l = new QLabel(text, upper);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto list = [upper](const char *name) {
        auto *box = new QComboBox(upper);
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(150);
        return box;
    };
    const auto picker = [upper](const char *name) {
        auto *date = new ui::DatePicker(upper);
        date->setObjectName(QLatin1String(name));
        date->setKeyboardInput(false); // dates come from the calendar only
        date->setFixedWidth(112);
        date->hide();
        return date;
    };
    lblDeliveryMethod = label("lblDeliveryMethod", QStringLiteral("Начало поставки:"));
    cbDeliveryMethod = list("cbDeliveryMethod");
    lblDeliveryDateFrom = label("lblDeliveryDateFrom", QStringLiteral("Дата начала поставки:"));
    lblDeliveryDateFrom->hide();
    dtpDeliveryDateFrom = picker("dtpDeliveryDateFrom");
    lblDeliveryTerm = label("lblDeliveryTerm", QStringLiteral("Срок поставки:"));
    cbDeliveryTerm = list("cbDeliveryTerm");
    lblDeliveryDateTo = label("lblDeliveryDateTo", QStringLiteral("Дата окончания поставки:"));
    lblDeliveryDateTo->hide();
    // Shown as "dd.MM.yyyy" like the start date: a three-letter year pattern shows the full year.
    dtpDeliveryDateTo = picker("dtpDeliveryDateTo");
    mDeliveryPeriod = new QPlainTextEdit(upper);
    mDeliveryPeriod->setObjectName(QStringLiteral("mDeliveryPeriod"));
    mDeliveryPeriod->setReadOnly(true);
    mDeliveryPeriod->setEnabled(false);
    // FMemo comes from the base dialog, so this must be set before anything refreshes the text.
    FMemo = mDeliveryPeriod;

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(lblDeliveryMethod, 0, 0);
    grid->addWidget(cbDeliveryMethod, 0, 1);
    grid->addWidget(lblDeliveryDateFrom, 0, 2, Qt::AlignRight);
    grid->addWidget(dtpDeliveryDateFrom, 0, 3);
    grid->addWidget(lblDeliveryTerm, 1, 0);
    grid->addWidget(cbDeliveryTerm, 1, 1);
    grid->addWidget(lblDeliveryDateTo, 1, 2, Qt::AlignRight);
    grid->addWidget(dtpDeliveryDateTo, 1, 3);
    // The date labels and pickers keep their place while hidden, so the lists never jump.
    grid->setColumnStretch(1, 1);
    // The wider of the two labels sets the column. Size hints are used because the labels are
    // hidden and not laid out yet.
    grid->setColumnMinimumWidth(
        2, std::max(lblDeliveryDateFrom->sizeHint().width(), lblDeliveryDateTo->sizeHint().width()));
    grid->setColumnMinimumWidth(3, dtpDeliveryDateTo->width());
    auto *column = new QVBoxLayout(upper);
    column->setContentsMargins(6, 8, 6, 6);
    column->setSpacing(6);
    column->addLayout(grid);
    column->addWidget(mDeliveryPeriod, 1);

    // currentIndexChanged and dateChanged also fire when code changes the value, so code that
    // fills these controls has to reckon with the reactions.
    connect(cbDeliveryMethod, &QComboBox::currentIndexChanged, this,
            Reaction(&TFDeliveryPeriod::cbDeliveryMethodChange));
    connect(cbDeliveryTerm, &QComboBox::currentIndexChanged, this,
            Reaction(&TFDeliveryPeriod::cbDeliveryTermChange));
    for (ui::DatePicker *date : {dtpDeliveryDateFrom, dtpDeliveryDateTo})
        connect(date, &QDateEdit::dateChanged, this, Reaction(&TFDeliveryPeriod::DateChange));
}

void TFDeliveryPeriod::FillDeliveryMethods()
{
    FillCodeBox(cbDeliveryMethod, FLists.Methods(), -1);
    // Today is the starting date of both pickers and stays where the period brings no date of its
    // own. The signals are blocked so that this does not count as a date change.
    for (ui::DatePicker *date : {dtpDeliveryDateFrom, dtpDeliveryDateTo}) {
        const QSignalBlocker quiet(date);
        date->setDayCount(Today());
    }
}

void TFDeliveryPeriod::SetValues()
{
    // The flag is down because MethodChosen and TermChosen refresh the text while the saved term
    // and dates are still to be read from FDelivPeriod. A StoreValues in between would overwrite
    // them with what the controls hold.
    FValuesSetted = false;
    const auto set = [this] {
        ChooseCode(cbDeliveryMethod, FDelivPeriod.p_DELIVERY_METHOD);
        if (!MethodChosen())
            return;
        // The term has to follow MethodChosen, which refills the term box for the method and would
        // discard an earlier choice.
        ChooseCode(cbDeliveryTerm, FDelivPeriod.p_STAT_TERM);
        if (!TermChosen())
            return;
        const QSignalBlocker quietFrom(dtpDeliveryDateFrom);
        const QSignalBlocker quietTo(dtpDeliveryDateTo);
        // A day count of 0 means no date. With a begin of 0 and an end of 45000, the start picker
        // stays at today and the end picker moves to day 45000.
        if (FDelivPeriod.p_DELIVERY_DATE_BEGIN > 0)
            dtpDeliveryDateFrom->setDayCount(FDelivPeriod.p_DELIVERY_DATE_BEGIN);
        if (FDelivPeriod.p_DELIVERY_DATE_END > 0)
            dtpDeliveryDateTo->setDayCount(FDelivPeriod.p_DELIVERY_DATE_END);
        // Raised before the refresh, so this one runs with the complete set of values and the flag
        // up, unlike those made inside the reactions above.
        FValuesSetted = true;
        RefreshPeriodText();
    };
    try {
        set();
    } catch (...) {
        // A failure must not leave the flag down, or the dialog would stay in its filling state.
        FValuesSetted = true;
        throw;
    }
    FValuesSetted = true;
}

void TFDeliveryPeriod::SetDateFromShown(bool shown)
{
    lblDeliveryDateFrom->setVisible(shown);
    dtpDeliveryDateFrom->setVisible(shown);
}

void TFDeliveryPeriod::SetDateToShown(bool shown)
{
    lblDeliveryDateTo->setVisible(shown);
    dtpDeliveryDateTo->setVisible(shown);
}

bool TFDeliveryPeriod::MethodChosen()
{
    // An empty method list counts as handled, so SetValues goes on to the term and the dates. An
    // unchosen item in a filled list returns false and stops it.
    if (cbDeliveryMethod->count() == 0) {
        SetDateFromShown(false);
        return true;
    }
    const std::int32_t method = ChosenCode(cbDeliveryMethod);
    if (cbDeliveryMethod->currentIndex() < 0)
        return false;
    SetDateFromShown(FLists.IsDateFromShown(method));
    // The terms are refilled before the text is refreshed, so the wording does not combine the new
    // method with a term of the old one.
    FillDeliveryTerms();
    RefreshPeriodText();
    return true;
}

void TFDeliveryPeriod::FillDeliveryTerms()
{
    const QList<TCodeItem> items = FLists.Terms(ChosenCode(cbDeliveryMethod));
    FillCodeBox(cbDeliveryTerm, items, items.isEmpty() ? -1 : 0);
    // The end date is set here as well, since the new list may start with a term of the other
    // kind. With no terms there is no code to look up and the date is hidden.
    SetDateToShown(!items.isEmpty() && FLists.IsDateToShown(ChosenCode(cbDeliveryTerm)));
}

bool TFDeliveryPeriod::TermChosen()
{
    if (cbDeliveryTerm->count() == 0) {
        SetDateToShown(false);
        return true;
    }
    if (cbDeliveryTerm->currentIndex() < 0)
        return false;
    SetDateToShown(FLists.IsDateToShown(ChosenCode(cbDeliveryTerm)));
    RefreshPeriodText();
    return true;
}

void TFDeliveryPeriod::cbDeliveryMethodChange()
{
    MethodChosen();
}

void TFDeliveryPeriod::cbDeliveryTermChange()
{
    TermChosen();
}

void TFDeliveryPeriod::DateChange()
{
    RefreshPeriodText();
}

TDeliveryInput TFDeliveryPeriod::Input() const
{
    TDeliveryInput in;
    in.MethodText = cbDeliveryMethod->currentText();
    in.Method = ChosenCode(cbDeliveryMethod);
    in.TermText = cbDeliveryTerm->currentText();
    in.Term = ChosenCode(cbDeliveryTerm);
    // isHidden() reports what SetDateFromShown set. isVisible() would be false for both pickers
    // until the dialog itself is on screen, and SetValues runs before that.
    in.DateFromShown = !dtpDeliveryDateFrom->isHidden();
    in.DateFrom = dtpDeliveryDateFrom->dayCount();
    in.DateToShown = !dtpDeliveryDateTo->isHidden();
    in.DateTo = dtpDeliveryDateTo->dayCount();
    in.Text = FText;
    in.MethodCaption = lblDeliveryMethod->text();
    in.TermCaption = lblDeliveryTerm->text();
    return in;
}

void TFDeliveryPeriod::StoreValues()
{
    StoreDeliveryValues(Input(), FDelivPeriod);
}

bool TFDeliveryPeriod::CanRequestText() const
{
    // A method without terms has no term to word.
    return cbDeliveryTerm->currentIndex() >= 0;
}

QString TFDeliveryPeriod::RequestText()
{
    // The request is made from FDelivPeriod, not from the controls, so StoreValues has to run
    // first for the wording to match what is shown.
    return FDeliveryPeriodDataModule->GetDeliveryPeriodString(FDelivPeriod);
}

QString TFDeliveryPeriod::CheckValues() const
{
    // Checks the controls' current state against the session's s_Date_Reg and leaves FDelivPeriod
    // untouched.
    return CheckDeliveryValues(Input(), FSessionData.s_Date_Reg);
}
