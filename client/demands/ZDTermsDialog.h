#pragma once

#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapErrors.h"
#include "platform/ui/MessageBox.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QPlainTextEdit;
class TAppSettings;
namespace ui {
class PanelButton;
}

// The error callback of the terms dialogs' data modules: it takes the SOAP fault of a wording
// request.
using TCallBackErrorProcedire = std::function<void(const std::exception &ErrorExc)>;

// What the payment-terms and the delivery-period data modules share: their own SOAP client of
// the trading server, built from the settings' address and transport values, and the one wording
// request.
class TTermsDataModule : public QObject
{
public:
    TTermsDataModule(QObject *AOwner, const TTraderHeader &AOwnSoapHeader,
                     const TAppSettings &AOwnAppSettings, TCallBackErrorProcedire ACallBackErrorProcedire);

    // Hands the header to HTTPRIODEPOSIT for its next call.
    void SendOwnSOAPHeader();

    soap::SoapClient HTTPRIODEPOSIT;
    const TTraderHeader &FOwnSoapHeader;
    const TAppSettings &FOwnAppSettings;
    TCallBackErrorProcedire FCallBackErrorProcedire;

protected:
    // Header, the call with `record` as its io record (the server's record is read back into
    // it), CheckError; the wording is the record's `text` as the server returns it. A SOAP fault
    // goes to the error callback and no further, and gives an empty wording; every other failure
    // propagates.
    template<class R>
    QString RequestText(bool (IPolevod::*op)(R &, QString &, std::int32_t &), R &record, QString R::*text)
    {
        try {
            FCaller.Request(op, record);
            return record.*text;
        } catch (const soap::SoapFault &e) {
            if (FCallBackErrorProcedire)
                FCallBackErrorProcedire(e);
            return QString();
        }
    }

private:
    TPolevodCaller FCaller{HTTPRIODEPOSIT, [this] { SendOwnSOAPHeader(); }};
};

// An entry of a terms dialog's drop-down list: the name shown and the code it stands for.
struct TCodeItem
{
    QString Text;
    std::int32_t Code = 0;

    bool operator==(const TCodeItem &) const = default;
};

// Whether a code of a reference list is `code`: a string that is no number matches nothing.
bool IsCode(const QString &text, std::int32_t code);

// Field `field` of every row of a reference list whose rows are `rowSize` consecutive strings.
QStringList RowFields(const QStringList &list, qsizetype rowSize, qsizetype field);

// "Необходимо заполнить поле "<name>"": the message of a field left empty.
QString FieldRequiredText(const QString &name);

// Fills a list box with `items` (code as the item's data) and chooses `chosen` (-1: none),
// without running its change handler.
void FillCodeBox(QComboBox *box, const QList<TCodeItem> &items, int chosen);
// The code of the chosen item; -1 when none is chosen.
std::int32_t ChosenCode(const QComboBox *box);
// Chooses the first item whose code is `code`, or none, without running the change handler.
void ChooseCode(QComboBox *box, std::int32_t code);

// The frame of both terms dialogs: a fixed-size window without border icons, kept on top and
// centred on its owner's window, the wording memo, the panels "Сохранить" and "Выход", and the
// wording and save steps around what each dialog stores and checks.
class TTermsDialog : public QDialog
{
public:
    // Any close but a save ends with this result; a save ends with 1.
    static constexpr int ResultSaved = 1;
    static constexpr int ResultClosed = 0;

    // The wording as the server gave it (what the memo shows).
    QString WordingText() const { return FText; }

    ui::PanelButton *btnSave;
    ui::PanelButton *btnClose;

protected:
    TTermsDialog(QWidget *AOwner, const QString &ACaption, QSize AClientSize);

    // Writes the controls into the dialog's copy.
    virtual void StoreValues() = 0;
    // Whether the copy can be worded at all; when not, the wording is emptied without a request.
    virtual bool CanRequestText() const { return true; }
    // The wording request with the copy (the data module's); a SOAP fault gives "".
    virtual QString RequestText() = 0;
    // The message of the first save check that fails, or empty.
    virtual QString CheckValues() const = 0;

    // Nothing while the values are being set; otherwise stores the controls and asks for the
    // wording once. Any failure of the request empties the wording before it goes on, so stale
    // text never stays beside new terms.
    void RefreshText();
    void SetText(const QString &text);
    // Checks; a failed check shows its message and the dialog stays open; otherwise stores the
    // values and closes with ResultSaved.
    void Save();
    // A SOAP fault of the wording request.
    void ShowServerError(const std::exception &ErrorExc);
    // The handler of the trader's input on a control: a failure goes to the application's
    // default error box and ends that handling.
    template<class D> std::function<void()> Reaction(void (D::*handler)())
    {
        return [this, handler] { ui::guarded([&] { (static_cast<D *>(this)->*handler)(); }); };
    }
    // Widens a list box so that the longest of `texts` (every name it may come to show) is shown
    // whole.
    static void FitListWidth(QComboBox *box, const QStringList &texts);
    // The designed size, grown where the controls need more room to show their texts whole (the
    // reference names and the system's font decide that), so that nothing is cut off.
    void FitSize();
    // The date the pickers start from: the computer's today.
    static double Today();
    // The dialogs' boxes: system-modal, information icon, caption "Zernodesk".
    static void ShowInfo(const QString &text);
    void keyPressEvent(QKeyEvent *event) override;

    QPlainTextEdit *FMemo = nullptr; // set by the dialog
    QSize FDesignSize;
    QWidget *FUpperPanel;
    bool FValuesSetted = true;
    QString FText;
};
