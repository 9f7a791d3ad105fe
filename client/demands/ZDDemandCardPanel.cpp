/*
 * Drives the card shown beside a demand list: it runs the steps of a card plan, requests the card,
 * builds its rows and lot grid, and keeps editors, looks and texts in line with the data. Bind
 * must come first, since the work goes through the bound context and module. Data arrives in the
 * module's datasets, while widgets and screen-specific actions come from the policy. FPrButton and
 * IdUslPostOld carry the current view and the last delivery term from one call to the next, and
 * the consignee count is kept in the session state.
 */
#include "client/demands/ZDDemandCardPanel.h"

#include "client/core/ZDReferenceShapes.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDDemandListPanel.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "client/demands/ZDPaymentConditions.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/RecordGridView.h"

#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <algorithm>

using namespace demand_shapes;

using namespace demands_screen;

using namespace reference_shapes;

namespace {

using Item = data::DataSetRecordModel::Item;

// Without a formatter the item keeps an empty one, so only the fields that pass Volume or Amount
// get special formatting here.
Item item(const char *field, const QString &caption, data::Formatter f = {})
{
    Item i{QLatin1String(field), caption};
    i.format = std::move(f);
    return i;
}

Item lookup(Item i, data::DataSet &source, const data::FieldKey &key, const data::FieldKey &shown)
{
    i.lookup = data::Lookup::byKeys(source, key, shown);
    return i;
}

// The standard delivery term looked up in a list of terms: the own card's are the lot's own
// (UslPostLink), the counter card's all terms of the exchange (the reference UslPost). The two
// shapes share the fields' names, by which the lookup goes.
Item termLookup(Item i, data::DataSet &terms)
{
    // The lookup gets the address of the list, not a copy, so the dataset has to live as long as
    // the rows built with it.
    i.lookup = data::Lookup{&terms, QStringLiteral("IdUslPost"), QStringLiteral("IdEng")};
    return i;
}

data::DataSetRecordModel::Row row(const char *name, QList<Item> items)
{
    return {QLatin1String(name), std::move(items)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The card panel

TDemandCardPanel::TDemandCardPanel(TDemandScreenPolicy &APolicy, TDemandListPanel &AList)
    : FPolicy(APolicy), FList(AList)
{}

// Only addresses are kept: the context and the module must outlive the panel's use of them. Most
// methods below go through FModule without a null check, so they may run only after this call.
void TDemandCardPanel::Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule)
{
    FContext = &AContext;
    FModule = &AModule;
}

// Before Bind, as before the screen is initialised: an error.
const TSharedData &TDemandCardPanel::Shared() const
{
    static const TScreenContext unbound;
    return (FContext ? FContext : &unbound)->SharedData();
}

TSessionState &TDemandCardPanel::State() const
{
    // Same fallback as in Shared: without Bind the call goes to an empty context instead of
    // through a null pointer.
    static const TScreenContext unbound;
    return (FContext ? FContext : &unbound)->Session();
}

void TDemandCardPanel::FollowList(bool AFilterChanged)
{
    // The list's demand is compared with the one in the card dataset. With both on 57 nothing is
    // requested, unless the filter changed, which forces a request even for the same id. A closed
    // panel never asks, and an open one asks in the view it already shows.
    const std::int32_t listed = FList.ListInt(List::IdDemand);
    const bool other = listed != FModule->FCard.field(Card::IdDemand).asInteger();
    if (CardPanelOpen() && (AFilterChanged || other))
        FModule->FCardFetch.RequestCard(listed, FPrButton, card_plan::TCardTrigger::Follow);
}

bool TDemandCardPanel::CardPanelOpen() const
{
    // isHidden tests the slot's own hide flag. isVisible would also be false while a parent window
    // is not shown yet, and an open panel would then count as closed.
    return !FList.CardSlot()->isHidden();
}

void TDemandCardPanel::OpenCardPanel()
{
    // An open panel is left alone, so a splitter position the user has dragged is not reset by the
    // next plan.
    if (CardPanelOpen())
        return;
    // The slot is shown before the sizes are set because a splitter gives a hidden child no room.
    // With a width of 1000 and 40 percent, the panel gets 400 and the list the remaining 600.
    FList.CardSlot()->setVisible(true);
    const int width = FList.Splitter()->width();
    const int panel = width * FPolicy.cardPanelPercent / 100;
    FList.Splitter()->setSizes({width - panel, panel});
}

card_plan::TCardFacts TDemandCardPanel::CardFacts(TCardView AView) const
{
    card_plan::TCardFacts facts;
    facts.screen = FModule ? FModule->Screen() : TDemandScreen::Demands;
    facts.view = AView;
    facts.panelOpen = CardPanelOpen();
    // This is the view from before the plan. Facts taken after a SetView step would already report
    // the new view, so they have to be collected before the plan is applied.
    facts.openView = FPrButton;
    facts.sessionType = State().SessionType;
    facts.direction = State().TraderDirection;
    facts.destinationVis = FList.ListInt(List::DestinationVis) == 1;
    return facts;
}

void TDemandCardPanel::ApplyCardPlan(const std::vector<card_plan::TCardStep> &APlan, TCardView AView,
                                     std::optional<std::int32_t> AIdDemand)
{
    using S = card_plan::TCardStep;
    // Steps run strictly in the plan's order, and some depend on it: RefreshCargo writes the count
    // that ShowCargoButton reads, so a plan that needs a fresh count must put it first.
    for (const S step : APlan) {
        switch (step) {
        case S::OpenPanel:
            OpenCardPanel();
            break;
        case S::SetView:
            // FollowList takes its view from here later on. The other steps of this plan use AView
            // directly and do not depend on whether this step has run.
            FPrButton = AView;
            break;
        case S::FetchCard:
        case S::FollowCard:
            // Both steps send the same request and differ only in the trigger, which tells a
            // button press from following the list.
            FModule->FCardFetch.RequestCard(AIdDemand ? *AIdDemand : FList.ListInt(List::IdDemand), AView,
                                            step == S::FetchCard ? card_plan::TCardTrigger::Button
                                                                 : card_plan::TCardTrigger::Follow);
            break;
        case S::ClosePanel:
            FPolicy.closeCardPanel();
            break;
        case S::LayOut:
            FPolicy.layOutView(AView);
            break;
        case S::RefreshCargo:
            RefreshCargo(0);
            break;
        case S::ShowCargoButton:
            // With cargoButtonFollowsCount the count decides both ways: 3 shows the button and 0
            // hides it. Without it this step can only show the button, and a count of 0 leaves it
            // as it was, so hiding needs HideCargoButton.
            if (FPolicy.cargoButtonFollowsCount)
                FPolicy.cargoButton->setVisible(State().CargoCount > 0);
            else if (State().CargoCount > 0)
                FPolicy.cargoButton->setVisible(true);
            break;
        case S::HideCargoButton:
            FPolicy.cargoButton->setVisible(false);
            break;
        case S::IncotermLink:
            FModule->FCardFetch.GetIncotermDeliveryLink();
            break;
        case S::DeliveryConditionEditor:
            SetDeliveryConditionEditor();
            break;
        default:
            // A step newly added to TCardStep and not handled above also lands here, without a
            // compiler warning, and reaches the policy's cardStep.
            FPolicy.cardStep(step, AView);
            break;
        }
    }
}

ui::RecordGridRow *TDemandCardPanel::CardRow(const char *name) const
{
    ui::RecordGridView *card = FPolicy.ownCard;
    // A missing card is treated like a missing row: both throw, so callers use the result without
    // a null check. The name is looked up as given, prefix included, unlike in LotColumn, which
    // adds the policy's prefix itself.
    ui::RecordGridRow *r = card ? card->row(QLatin1String(name)) : nullptr;
    if (!r)
        throw zd::Exception(QStringLiteral("Нет строки карточки ") + QLatin1String(name));
    return r;
}

ui::DataGridColumn *TDemandCardPanel::LotColumn(const char *name) const
{
    ui::DataGridView *rows = FPolicy.lotRows;
    // Callers pass the bare column name, such as "CurPrice". The prefix from the policy must match
    // the one the grid's columns were built with, or the lookup throws.
    ui::DataGridColumn *c = rows ? rows->column(FPolicy.lotColumnPrefix + QLatin1String(name)) : nullptr;
    if (!c)
        throw zd::Exception(QStringLiteral("Нет столбца ") + QLatin1String(name));
    return c;
}

void TDemandCardPanel::RefreshCargo(std::int32_t AGoodAlter)
{
    // The request must precede the count, which is read from the shared consignee dataset. The
    // count is stored in the session state, where the cargo button step finds it.
    Shared().GetCargoThird(FList.ListInt(List::IdGood), AGoodAlter);
    State().CargoCount = Shared().cdsCargo.recordCount();
}

void TDemandCardPanel::SetDeliveryConditionEditor()
{
    // The 1 addresses the second item of the row. In the delivery term rows of OwnCardRows that is
    // DeliveryCondition, while item 0 is the standard term.
    CardRow(FPolicy.deliveryConditionRow)
        ->setEditor(State().IsFixedDelivCondition == 1 ? FPolicy.fixedDeliveryConditions
                                                       : FPolicy.freeDeliveryConditions,
                    1);
    data::DataSet &link = FModule->FUslPostLink;
    // StandardDeliveryTermChanged compares the card's term with this one. With no links it is
    // empty, so the first term chosen counts as a change.
    IdUslPostOld = link.isEmpty() ? QString() : link.field(UslPostLink::IdUslPost).asString();
}

void TDemandCardPanel::ApplyRowLook(ui::RecordGridRow *ARow, const card_plan::TItemLook &ALook) const
{
    // A look is a set of changes, not a full state: an unset shown or editable and the style Keep
    // leave the row as an earlier look made it. Any style other than Keep and Edit gives
    // cxStyle15.
    if (ALook.shown)
        ARow->setVisible(*ALook.shown);
    if (ALook.editable)
        ARow->setEditable(*ALook.editable);
    if (ALook.style != card_plan::TItemLook::Style::Keep)
        ARow->setStyle(ALook.style == card_plan::TItemLook::Style::Edit ? Styles.StyleEdit
                                                                        : Styles.cxStyle15);
}

QString TDemandCardPanel::VatText(const QVariant &AActId) const
{
    data::DataSet &act = Shared().cdsAct;
    const int pos = act.find(Act::ID, AActId);
    // An id that is not in the rate list gives an empty text, the same as a rate without a value.
    if (pos < 0)
        return QString();
    const QVariant v = act.recordAt(pos).value(Act::Value);
    // Null is tested before the number is read, because a null variant converts to 0 and would
    // otherwise be shown as a zero rate. Zero itself is not negative, so it is printed as a
    // number.
    if (v.isNull())
        return QString();
    if (v.toDouble() < 0)
        return QStringLiteral("Без НДС");
    return zd::FloatToStr(v.toDouble(), zd::regionalFormats());
}

QList<ui::DataGridView::Column> TDemandCardPanel::LotRowColumns(const QString &AGrid, bool AOfferColumns)
{
    const QString prefix = AGrid + QStringLiteral("DBTableView1");
    const auto lc = [&prefix](const char *name, const char *field, const QString &caption, int width,
                              bool visible = true) {
        // Name and field are separate: the column named StartPrice shows StartPrice1, and DestComb
        // shows DestinationBuy. Columns are found by name, while the formatting loop at the end
        // goes by field.
        return TDemandListPanel::GridColumn(prefix, name, field, caption, width, visible);
    };
    QList<ui::DataGridView::Column> lots{
        lc("NumLot", "NumLot", QStringLiteral("№"), 40),
        lc("NameGood", "NameGood", QStringLiteral("Наименование"), 150),
        lc("Description", "Description", QStringLiteral("Характеристика товара"), 120),
        lc("Sort", "Sort", QStringLiteral("Сорт"), 60),
        lc("LotValue", "LotValue", QStringLiteral("Количество"), 70),
        lc("LotValueAlter", "LotValueAlter", QStringLiteral("Количество встречной заявки"), 80, false),
        lc("StartPrice", "StartPrice1", QStringLiteral("Цена начала торгов"), 80),
        lc("CurPrice", "CurPrice", QStringLiteral("Текущая цена (без НДС)"), 80),
    };
    // The optional columns are appended at this point, not at the end, because the list order is
    // the column order: the offer follows the current price.
    if (AOfferColumns)
        lots << lc("PriceOffer", "PriceOffer", QStringLiteral("Цена предложения (без НДС)"), 80);
    lots << lc("CurPriceAlter", "CurPriceAlter", QStringLiteral("Встречная цена (без НДС)"), 80, false)
         << lc("SumAct", "SumAct", QStringLiteral("Сумма НДС"), 70)
         << lc("CostWithAct", "CostWithAct", QStringLiteral("Стоимость (с учётом НДС)"), 90)
         << TDemandListPanel::GridColumn(AGrid + QStringLiteral("DBTableView"), "destination", "Destination",
                                         QStringLiteral("Место назначения"), 120, false);
    if (AOfferColumns)
        lots << lc("DestComb", "DestinationBuy", QStringLiteral("Место назначения (ставка покупателя)"), 140,
                   false);
    lots << lc("NameCountry", "NameCountry", QStringLiteral("Страна происхождения"), 90);
    // Formats are assigned by exact field name, through a reference so that they land in the list
    // itself. LotValueAlter, StartPrice1 and CurPriceAlter do not match and keep the format
    // GridColumn gave them.
    for (ui::DataGridView::Column &c : lots) {
        if (c.def.field == QLatin1String("LotValue"))
            c.def.format = demands_frame::Volume;
        if (c.def.field == QLatin1String("CurPrice") || c.def.field == QLatin1String("PriceOffer"))
            c.def.format = demands_frame::Amount;
    }
    return lots;
}

ui::DataGridView *TDemandCardPanel::AddLotRowsGrid(const QString &AName,
                                                   const QList<ui::DataGridView::Column> &AColumns,
                                                   QWidget *APanel) const
{
    auto *grid = new ui::DataGridView(&FModule->FLotRows, AColumns, APanel);
    grid->setObjectName(AName);
    grid->setEmptyText(QStringLiteral("<Нет данных для отображения>"));
    grid->setColumnAutoWidth(true);
    grid->setHeaderAutoHeight(true);
    grid->setCellHints(true);
    // A lot has few goods: the grid is as high as they need and leaves the rest to the cards.
    grid->setHeightByRows(1, 4);
    // The offer always white; the price, the quantity and the destination white while editable,
    // silver otherwise. A screen without one of these columns has none of its looks.
    const auto index = [&](const char *name) {
        const ui::DataGridColumn *c =
            grid->column(AName + QStringLiteral("DBTableView1") + QLatin1String(name));
        // An absent column gives -1, for example PriceOffer in a grid built without the offer
        // columns.
        return c ? c->index() : -1;
    };
    const int priceOffer = index("PriceOffer");
    const QList<int> followEditing{index("CurPrice"), index("LotValue"), index("DestComb")};
    // The column positions are worked out once and captured by value, but isEditable is asked at
    // every call, so the colour follows later changes of editability. The hook also holds this
    // panel and the grid by pointer, so the panel must outlive the hook's use.
    grid->setStyleHook([=, this](int, int column, bool) -> std::optional<data::CellStyle> {
        // This test has to come first: absent columns are stored as -1, and a negative column
        // would otherwise match them and take their style.
        if (column < 0)
            return std::nullopt;
        if (column == priceOffer)
            return Styles.StyleEdit;
        if (followEditing.contains(column))
            return grid->column(column)->isEditable() ? Styles.StyleEdit : Styles.cxStyle15;
        return std::nullopt;
    });
    // The panel must already have a layout. Adding the grid there makes the panel its Qt parent,
    // so the panel deletes it and the caller must not.
    APanel->layout()->addWidget(grid);
    return grid;
}

void TDemandCardPanel::StandardDeliveryTermChanged()
{
    TDemandsDataModuleBase &dm = *FModule;
    const QString term = dm.FCard.field(Card::IdUslPost).asString();
    // An unchanged term stops here. Going on would request the links again and erase the condition
    // already entered.
    if (term == IdUslPostOld)
        return;
    // The links are requested before they are searched below. An empty or non-numeric term is sent
    // as 0.
    dm.FCardFetch.GetIncDelivCondLink(FList.ListInt(List::IdGood), term.toInt());
    data::DataSet &link = dm.FUslPostLink;
    const int pos = link.find(UslPostLink::IdUslPost, term);
    // A term without a link counts as not fixed, so the trader gets the free text editor.
    const bool fixed =
        pos >= 0 &&
        link.valueAt(pos, link.field(UslPostLink::is_fixed_deliv_condition_agri).index()).toInt() == 1;
    // The choice follows the flag of the chosen term, whereas SetDeliveryConditionEditor follows
    // the session's setting.
    CardRow(FPolicy.deliveryConditionRow)
        ->setEditor(fixed ? FPolicy.fixedDeliveryConditions : FPolicy.freeDeliveryConditions, 1);
    // The term is remembered before the card is edited, so a call that came back here during the
    // edit would find it unchanged and return. The condition is then cleared because it belonged
    // to the previous term.
    IdUslPostOld = term;
    dm.FCard.edit();
    dm.FCard.field(Card::DeliveryCondition).setAsString(QString());
    dm.FCard.post();
}

void TDemandCardPanel::PutGoodIntoCard(const std::function<void()> &APut)
{
    data::DataSet &card = FModule->FCard;
    const auto str = [&card](const data::FieldKey &f) {
        return card.isEmpty() ? QString() : card.field(f).asString();
    };
    // The old code and packing are copied before APut overwrites them. The rewrite below needs
    // both values: if the code goes from 4403 to 4407, it receives 4403 as the old one and reads
    // 4407 from the card.
    const QString oldTnved = str(Card::CodeTNVED);
    const QString oldPacket = str(Card::packet);
    APut();
    card.edit();
    card.field(Card::AddInformation)
        .setAsString(RewriteAddInformation(str(Card::AddInformation), oldTnved, str(Card::CodeTNVED),
                                           oldPacket, str(Card::packet)));
    card.post();
}

void TDemandCardPanel::FitCardCaptions(ui::RecordGridView *ACard)
{
    // A card 400 wide gets captions of 160. Below 275 the minimum of 110 applies, and from 500
    // upwards the maximum of 200.
    ACard->setCaptionWidth(std::clamp(ACard->width() * 2 / 5, 110, 200));
}

double TDemandCardPanel::StepCostOverLot(double AStep, const QString &AActValue,
                                         const QString &ACurrency) const
{
    double vat = 0;
    // A text that is not a number in the regional format, such as the "Без НДС" that VatText
    // returns, counts as a rate of 0. The same format settings are used there for writing the
    // rate.
    if (!zd::TryStrToFloat(AActValue, vat, zd::regionalFormats()))
        vat = 0;
    double sum = 0;
    data::DataSet &rows = FModule->FLotRows;
    const int lotValue = rows.field(Rows::LotValue).index();
    for (int k = 0; k < rows.recordCount(); ++k) {
        const double v = rows.valueAt(k, lotValue).toDouble();
        // Net cost and VAT are rounded for each lot row before adding, so the total is a sum of
        // rounded amounts. A step of 10 at 20 percent over quantities 3 and 5 gives 30 + 6 + 50 +
        // 10 = 96.
        sum += RoundCurrency(ACurrency, AStep * v) +
               RoundCurrency(ACurrency, RoundCurrency(ACurrency, AStep * v * vat / 100));
    }
    // The loop reads by position, but the dataset is left on its first row, so a caller that needs
    // another current row must return to it.
    rows.first();
    return sum;
}

void TDemandCardPanel::GridDemandInfoUslOplEditPropertiesButtonClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    TFPaymentConditions dialog(&FList, *FContext->SOAPHeader, *FContext->AppSettings, Shared().FSessionData,
                               VolumesList, PaymentMomentsList, PaymentConditionsList, dm.FPaymentCondition);
    // The dialog starts from the module's current condition, and its result is taken over only
    // when it was saved.
    if (dialog.exec() == TFPaymentConditions::ResultSaved)
        dm.FPaymentCondition = dialog.FPayCondition;
    // This runs after a cancelled dialog too, with the unchanged condition, and so does the
    // policy's optional callback.
    dm.SetPaymentCondition();
    if (FPolicy.afterTermsChanged)
        FPolicy.afterTermsChanged();
}

void TDemandCardPanel::GridDemandInfoSrokPostEditPropertiesButtonClick()
{
    TDemandsDataModuleBase &dm = *FModule;
    TFDeliveryPeriod dialog(&FList, *FContext->SOAPHeader, *FContext->AppSettings, Shared().FSessionData,
                            DeliveryMethodsList, DeliveryTermsList, dm.FDeliveryPeriod);
    // Works like the payment dialog: only a saved period replaces the module's, while
    // SetDeliveryPeriod and the callback run either way.
    if (dialog.exec() == TFDeliveryPeriod::ResultSaved)
        dm.FDeliveryPeriod = dialog.FDelivPeriod;
    dm.SetDeliveryPeriod();
    if (FPolicy.afterTermsChanged)
        FPolicy.afterTermsChanged();
}

// ---------------------------------------------------------------------------------------------
// The own card's rows

QList<data::DataSetRecordModel::Row> TDemandCardPanel::OwnCardRows(const QString &prefix,
                                                                   data::DataSet &AUslPostLink,
                                                                   const QStringList &leaveOut) const
{
    using demands_frame::Amount;
    using demands_frame::Volume;
    // The client, branch, VAT and fund lookups point into the shared datasets, so the panel has to
    // be bound before the rows are built.
    const TSharedData &g = Shared();
    using Row = data::DataSetRecordModel::Row;
    // The list holds the rows of every card variant, so some overlap: DBMultiEditorRow1 and
    // MultiEditorUslPost have the same items, and NameGoodSAler and GoodAnalog show the same
    // field. A screen drops those it does not want through leaveOut.
    QList<Row> rows{
        row("NumLot", {item("NumLot", QStringLiteral("Лот №"))}),
        row("NameGood", {item("NameGood", QStringLiteral("Наименование"))}),
        row("NameTNVED", {item("CodeTNVED", QStringLiteral("Код ТНВЭД"))}),
        row("Sort", {item("Sort", QStringLiteral("Сорт"))}),
        row("MultiEditorLotValue", {item("LotValue", QStringLiteral("Объём лота"), Volume),
                                    item("EdIzm", QStringLiteral("Ед. изм."))}),
        row("CodeClient", {lookup(item("IdClient", QStringLiteral("Клиент")), g.cdsTraderClients,
                                  TraderClients::CodeClient, TraderClients::NameClient)}),
        row("Branch", {lookup(item("BranchID", QStringLiteral("Подразделение")), g.cdsClientBranches,
                              ClientBranches::BranchID, ClientBranches::BranchName)}),
        row("StartPrice", {item("StartPrice", QStringLiteral("Стартовая стоимость (с уч. НДС)"), Amount)}),
        row("CurPrice", {item("CurPrice", QStringLiteral("Текущая стоимость (с уч. НДС)"), Amount)}),
        row("NameVal", {item("Valuta", QStringLiteral("Валюта"))}),
        row("Act", {lookup(item("Act", QStringLiteral("Ставка НДС")), g.cdsAct, Act::ID, Act::StrValue)}),
        row("SumAct", {item("SumAct", QStringLiteral("Сумма НДС"))}),
        row("Cost", {item("Cost", QStringLiteral("Стоимость (с уч. НДС)"), Amount)}),
        row("PriceOffer", {item("PriceOffer", QStringLiteral("Стоимость предложения (с уч. НДС)"), Amount)}),
        row("PriceStep", {item("PriceStep", QStringLiteral("Шаг цены"))}),
        row("Location", {item("Location", QStringLiteral("Местонахождение"))}),
        row("DBMultiEditorRow1",
            {termLookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), AUslPostLink),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("MultiEditorUslPost",
            {termLookup(item("IdUslPost", QStringLiteral("Условия поставки (стд.)")), AUslPostLink),
             item("DeliveryCondition", QStringLiteral("Условия поставки"))}),
        row("UslOpl", {item("UslOpl", QStringLiteral("Условия оплаты"))}),
        row("SrokPost", {item("DeliveryPeriod", QStringLiteral("Срок поставки"))}),
        row("Standart", {item("Standart", QStringLiteral("Качество товара"))}),
        row("AddInformation", {item("AddInformation", QStringLiteral("Доп. информация"))}),
        row("Funds", {lookup(item("Fund", QStringLiteral("Источник финансирования")), g.cdsFunds, Funds::IdF,
                             Funds::NameF)}),
        row("DBPacket", {item("packet", QStringLiteral("Упаковка и маркировка"))}),
        row("NameGoodSAler", {item("NameGoodSaler", QStringLiteral("Лидирующий товар"))}),
        row("GoodAnalog", {item("NameGoodSaler", QStringLiteral("Заявки аналоги"))}),
        row("NameBuyAdr", {item("NameBuyAdr", QStringLiteral("Покупатель"))}),
        row("DBEditorCountry", {item("NameCountry", QStringLiteral("Страна происхождения"))}),
    };
    QList<Row> named;
    for (Row &r : rows)
        if (!leaveOut.contains(r.name))
            named.append(Row{prefix + r.name, std::move(r.items)});
    return named;
}
