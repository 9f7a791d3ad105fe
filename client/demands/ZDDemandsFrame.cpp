/*
 * Builds and runs the screen on which a trader watches the demand list, opens a card and sees the
 * queue of counter demands. Construction makes the widgets that need no data; InitialisationFrame
 * then creates the data module, binds the panels to it and builds the grids over its datasets. A
 * refresh message sets the layout for the current period and asks for the list; the page comes
 * back through the module's events and the card follows it. Period type, session type and the open
 * card view decide which controls are visible.
 */
#include "client/demands/ZDDemandsFrame.h"

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDReferenceShapes.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

using namespace demand_shapes;
using namespace reference_shapes;

using namespace demands_screen;
using demands_frame::Amount;
using demands_frame::Volume;

namespace {

using data::kWhite;

using ui::label;

using ui::onClick;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TDemandScreenPolicy TDemandsFrame::Policy()
{
    // Called from the constructor's initialiser list, before the panels exist, so it sets plain
    // values only. The callbacks and the pointers to grids and buttons are added to FPolicy later,
    // once there is something to point to.
    TDemandScreenPolicy p;
    p.screen = TDemandScreen::Demands;
    p.lotColumnPrefix = QString();
    p.deliveryConditionRow = "GridDemandInfoDBMultiEditorRow1";
    return p;
}

TDemandsFrame::TDemandsFrame(QWidget *parent)
    : TScreen(parent), FPolicy(Policy()), FListPanel(new TDemandListPanel(FPolicy, this)),
      FCardPanel(FPolicy, *FListPanel), FQueuePanel(FCardPanel), FLock(FPolicy, *this)
{
    setObjectName(QStringLiteral("DemandsFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FListPanel);
    FPolicy.cardStep = [this](card_plan::TCardStep step, TCardView view) { ApplyCardStep(step, view); };
    FPolicy.layOutView = [this](TCardView view) { LayOutView(view); };
    FPolicy.closeCardPanel = [this] { CloseCardPanel(); };
    FPolicy.afterUnlock = [this] { AfterUnlock(); };

    // The address period's filter stands where the ordinary one does.
    cbDemandFilterAdr = new QComboBox(FListPanel->Filter()->parentWidget());
    cbDemandFilterAdr->setObjectName(QStringLiteral("cbDemandFilterAdr"));
    cbDemandFilterAdr->setMinimumContentsLength(14);
    cbDemandFilterAdr->setVisible(false);
    FListPanel->FilterLayout()->addWidget(cbDemandFilterAdr, 1, 0);
    connect(cbDemandFilterAdr, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarded([this] { cbDemandFilterAdrPropertiesChange(); }); });

    BuildRightPanel();

    FListPanel->Grid()->setOnCellDblClick([this](int, int) { btnInfoDemandClick(); });
    FListPanel->Grid()->setOnFocusedRowChanged([this](int previous, int current) {
        GridDemandsDBTableView1FocusedRecordChanged(previous, current);
    });

    BuildCardPanel();

    UpdateTimerInDemands = new ui::Timer(this, 1000);
    UpdateTimerInDemands->setObjectName(QStringLiteral("UpdateTimerInDemands"));
    UpdateTimerInDemands->setHandler([this] { UpdateTimerInDemandsTimer(); });
}

TDemandsFrame::~TDemandsFrame()
{
    // The field goes first, so nothing reaches a module being freed.
    std::unique_ptr<TDemandsDataModule> module = std::move(FDemandsDataModule);
    // RefreshData, ClearData and the timer handler test FDemandsDataModule before they use it.
    // Moving the pointer out has left that field null, so a call that reaches them while the
    // module's destructor runs does nothing instead of using a half-destroyed object.
    module.reset();
}

const TSharedData &TDemandsFrame::Shared() const
{
    return FContext.SharedData();
}

TSessionState &TDemandsFrame::State() const
{
    return FContext.Session();
}

void TDemandsFrame::BuildRightPanel()
{
    // The order of the calls is the order of the buttons in the group. That is why the observed
    // button, which the list panel owns, is put into the layout between the analogue button and
    // the cargo button.
    const auto button = [this](const char *name, const QString &text) {
        return FListPanel->AddDemandButton(name, text);
    };
    btnEditDemand = button("btnEditDemand", QStringLiteral("Скорректировать"));
    btnAddDemand = button("btnAddDemand", QStringLiteral("Заявка на покупку"));
    btnAddAlterDemand = button("btnAddAlterDemand", QStringLiteral("Встречная заявка на покупку"));
    btnInfoDemand = button("btnInfoDemand", QStringLiteral("О заявке"));
    btnCrossDemand = button("btnCrossDemand", QStringLiteral("Очередь встречных заявок"));
    cxBtnDelAlter = button("cxBtnDelAlter", QStringLiteral("Удалить встречную заявку"));
    cxBtnGoodAnalog = button("cxBtnGoodAnalog", QStringLiteral("Просмотреть аналоги"));
    FListPanel->ButtonGroup()->layout()->addWidget(FListPanel->ObservedButton());
    cxBtnCargo = button("cxBtnCargo", QStringLiteral("Грузополучатели"));
    // All of these start hidden. ApplyLayoutToControls later shows what the period allows, and it
    // leaves a button as it is when the layout has no rule for it, so such a button stays hidden
    // until other code shows it.
    for (QPushButton *b : {btnEditDemand, btnAddDemand, btnAddAlterDemand, btnInfoDemand, btnCrossDemand,
                           cxBtnDelAlter, cxBtnGoodAnalog, cxBtnCargo})
        b->setVisible(false);
    onClick(btnEditDemand, this, [this] { btnEditDemandClick(); });
    onClick(btnAddDemand, this, [this] { btnAddDemandClick(); });
    onClick(btnAddAlterDemand, this, [this] { btnAddAlterDemandClick(); });
    onClick(btnInfoDemand, this, [this] { btnInfoDemandClick(); });
    onClick(btnCrossDemand, this, [this] { btnCrossDemandClick(); });
    onClick(cxBtnDelAlter, this, [this] { cxBtnDelAlterClick(); });
    onClick(cxBtnGoodAnalog, this, [this] { cxBtnGoodAnalogClick(); });
    onClick(cxBtnCargo, this, [this] { cxBtnCargoClick(); });

    // The legend's first line: the queue icon.
    auto *queueIcon = new QLabel(QStringLiteral("Аа"), FListPanel->LegendBox());
    queueIcon->setAlignment(Qt::AlignCenter);
    queueIcon->setFixedSize(28, 18);
    queueIcon->setStyleSheet(QStringLiteral("background:%1;color:%2;font-weight:bold;")
                                 .arg(QColor(220, 150, 0).name(), data::colorFromTColor(kWhite).name()));
    auto *queueLine = label(QStringLiteral("- Очередь\nвстречных заявок"), FListPanel->LegendBox());
    queueLine->setWordWrap(true);
    FListPanel->Legend()->addWidget(queueIcon, 0, 0);
    FListPanel->Legend()->addWidget(queueLine, 0, 1);

    gbRerfreshInfo = new QGroupBox(FListPanel->RightPanel());
    gbRerfreshInfo->setObjectName(QStringLiteral("gbRerfreshInfo"));
    auto *il = new QVBoxLayout(gbRerfreshInfo);
    il->setContentsMargins(4, 4, 4, 4);
    QLabel *refreshCaption = label(QStringLiteral("Время последнего обновления:"), gbRerfreshInfo);
    refreshCaption->setWordWrap(true);
    il->addWidget(refreshCaption);
    lblRefreshTime = label(QString(), gbRerfreshInfo, "lblRefreshTime");
    lblRefreshTime->setAlignment(Qt::AlignCenter);
    il->addWidget(lblRefreshTime);

    gbInfo = new QGroupBox(FListPanel->RightPanel());
    gbInfo->setObjectName(QStringLiteral("gbInfo"));
    auto *gl = new QGridLayout(gbInfo);
    gl->addWidget(label(QStringLiteral("Лот №"), gbInfo), 0, 0);
    lblCurLot = label(QString(), gbInfo, "lblCurLot");
    gl->addWidget(lblCurLot, 0, 1);
    gl->addWidget(label(QStringLiteral("Время до сделки"), gbInfo), 1, 0);
    lblCurLotTime = label(QString(), gbInfo, "lblCurLotTime");
    gl->addWidget(lblCurLotTime, 1, 1);
    gbInfo->setVisible(false);

    FListPanel->RightLayout()->addWidget(gbRerfreshInfo);
    FListPanel->RightLayout()->addWidget(gbInfo);
    FListPanel->RightLayout()->addStretch(1);
}

void TDemandsFrame::BuildCardPanel()
{
    // The cast relies on the card slot having a vertical box layout. The stretch factors used
    // below need that type, and static_cast does not check it at run time.
    auto *cl = static_cast<QVBoxLayout *>(FListPanel->CardSlot()->layout());

    pInfoTop = new QWidget(FListPanel->CardSlot());
    pInfoTop->setObjectName(QStringLiteral("pInfoTop"));
    pInfoTop->setAutoFillBackground(true);
    pInfoTop->setStyleSheet(
        QStringLiteral("#pInfoTop{background:#8f8f8f;} QLabel{color:white;font-weight:bold;}"));
    auto *tl = new QHBoxLayout(pInfoTop);
    tl->setContentsMargins(6, 2, 2, 2);
    pInfoTopCaption = label(QString(), pInfoTop, "pInfoTopCaption");
    lblNameInfo = label(QString(), pInfoTop, "lblNameInfo");
    btnCloseInfo2 =
        TDemandListPanel::SideButton(QStringLiteral("btnCloseInfo2"), QStringLiteral(">"), pInfoTop);
    btnCloseInfo2->setFixedWidth(28);
    tl->addWidget(pInfoTopCaption);
    tl->addWidget(lblNameInfo, 1);
    tl->addWidget(btnCloseInfo2);
    onClick(btnCloseInfo2, this, [this] { btnCloseInfo(); });

    SplitterDemandAlter = new QSplitter(Qt::Horizontal, FListPanel->CardSlot());
    SplitterDemandAlter->setObjectName(QStringLiteral("SplitterDemandAlter"));
    SplitterDemandAlter->setChildrenCollapsible(true);
    pnlOther = new QWidget(SplitterDemandAlter);
    pnlOther->setObjectName(QStringLiteral("pnlOther"));
    new QVBoxLayout(pnlOther);
    pnlOther->layout()->setContentsMargins(0, 0, 0, 0);
    // The splitter numbers its children in the order they are added: pnlOther is child 0, and the
    // own card, added in BuildCardGrids, becomes child 1. The sizes set in InitialisationFrame
    // rely on this.
    SplitterDemandAlter->addWidget(pnlOther);

    pInfoBottom = new QWidget(FListPanel->CardSlot());
    pInfoBottom->setObjectName(QStringLiteral("pInfoBottom"));
    auto *bl = new QHBoxLayout(pInfoBottom);
    bl->setContentsMargins(0, 0, 0, 0);
    btnEditDemandInfo =
        TDemandListPanel::SideButton(QStringLiteral("btnEditDemandInfo"), QString(), pInfoBottom);
    btnEditDemandInfo->setMinimumHeight(30);
    bl->addStretch(1);
    bl->addWidget(btnEditDemandInfo, 2);
    bl->addStretch(1);
    onClick(btnEditDemandInfo, this, [this] { btnEditDemandInfoClick(); });

    pClientInfoBottom = new QWidget(FListPanel->CardSlot());
    pClientInfoBottom->setObjectName(QStringLiteral("pClientInfoBottom"));
    new QVBoxLayout(pClientInfoBottom);
    pClientInfoBottom->layout()->setContentsMargins(0, 0, 0, 0);

    pInfoAlterDemands = new QWidget(FListPanel->CardSlot());
    pInfoAlterDemands->setObjectName(QStringLiteral("pInfoAlterDemands"));
    auto *al = new QVBoxLayout(pInfoAlterDemands);
    al->setContentsMargins(0, 0, 0, 0);
    auto *ah = new QHBoxLayout;
    QLabel *queueCaption = label(QStringLiteral("   Встречные заявки"), pInfoAlterDemands);
    QFont bold = queueCaption->font();
    bold.setBold(true);
    queueCaption->setFont(bold);
    btnCloseInfo1 =
        TDemandListPanel::SideButton(QStringLiteral("btnCloseInfo1"), QStringLiteral(">"), pInfoAlterDemands);
    btnCloseInfo1->setFixedWidth(28);
    ah->addWidget(queueCaption, 1);
    ah->addWidget(btnCloseInfo1);
    al->addLayout(ah);
    onClick(btnCloseInfo1, this, [this] { btnCloseInfo(); });
    pInfoAlterDemands->setVisible(false);

    // The cards take what the lot rows and the queue, each as high as its rows, leave.
    cl->addWidget(pInfoTop);
    cl->addWidget(SplitterDemandAlter, 1);
    cl->addWidget(pInfoBottom);
    cl->addWidget(pClientInfoBottom, 0);
    cl->addWidget(pInfoAlterDemands, 0);

    // The editors are made here without data. Their sources and the card rows they serve follow in
    // BuildCardGrids, because the datasets arrive only with InitialisationFrame.
    erForGrodComb = new ui::EditRepository(QStringLiteral("erForGrodComb"), this);
    cxEditRepository = new ui::EditRepository(QStringLiteral("cxEditRepository"), this);
    using K = ui::EditorItem::Kind;
    erForGridSpinCost = cxEditRepository->add(K::Spin, QStringLiteral("erForGridSpinCost"));
    erForGridSpinPriceoffer = cxEditRepository->add(K::Spin, QStringLiteral("erForGridSpinPriceoffer"));
    // Both spins start with the same wide upper limit. The offer's limit is narrowed later, in the
    // VAT rate handler, to the offer then in the card.
    for (ui::EditorItem *spin : {erForGridSpinCost, erForGridSpinPriceoffer})
        spin->setMaximum(999999999999.0001);
    erForGridSpinCost->setOnStep([this](int d) { OnCostButtonClickHandler(d); });
    erForGridSpinPriceoffer->setOnStep([this](int d) { OnPriceOfferButtonClickHandler(d); });
    erForGridLookupComboBoxAct = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupComboBoxAct"));
    erForGridLookupComboBoxCodeClient =
        cxEditRepository->add(K::List, QStringLiteral("erForGridLookupComboBoxCodeClient"));
    erForGridLookupBranch = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupBranch"));
    erForGridLookupCurrency = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupCurrency"));
    erForGridLookupFund = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupFund"));
    erForGridLookupLocation = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupLocation"));
    erForGridLookupLocation->setFreeText(true);
    erForGridLookupIdUslPost = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupIdUslPost"));
    erForGridLookupComboBox = cxEditRepository->add(K::List, QStringLiteral("erForGridLookupComboBox"));
    erForGridText = cxEditRepository->add(K::List, QStringLiteral("erForGridText"));
    erForGridText->setFreeText(true);
    erForGridUslOpl = cxEditRepository->add(K::ButtonText, QStringLiteral("erForGridUslOpl"));
    erForGridSrokPost = cxEditRepository->add(K::ButtonText, QStringLiteral("erForGridSrokPost"));
    erForGridUslOpl->setOnClick([this](int) { FCardPanel.GridDemandInfoUslOplEditPropertiesButtonClick(); });
    erForGridSrokPost->setOnClick(
        [this](int) { FCardPanel.GridDemandInfoSrokPostEditPropertiesButtonClick(); });
}

// The order of the steps matters. The context is copied first because Shared and State read from
// it. The module must exist before the panels bind to it and before BuildCardGrids takes its
// datasets. The rules for columns and rows come after the grids they change.
void TDemandsFrame::InitialisationFrame(const TScreenContext &AContext)
{
    FContext = AContext;
    const TSharedData &g = Shared();

    // The events have to be complete before the module is created, because they are moved into its
    // constructor. The lock puts them together from three handlers of this screen: one for
    // redrawing, one for the price step and one for the counter demand's rows.
    TDemandEvents events =
        FLock.ScreenEvents([this] { RefreshIntarface(); },
                           [this](double step, const QString &vat, const QString &currency, bool newCard) {
                               SetPriceStep(step, vat, currency, newCard);
                           },
                           [this] { GetAlterDemandInfo(); });
    FDemandsDataModule =
        std::make_unique<TDemandsDataModule>(FContext, demands_frame::GlobalData(g), std::move(events));
    TDemandsDataModule &dm = *FDemandsDataModule;
    FListPanel->Bind(FContext, dm);
    FCardPanel.Bind(FContext, dm);
    FQueuePanel.Bind(FContext, dm);
    FLock.Bind(FContext, dm);
    BuildCardGrids();
    FPolicy.cargoButton = cxBtnCargo;
    FPolicy.fixedDeliveryConditions = erForGridLookupComboBox;
    FPolicy.freeDeliveryConditions = erForGridText;
    // GridDemandInfo is created in BuildCardGrids; filled any earlier, this list would hold a
    // pointer that is not set yet.
    FPolicy.sendControls = {GridDemandInfo, btnEditDemandInfo, btnCloseInfo1, btnCloseInfo2, btnEditDemand,
                            btnAddDemand,   btnAddAlterDemand, cxBtnDelAlter, btnInfoDemand, btnCrossDemand};

    FLock.FMessage = 0;
    FListPanel->TakeFilterChange();

    const std::int32_t sessionType = g.FSessionData.s_ID_Session_Type;
    // For session type 7 the sort disappears from the list, from both cards and from the analogue
    // window. That window may not exist and its column may not be found, so both are tested before
    // use.
    const bool type7 = sessionType == 7;
    FListPanel->Grid()->column(QStringLiteral("GridDemandsDBTableView1Sort"))->setVisible(!type7);
    FCardPanel.CardRow("GridDemandInfoSort")->setVisible(!type7);
    GridDemandInfoAlter->row(QStringLiteral("GridDemandInfoAlterSort"))->setVisible(!type7);
    if (Form1 && type7) {
        if (ui::DataGridColumn *c =
                Form1->GridGoodAnalog->column(QStringLiteral("GridGoodAnalogDBTableView1Sort")))
            c->setVisible(false);
    }
    FListPanel->AnalogueLegend()->setVisible(State().IsGroupAnalogues == 1);
    FListPanel->AnalogueLegendIcon()->setVisible(State().IsGroupAnalogues == 1);
    if (ui::DataGridColumn *status =
            GridAlterDemands->column(QStringLiteral("GridAlterDemandsDBTableViewstatus")))
        status->setVisible(State().IsGroupAnalogues == 1);

    // This is only the starting state: ApplyFundRow can override it at a later refresh, when the
    // period's layout has a fund rule.
    FCardPanel.CardRow("GridDemandInfoFunds")->setVisible(FContext.SOAPHeader->ID_Naprav == 1);
    // Only session types 0 and 4 set these texts by direction; for other types the captions given
    // at construction stay. In type 4 the trader's own demand is a sale and the corrected one a
    // purchase; in type 0 it is the other way round.
    if (sessionType == 0 || sessionType == 4) {
        const bool sell = sessionType == 4;
        FListPanel->SetLegend(
            sell ? QStringLiteral("- Своя заявка на продажу") : QStringLiteral("- Своя заявка на покупку"),
            sell ? QStringLiteral("- Чужая заявка на продажу") : QStringLiteral("- Чужая заявка на покупку"),
            sell ? QStringLiteral("- Скорректированная    заявка на покупку")
                 : QStringLiteral("- Скорректированная    заявка на продажу"));
        btnAddDemand->setText(sell ? QStringLiteral("Заявка на продажу")
                                   : QStringLiteral("Заявка на покупку"));
        btnAddAlterDemand->setText(sell ? QStringLiteral("Встречная заявка на продажу")
                                        : QStringLiteral("Встречная заявка на покупку"));
    }

    FListPanel->FillFilter(cbDemandFilterAdr, AddressFilterItems());
    FListPanel->FillFilter(FListPanel->Filter(),
                           DemandFilterItems(FContext.SOAPHeader->ID_Naprav, sessionType));
    // Has to follow the filling of the ordinary filter, because it reads that filter's current
    // entry to build its request.
    FillAnalogFilter();

    CloseCardPanel();
    // The counter card starts without width and the own card takes the room. QSplitter shares
    // spare space by the ratio of these numbers, so 1 does not mean one pixel.
    SplitterDemandAlter->setSizes({0, 1});
    pnlOther->setVisible(false);
}

void TDemandsFrame::BuildCardGrids()
{
    TDemandsDataModule &m = *FDemandsDataModule;
    const TSharedData &g = Shared();
    using Row = data::DataSetRecordModel::Row;

    const QList<Row> own = FCardPanel.OwnCardRows(QStringLiteral("GridDemandInfo"), m.FUslPostLink, {});
    GridDemandInfo = new ui::RecordGridView(&m.FCard, own, SplitterDemandAlter);
    GridDemandInfo->setObjectName(QStringLiteral("GridDemandInfo"));
    FPolicy.ownCard = GridDemandInfo;
    GridDemandInfo->setCaptionWidth(200);
    SplitterDemandAlter->addWidget(GridDemandInfo);
    // These rows are created although they are not seen at first, because later code finds them by
    // name: ApplyLayoutToControls, for one, shows GridDemandInfoNameBuyAdr when the period has a
    // rule for it.
    for (const char *hidden : {"GridDemandInfoMultiEditorUslPost", "GridDemandInfoGoodAnalog",
                               "GridDemandInfoNameGoodSAler", "GridDemandInfoNameBuyAdr"})
        FCardPanel.CardRow(hidden)->setVisible(false);

    erForGridLookupComboBoxCodeClient->setSource(g.cdsTraderClients, TraderClients::CodeClient,
                                                 TraderClients::NameClient);
    erForGridLookupComboBoxCodeClient->setOnChange([this](int, const ui::Choice &) { FilterBranches(true); });
    erForGridLookupBranch->setSource(g.cdsClientBranches, ClientBranches::BranchID,
                                     ClientBranches::BranchName);
    erForGridLookupCurrency->setSource(m.FCurrency, Currency::Value, Currency::Value);
    erForGridLookupComboBoxAct->setSource(g.cdsAct, Act::ID, Act::StrValue);
    erForGridLookupComboBoxAct->setOnChange([this](int, const ui::Choice &) {
        // A new VAT rate: the offer and its limits again.
        TDemandsDataModule &dm = *FDemandsDataModule;
        // The card stores the rate as a reference id, while the recalculation works with the
        // rate's text, so the id is translated once and the text is used for the steps that
        // follow.
        const QString vat = FCardPanel.VatText(dm.FCard.field(Card::Act).value());
        dm.RecalcPrices(false, vat);
        // A new demand whose base rate is not a number gets its limits again: SetMaxCurPrice, a
        // second recalculation on top of it, then SetMaxCost. The offer left by these steps
        // becomes the spin's upper limit and FOldPrice. Reading it earlier would take the offer
        // from before the second recalculation.
        if (FCardPanel.View() == cvNewDemand && !IsDecimal(dm.FCard.field(Card::BaseActValue).asString())) {
            dm.SetMaxCurPrice();
            dm.RecalcPrices(false, vat);
            dm.SetMaxCost(vat);
            erForGridSpinPriceoffer->setMaximum(dm.FCard.field(Card::PriceOffer).asFloat());
            FOldPrice = dm.FCard.field(Card::PriceOffer).asFloat();
        } else if (FCardPanel.View() == cvNewDemand) {
            // With a numeric base rate the first recalculation is enough and its offer is the
            // limit. In views other than the new demand the spin keeps the limit it has.
            erForGridSpinPriceoffer->setMaximum(dm.FCard.field(Card::PriceOffer).asFloat());
        }
        dm.SetNewPrice();
    });
    erForGridLookupFund->setSource(g.cdsFunds, Funds::IdF, Funds::NameF);
    erForGridLookupLocation->setSource(g.cdsLocation, Location::Name, Location::Name);
    erForGridLookupIdUslPost->setSource(m.FUslPostLink, UslPostLink::IdUslPost, UslPostLink::IdEng);
    erForGridLookupIdUslPost->setOnChange(
        [this](int, const ui::Choice &) { FCardPanel.StandardDeliveryTermChanged(); });
    erForGridLookupComboBox->setSource(m.FIncUslPost, IncUslPost::deliv_condition,
                                       IncUslPost::deliv_condition);
    erForGridText->setSource(m.FIncUslPost, IncUslPost::deliv_condition, IncUslPost::deliv_condition);

    FCardPanel.CardRow("GridDemandInfoCodeClient")->setEditor(erForGridLookupComboBoxCodeClient);
    FCardPanel.CardRow("GridDemandInfoBranch")->setEditor(erForGridLookupBranch);
    FCardPanel.CardRow("GridDemandInfoNameVal")->setEditor(erForGridLookupCurrency);
    FCardPanel.CardRow("GridDemandInfoAct")->setEditor(erForGridLookupComboBoxAct);
    FCardPanel.CardRow("GridDemandInfoCost")->setEditor(erForGridSpinCost);
    FCardPanel.CardRow("GridDemandInfoPriceOffer")->setEditor(erForGridSpinPriceoffer);
    FCardPanel.CardRow("GridDemandInfoLocation")->setEditor(erForGridLookupLocation);
    // This row has two parts, chosen by the number: part 0 gets the list of delivery terms, part 1
    // the delivery conditions as free text. The fixed list of conditions, erForGridLookupComboBox,
    // is not attached here; it is only handed to the policy.
    FCardPanel.CardRow("GridDemandInfoDBMultiEditorRow1")->setEditor(erForGridLookupIdUslPost, 0);
    FCardPanel.CardRow("GridDemandInfoDBMultiEditorRow1")->setEditor(erForGridText, 1);
    FCardPanel.CardRow("GridDemandInfoUslOpl")->setEditor(erForGridUslOpl);
    FCardPanel.CardRow("GridDemandInfoSrokPost")->setEditor(erForGridSrokPost);
    FCardPanel.CardRow("GridDemandInfoFunds")->setEditor(erForGridLookupFund);

    // The counter card: the queue's current row, read only.
    const QList<Row> alter = FQueuePanel.CounterCardRows(QStringLiteral("GridDemandInfoAlter"), false);
    GridDemandInfoAlter = new ui::RecordGridView(&m.FQueue, alter, pnlOther);
    GridDemandInfoAlter->setObjectName(QStringLiteral("GridDemandInfoAlter"));
    GridDemandInfoAlter->setCaptionWidth(170);
    pnlOther->layout()->addWidget(GridDemandInfoAlter);
    // Narrow cards give their captions no more than two fifths of their width.
    for (ui::RecordGridView *card : {GridDemandInfo, GridDemandInfoAlter})
        card->installEventFilter(this);

    // The lot rows.
    const auto lc = [](const char *name, const char *field, const QString &caption, int width,
                       bool visible = true) {
        return TDemandListPanel::GridColumn(QString(), name, field, caption, width, visible);
    };
    const QList<ui::DataGridView::Column> lots =
        TDemandCardPanel::LotRowColumns(QStringLiteral("GridCombinedDemands"), true);
    GridCombinedDemands =
        FCardPanel.AddLotRowsGrid(QStringLiteral("GridCombinedDemands"), lots, pClientInfoBottom);
    FPolicy.lotRows = GridCombinedDemands;
    ui::DataGridColumn *dest = FCardPanel.LotColumn("GridCombinedDemandsDBTableView1DestComb");
    // Each lot row has its own editor, found by name: row 0 uses EditItem_0, row 1 uses
    // EditItem_1. The lookup happens when the grid asks for it, so the items may be created after
    // this point.
    dest->setRowEditor(
        [this](int row) { return erForGrodComb->item(QStringLiteral("EditItem_") + QString::number(row)); });

    // The counter-demand queue.
    QList<ui::DataGridView::Column> queue{
        lc("GridAlterDemandsDBTableViewNumLot1", "NumLot1", QStringLiteral("№"), 40),
        lc("GridAlterDemandsDBTableViewNameGood", "NameGood", QStringLiteral("Наименование товара"), 160),
        lc("GridAlterDemandsDBTableViewLotValue", "LotValue", QStringLiteral("Объём"), 70),
        lc("GridAlterDemandsDBTableViewAct", "Act", QStringLiteral("Ставка НДС"), 60),
        lc("GridAlterDemandsDBTableViewsum_without_NDS", "sum_without_NDS", QStringLiteral("Цена (без НДС)"),
           80),
        lc("GridAlterDemandsDBTableViewCost", "Cost", QStringLiteral("Стоимость (с учётом НДС)"), 100),
        lc("GridAlterDemandsDBTableViewValuta", "Valuta", QStringLiteral("Валюта"), 50),
        lc("GridAlterDemandsDBTableViewstatus", "status", QStringLiteral("Статус"), 90),
    };
    // The indexes are positions in the list above: 2 is LotValue, 3 is Act and 5 is Cost. A column
    // inserted before them would move the formats to the wrong fields. Column 3 holds a reference
    // id and shows the text found for it.
    queue[2].def.format = Volume;
    queue[3].def.lookup = data::Lookup::byKeys(g.cdsAct, Act::ID, Act::StrValue);
    queue[5].def.format = Amount;
    GridAlterDemands =
        FQueuePanel.AddQueueGrid(QStringLiteral("GridAlterDemands"), queue, pInfoAlterDemands, [this] {
            // The rows of the focused counter demand, its marks and its consignees.
            TDemandsDataModule &dm = *FDemandsDataModule;
            dm.UpdateAlterDemandInfo(dm.FQueue.field(Queue::IdDemand).asInteger());
            MarkCounterCard();
            FCardPanel.RefreshCargo(dm.FQueue.field(Queue::IdGood).asInteger());
        });
}

// ---------------------------------------------------------------------------------------------
// Messages

void TDemandsFrame::WMRefreshData(qintptr)
{
    ui::guarded([this] { RefreshData(); });
}

void TDemandsFrame::WMClearData()
{
    ui::guarded([this] { ClearData(); });
}

bool TDemandsFrame::eventFilter(QObject *watched, QEvent *e)
{
    // A filter sees an event before its target does, so the captions are fitted before the card
    // handles its own resize. The cast holds because watched has just been compared with the two
    // grids. The event then goes to the base class, which lets the card process it as well.
    if (e->type() == QEvent::Resize && (watched == GridDemandInfo || watched == GridDemandInfoAlter))
        TDemandCardPanel::FitCardCaptions(static_cast<ui::RecordGridView *>(watched));
    return QWidget::eventFilter(watched, e);
}

void TDemandsFrame::RefreshData()
{
    // Before InitialisationFrame there is no module and the message is ignored. Afterwards the
    // layout goes first, because for a new period type it closes the card and applies the filter
    // again; the page number is read only after that.
    if (!FDemandsDataModule)
        return;
    ApplyPeriodLayout();
    FDemandsDataModule->FDemandList.UpdateDemands(FDemandsDataModule->FDemandList.FFrameNum);
}

void TDemandsFrame::ClearData()
{
    if (FDemandsDataModule)
        FDemandsDataModule->ClearAllDataSets();
}

// ---------------------------------------------------------------------------------------------
// Filters

void TDemandsFrame::FillAnalogFilter()
{
    {
        // Clearing, filling and selecting can each emit the box's index signal and so start work
        // on a half-filled box. The blocker ends with this inner block; the one request is made
        // below, when the box is complete.
        const QSignalBlocker quiet(FListPanel->AnalogFilter());
        FListPanel->AnalogFilter()->clear();
        for (const TFilterItem &i : AnalogFilterItems())
            FListPanel->AnalogFilter()->addItem(i.text, i.number);
        FListPanel->AnalogFilter()->setCurrentIndex(0);
        FListPanel->AnalogFilter()->setVisible(true);
    }
    // Only numbers 1 and 2 send the trader's id. Number 2 leads to a call with his id, 2 and 0;
    // number 5 to a call with 0, 5 and 0. A filter without a current entry gives number 0 and so
    // no trader.
    const std::int32_t number = FListPanel->Filter()->currentData().toInt();
    std::int32_t trader = 0;
    if (number == 1 || number == 2) {
        trader = FContext.SOAPHeader->ID_Trader;
        FListPanel->MarkFilterChange();
    }
    FDemandsDataModule->FDemandList.FilterOwnDemands(trader, number, 0);
}

void TDemandsFrame::cbDemandFilterAdrPropertiesChange()
{
    // An emptied box reports index -1, which has no number behind it, so no request is made. The
    // address filter passes 0 as the trader whatever entry is chosen.
    if (!FDemandsDataModule || cbDemandFilterAdr->currentIndex() < 0)
        return;
    FDemandsDataModule->FDemandList.FilterOwnDemands(0, cbDemandFilterAdr->currentData().toInt(), 0);
}

// ---------------------------------------------------------------------------------------------
// Layout and the list

void TDemandsFrame::ApplyPeriodLayout()
{
    // FCurIdPeriodState still holds the type of the last refresh and is written only at the very
    // end, because both the closing of the card and the renewal of the filter test it. Closing has
    // to come before the controls are set: ApplyLayoutToControls skips the card's rows while the
    // panel is open.
    const TPeriodData &p = *FContext.PeriodData;
    const std::int32_t type = p.per_ID_Type_Period;
    TDemandsDataModule &dm = *FDemandsDataModule;
    // 1. Analogue purchase.
    if (State().SessionType == 4) {
        // Id_period_analog remembers the type for which the analogue filter was last filled.
        // Filling selects its first entry, so without this test each refresh would undo the
        // trader's choice.
        if (type != Id_period_analog) {
            FillAnalogFilter();
            Id_period_analog = type;
        }
        // An empty list has no row to ask, so the session's flag decides. With rows present the
        // current row decides, and a value of 1 there also raises the session's flag from 0. This
        // method does not lower the flag again.
        if (dm.FList.isEmpty()) {
            FListPanel->SetListAnalogueVisible(State().IsGroupAnalogues == 1);
        } else if (dm.FList.field(List::IS_Group_Analogues).asInteger() == 1) {
            if (State().IsGroupAnalogues == 0)
                State().IsGroupAnalogues = 1;
            FListPanel->SetListAnalogueVisible(true);
        } else {
            FListPanel->SetListAnalogueVisible(false);
        }
    } else {
        FListPanel->SetListAnalogueVisible(false);
        Id_period_analog = type;
    }
    // 2. A new period type closes the card.
    if (type != FCurIdPeriodState)
        CloseCardPanel();
    // 3. The countdown runs only while the period is active.
    UpdateTimerInDemands->setEnabled(p.per_ID_State == 3);
    // 4. The current filter again.
    if (type != FCurIdPeriodState) {
        // Period type 5 filters by the address box, the other types by the ordinary one. The
        // filter is applied again only when the type changes; between changes RefreshData just
        // asks for the page.
        if (type == 5)
            cbDemandFilterAdrPropertiesChange();
        else
            FListPanel->cbDemandFilterPropertiesChange();
    }
    // 5. Controls by direction and type.
    ApplyLayoutToControls(PeriodLayout(State().TraderDirection, type, Shared().FSessionData.s_IsCpNoOrg));
    // 6.
    FCurIdPeriodState = type;
}

void TDemandsFrame::ApplyLayoutToControls(const TPeriodLayout &l)
{
    // An empty optional means that the layout has no rule, and the controls stay as they are. A
    // value of true or false is applied to each control passed.
    const auto apply = [](const std::optional<bool> &shown, auto... controls) {
        if (shown)
            (controls->setVisible(*shown), ...);
    };
    // While the card panel is open its rows and columns stay where the open view put them: a
    // row appearing under the trader's mouse would move the spin he is stepping. The period
    // stays the same meanwhile (a new type closes the panel first), so what it shows there
    // is applied at the next refresh with the panel closed, before a view is laid out again.
    const bool card = !FCardPanel.CardPanelOpen();
    // The list's columns follow the layout even while a card is open; only the card's rows wait
    // until the panel is closed.
    if (l.priceColumns) {
        for (const char *c : {"GridDemandsDBTableView1GoodPrice", "GridDemandsDBTableView1Cost"})
            FListPanel->Grid()->column(QLatin1String(c))->setVisible(*l.priceColumns);
        if (card) {
            for (const char *r : {"GridDemandInfoStartPrice", "GridDemandInfoCurPrice",
                                  "GridDemandInfoSumAct", "GridDemandInfoCost", "GridDemandInfoPriceStep"})
                FCardPanel.CardRow(r)->setVisible(*l.priceColumns);
            for (const char *r : {"GridDemandInfoAlterStartPrice", "GridDemandInfoAlterCurPrice",
                                  "GridDemandInfoAlterSumAct"})
                GridDemandInfoAlter->row(QLatin1String(r))->setVisible(*l.priceColumns);
        }
    }
    if (l.offerCostRow && card) {
        FCardPanel.CardRow("GridDemandInfoPriceOffer")->setVisible(*l.offerCostRow);
        FCardPanel.LotColumn("GridCombinedDemandsDBTableView1StartPrice")->setVisible(*l.offerCostRow);
        FCardPanel.LotColumn("GridCombinedDemandsDBTableView1PriceOffer")->setVisible(*l.offerCostRow);
    }
    if (l.lotPriceColumns && card) {
        for (const char *c :
             {"GridCombinedDemandsDBTableView1CurPrice", "GridCombinedDemandsDBTableView1SumAct",
              "GridCombinedDemandsDBTableView1CostWithAct"})
            FCardPanel.LotColumn(c)->setVisible(*l.lotPriceColumns);
        for (const char *c :
             {"GridAlterDemandsDBTableViewsum_without_NDS", "GridAlterDemandsDBTableViewCost"})
            GridAlterDemands->column(QLatin1String(c))->setVisible(*l.lotPriceColumns);
    }
    apply(l.btnEditDemand, btnEditDemand);
    apply(l.btnAddDemand, btnAddDemand);
    apply(l.btnAddAlterDemand, btnAddAlterDemand);
    apply(l.cxBtnDelAlter, cxBtnDelAlter);
    apply(l.btnInfoDemand, btnInfoDemand);
    apply(l.btnCrossDemand, btnCrossDemand);
    apply(l.cxBtnObserved, FListPanel->ObservedButton());
    using A = TPeriodLayout::Analog;
    // View4 applies the rule of the info view to the analogue button. OpenView applies the rule of
    // the open view, but only while the card shows a counter demand for sale; otherwise it falls
    // back to the info view's rule.
    switch (l.analog) {
    case A::Hide:
        cxBtnGoodAnalog->setVisible(false);
        break;
    case A::View4:
        AnalogRule(cvInfo);
        break;
    case A::OpenView:
        // The caption on the screen serves as the test. Rewording it where it is set makes this
        // comparison fail silently, and the button then follows the info view.
        if (FCardPanel.CardPanelOpen() &&
            lblNameInfo->text() == QStringLiteral("Встречная заявка на продажу"))
            AnalogRule(FCardPanel.View());
        else
            AnalogRule(cvInfo);
        break;
    case A::Unchanged:
        break;
    }
    // The layout can only hide the counter card here. A value of true changes nothing: showing the
    // card is left to other code.
    if (l.counterSplitter && !*l.counterSplitter && card)
        pnlOther->setVisible(false);
    // Address mode swaps the two filter boxes, which share one place, and replaces the image and
    // time columns with the address status. The filter's label is shown in both modes.
    if (l.addressMode) {
        const bool adr = *l.addressMode;
        FListPanel->Filter()->setVisible(!adr);
        FListPanel->FilterLabel()->setVisible(true);
        cbDemandFilterAdr->setVisible(adr);
        FListPanel->Grid()->column(QStringLiteral("GridDemandsDBTableView1IdImage"))->setVisible(!adr);
        FListPanel->Grid()->column(QStringLiteral("GridDemandsDBTableView1Time"))->setVisible(!adr);
        FListPanel->Grid()->column(QStringLiteral("GridDemandsDBTableView1ADDR_STATUS"))->setVisible(adr);
    }
    if (l.buyerRow && card)
        FCardPanel.CardRow("GridDemandInfoNameBuyAdr")->setVisible(*l.buyerRow);
    if (l.fundByView && card)
        ApplyFundRow(*l.fundByView);
}

void TDemandsFrame::ApplyFundRow(bool byView)
{
    // By view: shown in view 2 of a session of type 0, hidden in the others.
    FCardPanel.CardRow("GridDemandInfoFunds")
        ->setVisible(byView && FCardPanel.View() == cvNewDemand && State().SessionType == 0);
    // An addition to the fund rule: in the counter view, with trader direction 1 and period type
    // 2, the lot rows show their offer price. This method only shows the column;
    // ApplyLayoutToControls can hide it through offerCostRow.
    if (byView && FCardPanel.View() == cvCounter && State().TraderDirection == 1 &&
        FContext.PeriodData->per_ID_Type_Period == 2)
        FCardPanel.LotColumn("GridCombinedDemandsDBTableView1PriceOffer")->setVisible(true);
}

void TDemandsFrame::RefreshIntarface()
{
    // One of the handlers given to the module's events. The callback for the exchange time may be
    // unset, and the label then keeps its text. The card follows the list last and is told whether
    // a filter change was marked, which separates a new selection from a plain refresh.
    FListPanel->ShowPaging();
    // The time of the exchange the page came at.
    if (FContext.GetExchangeTime) {
        QString t;
        FContext.GetExchangeTime(t);
        lblRefreshTime->setText(t);
    }
    FCardPanel.FollowList(FListPanel->TakeFilterChange());
}

void TDemandsFrame::UpdateTimerInDemandsTimer()
{
    // The timer is created in the constructor, earlier than the module, and the destructor empties
    // the pointer first, so a tick may find no module.
    if (FDemandsDataModule)
        FDemandsDataModule->UpdateTimeInDemands();
}
