/*
 * Shows the deposits of the session's participants and clients page by page and lets certain roles
 * switch deposit control for one client or for the whole session. User actions and refresh
 * messages pass through Handle and usually end in LoadFirmsDeposit, which requests the page that
 * FPager points to, refills the grid and then updates the paging and the buttons. FPager, the
 * control flag and the records of the last page are shared by these steps, so the pager and the
 * flag must be set before a load. InitialisationFrame has to run first, as it creates the data
 * module.
 */
#include "client/account/ZDDepositFrame.h"

#include "client/account/ZDAccountWidgets.h"
#include "client/core/ZDConst.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SendGuard.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/WindowMessages.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The headers, the cells of a row and the column widths are all listed in this order and number,
// so a new column has to be added to each of them.
constexpr int kDepositColumns = 8;

// The group gets a horizontal layout at once; the constructor relies on that when it adds widgets
// through layout().
QGroupBox *newGroup(QWidget *parent, const char *name)
{
    auto *g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    auto *l = new QHBoxLayout(g);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(4);
    return g;
}

QLabel *newLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A text panel: sunken, the text centred.
QLabel *newTextPanel(QWidget *parent, const char *name, const QString &caption, int width)
{
    auto *l = newLabel(parent, name, caption);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(width);
    // A label does not paint its Window colour by itself, so without this the white set below
    // would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    return l;
}

// IDs of the page are read as integers when a switch is sent.
std::int32_t idOf(const QString &text)
{
    // Text that is not an integer throws, so a switch is never sent with 0 in place of an
    // unreadable ID.
    std::int32_t v = 0;
    if (!soap::TextTable::parseInt(text, v))
        throw zd::Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

} // namespace

// Builds the widgets and connects them but loads nothing. The signals are connected last, so the
// values set up here start no handler.
TDepositFrame::TDepositFrame(QWidget *parent) : TScreen(parent)
{
    setObjectName(QStringLiteral("DepositFrame"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnDepositFilter = new QWidget(this);
    pnDepositFilter->setObjectName(QStringLiteral("pnDepositFilter"));
    auto *filter = new QVBoxLayout(pnDepositFilter);
    filter->setContentsMargins(4, 4, 4, 2);
    filter->setSpacing(4);
    auto *groups = new QHBoxLayout();
    groups->setSpacing(6);

    gbCurFirm = newGroup(pnDepositFilter, "gbCurFirm");
    lblCurFirm = newLabel(gbCurFirm, "lblCurFirm", QStringLiteral("Клиенты"));
    btnPreviousPage = NewPanelButton(gbCurFirm, "btnPreviousPage", QStringLiteral("<<"), true);
    rpPanCurFirm = newTextPanel(gbCurFirm, "rpPanCurFirm", QStringLiteral("1-30"), 80);
    btnNextPage = NewPanelButton(gbCurFirm, "btnNextPage", QStringLiteral(">>"), true);
    for (QPushButton *b : {btnPreviousPage, btnNextPage})
        b->setFixedWidth(32);
    // The screen starts on the first page, which has no page before it.
    btnPreviousPage->hide();
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblCurFirm, btnPreviousPage, rpPanCurFirm, btnNextPage})
        gbCurFirm->layout()->addWidget(w);

    gbNumFirm = newGroup(pnDepositFilter, "gbNumFirm");
    lblNumFirm = newLabel(gbNumFirm, "lblNumFirm", QStringLiteral("Всего клиентов"));
    rpPanNumFirm = newTextPanel(gbNumFirm, "rpPanNumFirm", QStringLiteral("0"), 60);
    gbNumFirm->layout()->addWidget(lblNumFirm);
    gbNumFirm->layout()->addWidget(rpPanNumFirm);

    gbNumberFirms = newGroup(pnDepositFilter, "gbNumberFirms");
    lblFirmsCount = newLabel(gbNumberFirms, "lblFirmsCount", QStringLiteral("Выводить по"));
    cbFirmsCount = new QComboBox(gbNumberFirms);
    cbFirmsCount->setObjectName(QStringLiteral("cbFirmsCount"));
    // cbFirmsCountChange reads the page size from these texts, so they must stay plain numbers.
    // The first one matches the "1-30" shown in the range panel.
    cbFirmsCount->addItems(
        {QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60")});
    cbFirmsCount->setCurrentIndex(0);
    gbNumberFirms->layout()->addWidget(lblFirmsCount);
    gbNumberFirms->layout()->addWidget(cbFirmsCount);

    groups->addWidget(gbCurFirm);
    groups->addWidget(gbNumFirm);
    groups->addWidget(gbNumberFirms);
    groups->addStretch(1);
    filter->addLayout(groups);

    // The search row: its edits follow the grid's columns (sgFirmsResize).
    pnSearch = new QWidget(pnDepositFilter);
    pnSearch->setObjectName(QStringLiteral("pnSearch"));
    lblFilter = newLabel(pnSearch, "lblFilter", QStringLiteral("Поиск"));
    edFirmName = new QLineEdit(pnSearch);
    edFirmName->setObjectName(QStringLiteral("edFirmName"));
    edClientName = new QLineEdit(pnSearch);
    edClientName->setObjectName(QStringLiteral("edClientName"));
    btnFirmsSetFilter = NewPanelButton(pnSearch, "btnFirmsSetFilter", QStringLiteral("Применить"), true);
    btnFirmsClearFilter = NewPanelButton(pnSearch, "btnFirmsClearFilter", QStringLiteral("Очистить"), true);
    const int rowHeight = edFirmName->sizeHint().height();
    // This panel has no layout: sgFirmsResize places its children by hand, so the height must be
    // fixed here.
    pnSearch->setFixedHeight(rowHeight + 2);
    lblFilter->adjustSize();
    for (QPushButton *b : {btnFirmsSetFilter, btnFirmsClearFilter})
        b->resize(b->fontMetrics().horizontalAdvance(b->text()) + 24, rowHeight);
    filter->addWidget(pnSearch);
    root->addWidget(pnDepositFilter);

    auto *body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    sgFirms = new ui::StringGrid(kDepositColumns, this);
    sgFirms->setObjectName(QStringLiteral("sgFirms"));
    sgFirms->setHeaderColor(7592185);
    for (int c = 0; c < kDepositColumns; ++c) {
        const bool wrappedHeader = c == 3 || c == 4 || c == 5 || c == 7;
        sgFirms->setHeaderLook(c, {Qt::AlignCenter, wrappedHeader});
        const bool names = c == 1 || c == 2;
        sgFirms->setCellLook(c, {(names ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop, true});
    }
    // The user cannot drag the columns, because sgFirmsResize computes all widths and lines up the
    // search edits with them.
    sgFirms->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One blank row stands for an empty page; LoadFirmsDeposit keeps to the same rule.
    sgFirms->setRowCount(1);
    // The columns follow the grid's client area: its viewport, which also narrows when the
    // vertical scroll bar comes.
    sgFirms->viewport()->installEventFilter(this);
    body->addWidget(sgFirms, 1);

    pnDepositActions = new QWidget(this);
    pnDepositActions->setObjectName(QStringLiteral("pnDepositActions"));
    pnDepositActions->setFixedWidth(180);
    auto *actions = new QVBoxLayout(pnDepositActions);
    actions->setContentsMargins(2, 0, 2, 4);
    gbDepositButtons = new QGroupBox(pnDepositActions);
    gbDepositButtons->setObjectName(QStringLiteral("gbDepositButtons"));
    auto *buttons = new QVBoxLayout(gbDepositButtons);
    buttons->setContentsMargins(3, 8, 3, 8);
    buttons->setSpacing(8);
    btnCurFirm = NewPanelButton(gbDepositButtons, "btnCurFirm", QStringLiteral("Включить контроль"), true);
    btnAllFirm =
        NewPanelButton(gbDepositButtons, "btnAllFirm", QStringLiteral("Включить контроль всем"), true);
    for (QPushButton *b : {btnCurFirm, btnAllFirm}) {
        b->setMinimumHeight(40);
        // Both buttons stay disabled until a load has told UpdateDepositButtons what can be
        // switched.
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    actions->addWidget(gbDepositButtons);
    actions->addStretch(1);
    body->addWidget(pnDepositActions);
    root->addLayout(body, 1);

    connect(btnCurFirm, &QPushButton::clicked, this, [this] { btnCurFirmClick(); });
    connect(btnAllFirm, &QPushButton::clicked, this, [this] { btnAllFirmClick(); });
    connect(btnFirmsSetFilter, &QPushButton::clicked, this, [this] { btnFirmsSetFilterClick(); });
    connect(btnFirmsClearFilter, &QPushButton::clicked, this, [this] { btnFirmsClearFilterClick(); });
    connect(btnNextPage, &QPushButton::clicked, this, [this] { btnNextPageClick(); });
    connect(btnPreviousPage, &QPushButton::clicked, this, [this] { btnPreviousPageClick(); });
    connect(cbFirmsCount, &QComboBox::currentIndexChanged, this, [this] { cbFirmsCountChange(); });
    // Only the new row is taken from the signal. It comes for moves by keyboard as well as by
    // mouse, so the buttons follow the current row either way.
    connect(sgFirms, &QTableWidget::currentCellChanged, this, [this](int row) { sgFirmsSelectCell(row); });
}

TDepositFrame::~TDepositFrame() = default;

// The role must be stored before InitGridHeaders, which decides by it whether the action panel is
// shown. The error callback captures this frame, which owns the data module.
void TDepositFrame::InitialisationFrame(const TScreenContext &AContext)
{
    const TTraderHeader &header = *AContext.SOAPHeader;
    FRole = header.Role;
    FSessionID = header.Session_ID;
    FDepositDataModule = std::make_unique<TDepositDataModule>(
        header, *AContext.AppSettings, [this](const std::exception &e) { DataModuleError(e); });
    InitGridHeaders();
}

void TDepositFrame::InitGridHeaders()
{
    sgFirms->setHeaderTexts({QStringLiteral("№ п\\п"), QStringLiteral("Участник"), QStringLiteral("Клиент"),
                             QStringLiteral("Свободный задаток"), QStringLiteral("Текущий свободный задаток"),
                             QStringLiteral("Текущий заблокированный задаток"), QStringLiteral("Валюта"),
                             QStringLiteral("Контроль задатка")});
    // For other roles the panel is hidden, and UpdateDepositButtons then leaves the buttons alone.
    pnDepositActions->setVisible(FRole == 3 || FRole == 4);
}

// The exception is not used here; the main window only gets the message.
void TDepositFrame::DataModuleError(const std::exception &)
{
    // The main window, not the tab that owns the screen.
    ui::postMessage(window(), WM_ERROR_STOP);
}

void TDepositFrame::WMRefreshData(qintptr wParam)
{
    // The message carries the session's deposit control flag, which GetFirmsDeposit stores before
    // it loads.
    const auto flag = std::int32_t(wParam);
    Handle([this, flag] { GetFirmsDeposit(flag); });
}

bool TDepositFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sgFirms->viewport() && event->type() == QEvent::Resize)
        sgFirmsResize();
    // The resize is only observed: the event goes on to the viewport, which still needs it.
    return QWidget::eventFilter(watched, event);
}

void TDepositFrame::Handle(const std::function<void()> &AHandler)
{
    // Refreshes, clicks and changes of the page size share the one FBusy flag through this call;
    // selecting a row and resizing the grid do not pass through it.
    RunScreenHandler(FBusy, AHandler);
}

void TDepositFrame::GetFirmsDeposit(std::int32_t AIsNeedControlDeposit)
{
    // Stored before the load, because both the control column and the button states are worked out
    // from it.
    FIsNeedControlDeposit = AIsNeedControlDeposit;
    LoadFirmsDeposit();
}

// Fetches the page first and replaces the old records only afterwards, so an exception from the
// request or the parsing leaves the former page on the screen. The selected client is found again
// by its IDs, not by its row number.
void TDepositFrame::LoadFirmsDeposit()
{
    // A refresh that comes before InitialisationFrame has nothing to ask and is ignored.
    if (!FDepositDataModule)
        return;
    const TFirmDepositPage page = ReadFirmsDeposit(FDepositDataModule->GetFirmsDeposit(
        FSessionID, edFirmName->text(), edClientName->text(), FPager.FFrameNum, FPager.FPageCount));

    // Has to run before the records are replaced, as the row number refers to the old page. When
    // the old page was empty the IDs remembered earlier stay, so a client lost to a filter without
    // results is selected again once it comes back.
    const int current = sgFirms->currentDataRow();
    if (current >= 0 && size_t(current) < FFirmsDepositInfo.size()) {
        FFirmID = FFirmsDepositInfo[size_t(current)].FirmID;
        FClientID = FFirmsDepositInfo[size_t(current)].ClientID;
    }
    FFirmsDepositInfo = page.Records;
    // An answer without rows carries no total: there is none.
    rpPanNumFirm->setText(page.Total);
    // Must precede ShowPaging, which asks the pager whether there is a next page.
    FPager.SetTotal(page.Total);

    int selected = -1;
    {
        // Changing the rows and the selection would otherwise call UpdateDepositButtons in the
        // middle of the refill. The buttons are updated once, after this block.
        const QSignalBlocker quiet(sgFirms);
        const int rows = int(FFirmsDepositInfo.size());
        // An empty page keeps one row, which is then cleared so that no text of the previous page
        // remains in it.
        sgFirms->setRowCount(std::max(rows, 1));
        if (rows == 0)
            sgFirms->clearRow(0);
        for (int i = 0; i < rows; ++i) {
            const TFirmDepositRecord &r = FFirmsDepositInfo[size_t(i)];
            // The number runs on across pages: with FRecordNumber at 31 the first row shows 31 and
            // the next 32. The order of the cells must match the headers in InitGridHeaders.
            const QString cells[kDepositColumns] = {QString::number(i + FPager.FRecordNumber),
                                                    r.FirmName,
                                                    r.ClientName,
                                                    r.FullDeposit,
                                                    r.FreeDeposit,
                                                    r.LockDeposit,
                                                    r.Currency,
                                                    DepositControlMark(FIsNeedControlDeposit, r)};
            for (int c = 0; c < kDepositColumns; ++c)
                sgFirms->setCell(i, c, cells[c]);
            // Both IDs must agree, so another client of the same participant is not taken for the
            // selected one; the first match wins.
            if (selected < 0 && r.FirmID == FFirmID && r.ClientID == FClientID)
                selected = i;
        }
        // Not on the page: the selection stays on its row number.
        if (selected < 0)
            selected = std::clamp(current, 0, sgFirms->rowCount() - 1);
        sgFirms->selectDataRow(selected);
    }
    ShowPaging();
    // On an empty page the index is 0 although there are no records, so DepositButtons has to cope
    // with an index outside the list.
    UpdateDepositButtons(selected);
}

// Only reflects the pager. The paging buttons call it before their request, so the new range is
// shown first, and the load calls it again once the total is known.
void TDepositFrame::ShowPaging()
{
    rpPanCurFirm->setText(FPager.Range());
    btnPreviousPage->setVisible(FPager.PreviousShown());
    btnNextPage->setVisible(FPager.NextShown());
}

void TDepositFrame::UpdateDepositButtons(int AIndex)
{
    // isHidden tells only whether the panel itself was hidden for the role. isVisible would also
    // be false while the whole screen is out of view, and the buttons would then miss updates.
    if (pnDepositActions->isHidden())
        return;
    const TDepositButtons b = DepositButtons(FIsNeedControlDeposit, FFirmsDepositInfo, AIndex);
    btnCurFirm->setEnabled(b.CurFirmEnabled);
    // The caption is optional: when there is none, the button keeps its previous text.
    if (b.CurFirmCaption)
        btnCurFirm->setText(*b.CurFirmCaption);
    btnAllFirm->setEnabled(b.AllFirmEnabled);
    btnAllFirm->setText(b.AllFirmCaption);
}

bool TDepositFrame::Ask(const QString &AText)
{
    ui::MessageRequest r;
    r.text = AText;
    r.caption = QStringLiteral("Задаток");
    r.icon = ui::Icon::Information;
    r.buttons = ui::Buttons::YesNo;
    r.systemModal = true;
    r.parent = this;
    // Any answer other than Yes counts as a refusal.
    return ui::messageBoxes().show(r) == ui::Answer::Yes;
}

void TDepositFrame::ToggleClientControl()
{
    const int index = sgFirms->currentDataRow();
    if (index < 0 || size_t(index) >= FFirmsDepositInfo.size())
        return;
    // What the question names is what is sent, even if a refresh comes in meanwhile: the row
    // and the new state are taken before asking, the state by the rule of the caption.
    const TFirmDepositRecord record = FFirmsDepositInfo[size_t(index)];
    // State 1 becomes 0 and every other value becomes 1.
    const std::int32_t newState = record.State == 1 ? 0 : 1;
    if (!Ask(btnCurFirm->text() + u'?'))
        return;
    SwitchThenReload([&] {
        // The IDs are converted before the request is made, so a bad one throws without anything
        // being sent. The result is not needed, as the reload that follows brings the state the
        // server holds.
        FDepositDataModule->SetFirmDepositControlState(FSessionID, idOf(record.FirmID), idOf(record.ClientID),
                                                       newState);
    });
}

void TDepositFrame::ToggleSessionControl()
{
    // Flag 0 becomes 1 and every other value becomes 0. It is fixed before the question, since a
    // refresh could change the field while the box is open.
    const std::int32_t newFlag = FIsNeedControlDeposit == 0 ? 1 : 0;
    if (!Ask(btnAllFirm->text() + u'?'))
        return;
    SwitchThenReload([&] {
        // The local flag follows only when the server confirms the switch; otherwise the reload
        // goes on marking the rows by the old one.
        if (FDepositDataModule->SetSessionDepositControlState(FSessionID, newFlag))
            FIsNeedControlDeposit = newFlag;
    });
}

// Reloads whether the switch worked or not: a request that failed on this side may still have
// reached the server, and the grid should show what is in force there.
void TDepositFrame::SwitchThenReload(const std::function<void()> &ASwitch)
{
    // Lives to the end of the function, so it covers the reload as well as the switch.
    const ui::SendGuard guard;
    try {
        ASwitch();
    } catch (...) {
        try {
            LoadFirmsDeposit();
        } catch (const std::exception &) {
            // The switch's own failure is the one shown.
        }
        // Rethrows the failure of the switch, since the inner handler has already finished with
        // any standard exception from the reload.
        throw;
    }
    LoadFirmsDeposit();
}

void TDepositFrame::btnCurFirmClick()
{
    Handle([this] {
        ToggleClientControl();
        // The row is read again, because a reload may have moved the selection. This also runs
        // when the question was refused and nothing was loaded.
        UpdateDepositButtons(sgFirms->currentDataRow());
    });
}

void TDepositFrame::btnAllFirmClick()
{
    Handle([this] {
        ToggleSessionControl();
        UpdateDepositButtons(sgFirms->currentDataRow());
    });
}

// Must come before the load, which takes the page number from the pager. The total for the new
// filter or page size is not known yet, so the range is written by hand ("1-40" for 40 per page)
// and the next button is shown until the load corrects both.
void TDepositFrame::FirstPage()
{
    FPager.Reset(FPager.FPageCount);
    rpPanCurFirm->setText(QStringLiteral("1-") + QString::number(FPager.FPageCount));
    btnPreviousPage->hide();
    btnNextPage->show();
}

void TDepositFrame::cbFirmsCountChange()
{
    Handle([this] {
        // Set first, because FirstPage resets the pager with this size.
        FPager.FPageCount = cbFirmsCount->currentText().toInt();
        FirstPage();
        GetFirmsDeposit(FIsNeedControlDeposit);
    });
}

void TDepositFrame::btnFirmsSetFilterClick()
{
    Handle([this] {
        // A new filter changes which records exist, so a later page of the old result might not
        // exist in the new one.
        FirstPage();
        LoadFirmsDeposit();
    });
}

void TDepositFrame::btnFirmsClearFilterClick()
{
    Handle([this] {
        // Clearing the edits starts no request by itself, so there is a single load, with both
        // filters empty.
        edFirmName->clear();
        edClientName->clear();
        FirstPage();
        LoadFirmsDeposit();
    });
}

void TDepositFrame::btnNextPageClick()
{
    Handle([this] {
        // When the pager cannot move, nothing is requested.
        if (FPager.Next()) {
            ShowPaging();
            LoadFirmsDeposit();
        }
    });
}

void TDepositFrame::btnPreviousPageClick()
{
    Handle([this] {
        if (FPager.Previous()) {
            ShowPaging();
            LoadFirmsDeposit();
        }
    });
}

void TDepositFrame::sgFirmsSelectCell(int ARow)
{
    // The row is -1 when the grid has no current cell; the buttons then stay as they are.
    if (ARow >= 0)
        UpdateDepositButtons(ARow);
}

// Fits the eight columns to the grid and then lines up the search row with them. The first seven
// columns get a fixed width or a share of the grid's width, the last gets the rest, and columns
// too narrow for their header words borrow from the two name columns.
void TDepositFrame::sgFirmsResize()
{
    // Laying out the columns may bring or take away a scroll bar, which resizes the client area
    // again: that resize is taken by the pass under way, which repeats while the width changes.
    if (FFitting)
        return;
    FFitting = true;
    // Resets the flag on every way out, an exception included; left set, it would stop all later
    // fitting.
    const auto done = qScopeGuard([this] { FFitting = false; });
    const auto fit = [this](int(&widths)[kDepositColumns]) {
        const int width = sgFirms->width();
        const auto share = [width](double part) { return int(std::lround(width * part)); };
        // At a grid width of 1000 these are 40, 250, 250, 100, 100, 120 and 60, together 920. With
        // a viewport of 980 the last column then gets 980 - 920 - 8 = 52.
        const int shares[kDepositColumns] = {40,          share(0.25), share(0.25), share(0.10),
                                             share(0.10), share(0.12), share(0.06), 0};
        std::copy(std::begin(shares), std::end(shares), std::begin(widths));
        int others = 0;
        for (int c = 0; c < kDepositColumns - 1; ++c)
            others += widths[c];
        // The last column takes the client width (without the vertical scroll bar) less the others
        // and 8 pixels, so that the columns always fit.
        widths[kDepositColumns - 1] = sgFirms->viewport()->width() - others - 8;
        // In a narrow window no header word is split: the participant and client columns give way.
        const QFontMetrics fm(sgFirms->horizontalHeader()->font());
        // Sums up what the columns from the fourth on lack for their longest header word plus 8
        // pixels. If the last needs 71 and has 52, the deficit is 19.
        int deficit = 0;
        for (int c = 3; c < kDepositColumns; ++c) {
            int word = 0;
            for (const QString &w : sgFirms->headerText(c).split(u' '))
                word = std::max(word, fm.horizontalAdvance(w) + 8);
            if (widths[c] < word) {
                deficit += word - widths[c];
                widths[c] = word;
            }
        }
        // The first name column takes the odd pixel: a deficit of 19 is split into 10 and 9.
        // Neither goes below 60, so in a very narrow window the columns together may exceed the
        // grid.
        widths[1] = std::max(60, widths[1] - (deficit + 1) / 2);
        widths[2] = std::max(60, widths[2] - deficit / 2);
        for (int c = 0; c < kDepositColumns; ++c)
            sgFirms->setColumnWidth(c, widths[c]);
    };
    int widths[kDepositColumns] = {};
    // Three passes at most, so the loop ends even if the scroll bar comes and goes with each new
    // layout.
    for (int pass = 0; pass < 3; ++pass) {
        const int client = sgFirms->viewport()->width();
        fit(widths);
        // All rows go back to the default height, then those in view fit their texts.
        sgFirms->resetRowHeights();
        if (sgFirms->viewport()->width() == client)
            break;
    }

    // The name edits stand over the participant and client columns.
    const int h = edFirmName->sizeHint().height();
    lblFilter->move(4, (pnSearch->height() - lblFilter->height()) / 2);
    // With a label 40 wide and a participant column of 250, the edit starts at 49, is 240 wide and
    // ends at 289, next to the column's edge at 40 + 250 = 290.
    edFirmName->setGeometry(lblFilter->x() + lblFilter->width() + 5, 0,
                            std::max(40, widths[1] - lblFilter->width() + 30), h);
    // Starts one pixel inside the first edit, so that their borders overlap instead of doubling.
    edClientName->setGeometry(edFirmName->x() + edFirmName->width() - 1, 0, std::max(40, widths[2]), h);
    btnFirmsSetFilter->move(edClientName->x() + edClientName->width() + 4, 0);
    btnFirmsClearFilter->move(btnFirmsSetFilter->x() + btnFirmsSetFilter->width() + 4, 0);
}
