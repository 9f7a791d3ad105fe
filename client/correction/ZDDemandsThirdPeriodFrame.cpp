/*
 * Builds the corrections screen and turns list moves, button presses and fetched data into what is
 * shown, editable and sendable. The constructor makes the list, card, queue and lock parts around
 * FPolicy; InitialisationFrame must follow, because it creates the data module, binds the parts to
 * it and then builds the grids on its data sets. Row moves and view buttons become a card plan,
 * whose screen-specific steps come back through ApplyCardStep and whose layout comes back through
 * LayOutView. Results from the module arrive through the events wired to RefreshIntarface,
 * SetPriceStep and GetAlterDemandInfo. A correction passes CheckSend before UpdateEditDemand, and
 * OwnDemandEditing decides again after an unlock what the trader may touch.
 */
#include "client/correction/ZDDemandsThirdPeriodFrame.h"

#include "client/core/ZDReferenceShapes.h"
#include "client/correction/ZDDemandsThirdPeriodDataModule.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/UCargoThirdPeriod.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Exception.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/SendGuard.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

using namespace demand_shapes;
using namespace reference_shapes;

using namespace demands_screen;
using demands_frame::Amount;
using demands_frame::Volume;

namespace {

// Pairs a name with its name on this screen. None of the listed ones is simply the first name with
// the suffix added: cxLabel1 stays cxLabel1, and cbDemandFilterAnalog takes Third in the middle.
TDemandsFrameNames Names()
{
    TDemandsFrameNames n;
    n.suffix = QStringLiteral("Third");
    n.others = {
        {QStringLiteral("pMain1Top"), QStringLiteral("pMain2Top")},
        {QStringLiteral("pCountDemands"), QStringLiteral("pCoundDemandsThird")},
        {QStringLiteral("cbDemandFilterAnalog"), QStringLiteral("cbDemandFilterThirdAnalog")},
        {QStringLiteral("cxLabel1"), QStringLiteral("cxLabel1")},
        {QStringLiteral("pMain1Client"), QStringLiteral("pMain2Client")},
        {QStringLiteral("pMain1Right"), QStringLiteral("pMain2Right")},
        {QStringLiteral("gbDemandButtons"), QStringLiteral("gbDemandsPeriod")},
        {QStringLiteral("pMain1ClientInfo"), QStringLiteral("pMain2ClientInfo")},
    };
    return n;
}

// The label is owned by its parent widget. QLabel hands out its font read-only, so a copy is made
// bold and set back.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

using ui::onClick;

// Status texts of the queue's StatusDemand field, compared as whole strings after trimming. They
// pick the button drawn in a row and stop a repeated decision in Dopusk and Rejected, so a status
// worded differently in the data would count as not yet decided.
const QString kAdmitted = QStringLiteral("Допущена");
const QString kRejected = QStringLiteral("Отклонена");

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TDemandScreenPolicy TDemandsThirdPeriodFrame::Policy()
{
    // Read by the parts from construction on, so what is known beforehand is set here. Widgets and
    // callbacks can be filled in only later, by the constructor, BuildCardGrids and
    // InitialisationFrame.
    TDemandScreenPolicy p;
    p.screen = TDemandScreen::Corrections;
    p.names = Names();
    // No address status, no lot countdown, and no lot withdrawn from the auction in this period.
    p.addressStatus = false;
    p.timeColumn = false;
    p.stateIcons = {0, 2, 4};
    p.cardPanelPercent = 75;
    p.cargoButtonFollowsCount = true;
    p.lotColumnPrefix = QStringLiteral("GridCombinedDemandsThirdDBTableView1");
    // The row whose cell 0 holds the standard delivery term and cell 1 the condition text, as
    // BuildCardGrids sets its editors.
    p.deliveryConditionRow = "GridDemandThirdInfoMultiEditorUslPost";
    return p;
}

// FCardPanel takes the list panel by dereferencing FListPanel, and FQueuePanel takes FCardPanel.
// Members are initialised in the order of their declaration, not of this list, so the class has to
// declare them in this order too. There is no data module yet when the grid handlers are set
// below, which is why such handlers test the pointer.
TDemandsThirdPeriodFrame::TDemandsThirdPeriodFrame(QWidget *parent)
    : TScreen(parent), FPolicy(Policy()), FListPanel(new TDemandListPanel(FPolicy, this)),
      FCardPanel(FPolicy, *FListPanel), FQueuePanel(FCardPanel), FLock(FPolicy, *this)
{
    setObjectName(QStringLiteral("DemandsThirdPeriodFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FListPanel);
    // The parts know no widgets of this screen. Steps and layouts that concern its queue, counter
    // card or splitter are passed back through these callbacks.
    FPolicy.cardStep = [this](card_plan::TCardStep step, TCardView view) { ApplyCardStep(step, view); };
    FPolicy.layOutView = [this](TCardView view) { LayOutView(view); };
    FPolicy.closeCardPanel = [this] { CloseCardPanel(); };
    // The rules decide again what may be sent, rather than enabling everything blindly.
    FPolicy.afterUnlock = [this] { OwnDemandEditing(); };
    // Changed payment or delivery terms can alter what differs from the counter demand, so the
    // marks are made again, and with them the decision whether its terms may be taken over.
    FPolicy.afterTermsChanged = [this] { GetAlterDemandInfo(); };
    BuildRightPanel();
    FListPanel->Grid()->setOnCellDblClick([this](int, int) { btnCrossThirdInfoDemandClick(); });
    FListPanel->Grid()->setOnFocusedRowChanged([this](int previous, int current) {
        GridDemandsThirdDBTableView1FocusedRecordChanged(previous, current);
    });
    BuildCardPanel();
    // The card panel, with the queue and two cards side by side, needs the room more than the
    // list, which scrolls sideways.
    FListPanel->Grid()->setMinimumWidth(200);
}

TDemandsThirdPeriodFrame::~TDemandsThirdPeriodFrame()
{
    // The field goes first, so nothing reaches a module being freed.
    std::unique_ptr<TDemandsThirdPeriodDataModule> module = std::move(FDemandsThirdPeriodDataModule);
    // Freed in the destructor's body, while the panels held as members still exist: members are
    // destroyed only after the body has ended.
    module.reset();
}

// Runs in the constructor, so it may only create buttons and connect them. Which of them the
// trader sees depends on the session and is settled later in LayOutByDirection.
void TDemandsThirdPeriodFrame::BuildRightPanel()
{
    btnCrossThirdInfoDemand =
        FListPanel->AddDemandButton("btnCrossThirdInfoDemand", QStringLiteral("Очередь встречных заявок"));
    btnThirdEditDemand = FListPanel->AddDemandButton("btnThirdEditDemand", QStringLiteral("Скорректировать"));
    btnThirdGoodAnalog =
        FListPanel->AddDemandButton("btnThirdGoodAnalog", QStringLiteral("Просмотреть аналоги"));
    // The observed button is made by the list panel itself. It is added to the group here, between
    // the making of the analogues button and of the consignees button.
    FListPanel->ButtonGroup()->layout()->addWidget(FListPanel->ObservedButton());
    cxBtnCargoThird = FListPanel->AddDemandButton("cxBtnCargoThird", QStringLiteral("Грузополучатели"));
    // Starts hidden. InitialisationFrame later names it as the policy's cargoButton, for which
    // cargoButtonFollowsCount is set.
    cxBtnCargoThird->setVisible(false);
    onClick(btnCrossThirdInfoDemand, this, [this] { btnCrossThirdInfoDemandClick(); });
    onClick(btnThirdEditDemand, this, [this] { btnThirdEditDemandClick(); });
    onClick(btnThirdGoodAnalog, this, [this] { btnThirdGoodAnalogClick(); });
    onClick(cxBtnCargoThird, this, [this] { cxBtnCargoThirdClick(); });
    FListPanel->AnalogueLegend()->setText(QStringLiteral("- Сформирован список     товаров-аналогов"));
    FListPanel->RightLayout()->addStretch(1);
}

// Sets up three stacked areas: the queue, the two cards in a splitter and the lot rows. The areas
// have no grids yet, because those need the module's data sets; BuildCardGrids puts them in later.
void TDemandsThirdPeriodFrame::BuildCardPanel()
{
    // The cast is unchecked: the card slot must have a vertical box layout, or the stretch factors
    // at the end of this method would be set through a wrong type.
    auto *cl = static_cast<QVBoxLayout *>(FListPanel->CardSlot()->layout());
    // The style sheet selects the panel by its object name, which keeps the grey background off
    // its child widgets. The name therefore has to be set before this is called.
    const auto header = [](QWidget *panel) {
        panel->setAutoFillBackground(true);
        panel->setStyleSheet(QStringLiteral("#%1{background:#8f8f8f;} QLabel{color:white;font-weight:bold;}")
                                 .arg(panel->objectName()));
    };

    pInfo2AlterDemands = new QWidget(FListPanel->CardSlot());
    pInfo2AlterDemands->setObjectName(QStringLiteral("pInfo2AlterDemands"));
    auto *al = new QVBoxLayout(pInfo2AlterDemands);
    al->setContentsMargins(0, 0, 0, 0);
    auto *queueTop = new QWidget(pInfo2AlterDemands);
    queueTop->setObjectName(QStringLiteral("pInfo2AlterDemandsTop"));
    header(queueTop);
    auto *ah = new QHBoxLayout(queueTop);
    ah->setContentsMargins(6, 2, 2, 2);
    btnCloseInfo1 =
        TDemandListPanel::SideButton(QStringLiteral("btnCloseInfo1"), QStringLiteral(">"), queueTop);
    btnCloseInfo1->setFixedWidth(28);
    ah->addWidget(caption(QStringLiteral("   Встречные заявки"), queueTop), 1);
    ah->addWidget(btnCloseInfo1);
    al->addWidget(queueTop);
    // The queue's close button runs the same handler as the button that opens the queue.
    onClick(btnCloseInfo1, this, [this] { btnCrossThirdInfoDemandClick(); });
    // Hidden until LayOutView shows it for a view whose layout includes the queue.
    pInfo2AlterDemands->setVisible(false);

    auto *pInfoDemands = new QWidget(FListPanel->CardSlot());
    pInfoDemands->setObjectName(QStringLiteral("pInfoDemands"));
    auto *il = new QVBoxLayout(pInfoDemands);
    il->setContentsMargins(0, 0, 0, 0);
    SplitterDemandAlter = new QSplitter(Qt::Horizontal, pInfoDemands);
    SplitterDemandAlter->setObjectName(QStringLiteral("SplitterDemandAlter"));
    SplitterDemandAlter->setChildrenCollapsible(true);
    il->addWidget(SplitterDemandAlter);
    // Lets eventFilter halve the splitter again when this panel changes its size.
    pInfoDemands->installEventFilter(this);

    pnlDemandAlter = new QWidget(SplitterDemandAlter);
    pnlDemandAlter->setObjectName(QStringLiteral("pnlDemandAlter"));
    auto *left = new QVBoxLayout(pnlDemandAlter);
    left->setContentsMargins(0, 0, 0, 0);
    auto *alterTop = new QWidget(pnlDemandAlter);
    alterTop->setObjectName(QStringLiteral("pnlDemandAlterTop"));
    header(alterTop);
    auto *atl = new QHBoxLayout(alterTop);
    atl->setContentsMargins(6, 4, 2, 4);
    atl->addWidget(caption(QStringLiteral("    Встречная"), alterTop), 1);
    left->addWidget(alterTop);
    btnAlterDemandApply =
        TDemandListPanel::SideButton(QStringLiteral("btnAlterDemandApply"),
                                     QStringLiteral("Принять условия встречной заявки"), pnlDemandAlter);
    btnAlterDemandApply->setMinimumHeight(30);
    left->addWidget(btnAlterDemandApply);
    onClick(btnAlterDemandApply, this, [this] { btnAlterDemandApplyClick(); });

    pnlDemandOwn = new QWidget(SplitterDemandAlter);
    pnlDemandOwn->setObjectName(QStringLiteral("pnlDemandOwn"));
    auto *right = new QVBoxLayout(pnlDemandOwn);
    right->setContentsMargins(0, 0, 0, 0);
    auto *ownTop = new QWidget(pnlDemandOwn);
    ownTop->setObjectName(QStringLiteral("pnlDemandOwnTop"));
    header(ownTop);
    auto *otl = new QHBoxLayout(ownTop);
    otl->setContentsMargins(6, 2, 2, 2);
    btnCloseInfoAlter =
        TDemandListPanel::SideButton(QStringLiteral("btnCloseInfoAlter"), QStringLiteral(">"), ownTop);
    btnCloseInfoAlter->setFixedWidth(28);
    otl->addWidget(caption(QStringLiteral("    Своя заявка "), ownTop), 1);
    otl->addWidget(btnCloseInfoAlter);
    right->addWidget(ownTop);
    // Closing the own card goes through the handler of the button that opens it. LayOutView hides
    // this close button while the queue, which has one of its own, is shown.
    onClick(btnCloseInfoAlter, this, [this] { btnThirdEditDemandClick(); });
    btnCorrectDemandInfo = TDemandListPanel::SideButton(QStringLiteral("btnCorrectDemandInfo"),
                                                        QStringLiteral("Скорректировать"), pnlDemandOwn);
    btnCorrectDemandInfo->setMinimumHeight(30);
    right->addWidget(btnCorrectDemandInfo);
    onClick(btnCorrectDemandInfo, this, [this] { btnCorrectDemandInfoClick(); });
    // The main window binds a click on it to a handler that does nothing.
    lblPriceThird = new QLabel(pnlDemandOwn);
    lblPriceThird->setObjectName(QStringLiteral("lblPriceThird"));
    right->addWidget(lblPriceThird);
    // The order of these two calls fixes the counter card on the left and the own card on the
    // right. The size pairs in OpenCounterCard and eventFilter give the left width first and
    // depend on it.
    SplitterDemandAlter->addWidget(pnlDemandAlter);
    SplitterDemandAlter->addWidget(pnlDemandOwn);

    // Stays an empty frame until BuildCardGrids adds the lot rows' grid to it.
    pClientInfo2Bottom = new QWidget(FListPanel->CardSlot());
    pClientInfo2Bottom->setObjectName(QStringLiteral("pClientInfo2Bottom"));
    new QVBoxLayout(pClientInfo2Bottom);
    pClientInfo2Bottom->layout()->setContentsMargins(0, 0, 0, 0);

    // The cards take what the queue and the lot rows, each as high as its rows, leave.
    cl->addWidget(pInfo2AlterDemands, 0);
    cl->addWidget(pInfoDemands, 1);
    cl->addWidget(pClientInfo2Bottom, 0);

    // The queue's decision buttons.
    using K = ui::EditorItem::Kind;
    edrepComponents = new ui::EditRepository(QStringLiteral("edrepComponents"), this);
    // Two pairs of buttons with the same captions, one enabled and one disabled. An editor item
    // serves a whole column, so a single row is greyed by handing it the disabled twin, which the
    // columns' row editors choose by the row's status.
    btnDopuskUnlock = edrepComponents->add(K::Button, QStringLiteral("btnDopuskUnlock"));
    btnDopuskUnlock->setCaption(QStringLiteral("Допустить"));
    btnDopuskUnlock->setHint(QStringLiteral("Допустить товар-аналог к торгам по лоту"));
    btnDopuskLock = edrepComponents->add(K::Button, QStringLiteral("btnDopuskLock"));
    btnDopuskLock->setCaption(QStringLiteral("Допустить"));
    btnDopuskLock->setEnabled(false);
    btnUnRejected = edrepComponents->add(K::Button, QStringLiteral("btnUnRejected"));
    btnUnRejected->setCaption(QStringLiteral("Отклонить"));
    btnUnRejected->setHint(QStringLiteral("Отклонить товар-аналог"));
    btnRejected = edrepComponents->add(K::Button, QStringLiteral("btnRejected"));
    btnRejected->setCaption(QStringLiteral("Отклонить"));
    btnRejected->setEnabled(false);

    // Editors of the own card. Those that depend on the module's data sets get their sources and
    // change handlers in BuildCardGrids, once the module exists.
    cxEditRepository = new ui::EditRepository(QStringLiteral("cxEditRepository"), this);
    // Only the upper bound is fixed here. The minimum and the step depend on the lot and are set
    // by SetPriceStep when a step other than zero arrives.
    erForVerticalGridSpinPrice = cxEditRepository->add(K::Spin, QStringLiteral("erForVerticalGridSpinPrice"));
    erForVerticalGridSpinPrice->setMaximum(999999999999.0001);
    erForVerticalGridSpinPrice->setOnStep([this](int d) { OnButtonClickHandler(d); });
    erForVerticalGridAct = cxEditRepository->add(K::List, QStringLiteral("erForVerticalGridAct"));
    erForVerticalGridLookupIdUslPost =
        cxEditRepository->add(K::List, QStringLiteral("erForVerticalGridLookupIdUslPost"));
    erForVerticalGridLookupComboBoxDeliv =
        cxEditRepository->add(K::List, QStringLiteral("erForVerticalGridLookupComboBoxDeliv"));
    // Unlike the list above, this editor also accepts text that is not among its choices. Both
    // take their choices from FIncUslPost, and the policy holds one for fixed and one for free
    // delivery conditions.
    erForVerticalGridTextDeliv = cxEditRepository->add(K::List, QStringLiteral("erForVerticalGridTextDeliv"));
    erForVerticalGridTextDeliv->setFreeText(true);
    erForVerticalGridCurrency = cxEditRepository->add(K::List, QStringLiteral("erForVerticalGridCurrency"));
    erForVerticalGridLocation = cxEditRepository->add(K::List, QStringLiteral("erForVerticalGridLocation"));
    erForVerticalGridLocation->setFreeText(true);
    erForVerticalGridUslOpl = cxEditRepository->add(K::ButtonText, QStringLiteral("erForVerticalGridUslOpl"));
    erForVerticalGridSrokPost =
        cxEditRepository->add(K::ButtonText, QStringLiteral("erForVerticalGridSrokPost"));
    erForVerticalGridNameGood =
        cxEditRepository->add(K::ButtonText, QStringLiteral("erForVerticalGridNameGood"));
    erForVerticalGridUslOpl->setOnClick(
        [this](int) { FCardPanel.GridDemandInfoUslOplEditPropertiesButtonClick(); });
    erForVerticalGridSrokPost->setOnClick(
        [this](int) { FCardPanel.GridDemandInfoSrokPostEditPropertiesButtonClick(); });
    erForVerticalGridNameGood->setOnClick(
        [this](int) { GridDemandThirdInfoNameGoodEditPropertiesButtonClick(); });
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void TDemandsThirdPeriodFrame::InitialisationFrame(const TScreenContext &AContext)
{
    // 1.
    FContext = AContext;
    // FContext has to be stored before this, since Shared() and State() both read through it.
    const TSharedData &g = Shared();
    // A reference into the session state: an empty code is replaced there, not just in this
    // method, while a code already set is kept.
    QString &currency = State().OutputCurrencyCode;
    currency = currency.isEmpty() ? QStringLiteral("000") : currency;
    // 2.
    TDemandEvents events =
        FLock.ScreenEvents([this] { RefreshIntarface(); },
                           [this](double step, const QString &vat, const QString &currency, bool newCard) {
                               SetPriceStep(step, vat, currency, newCard);
                           },
                           [this] { GetAlterDemandInfo(); });
    // The module must exist before the Bind calls that hand it to the parts, and before
    // BuildCardGrids, whose grids and editors point at its data sets.
    FDemandsThirdPeriodDataModule = std::make_unique<TDemandsThirdPeriodDataModule>(
        FContext, demands_frame::GlobalData(g), std::move(events));
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    FListPanel->Bind(FContext, dm);
    FCardPanel.Bind(FContext, dm);
    FQueuePanel.Bind(FContext, dm);
    FLock.Bind(FContext, dm);
    // Comes after the Bind calls, because the card and queue parts are asked for their rows and
    // grids here, and before the policy's list of controls, which names the own card's grid made
    // in it.
    BuildCardGrids();
    FPolicy.cargoButton = cxBtnCargoThird;
    FPolicy.fixedDeliveryConditions = erForVerticalGridLookupComboBoxDeliv;
    FPolicy.freeDeliveryConditions = erForVerticalGridTextDeliv;
    FPolicy.sendControls = {GridDemandThirdInfo, btnCorrectDemandInfo, btnAlterDemandApply,
                            btnCloseInfo1,       btnCloseInfoAlter,    btnCrossThirdInfoDemand};
    // 3.
    FListPanel->TakeFilterChange();
    FLock.FMessage = 0;

    const std::int32_t sessionType = g.FSessionData.s_ID_Session_Type;
    // Session type 7 shows no Sort, so it is hidden in the list, the own card and the counter card
    // alike.
    if (sessionType == 7) {
        FListPanel->Grid()->column(QStringLiteral("GridDemandsThirdDBTableView1Sort"))->setVisible(false);
        FCardPanel.CardRow("GridDemandThirdInfoSort")->setVisible(false);
        GridDemandThirdInfoAlter->row(QStringLiteral("GridDemandThirdInfoAlterSort"))->setVisible(false);
    }
    FListPanel->SetDisplayCurrency(QStringLiteral("000"));

    // 4. Own demands of the direction that corrects in the session's type.
    const std::int32_t naprav = FContext.SOAPHeader->ID_Naprav;
    // The number is kept as the item's data and is not its position. Direction 1 adds number 2 and
    // direction 2 adds number 1, but either one lands at position 1, directly after the item for
    // all demands; the selection below counts on that.
    QList<TFilterItem> items{{QStringLiteral("Все"), 0}};
    if (naprav == 1)
        items.append({QStringLiteral("Свои на покупку"), 2});
    else if (naprav == 2)
        items.append({QStringLiteral("Свои на продажу"), 1});
    if (sessionType == 4)
        items.append({QStringLiteral("За государственные средства"), 4});
    items.append({QStringLiteral("Наблюдаемые"), 5});
    items.append({QStringLiteral("Сделано в Беларуси"), 10});
    const bool own = (sessionType == 0 && naprav == 2) || (sessionType == 4 && naprav == 1);
    {
        // Clearing and filling a combo box moves its current index, and adding the first item
        // selects it. Blocked signals keep those interim moves from reaching the filter's
        // handlers.
        const QSignalBlocker quiet(FListPanel->Filter());
        FListPanel->Filter()->clear();
        for (const TFilterItem &i : items)
            FListPanel->Filter()->addItem(i.text, i.number);
        // Leaves nothing selected, so the selection made after the block is a real change and is
        // signalled even when it picks position 0.
        FListPanel->Filter()->setCurrentIndex(-1);
    }
    // For session type 4 and direction 1 the numbers are 0, 2, 4, 5, 10, and position 1 gives 2,
    // the own purchase demands. For type 0 and direction 2 they are 0, 1, 5, 10, and position 1
    // gives 1. Other combinations start with position 0, no restriction.
    FListPanel->Filter()->setCurrentIndex(own ? 1 : 0);
    // 5.
    FListPanel->FillFilter(FListPanel->AnalogFilter(), AnalogFilterItems());
    // 7, 8.
    LayOutByDirection();
    // The screen starts with the card panel closed. This also empties the queue, the card and the
    // lot rows, so it needs the module made above.
    CloseCardPanel();
    SetAnalogueVisible(false);
}

// Binds grids and editors to the module's data sets and uses the module without testing it, so it
// may run only after InitialisationFrame has created it. The grids are also entered in FPolicy
// here.
void TDemandsThirdPeriodFrame::BuildCardGrids()
{
    TDemandsThirdPeriodDataModule &m = *FDemandsThirdPeriodDataModule;
    const TSharedData &g = Shared();

    // The own card.
    GridDemandThirdInfo = new ui::RecordGridView(
        &m.FCard,
        FCardPanel.OwnCardRows(QStringLiteral("GridDemandThirdInfo"), m.FUslPostLink,
                               {QStringLiteral("PriceOffer"), QStringLiteral("NameGoodSAler"),
                                QStringLiteral("GoodAnalog"), QStringLiteral("NameBuyAdr"),
                                QStringLiteral("DBMultiEditorRow1")}),
        pnlDemandOwn);
    FPolicy.ownCard = GridDemandThirdInfo;
    GridDemandThirdInfo->setObjectName(QStringLiteral("GridDemandThirdInfo"));
    // Index 1 puts the grid under the header, which is at index 0, and above the button and label
    // that BuildCardPanel added. The stretch of 1 gives it the height left over.
    static_cast<QVBoxLayout *>(pnlDemandOwn->layout())->insertWidget(1, GridDemandThirdInfo, 1);
    erForVerticalGridAct->setSource(g.cdsAct, Act::ID, Act::StrValue);
    erForVerticalGridAct->setOnChange([this](int, const ui::Choice &) {
        // A new VAT rate: the totals again.
        TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
        // The lot rows are rewritten by the recalculation, so their grid takes no input meanwhile.
        // The scope guard enables it again even if a call below throws.
        GridCombinedDemandsThird->setEnabled(false);
        const auto enable = qScopeGuard([this] { GridCombinedDemandsThird->setEnabled(true); });
        dm.RecalcPrices(FCardPanel.VatText(dm.FCard.field(Card::Act).value()));
        // Has to follow RecalcPrices: it copies the cost into the price and the rows' current
        // prices into theirs. Called first, it would copy the figures of the previous VAT rate.
        dm.SetNewPrice();
    });
    erForVerticalGridCurrency->setSource(m.FCurrency, Currency::Value, Currency::Value);
    // SetAct decides what the new currency does to the VAT rate and the totals, so this handler
    // does not recalculate by itself as the VAT handler does.
    erForVerticalGridCurrency->setOnChange([this](int, const ui::Choice &) {
        if (!FDemandsThirdPeriodDataModule)
            return;
        FDemandsThirdPeriodDataModule->SetAct();
        VatRateEditability();
    });
    erForVerticalGridLocation->setSource(g.cdsLocation, Location::Name, Location::Name);
    erForVerticalGridLookupIdUslPost->setSource(m.FUslPostLink, UslPostLink::IdUslPost, UslPostLink::IdEng);
    // The standard term decides which delivery conditions go with it, so the choice is passed to
    // the card part, which also knows the fixed and the free condition editor through the policy.
    erForVerticalGridLookupIdUslPost->setOnChange(
        [this](int, const ui::Choice &) { FCardPanel.StandardDeliveryTermChanged(); });
    erForVerticalGridLookupComboBoxDeliv->setSource(m.FIncUslPost, IncUslPost::deliv_condition,
                                                    IncUslPost::deliv_condition);
    erForVerticalGridTextDeliv->setSource(m.FIncUslPost, IncUslPost::deliv_condition,
                                          IncUslPost::deliv_condition);
    FCardPanel.CardRow("GridDemandThirdInfoNameVal")->setEditor(erForVerticalGridCurrency);
    FCardPanel.CardRow("GridDemandThirdInfoAct")->setEditor(erForVerticalGridAct);
    FCardPanel.CardRow("GridDemandThirdInfoCost")->setEditor(erForVerticalGridSpinPrice);
    FCardPanel.CardRow("GridDemandThirdInfoLocation")->setEditor(erForVerticalGridLocation);
    FCardPanel.CardRow("GridDemandThirdInfoMultiEditorUslPost")
        ->setEditor(erForVerticalGridLookupIdUslPost, 0);
    // Cell 1 starts with the editor that allows free text. The fixed list is made ready as well
    // and is available to the parts as the policy's fixedDeliveryConditions.
    FCardPanel.CardRow("GridDemandThirdInfoMultiEditorUslPost")->setEditor(erForVerticalGridTextDeliv, 1);
    FCardPanel.CardRow("GridDemandThirdInfoUslOpl")->setEditor(erForVerticalGridUslOpl);
    FCardPanel.CardRow("GridDemandThirdInfoSrokPost")->setEditor(erForVerticalGridSrokPost);
    // The starting look only. LayOutView applies the looks of a view over it, and InitialGoodRule
    // may open the good's name again.
    for (const char *r :
         {"GridDemandThirdInfoNumLot", "GridDemandThirdInfoNameGood", "GridDemandThirdInfoNameTNVED",
          "GridDemandThirdInfoSort", "GridDemandThirdInfoMultiEditorLotValue",
          "GridDemandThirdInfoStartPrice", "GridDemandThirdInfoCurPrice", "GridDemandThirdInfoSumAct",
          "GridDemandThirdInfoPriceStep", "GridDemandThirdInfoStandart", "GridDemandThirdInfoAddInformation",
          "GridDemandThirdInfoDBPacket", "GridDemandThirdInfoDBEditorCountry",
          "GridDemandThirdInfoNameVal"}) {
        FCardPanel.CardRow(r)->setEditable(false);
        FCardPanel.CardRow(r)->setStyle(Styles.cxStyle15);
    }

    // The counter card: the queue's current row, read only.
    GridDemandThirdInfoAlter = new ui::RecordGridView(
        &m.FQueue, FQueuePanel.CounterCardRows(QStringLiteral("GridDemandThirdInfoAlter"), true),
        pnlDemandAlter);
    GridDemandThirdInfoAlter->setObjectName(QStringLiteral("GridDemandThirdInfoAlter"));
    static_cast<QVBoxLayout *>(pnlDemandAlter->layout())->insertWidget(1, GridDemandThirdInfoAlter, 1);
    for (int k = 0; k < GridDemandThirdInfoAlter->rowCount(); ++k) {
        GridDemandThirdInfoAlter->row(k)->setEditable(false);
        GridDemandThirdInfoAlter->row(k)->setStyle(Styles.cxStyle15);
    }
    // Both cards refit their captions in eventFilter when they are resized.
    for (ui::RecordGridView *card : {GridDemandThirdInfo, GridDemandThirdInfoAlter})
        card->installEventFilter(this);

    // The lot rows.
    const QList<ui::DataGridView::Column> lots =
        TDemandCardPanel::LotRowColumns(QStringLiteral("GridCombinedDemandsThird"), false);
    GridCombinedDemandsThird =
        FCardPanel.AddLotRowsGrid(QStringLiteral("GridCombinedDemandsThird"), lots, pClientInfo2Bottom);
    FPolicy.lotRows = GridCombinedDemandsThird;

    // The counter-demand queue.
    const auto qc = [](const char *name, const char *field, const QString &caption, int width,
                       bool visible = true) {
        // The full column name joins the grid's prefix and the short name. The prefix here has no
        // digit at the end, and lookups elsewhere must spell it the same way.
        return TDemandListPanel::GridColumn(QStringLiteral("GridAlterDemandsThirdDBTableView"), name, field,
                                            caption, width, visible);
    };
    // The two decision columns have no caption and are bound to IdDemand, but what they offer is
    // the button chosen by their row editors. They start hidden, as does the status, until
    // DecisionColumnsRule and SetAnalogueVisible show them.
    QList<ui::DataGridView::Column> queue{
        qc("NumLot1", "NumLot1", QStringLiteral("№"), 40),
        qc("NameGood", "NameGood", QStringLiteral("Наименование товара"), 180),
        qc("LotValue", "LotValue", QStringLiteral("Объём"), 70),
        qc("Cost", "Cost", QStringLiteral("Стоимость (с учётом НДС)"), 110),
        qc("StatusDemand", "StatusDemand", QStringLiteral("Статус заявки"), 100, false),
        qc("Dopusk", "IdDemand", QString(), 80, false),
        qc("Reject", "IdDemand", QString(), 80, false),
    };
    // These indexes are positions in the list above: 1 is the good's name, 2 the volume and 3 the
    // cost. A column inserted before them shifts the formats and widths onto the wrong ones.
    queue[2].def.format = Volume;
    queue[3].def.format = Amount;
    // Narrow queues keep each caption word whole.
    queue[1].minWidth = 104;
    queue[3].minWidth = 84;
    GridAlterDemandsThird =
        FQueuePanel.AddQueueGrid(QStringLiteral("GridAlterDemandsThird"), queue, pInfo2AlterDemands, [this] {
            // The focused counter demand's rows, its marks and its consignees.
            FDemandsThirdPeriodDataModule->UpdateAlterDemandThirdInfo();
            // Turns the take-over button off before comparing, so a button enabled for the
            // previous counter demand does not stay enabled for this one.
            GetAlterDemandInfo();
            FCardPanel.RefreshCargo(QueueInt(Queue::IdGoodAlter));
        });
    GridAlterDemandsThird->setCellHints(true);
    // Reads the row it is given instead of the current one, because the grid asks for the buttons
    // row by row. Trimming makes padded status texts match.
    const auto statusAt = [this](int row) {
        data::DataSet *ds = GridAlterDemandsThird->dataSet();
        return ds->valueAt(row, ds->field(Queue::StatusDemand).index()).toString().trimmed();
    };
    GridAlterDemandsThird->column(QStringLiteral("GridAlterDemandsThirdDBTableViewDopusk"))
        ->setRowEditor([this, statusAt](int row) {
            return statusAt(row) == kAdmitted ? btnDopuskLock : btnDopuskUnlock;
        });
    GridAlterDemandsThird->column(QStringLiteral("GridAlterDemandsThirdDBTableViewReject"))
        ->setRowEditor(
            [this, statusAt](int row) { return statusAt(row) == kRejected ? btnRejected : btnUnRejected; });
    GridAlterDemandsThird->setOnCellClick([this](int, int) { GridAlterDemandsThirdDBTableViewCellClick(); });
}

// Acts on size changes alone and passes the event on to the base, so the watched widgets still
// handle it themselves.
bool TDemandsThirdPeriodFrame::eventFilter(QObject *watched, QEvent *e)
{
    // The splitter is halved only while the counter card is not hidden. isHidden is used because
    // it tells whether the card itself was hidden, whereas isVisible would also be false while
    // some parent is not shown yet.
    if (e->type() == QEvent::Resize) {
        if (watched == GridDemandThirdInfo || watched == GridDemandThirdInfoAlter) {
            TDemandCardPanel::FitCardCaptions(static_cast<ui::RecordGridView *>(watched));
        } else if (watched->objectName() == QLatin1String("pInfoDemands") && !pnlDemandAlter->isHidden()) {
            // The counter card takes the left half.
            const int width = static_cast<QWidget *>(watched)->width();
            // Taking the right part as the remainder loses no pixel to rounding: a width of 801
            // gives 400 and 401.
            SplitterDemandAlter->setSizes({width / 2, width - width / 2});
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// Messages, filters and the list

void TDemandsThirdPeriodFrame::WMRefreshData(qintptr)
{
    ui::guarded([this] { RefreshData(); });
}

void TDemandsThirdPeriodFrame::WMClearData()
{
    ui::guarded([this] { ClearData(); });
}

const TSharedData &TDemandsThirdPeriodFrame::Shared() const
{
    return FContext.SharedData();
}

// Hands out a changeable reference although the method is const: what is written through it, as in
// ListPageShown, changes the session state itself and not a copy.
TSessionState &TDemandsThirdPeriodFrame::State() const
{
    return FContext.Session();
}

// The paging and the analogue marks are settled first. The card follows last, being told at the
// same time whether the filter had changed.
void TDemandsThirdPeriodFrame::RefreshIntarface()
{
    FListPanel->ShowPaging();
    ListPageShown();
    FCardPanel.FollowList(FListPanel->TakeFilterChange());
}

void TDemandsThirdPeriodFrame::RefreshData()
{
    // Asks for the page number the list already has, so a refresh leaves the trader on the same
    // page.
    if (FDemandsThirdPeriodDataModule)
        FDemandsThirdPeriodDataModule->UpdateDemandsThird(
            FDemandsThirdPeriodDataModule->FDemandList.FFrameNum);
}

void TDemandsThirdPeriodFrame::ClearData()
{
    if (FDemandsThirdPeriodDataModule)
        FDemandsThirdPeriodDataModule->ClearAllDataSets();
}

// One switch for the analogue marks in the list, the legend with its icon and the queue's status
// column, so they do not disagree. The queue's grid is tested because it exists only after
// BuildCardGrids.
void TDemandsThirdPeriodFrame::SetAnalogueVisible(bool visible)
{
    FListPanel->SetListAnalogueVisible(visible);
    FListPanel->AnalogueLegend()->setVisible(visible);
    FListPanel->AnalogueLegendIcon()->setVisible(visible);
    if (GridAlterDemandsThird)
        GridAlterDemandsThird->column(QStringLiteral("GridAlterDemandsThirdDBTableViewStatusDemand"))
            ->setVisible(visible);
}

// Applies what follows from the trader's direction alone: direction 2 corrects and direction 1
// only looks. Any other direction returns at once and keeps the look the widgets were built with.
// Whether the lot is the trader's own is not considered here; OwnDemandEditing narrows the result
// by that.
void TDemandsThirdPeriodFrame::LayOutByDirection()
{
    const bool corrects = State().TraderDirection == 2;
    if (State().TraderDirection != 1 && !corrects)
        return;
    btnCrossThirdInfoDemand->setVisible(true);
    btnThirdEditDemand->setVisible(corrects);
    btnCorrectDemandInfo->setVisible(corrects);
    btnAlterDemandApply->setVisible(corrects);
    // Needs all three: a trader who corrects, session type 4 and analogue groups in the session
    // state.
    btnThirdGoodAnalog->setVisible(corrects && State().SessionType == 4 && State().IsGroupAnalogues == 1);
    if (!corrects) {
        for (const char *c :
             {"GridAlterDemandsThirdDBTableViewDopusk", "GridAlterDemandsThirdDBTableViewReject"})
            GridAlterDemandsThird->column(QLatin1String(c))->setVisible(false);
    }
    for (const char *r : {"GridDemandThirdInfoCodeClient", "GridDemandThirdInfoBranch"}) {
        FCardPanel.CardRow(r)->setVisible(corrects);
        FCardPanel.CardRow(r)->setEditable(false);
        FCardPanel.CardRow(r)->setStyle(Styles.cxStyle15);
    }
    if (!corrects) {
        FCardPanel.CardRow("GridDemandThirdInfoMultiEditorLotValue")->setEditable(false);
    }
    for (const char *r : {"GridDemandThirdInfoCost", "GridDemandThirdInfoMultiEditorUslPost",
                          "GridDemandThirdInfoUslOpl", "GridDemandThirdInfoSrokPost"}) {
        FCardPanel.CardRow(r)->setEditable(corrects);
        FCardPanel.CardRow(r)->setStyle(corrects ? Styles.StyleEdit : Styles.cxStyle15);
    }
    // The funds are shown for information: the row appears only to direction 2 in sessions of type
    // 4 and cannot be edited even there.
    ui::RecordGridRow *funds = FCardPanel.CardRow("GridDemandThirdInfoFunds");
    funds->setVisible(corrects && State().SessionType == 4);
    funds->setEditable(false);
    funds->setStyle(Styles.cxStyle15);
}

void TDemandsThirdPeriodFrame::ListPageShown()
{
    // Analogue purchase.
    if (State().SessionType == 4) {
        // An empty page has no row to ask, so the session state answers. That state is only ever
        // raised here: a row with group value 1 sets it to 1 and shows the marks, a later row with
        // 0 hides them but leaves the state at 1, and an empty page after that shows them again.
        if (FDemandsThirdPeriodDataModule->FList.isEmpty()) {
            SetAnalogueVisible(State().IsGroupAnalogues == 1);
        } else {
            const std::int32_t groups = FListPanel->ListInt(List::IS_Group_Analogues);
            if (groups != 0 && State().IsGroupAnalogues == 0)
                State().IsGroupAnalogues = 1;
            SetAnalogueVisible(groups == 1);
        }
    } else {
        SetAnalogueVisible(false);
    }
}

void TDemandsThirdPeriodFrame::GridDemandsThirdDBTableView1FocusedRecordChanged(int, int current)
{
    // The constructor connects this handler before the module and the lot rows' grid exist, so a
    // focus change may come too early.
    if (!FDemandsThirdPeriodDataModule || !GridCombinedDemandsThird)
        return;
    // A page taken over puts the view's current row again: only another demand is a change.
    const TDemandListPanel::TFocusMove move = FListPanel->FocusMove();
    FListPanel->UpdateObservedButton();
    // The name is spelt out in full: it lacks the 1 that ends the policy's lotColumnPrefix.
    GridCombinedDemandsThird->column(QStringLiteral("GridCombinedDemandsThirdDBTableViewdestination"))
        ->setVisible(FListPanel->ListInt(List::DestinationVis) == 1);
    // The facts are taken for the view already shown, since moving in the list does not switch
    // views. If the move is neither Other nor First, both flags stay false and the planner sees no
    // change of demand.
    card_plan::TCardFacts facts = FCardPanel.CardFacts(FCardPanel.View());
    facts.onRow = current >= 0;
    facts.changed = move == TDemandListPanel::TFocusMove::Other;
    facts.first = move == TDemandListPanel::TFocusMove::First;
    FCardPanel.ApplyCardPlan(card_plan::PlanFocusMove(facts), FCardPanel.View(), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The card panel's views

void TDemandsThirdPeriodFrame::CloseCardPanel()
{
    FListPanel->CardSlot()->setVisible(false);
    CloseCounterCard();
}

// The halves are taken from the splitter's present width. If the panel gets another size later,
// eventFilter divides it again.
void TDemandsThirdPeriodFrame::OpenCounterCard()
{
    pnlDemandAlter->setVisible(true);
    const int width = SplitterDemandAlter->width();
    SplitterDemandAlter->setSizes({width / 2, width - width / 2});
}

// More than hiding: once the data sets are emptied, the card counts as having volume and cost 0
// for a send, and CanTakeOver is asked about an empty queue. CloseCardPanel relies on this for
// dropping the data.
void TDemandsThirdPeriodFrame::CloseCounterCard()
{
    pnlDemandAlter->setVisible(false);
    // Closing either splitter forgets the card, its rows and the queue.
    if (!FDemandsThirdPeriodDataModule)
        return;
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    dm.FCardFetch.SetDefaultDemandId();
    for (data::DataSet *ds : {&dm.FQueue, &dm.FCard, &dm.FLotRows})
        ds->empty();
}

void TDemandsThirdPeriodFrame::ViewButtonClick(TCardView AView)
{
    // Locked, the view buttons are off; a double click on the list may not go round them.
    if (!FDemandsThirdPeriodDataModule || FLock.Locked())
        return;
    // Here the facts are taken for the view that was asked for, while a focus move uses the view
    // already shown.
    FCardPanel.ApplyCardPlan(card_plan::PlanViewButton(FCardPanel.CardFacts(AView)), AView, std::nullopt);
}

// Carries out the steps of a card plan that need this screen's own widgets. The view is not used,
// because the steps handled here read what they need from the current state.
void TDemandsThirdPeriodFrame::ApplyCardStep(card_plan::TCardStep AStep, TCardView)
{
    using S = card_plan::TCardStep;
    switch (AStep) {
    case S::RefreshCargoAlter:
        FCardPanel.RefreshCargo(QueueInt(Queue::IdGoodAlter));
        break;
    case S::SetDestination:
        GridCombinedDemandsThird->column(QStringLiteral("GridCombinedDemandsThirdDBTableViewdestination"))
            ->setVisible(FListPanel->ListInt(List::DestinationVis) == 1);
        break;
    case S::OpenCounterCard:
        OpenCounterCard();
        break;
    case S::CloseCounterCard:
        CloseCounterCard();
        break;
    case S::MarkCounterCard:
        GetAlterDemandInfo();
        break;
    case S::InitialGoodRule:
        InitialGoodRule();
        break;
    case S::DecisionColumns:
        DecisionColumnsRule();
        break;
    default:
        // A step added to the planner without a case here fails loudly instead of being skipped
        // and leaving the card half prepared.
        throw zd::Exception(QStringLiteral("Шаг карточки не для этого экрана"));
    }
}

// Collects the facts, lets PlanViewLayout decide and then applies the result. The decision itself
// touches no widgets, so a rule about what a view shows is changed in the planner and not here.
void TDemandsThirdPeriodFrame::LayOutView(TCardView AView)
{
    card_plan::TLayoutFacts facts;
    facts.screen = TDemandScreen::Corrections;
    facts.view = AView;
    facts.sessionType = State().SessionType;
    facts.direction = State().TraderDirection;
    facts.baseGood = FListPanel->ListInt(List::BaseGood);
    facts.prAnalog = FListPanel->ListInt(List::PR_ANALOG);
    const card_plan::TViewLayout l = card_plan::PlanViewLayout(facts);
    pInfo2AlterDemands->setVisible(l.queue);
    btnCloseInfoAlter->setVisible(!l.queue);
    // The look is optional: a column for which the plan says nothing keeps its present visibility.
    // The same holds below for the typing of prices, which changes only if the plan gives a value.
    for (const auto &[name, look] : l.columns) {
        if (look.shown)
            FCardPanel.LotColumn(name.toLatin1().constData())->setVisible(*look.shown);
    }
    for (const auto &[name, look] : l.rows)
        FCardPanel.ApplyRowLook(FCardPanel.CardRow(name.toLatin1().constData()), look);
    if (l.plainNameEditor)
        FCardPanel.CardRow("GridDemandThirdInfoNameGood")->setEditor(nullptr);
    if (l.priceTyping)
        erForVerticalGridSpinPrice->setTyping(*l.priceTyping);
    if (l.decisionColumns)
        DecisionColumnsRule();
    GridDemandThirdInfo->setRowsInSight(l.inSight);
}

void TDemandsThirdPeriodFrame::DecisionColumnsRule()
{
    // Only the lot's owner decides, in sessions of type 4, on lots open to analogue goods.
    const bool shown = State().TraderDirection == 2 && FListPanel->OwnLot() && State().SessionType == 4 &&
                       FListPanel->ListInt(List::PR_ANALOG) == 1;
    for (const char *c : {"GridAlterDemandsThirdDBTableViewDopusk", "GridAlterDemandsThirdDBTableViewReject"})
        GridAlterDemandsThird->column(QLatin1String(c))->setVisible(shown);
}

// ---------------------------------------------------------------------------------------------
// The card's rules

void TDemandsThirdPeriodFrame::VatRateEditability()
{
    // In sessions of type 0 the VAT row is left exactly as it is, neither opened nor locked.
    if (State().SessionType == 0)
        return;
    ui::RecordGridRow *act = FCardPanel.CardRow("GridDemandThirdInfoAct");
    const bool edit = State().TraderDirection == 2;
    act->setEditable(edit);
    act->setStyle(edit ? Styles.StyleEdit : Styles.cxStyle15);
}

// Decides what may be edited and sent for the lot under the cursor. It runs after an unlock and at
// the end of SetPriceStep, so it overrides looks set earlier by LayOutByDirection or LayOutView
// for the rows it names.
void TDemandsThirdPeriodFrame::OwnDemandEditing()
{
    // Only direction 2 corrects; direction 1 edits nothing, its own lots included.
    const bool own = FListPanel->OwnLot() && State().TraderDirection == 2;
    FLock.EnableSendControl(btnCorrectDemandInfo, own);
    FLock.EnableSendControl(btnAlterDemandApply, own && CanTakeOver());
    FCardPanel.CardRow("GridDemandThirdInfoFunds")
        ->setVisible(own && State().SessionType == 4 && State().TraderDirection == 2);
    FCardPanel.CardRow("GridDemandThirdInfoDBEditorCountry")->setVisible(State().SessionType == 4);
    GridDemandThirdInfoAlter->row(QStringLiteral("GridDemandThirdInfoAlterDBEditoCountry"))
        ->setVisible(State().SessionType == 4);
    FCardPanel.LotColumn("NameCountry")->setVisible(State().SessionType == 0);
    // The volume may be typed with 0 or 1 consignee. From 2 on it is the sum of their shares,
    // which cxBtnCargoThirdClick writes into the card, and a typed figure would contradict it.
    FCardPanel.LotColumn("LotValue")->setEditable(own && State().CargoCount <= 1);
    FCardPanel.LotColumn("CurPrice")->setEditable(own);
    for (const char *r : {"GridDemandThirdInfoCodeClient", "GridDemandThirdInfoBranch"}) {
        FCardPanel.CardRow(r)->setEditable(false);
        FCardPanel.CardRow(r)->setStyle(Styles.cxStyle15);
    }
    for (const char *r :
         {"GridDemandThirdInfoCost", "GridDemandThirdInfoMultiEditorUslPost", "GridDemandThirdInfoUslOpl",
          "GridDemandThirdInfoSrokPost", "GridDemandThirdInfoLocation"}) {
        ui::RecordGridRow *row = FCardPanel.CardRow(r);
        row->setEditable(own);
        row->setStyle(own ? Styles.StyleEdit : Styles.cxStyle15);
    }
    // Works in one direction only: for a lot that may not be corrected the volume is locked, but
    // for an own lot it keeps the look the view's layout gave it.
    if (!own) {
        ui::RecordGridRow *volume = FCardPanel.CardRow("GridDemandThirdInfoMultiEditorLotValue");
        volume->setEditable(false);
        volume->setStyle(Styles.cxStyle15);
    }
}

void TDemandsThirdPeriodFrame::InitialGoodRule()
{
    ui::RecordGridRow *name = FCardPanel.CardRow("GridDemandThirdInfoNameGood");
    data::DataSet &card = FDemandsThirdPeriodDataModule->FCard;
    // An empty card counts as not original, so before a card has come the list row's mark decides
    // alone.
    const bool original = !card.isEmpty() && card.field(Card::IsOriginal).asInteger() == 1;
    // The list row's analogue mark of this screen only: another screen's analogue rows never
    // block the choice.
    if (FCardPanel.View() != cvQueue && !original &&
        FListPanel->ListValue(List::PR_ANALOG).toString() != QLatin1String("0") &&
        !FListPanel->ListValue(List::PR_ANALOG).isNull()) {
        // Reached for a mark such as 1 on a card that is not original, outside the queue view. A
        // mark of 0 fails the text comparison. A missing mark would pass it, because a null value
        // reads as an empty text that differs from 0; the separate null test keeps the row locked
        // then.
        name->setEditable(true);
        name->setStyle(Styles.StyleEdit);
        name->setEditor(erForVerticalGridNameGood);
    } else {
        name->setEditable(false);
        name->setStyle(Styles.cxStyle15);
        name->setEditor(nullptr);
    }
}

// Runs when prices have to be shown again, with or without a new card. The snapshot for
// CheckDemandBeforAdd comes last and only for a new card: taken after a mere recalculation it
// would absorb the trader's changes, and they would no longer be seen as changes.
void TDemandsThirdPeriodFrame::SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                                            bool ANeedRefreshDemandInfo)
{
    try {
        // 1.
        VatRateEditability();
        // 2.
        if (AStep != 0) {
            // One step over the whole lot serves as both the smallest cost and the increment. With
            // a step of 0 this is skipped and the limits set before stay in force.
            const double sum = FCardPanel.StepCostOverLot(AStep, AActValue, ACurrency);
            erForVerticalGridSpinPrice->setMinimum(sum);
            erForVerticalGridSpinPrice->setStep(sum);
        }
        // 3.
        if (State().TraderDirection == 2) {
            // The lot of the card that came, which is the one the button sends.
            const data::DataSet &card = FDemandsThirdPeriodDataModule->FCard;
            // Falls back to the list row's lot number while no card is loaded, so the caption
            // still names a lot.
            btnCorrectDemandInfo->setText(
                QStringLiteral("Скорректировать лот №") +
                (card.isEmpty() ? FListPanel->ListValue(List::NumLot) : card.field(Card::NumLot).value())
                    .toString());
            if (!btnAlterDemandApply->isHidden())
                FLock.EnableSendControl(btnAlterDemandApply, CanTakeOver());
        }
        // 4.
        OwnDemandEditing();
        InitialGoodRule();
        // The comparison with a counter demand matters only while the queue is shown. It comes
        // after OwnDemandEditing so that its decision on the take-over button is the last one.
        if (FCardPanel.View() == cvQueue)
            GetAlterDemandInfo();
        // 5.
        if (ANeedRefreshDemandInfo)
            FDemandsThirdPeriodDataModule->SaveInfoDemand();
    } catch (const std::exception &e) {
        // This runs as an event of the module, so a failure is shown here and does not travel back
        // into the code that raised the event.
        ui::showDefaultError(e);
    }
}

bool TDemandsThirdPeriodFrame::QueueHasCurrentRow() const
{
    return FDemandsThirdPeriodDataModule && !FDemandsThirdPeriodDataModule->FQueue.isEmpty();
}

// The reason for a refusal doubles as the answer: an empty text means the counter demand may be
// taken over. Without a module the answer is no.
bool TDemandsThirdPeriodFrame::CanTakeOver() const
{
    return FDemandsThirdPeriodDataModule &&
           FDemandsThirdPeriodDataModule->FCardFetch.CounterDemandRefusal(true).isEmpty();
}

// A negative ARow means the current row. recNo counts from 1 and valueAt from 0, so record 3 is
// read at index 2. An empty queue or a row past its end gives a null value, not an error.
QVariant TDemandsThirdPeriodFrame::QueueValue(const data::FieldKey &field, int ARow) const
{
    if (!QueueHasCurrentRow())
        return QVariant();
    const data::DataSet &queue = FDemandsThirdPeriodDataModule->FQueue;
    const int row = ARow < 0 ? queue.recNo() - 1 : ARow;
    return row < queue.recordCount() ? queue.valueAt(row, queue.field(field).index()) : QVariant();
}

// A null value becomes 0, which is why Dopusk and Rejected treat an id below 1 as no counter
// demand.
std::int32_t TDemandsThirdPeriodFrame::QueueInt(const data::FieldKey &field, int ARow) const
{
    return QueueValue(field, ARow).toInt();
}

QString TDemandsThirdPeriodFrame::QueueStatus(int ARow) const
{
    return QueueValue(Queue::StatusDemand, ARow).toString().trimmed();
}

void TDemandsThirdPeriodFrame::GetAlterDemandInfo()
{
    // The module's events are wired before BuildCardGrids makes this grid, so a call may come
    // while there is nothing to mark.
    if (!GridDemandThirdInfoAlter)
        return;
    // Off by default: it comes back on only if the comparison returns true, the lot is the
    // trader's own, the direction is 2 and the module has no reason to refuse. Any failing
    // condition leaves it off.
    btnAlterDemandApply->setEnabled(false);
    if (FQueuePanel.MarkCounterDifferences(GridDemandThirdInfoAlter,
                                           QStringLiteral("GridDemandThirdInfoAlter")))
        FLock.EnableSendControl(btnAlterDemandApply,
                                FListPanel->OwnLot() && State().TraderDirection == 2 && CanTakeOver());
}

void TDemandsThirdPeriodFrame::OnButtonClickHandler(int ADirection)
{
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    GridCombinedDemandsThird->setEnabled(false);
    const auto enable = qScopeGuard([this] { GridCombinedDemandsThird->setEnabled(true); });
    // The rows' current prices move first; RecalcPrices then derives the VAT, the current price
    // and the cost from them. In the other order the card would lag one step behind.
    dm.ChangeCurPriceInCombinedLot(ADirection);
    dm.RecalcPrices(FCardPanel.VatText(dm.FCard.field(Card::Act).value()));
}

// Puts the clicked counter demand's prices and volumes beside the own lot rows before the marks
// are made again.
void TDemandsThirdPeriodFrame::GridAlterDemandsThirdDBTableViewCellClick()
{
    if (!FDemandsThirdPeriodDataModule)
        return;
    FDemandsThirdPeriodDataModule->SetCurPriceAlter();
    GetAlterDemandInfo();
}

// Changes the card on the screen but sends nothing; the trader still has to press the correction
// button.
void TDemandsThirdPeriodFrame::btnAlterDemandApplyClick()
{
    if (!FDemandsThirdPeriodDataModule)
        return;
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    // Nothing is taken over unless the counter terms that came belong to the queue's row and the
    // queue to the card's lot; a press that got through is told why.
    const QString refusal = dm.ApplyAlterDemand();
    if (!refusal.isEmpty()) {
        FLock.ShowError(refusal);
        // The button was evidently enabled although the take-over is refused, so its state is
        // worked out again.
        GetAlterDemandInfo();
        return;
    }
    VatRateEditability();
    GetAlterDemandInfo();
    if (State().SessionType == 4)
        FCardPanel.RefreshCargo(QueueInt(Queue::IdGoodAlter));
}

void TDemandsThirdPeriodFrame::Dopusk(int ARow)
{
    if (!FDemandsThirdPeriodDataModule)
        return;
    // Read once, before the question. The message box runs its own event loop, during which the
    // queue may be refilled, and ARow could then point at another counter demand.
    const std::int32_t idDemand = QueueInt(Queue::IdDemand, ARow);
    if (idDemand < 1) {
        ui::showPlainMessage(QStringLiteral("Нет встречных заявок для допуска"), this);
        return;
    }
    if (QueueStatus(ARow) == kAdmitted) {
        ui::showPlainMessage(QStringLiteral("Данная встречная заявка уже допущена."), this);
        return;
    }
    // The counter demand whose button was pressed is the one decided on, whatever the queue shows
    // by the answer.
    if (ui::showMessage(QStringLiteral("Допустить встречную заявку?"), QStringLiteral("Заявки"),
                        ui::Icon::Question, ui::Buttons::YesNo, ui::Answer::None, this) != ui::Answer::Yes)
        return;
    // Made only after the answer, so that it covers the blocking request and not the question box,
    // which needs the trader's clicks.
    const ui::SendGuard guard;
    FDemandsThirdPeriodDataModule->DopuskDemandCrossAnalog(idDemand);
}

// Mirrors Dopusk. Each of the two checks only its own status, so an admitted counter demand can
// still be rejected and a rejected one admitted.
void TDemandsThirdPeriodFrame::Rejected(int ARow)
{
    if (!FDemandsThirdPeriodDataModule)
        return;
    const std::int32_t idDemand = QueueInt(Queue::IdDemand, ARow);
    if (idDemand < 1) {
        ui::showPlainMessage(QStringLiteral("Нет встречных заявок для отклонения"), this);
        return;
    }
    if (QueueStatus(ARow) == kRejected) {
        ui::showPlainMessage(QStringLiteral("Данная встречная заявка уже отклонена."), this);
        return;
    }
    if (ui::showMessage(QStringLiteral("Отклонить встречную заявку?"), QStringLiteral("Заявки"),
                        ui::Icon::Question, ui::Buttons::YesNo, ui::Answer::None, this) != ui::Answer::Yes)
        return;
    const ui::SendGuard guard;
    FDemandsThirdPeriodDataModule->DeleteDemandCrossAnalog(idDemand);
}

void TDemandsThirdPeriodFrame::GridDemandThirdInfoNameGoodEditPropertiesButtonClick()
{
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    // Fetched anew on each press; a failure is not caught here and leaves the method before any
    // dialog opens.
    dm.GoodsOriginal();
    if (dm.cdsGoodOriginal.isEmpty()) {
        ui::showPlainMessage(QStringLiteral("Отсутствует первоначальный товар заявки на покупку"), this);
        return;
    }
    if (!Form1)
        return;
    Form1->setWindowTitle(QStringLiteral("Первоначальный товар заявки на покупку"));
    Form1->cxBtnGoodAnalog->setText(QStringLiteral("Изменить товар"));
    Form1->SetDataSource(&dm.cdsGoodOriginal, State().PressedButtonID);
    if (Form1->exec() != QDialog::Accepted)
        return;
    // The dialog worked on cdsGoodOriginal itself, so its current row is the good the trader
    // chose, and UpdateGoodOriginal reads it from there. A cancelled dialog never gets this far
    // and leaves the card alone.
    FCardPanel.PutGoodIntoCard([&dm] { dm.UpdateGoodOriginal(); });
}

void TDemandsThirdPeriodFrame::btnThirdGoodAnalogClick()
{
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    dm.GoodsAnalog();
    // A single row counts as no analogues, just as an empty list does; from two rows on there is
    // something to compare.
    if (dm.cdsGoodAnalog.recordCount() < 2) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют товары-аналоги, допущенные к торгам по лоту"), this);
        return;
    }
    if (!Form1)
        return;
    Form1->setWindowTitle(QStringLiteral("Аналоги"));
    Form1->cxBtnGoodAnalog->setVisible(false);
    Form1->SetDataSource(&dm.cdsGoodAnalog, State().PressedButtonID);
    Form1->exec();
}

void TDemandsThirdPeriodFrame::cxBtnCargoThirdClick()
{
    const TSharedData &g = Shared();
    if (g.cdsCargo.isEmpty()) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют грузополучатели"), this);
        return;
    }
    TCargoThirdPeriod form(g.cdsCargo, g.FSessionData, State());
    form.GridGoodCargoDBTableView1NameGood->setVisible(g.FSessionData.s_IsCpNoOrg == 0);
    // For a lot that is not the trader's own the dialog only displays: the parts for changing
    // consignees are hidden and its result is ignored.
    if (!FListPanel->OwnLot()) {
        form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(false);
        form.RzPanel2->setVisible(false);
        form.GridGoodCargoDBTableView1NameDoc->setVisible(false);
        form.exec();
        return;
    }
    if (FCardPanel.View() == cvQueue)
        FCardPanel.RefreshCargo(QueueInt(Queue::IdGoodAlter));
    // Counted after the refresh above, which may have exchanged the rows for those of the counter
    // demand's good.
    const int rows = g.cdsCargo.recordCount();
    // With 1 row both views hide the editing parts and with 3 both show them. They differ only at
    // 0, where the queue view hides them.
    const bool several = FCardPanel.View() == cvQueue ? rows > 1 : rows != 1;
    form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(several);
    form.RzPanel2->setVisible(several);
    form.GridGoodCargoDBTableView1NameDoc->setVisible(several);
    if (form.exec() != QDialog::Accepted)
        return;
    data::DataSet &card = FDemandsThirdPeriodDataModule->FCard;
    if (!card.isEmpty()) {
        card.edit();
        // The dialog was given the session state, and the total volume of the consignees is taken
        // from it as the card's volume. This keeps the two equal when the correction is sent.
        card.field(Card::LotValue).setAsFloat(State().CargoTotalValue);
        card.post();
    }
    GetAlterDemandInfo();
}

// ---------------------------------------------------------------------------------------------
// Sending

void TDemandsThirdPeriodFrame::btnCorrectDemandInfoClick()
{
    // One request at a time: a second click while one runs, or while its card is awaited, sends
    // nothing.
    const ui::HandlerGuard once(m_sending);
    // Any of these ends the click silently. The button's own state is tested too, so that the
    // handler keeps to the decision of OwnDemandEditing however it was called.
    if (!once || FLock.Locked() || !FDemandsThirdPeriodDataModule ||
        FDemandsThirdPeriodDataModule->FCardFetch.AwaitsCard() || !btnCorrectDemandInfo->isEnabled())
        return;
    TDemandsThirdPeriodDataModule &dm = *FDemandsThirdPeriodDataModule;
    data::DataSet &card = dm.FCard;
    // Without a card the volume and cost are given as 0, so CheckSend can judge that case like any
    // other and no field of an empty data set is read.
    const auto num = [&card](const data::FieldKey &f) {
        return card.isEmpty() ? 0.0 : card.field(f).asFloat();
    };
    // CheckSend sees only these facts. The checks that need the module are passed as functions, so
    // they read the card at the moment they are called.
    TSendFacts facts;
    facts.periodState = FContext.PeriodData->per_ID_State;
    facts.view = 1;
    facts.sessionType = State().SessionType;
    facts.lotValue = num(Card::LotValue);
    facts.cost = num(Card::Cost);
    facts.checkDemandBeforAdd = [&dm](std::int32_t) { return dm.CheckDemandBeforAdd(); };
    facts.chechDemandOnNull = [&dm] { return dm.ChechDemandOnNull(); };
    facts.correctionNeedsTerms = true;
    // The module finds the goods and their volumes itself, so the field and the text offered by
    // the caller are ignored and only the message is passed on.
    facts.checkLotValueByGoods = [&dm](const data::FieldKey &, const QString &, QString &message) {
        return dm.CheckLotValueByGoods(message);
    };
    // The last point at which nothing has been sent: a refusal is shown and the card stays as the
    // trader left it.
    const TSendDecision decision = CheckSend(facts);
    if (decision.refusal) {
        FLock.ShowError(*decision.refusal);
        return;
    }
    // Clicks that queue up while the request blocks the window are swallowed with it.
    const ui::SendGuard guard;
    FLock.FMessage = 1;
    // Sends the VAT rate as its text and not as the id stored in the card, the same conversion the
    // recalculations use.
    dm.UpdateEditDemand(FCardPanel.VatText(card.isEmpty() ? QVariant() : card.field(Card::Act).value()));
    if (State().SessionType == 4)
        FCardPanel.RefreshCargo(0);
}
