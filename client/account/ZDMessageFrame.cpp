/*
 * Runs the messages screen: it builds the widgets, reads traders and messages through its data
 * module into FBook, and fills the two grids from there. InitialisationFrame must run before
 * anything that needs the server, because it creates the data module and sets the role that
 * decides the layout. Traders are read before messages, since messages are shown with traders'
 * names. A send disables the controls, then reads the messages again; after a failed send the
 * button stays disabled until such a reading succeeds. FCurTrader holds the chosen recipient by
 * ID, independently of the rows shown.
 */
#include "client/account/ZDMessageFrame.h"

#include "client/account/ZDAccountWidgets.h"
#include "client/core/ZDConst.h"
#include "platform/soap/TextTable.h"
#include "platform/ui/SendGuard.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A filter value as well as a caption: ShowTraders passes the selected text of cbFirms to the book
// as it is.
const QString kAllFirms = QStringLiteral("ВСЕ");

// The first image of the traders' state list: a small green mark.
QPixmap traderStateImage()
{
    // The circle spans 1.5 to 10.5 of the 12 pixels, which leaves room for its outline and the
    // smoothed edge.
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(30, 110, 40));
    g.setBrush(QColor(70, 170, 80));
    g.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return p;
}

// A key that would type a character (Enter and Tab included); deletions and shortcuts are none.
bool typesCharacter(const QKeyEvent *k)
{
    // Shift is not in the mask, so capital letters still count as typing.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = k->text();
    if (t.isEmpty())
        return false;
    const QChar c = t.front();
    // Enter and Tab are control characters too, so they are named before the category test.
    // Backspace and Delete, when they carry text, carry control characters and end up as false.
    return c == u'\r' || c == u'\n' || c == u'\t' || (!c.isNull() && c.category() != QChar::Other_Control);
}

} // namespace

// Builds and connects the widgets without asking the server for anything. Role-dependent widths,
// captions and visibility come later, from ArrangeByRole.
TMessageFrame::TMessageFrame(QWidget *parent) : TScreen(parent)
{
    setObjectName(QStringLiteral("MessageFrame"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    auto *top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    pnlMessages = new QWidget(this);
    pnlMessages->setObjectName(QStringLiteral("pnlMessages"));
    auto *messages = new QVBoxLayout(pnlMessages);
    messages->setContentsMargins(0, 0, 0, 0);
    sgMessages = new ui::StringGrid(4, pnlMessages);
    sgMessages->setObjectName(QStringLiteral("sgMessages"));
    sgMessages->setHeaderColor(7592185);
    for (int c = 0; c < 4; ++c)
        sgMessages->setHeaderLook(c, {Qt::AlignCenter, false});
    for (int c : {0, 1, 3})
        sgMessages->setCellLook(c, {Qt::AlignLeft | Qt::AlignTop, true});
    sgMessages->setCellLook(2, {Qt::AlignHCenter | Qt::AlignTop, true});
    sgMessages->horizontalHeader()->setStretchLastSection(true);
    sgMessages->setContextMenuPolicy(Qt::CustomContextMenu);
    messages->addWidget(sgMessages);
    pmMessages = new QMenu(this);
    pmMessages->setObjectName(QStringLiteral("pmMessages"));
    miCopyText = pmMessages->addAction(QStringLiteral("Скопировать текст сообщения"));
    miCopyText->setObjectName(QStringLiteral("miCopyText"));
    top->addWidget(pnlMessages, 1);

    pnlTraders = new QWidget(this);
    pnlTraders->setObjectName(QStringLiteral("pnlTraders"));
    pnlTraders->setFixedWidth(400);
    auto *traders = new QVBoxLayout(pnlTraders);
    traders->setContentsMargins(0, 0, 0, 0);
    traders->setSpacing(2);
    pnlSelect = new QLabel(QStringLiteral("Выбор Трейдера"), pnlTraders);
    pnlSelect->setObjectName(QStringLiteral("pnlSelect"));
    pnlSelect->setAlignment(Qt::AlignCenter);
    pnlSelect->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlSelect->setMinimumHeight(24);
    QFont bold = pnlSelect->font();
    bold.setBold(true);
    pnlSelect->setFont(bold);
    pnFirm = new QWidget(pnlTraders);
    pnFirm->setObjectName(QStringLiteral("pnFirm"));
    auto *firm = new QHBoxLayout(pnFirm);
    firm->setContentsMargins(4, 2, 4, 2);
    lblFirm = new QLabel(QStringLiteral("Фирма:"), pnFirm);
    lblFirm->setObjectName(QStringLiteral("lblFirm"));
    cbFirms = new QComboBox(pnFirm);
    cbFirms->setObjectName(QStringLiteral("cbFirms"));
    cbFirms->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbFirms->setMinimumContentsLength(10);
    btnRefresh = NewPanelButton(pnFirm, "btnRefresh", QStringLiteral("Обновить"), false);
    btnRefresh->setMinimumWidth(btnRefresh->fontMetrics().horizontalAdvance(btnRefresh->text()) + 24);
    firm->addWidget(lblFirm);
    firm->addWidget(cbFirms, 1);
    firm->addWidget(btnRefresh);
    sgTraders = new ui::StringGrid(3, pnlTraders);
    sgTraders->setObjectName(QStringLiteral("sgTraders"));
    sgTraders->setHeaderColor(7592185);
    for (int c = 0; c < 3; ++c) {
        sgTraders->setHeaderLook(c, {Qt::AlignCenter, false});
        sgTraders->setCellLook(c, {Qt::AlignLeft | Qt::AlignVCenter, false, true, 2});
    }
    sgTraders->setColumnPixmap(0, traderStateImage());
    sgTraders->horizontalHeader()->setStretchLastSection(true);
    traders->addWidget(pnlSelect);
    traders->addWidget(pnFirm);
    traders->addWidget(sgTraders, 1);
    top->addWidget(pnlTraders);
    root->addLayout(top, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(96);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(2, 2, 2, 2);
    mMessage = new QPlainTextEdit(pnlBottom);
    mMessage->setObjectName(QStringLiteral("mMessage"));
    mMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sits on the edit itself, which receives the key presses; the viewport does not.
    mMessage->installEventFilter(this);
    bottom->addWidget(mMessage, 1);
    auto *side = new QVBoxLayout();
    side->setSpacing(4);
    btnSend = NewPanelButton(pnlBottom, "btnSend", QStringLiteral("Отправить"), false);
    btnSend->setMinimumSize(130, 32);
    chbSendAll = new QCheckBox(QStringLiteral("Отправить всем"), pnlBottom);
    chbSendAll->setObjectName(QStringLiteral("chbSendAll"));
    pnMessageSize = new QLabel(QStringLiteral("0/400"), pnlBottom);
    pnMessageSize->setObjectName(QStringLiteral("pnMessageSize"));
    pnMessageSize->setAlignment(Qt::AlignCenter);
    pnMessageSize->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    side->addWidget(btnSend);
    side->addWidget(chbSendAll);
    side->addWidget(pnMessageSize);
    side->addStretch(1);
    bottom->addLayout(side);
    root->addWidget(pnlBottom);

    pmTemplates = new QMenu(this);
    pmTemplates->setObjectName(QStringLiteral("pmTemplates"));

    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(cbFirms, &QComboBox::currentIndexChanged, this, [this] { cbFirmsChange(); });
    connect(mMessage, &QPlainTextEdit::textChanged, this, [this] { mMessageChange(); });
    connect(miCopyText, &QAction::triggered, this, [this] { miCopyTextClick(); });
    connect(pmTemplates, &QMenu::triggered, this, [this](QAction *a) { TemplateClick(a); });
    connect(sgMessages, &QTableWidget::cellDoubleClicked, this, [this] { sgMessagesDblClick(); });
    connect(sgMessages->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { sgMessagesHeaderClick(c); });
    connect(sgTraders->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { sgTradersHeaderClick(c); });
    connect(sgTraders, &QTableWidget::currentCellChanged, this,
            [this](int row) { sgTradersSelectCell(row); });
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport; mapping through the grid would ignore the header's height.
    connect(sgMessages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmMessages->popup(sgMessages->viewport()->mapToGlobal(at)); });
    connect(mMessage, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QPoint global = mMessage->mapToGlobal(at);
        // Where the traders are shown, the templates take the place of the standard menu, and with
        // no templates no menu opens at all.
        if (MessageLayoutOfRole(FBook.FRole).TradersShown) {
            if (!pmTemplates->isEmpty())
                pmTemplates->popup(global);
            return;
        }
        QMenu *standard = mMessage->createStandardContextMenu();
        // A new standard menu is created for each request, so it has to delete itself when closed
        // or they would pile up until the screen is destroyed.
        standard->setAttribute(Qt::WA_DeleteOnClose);
        standard->popup(global);
    });
}

TMessageFrame::~TMessageFrame() = default;

void TMessageFrame::InitialisationFrame(const TScreenContext &AContext)
{
    // The role comes first because the steps below choose their work by it. The last message ID of
    // 0 makes the first reading start from the beginning.
    FBook.FRole = AContext.SOAPHeader->Role;
    FBook.FLastMessageID = 0;
    FOrderColMsg = FOrderColTr = -1;
    FOrderDivisionMsg = FOrderDivisionTr = 1;
    FSoftwareID = AContext.SoftwareID;
    // The callback keeps a pointer to this frame, which is sound because the frame owns the
    // module.
    FMessageDataModule = std::make_unique<TMessageDataModule>(
        *AContext.SOAPHeader, *AContext.AppSettings, [this](const std::exception &e) { DataModuleError(e); });
    // The order matters: the layout is in place before the grids are filled, and the traders are
    // known before messages are matched to them. An exception in one step skips the steps after
    // it.
    Handle([this] {
        if (RoleHasTemplates(FBook.FRole))
            GetTemplates();
        ArrangeByRole();
        GetAllTradersMsg(true);
        GetMessages();
    });
}

void TMessageFrame::DataModuleError(const std::exception &)
{
    // GetMessages compares this count before and after its request. Only equality matters, so
    // wrapping round to 0 does no harm.
    ++FFaults;
    ui::postMessage(window(), WM_ERROR_STOP);
}

void TMessageFrame::WMRefreshData(qintptr)
{
    Handle([this] {
        GetAllTradersMsg(false);
        GetMessages();
    });
}

bool TMessageFrame::eventFilter(QObject *watched, QEvent *event)
{
    // At the limit a typed character is dropped; deletions always work.
    if (watched == mMessage && event->type() == QEvent::KeyPress &&
        mMessage->toPlainText().size() >= kMaxMessageLength &&
        typesCharacter(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TMessageFrame::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A resize can come before InitialisationFrame, when the role is not yet set; the existing
    // data module is the sign that it is.
    if (FMessageDataModule)
        ArrangeByRole();
}

void TMessageFrame::Handle(const std::function<void()> &AHandler)
{
    // The handlers here that talk to the server all pass the same FBusy. Changing the firm or
    // double-clicking a message works on data already held and does not go through here.
    RunScreenHandler(FBusy, AHandler);
}

void TMessageFrame::ArrangeByRole()
{
    const TMessageLayout layout = MessageLayoutOfRole(FBook.FRole);
    if (layout.TradersShown) {
        pnlTraders->setFixedWidth(400);
        chbSendAll->show();
        sgTraders->setHeaderTexts({QString(), QStringLiteral("ID"), QStringLiteral("ФИО Трейдера")});
        sgTraders->setColumnWidth(0, 20);
        sgTraders->setColumnWidth(1, 40);
    } else {
        // The pane is narrowed to nothing but not hidden, while the check box really is hidden:
        // SendCurrentMessage reads that hidden state to learn whether sending to everybody is on
        // offer.
        pnlTraders->setFixedWidth(0);
        chbSendAll->hide();
    }
    // This method also runs on every resize, so the controls are worked out from the current
    // flags; a resize during a send leaves them disabled.
    UpdateSendControls();
    sgMessages->setHeaderTexts({QStringLiteral("От кого"), QStringLiteral("Кому"), QStringLiteral("Время"),
                                QStringLiteral("Сообщение")});
    sgMessages->setColumnWidth(0, 170);
    sgMessages->setColumnWidth(1, 170);
    sgMessages->setColumnWidth(2, 60);
}

void TMessageFrame::UpdateSendControls()
{
    const bool allowed = MessageLayoutOfRole(FBook.FRole).SendEnabled;
    mMessage->setEnabled(allowed && !FSending);
    // Only the button waits for a pending reading. After a failed send the trader can already edit
    // the text but cannot send it yet.
    btnSend->setEnabled(allowed && !FSending && !FResyncPending);
}

void TMessageFrame::GetTemplates()
{
    // A filled menu marks the templates as loaded. An empty or faulted answer leaves it empty, so
    // a later call asks again.
    if (!pmTemplates->isEmpty())
        return;
    const soap::TextTable t(FMessageDataModule->GetMessageTempl(FSoftwareID));
    for (int i = 0; i < t.rowCount(); ++i) {
        const QString caption = t.fieldString(i, 0);
        // A single ampersand in a menu caption marks a shortcut letter, so it is doubled for
        // display. "A & B" becomes "A && B" in the caption, while the item's data keeps "A & B"
        // for the message.
        QAction *a = pmTemplates->addAction(QString(caption).replace(u'&', QStringLiteral("&&")));
        a->setObjectName(QStringLiteral("miTemplate") + QString::number(i));
        a->setData(caption);
    }
}

void TMessageFrame::TemplateClick(QAction *AItem)
{
    // Replaces whatever was typed; the text change also updates the character counter.
    mMessage->setPlainText(AItem->data().toString());
    chbSendAll->setChecked(true);
}

void TMessageFrame::GetAllTradersMsg(bool ARefreshLists)
{
    // The request is made even when its answer will not be used. With false, as in a periodic
    // refresh, the lists are replaced only if there are no traders yet, which keeps the selected
    // firm.
    const QString answer = FMessageDataModule->GetAllTraders();
    if (ARefreshLists || FBook.FTraders.empty())
        SetTraders(answer);
}

void TMessageFrame::SetTraders(const QString &ATraders)
{
    // The book is filled first, then the firms from it, and the traders last, because ShowTraders
    // filters by the firm that FillFirms has just selected.
    FBook.SetTraders(ATraders);
    FillFirms();
    ShowTraders();
}

void TMessageFrame::FillFirms()
{
    // Without the blocker, clearing and refilling would call cbFirmsChange and show the traders
    // against a half-filled list. The caller shows them once afterwards.
    const QSignalBlocker quiet(cbFirms);
    cbFirms->clear();
    cbFirms->addItem(kAllFirms);
    cbFirms->addItems(FBook.FFirms);
    cbFirms->setCurrentIndex(0);
}

void TMessageFrame::ShowTraders()
{
    const std::vector<const TMessageTrader *> shown = FBook.TradersOfFirm(cbFirms->currentText());
    // Rebuilding the rows moves the current cell. Unblocked, that would reach sgTradersSelectCell
    // and could change the recipient without a click.
    const QSignalBlocker quiet(sgTraders);
    sgTraders->clearContents();
    sgTraders->setRowCount(int(shown.size()));
    int current = -1;
    for (int r = 0; r < int(shown.size()); ++r) {
        sgTraders->setCell(r, 0, QString());
        sgTraders->setCell(r, 1, shown[size_t(r)]->ID);
        sgTraders->setCell(r, 2, shown[size_t(r)]->FullName);
        // The grid holds IDs as text, so the number is converted: 17 matches "17". If the selected
        // firm has no such trader, current stays -1 and FCurTrader still keeps 17.
        if (current < 0 && FCurTrader != 0 && shown[size_t(r)]->ID == QString::number(FCurTrader))
            current = r;
    }
    // The chosen recipient stays marked when the list shows it.
    sgTraders->selectDataRow(current);
}

void TMessageFrame::GetMessages()
{
    // Since a fault also answers with an empty string, the count is what proves a good reading. If
    // it was 2 and is 3 after the request, the reading failed and sending stays blocked.
    const unsigned faults = FFaults;
    const QString answer = FMessageDataModule->ReceiveMessage(std::int32_t(FBook.FLastMessageID));
    if (FResyncPending && FFaults == faults) {
        FResyncPending = false;
        UpdateSendControls();
    }
    SetMessages(answer);
    const int arrived = ShowMessages();
    // Posted after every reading that gets this far, with 0 when nothing new arrived.
    ui::postMessage(window(), WM_NEW_MESSAGES, arrived);
}

void TMessageFrame::SetMessages(const QString &AMessages)
{
    const soap::TextTable t(AMessages);
    if (t.rowCount() == 0)
        return;
    if (!FBook.ParseMessages(t, false)) {
        // A message names a trader the list does not know: the list once more, then whoever is
        // still unknown is shown by number.
        GetAllTradersMsg(true);
        // The table already received is parsed again, so the messages are not requested a second
        // time.
        FBook.ParseMessages(t, true);
    }
}

int TMessageFrame::ShowMessages()
{
    // Messages are only appended here, so the row count tells how many are already shown. With 5
    // rows and 8 messages, rows 5 to 7 are filled, row 7 is selected and 3 is returned.
    const int shown = sgMessages->rowCount();
    const int total = int(FBook.FMessages.size());
    if (total <= shown)
        return 0;
    const QSignalBlocker quiet(sgMessages);
    sgMessages->setRowCount(total);
    for (int r = shown; r < total; ++r) {
        const TMessageRecord &m = FBook.FMessages[size_t(r)];
        sgMessages->setCell(r, 0, m.Sender);
        sgMessages->setCell(r, 1, m.Recipient);
        sgMessages->setCell(r, 2, m.Time);
        sgMessages->setCell(r, 3, m.Text);
        // Kept with the row for sgMessagesDblClick, which reads it to find whom to answer.
        sgMessages->setRowData(r, m.ReplyID);
    }
    sgMessages->selectDataRow(total - 1);
    return total - shown;
}

void TMessageFrame::SendCurrentMessage()
{
    const QString text = PrepareMessageText(mMessage->toPlainText());
    // The test is isHidden, not isVisible: a check box inside a screen that is not on display is
    // invisible too, yet has not been hidden by the role.
    const std::int32_t to = MessageRecipient(!chbSendAll->isHidden(), chbSendAll->isChecked(), FCurTrader);
    std::int32_t id = 0;

    // Disabling the edit takes the keyboard focus away, so whether it had it must be noted before
    // UpdateSendControls.
    const bool typing = mMessage->hasFocus();
    FSending = true;
    UpdateSendControls();
    // Runs on every way out, exceptions included, and only after the reading that follows the
    // send. The button still stays disabled if that left FResyncPending set.
    const auto sent = qScopeGuard([this, typing] {
        FSending = false;
        UpdateSendControls();
        if (typing && mMessage->isEnabled())
            mMessage->setFocus();
    });
    // Let go before the controls come back: clicks made during the send meet a disabled button
    // and are swallowed.
    const ui::SendGuard guard;
    bool taken = false;
    try {
        taken = FMessageDataModule->SendMessage(to, text, id);
    } catch (...) {
        // Done before rethrowing, so the messages are read again first and the handler then still
        // gets the send's own exception.
        ResyncAfterFailedSend();
        throw;
    }
    // Not taken (a SOAP fault): the text stays for the trader to send again.
    if (!taken) {
        ResyncAfterFailedSend();
        return;
    }
    // Cleared only once the server has the message. The check box is cleared with it, so the next
    // message does not go to everybody by leftover choice.
    mMessage->clear();
    chbSendAll->setChecked(false);
    GetMessages();
}

void TMessageFrame::ResyncAfterFailedSend()
{
    // The answer may have been lost after the server took the message: what it holds shows
    // before the trader can send the text again.
    FResyncPending = true;
    // The flag has to be set before this call, because a successful GetMessages is what clears it
    // and enables the button again.
    try {
        GetMessages();
    } catch (const std::exception &) {
        // The send's own failure is the one shown; the next refresh reads the messages.
    }
}

void TMessageFrame::btnSendClick()
{
    Handle([this] { SendCurrentMessage(); });
}

void TMessageFrame::btnRefreshClick()
{
    // Rebuilding the lists also sets the firm filter back to its first entry.
    Handle([this] { GetAllTradersMsg(true); });
}

void TMessageFrame::cbFirmsChange()
{
    ShowTraders();
}

void TMessageFrame::mMessageChange()
{
    pnMessageSize->setText(QString::number(mMessage->toPlainText().size()) + QStringLiteral("/400"));
}

void TMessageFrame::miCopyTextClick()
{
    const int row = sgMessages->currentDataRow();
    if (row >= 0)
        QApplication::clipboard()->setText(sgMessages->cell(row, 3));
}

void TMessageFrame::sgMessagesDblClick()
{
    const int row = sgMessages->currentDataRow();
    if (row < 0)
        return;
    // A missing or non-numeric value also reads as 0, which means there is nobody to answer.
    const std::int32_t reply = sgMessages->rowData(row).toInt();
    if (reply == 0)
        return;
    {
        // The sender may belong to a firm other than the selected one, so the filter is reset
        // first. Signals are blocked and ShowTraders is called directly, so the list is rebuilt
        // exactly once, even if the first entry was already selected.
        const QSignalBlocker quiet(cbFirms);
        cbFirms->setCurrentIndex(0);
    }
    ShowTraders();
    SelectTraderByName(FBook.TraderNameByID(reply));
}

void TMessageFrame::SelectTraderByName(const QString &AName)
{
    if (AName.isEmpty())
        return;
    for (int r = 0; r < sgTraders->rowCount(); ++r) {
        // Names are compared exactly and the first match wins, so of two traders with the same
        // name the upper row is taken.
        if (sgTraders->cell(r, 2) == AName) {
            sgTraders->selectDataRow(r);
            // Called directly because selecting a row that is already current emits no change
            // signal, and the recipient would then not be updated.
            sgTradersSelectCell(r);
            return;
        }
    }
}

void TMessageFrame::sgTradersSelectCell(int ARow)
{
    // The grid reports -1 when no cell is current; the earlier recipient is kept then, as it is
    // when the ID cell holds no number.
    if (ARow < 0)
        return;
    std::int32_t id = 0;
    if (soap::TextTable::parseInt(sgTraders->cell(ARow, 1), id))
        FCurTrader = id;
}

void TMessageFrame::sgMessagesHeaderClick(int AColumn)
{
    // The column and direction are updated in place, and the sign of the new direction is handed
    // to the sort. Each grid has its own pair, so sorting one does not affect the other's next
    // click.
    NextSortOrder(FOrderColMsg, FOrderDivisionMsg, AColumn);
    sgMessages->sortRows(AColumn, FOrderDivisionMsg > 0);
}

void TMessageFrame::sgTradersHeaderClick(int AColumn)
{
    NextSortOrder(FOrderColTr, FOrderDivisionTr, AColumn);
    sgTraders->sortRows(AColumn, FOrderDivisionTr > 0);
}
