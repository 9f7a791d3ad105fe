/*
 * Builds the common window of the terms dialogs and drives their wording and save steps, with
 * helpers for coded list boxes and flat reference lists. A change by the trader leads through
 * RefreshText, which has the derived dialog store its controls, requests the wording from that
 * copy and shows it. Save checks first, then stores and closes. FValuesSetted holds back the
 * wording while a derived dialog loads its controls, and FMemo may stay null until that dialog
 * sets it.
 */
#include "client/demands/ZDTermsDialog.h"

#include "client/core/ZDAppSettings.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Formats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PanelButton.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>

// The header and settings are kept as references and must outlive the module. The address and
// transport are taken over once, here, so later changes to the settings do not reach the client.
TTermsDataModule::TTermsDataModule(QObject *AOwner, const TTraderHeader &AOwnSoapHeader,
                                   const TAppSettings &AOwnAppSettings,
                                   TCallBackErrorProcedire ACallBackErrorProcedire)
    : QObject(AOwner), FOwnSoapHeader(AOwnSoapHeader), FOwnAppSettings(AOwnAppSettings),
      FCallBackErrorProcedire(std::move(ACallBackErrorProcedire))
{
    HTTPRIODEPOSIT.url = AOwnAppSettings.FServerURL;
    HTTPRIODEPOSIT.transport = AOwnAppSettings.Transport();
}

void TTermsDataModule::SendOwnSOAPHeader()
{
    // Reads the referenced header at the time of the call, so changes made to it after
    // construction are sent too.
    SendTraderHeader(HTTPRIODEPOSIT, FOwnSoapHeader);
}

bool IsCode(const QString &text, std::int32_t code)
{
    int value = 0;
    // The value counts only after a successful parse; otherwise an empty string, leaving 0 in it,
    // could match code 0.
    return zd::TryStrToInt(text, value) && value == code;
}

QStringList RowFields(const QStringList &list, qsizetype rowSize, qsizetype field)
{
    QStringList out;
    // Needs a rowSize above 0 and a field below it; strings after the last whole row are ignored.
    for (qsizetype r = 0; r < list.size() / rowSize; ++r)
        out << list[r * rowSize + field];
    return out;
}

QString FieldRequiredText(const QString &name)
{
    return QStringLiteral("Необходимо заполнить поле \"%1\"").arg(name);
}

void FillCodeBox(QComboBox *box, const QList<TCodeItem> &items, int chosen)
{
    // Blocks signals until the function returns: clearing, adding the first item and choosing
    // would each be able to run the change handler.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const TCodeItem &item : items)
        box->addItem(item.Text, item.Code);
    // Set explicitly even for -1, because Qt selects the first item added to an empty box. An
    // index past the end also leaves nothing chosen.
    box->setCurrentIndex(chosen < box->count() ? chosen : -1);
}

std::int32_t ChosenCode(const QComboBox *box)
{
    const int i = box->currentIndex();
    return i < 0 ? -1 : box->itemData(i).toInt();
}

void ChooseCode(QComboBox *box, std::int32_t code)
{
    const QSignalBlocker quiet(box);
    int at = -1;
    // Stops at the first match, so with repeated codes the earlier item wins; without a match -1
    // clears the choice.
    for (int i = 0; i < box->count() && at < 0; ++i) {
        if (box->itemData(i).toInt() == code)
            at = i;
    }
    box->setCurrentIndex(at);
}

TTermsDialog::TTermsDialog(QWidget *AOwner, const QString &ACaption, QSize AClientSize) : QDialog(AOwner)
{
    setWindowTitle(ACaption);
    // No border icons, on top of the other windows; centred on the owner's window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // Kept apart from the window's size because FitSize uses it as the lower bound.
    FDesignSize = AClientSize;
    setFixedSize(AClientSize);

    FUpperPanel = new QWidget(this);
    FUpperPanel->setObjectName(QStringLiteral("pUpper"));
    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pBottom"));
    bottom->setFrameStyle(QFrame::Panel | QFrame::Raised);
    btnSave = new ui::PanelButton(QStringLiteral("Сохранить"), bottom);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new ui::PanelButton(QStringLiteral("Выход"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (ui::PanelButton *b : {btnSave, btnClose})
        b->setFixedSize(96, 26);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(6, 4, 6, 4);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    // The stretch gives the upper panel all spare height, while the button strip keeps its own.
    // Derived dialogs place their controls in this panel.
    all->addWidget(FUpperPanel, 1);
    all->addWidget(bottom);

    // Save calls virtual steps that may raise; guarded keeps the exception from passing through
    // Qt's signal delivery.
    connect(btnSave, &ui::PanelButton::clicked, this, [this] { ui::guarded([this] { Save(); }); });
    connect(btnClose, &ui::PanelButton::clicked, this, [this] { done(ResultClosed); });
}

void TTermsDialog::SetText(const QString &text)
{
    FText = text;
    if (FMemo)
        FMemo->setPlainText(text);
}

void TTermsDialog::RefreshText()
{
    if (!FValuesSetted)
        return;
    if (!CanRequestText()) {
        // Emptied before storing, so a StoreValues that reads the wording stores an empty one and
        // not the text of earlier terms.
        SetText(QString());
        StoreValues();
        return;
    }
    // Must precede the request, which is made with the stored copy and not with the controls.
    StoreValues();
    try {
        SetText(RequestText());
    } catch (...) {
        // Reached by failures other than a SOAP fault, which RequestText turns into an empty
        // wording. The rethrow leaves reporting to the caller.
        SetText(QString());
        throw;
    }
}

void TTermsDialog::Save()
{
    const QString message = CheckValues();
    if (!message.isEmpty()) {
        ShowInfo(message);
        return;
    }
    // Comes after the checks, so a refused save writes nothing into the copy.
    StoreValues();
    done(ResultSaved);
}

void TTermsDialog::ShowServerError(const std::exception &ErrorExc)
{
    // The platform's exceptions carry a QString message; for others the bytes of what() are read
    // as UTF-8.
    const auto *z = dynamic_cast<const zd::Exception *>(&ErrorExc);
    ShowInfo(z ? z->message() : QString::fromUtf8(ErrorExc.what()));
}

void TTermsDialog::FitListWidth(QComboBox *box, const QStringList &texts)
{
    const QFontMetrics metrics = box->fontMetrics();
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    // The box's own margin beside its text, as it measures its contents itself.
    const QSize text(widest + metrics.horizontalAdvance(QLatin1Char('x')), metrics.height());
    // The style adds the frame and the arrow to the text's size. Taking the larger width below
    // means repeated calls can widen the box but not narrow it.
    const int need = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width();
    box->setMinimumWidth(std::max(box->minimumWidth(), need));
}

void TTermsDialog::FitSize()
{
    // Recomputes the layout first, so that the minimum size covers controls added since. A 400x300
    // design with a 420x280 minimum becomes 420x300.
    layout()->activate();
    setFixedSize(FDesignSize.expandedTo(layout()->minimumSize()));
}

double TTermsDialog::Today()
{
    return zd::dayCountFromDate(zd::Clock::instance().currentLocal().date());
}

void TTermsDialog::ShowInfo(const QString &text)
{
    ui::MessageRequest r;
    r.text = text;
    r.caption = QStringLiteral("Zernodesk");
    r.icon = ui::Icon::Information;
    r.buttons = ui::Buttons::Ok;
    r.systemModal = true;
    ui::messageBoxes().show(r);
}

void TTermsDialog::keyPressEvent(QKeyEvent *event)
{
    // The panels are no buttons: neither Esc nor Enter closes the dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting also stops the key from travelling on to the parent widget; QDialog would
        // otherwise reject on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
