#pragma once

#include "client/account/ZDMessageDataModule.h"
#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class StringGrid;
}

// The messages screen: every message the server delivers to the trader, writing a message of at
// most 400 characters to one trader, to everybody or to the broker, templates for roles 3 and 4,
// and the number of new messages posted to the main window (WM_NEW_MESSAGES). It refreshes on
// WM_REFRESH_DATA and posts WM_ERROR_STOP to the main window on a SOAP fault; its other
// failures end only its own handling.
class TMessageFrame : public TScreen
{
public:
    explicit TMessageFrame(QWidget *parent = nullptr);
    ~TMessageFrame() override;

    // Takes the trader header, the settings and the application identifier of the context.
    void InitialisationFrame(const TScreenContext &AContext) override;

    void GetAllTradersMsg(bool ARefreshLists);
    void GetMessages();
    void GetTemplates();

    void btnSendClick();
    void btnRefreshClick();
    void cbFirmsChange();
    void mMessageChange();
    void miCopyTextClick();
    void sgMessagesDblClick();
    void sgMessagesHeaderClick(int AColumn);
    void sgTradersHeaderClick(int AColumn);
    void sgTradersSelectCell(int ARow);

    QWidget *pnlBottom;
    QPlainTextEdit *mMessage;
    QPushButton *btnSend;
    QCheckBox *chbSendAll;
    QLabel *pnMessageSize;
    QWidget *pnlTraders;
    QLabel *pnlSelect;
    QWidget *pnFirm;
    QLabel *lblFirm;
    QComboBox *cbFirms;
    QPushButton *btnRefresh;
    ui::StringGrid *sgTraders;
    QWidget *pnlMessages;
    ui::StringGrid *sgMessages;
    QMenu *pmMessages;
    QAction *miCopyText;
    QMenu *pmTemplates;

    std::unique_ptr<TMessageDataModule> FMessageDataModule;
    std::int32_t FCurTrader = 0;
    int FOrderColMsg = -1;
    int FOrderColTr = -1;
    int FOrderDivisionMsg = 1;
    int FOrderDivisionTr = 1;
    QString FSoftwareID;
    TMessageBook FBook; // FRole, FTraders, FFirms, FMessages, FLastMessageID

protected:
    void WMRefreshData(qintptr wParam) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void DataModuleError(const std::exception &ErrorExc);
    void ArrangeByRole();
    void SetTraders(const QString &ATraders);
    void FillFirms();
    void ShowTraders();
    void SetMessages(const QString &AMessages);
    // Appends the messages the grid does not show yet; returns how many.
    int ShowMessages();
    void SendCurrentMessage();
    // After a send that failed, maybe after the server took it: the messages again, and no
    // further send until they have been read.
    void ResyncAfterFailedSend();
    // The message box and the send button as the role, a running send and a pending reading allow.
    void UpdateSendControls();
    void TemplateClick(QAction *AItem);
    void SelectTraderByName(const QString &AName);
    void Handle(const std::function<void()> &AHandler);

    bool FBusy = false;
    bool FSending = false;
    bool FResyncPending = false;
    unsigned FFaults = 0; // SOAP faults so far: a faulted reading answers "" like an empty one
};
