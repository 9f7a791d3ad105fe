// The card panel of the demands screen: its five views, the rows each view shows and lets the
// trader edit, the price steps, the terms dialogs, destinations, consignees and analogue goods,
// and sending from it.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDErrorForm.h"
#include "client/core/ZDReferenceShapes.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/UCargoThirdPeriod.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDPaymentConditions.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/SendGuard.h"
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>

using namespace demand_shapes;
using namespace reference_shapes;

using namespace demands_screen;

// Carries out on the widgets what is decided elsewhere from plain data. Facts are gathered from
// the list, the session and the card; card_plan turns them into a layout or a list of steps, and
// CheckSend turns them into a refusal or an action. A view button or a move to another lot leads
// to ApplyCardPlan, while SetPriceStep completes the card's numbers and records FOldPrice, which
// the send handler later passes to CheckSend. PressedButtonID and the caption of cxBtnGoodAnalog
// are shared state: they decide both when the analogue button shows and how its form opens. The
// card's data sets live in FDemandsDataModule, which several handlers test for null before the
// helpers they call dereference it.
void TDemandsFrame::CloseCardPanel()
{
    // The slot is hidden before the module is tested, so the panel closes even when there is no
    // module.
    FListPanel->CardSlot()->setVisible(false);
    // Whenever the panel closes the module forgets the card.
    if (!FDemandsDataModule)
        return;
    TDemandsDataModule &dm = *FDemandsDataModule;
    dm.FCardFetch.SetDefaultDemandId();
    // Once these sets are empty, later readers of the card take their isEmpty branches;
    // FilterBranches, for example, falls back to client code "0".
    for (data::DataSet *ds : {&dm.FQueue, &dm.FCard, &dm.FLotRows, &dm.FCurrency})
        ds->empty();
}

void TDemandsFrame::btnCloseInfo()
{
    CloseCardPanel();
    cxBtnDelAlter->setVisible(false);
    cxBtnCargo->setVisible(false);
    // Besides setting the button's visibility this stores cvInfo in PressedButtonID, so the branch
    // of AnalogRule that reads the button's caption, which needs cvCounter, cannot match.
    AnalogRule(cvInfo);
    cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
}

// Stores the view, then decides by the first rule that matches. Session type 0 hides the button,
// and so does type 4 unless IsGroupAnalogues is 1. Period type 2 outside a special first period
// shows it for group analogues in any view. In a special first period it shows only on the counter
// view, for a lot whose PR_ANALOG is "1", while the caption offers an analogue. Without PeriodData
// the type counts as 0 and the last line hides the button.
void TDemandsFrame::AnalogRule(TCardView AView)
{
    State().PressedButtonID = AView;
    const std::int32_t type = FContext.PeriodData ? FContext.PeriodData->per_ID_Type_Period : 0;
    if (State().SessionType == 0 || (State().SessionType == 4 && State().IsGroupAnalogues != 1)) {
        cxBtnGoodAnalog->setVisible(false);
        return;
    }
    if (type == 2 && !State().IsSpecialFirstPeriod && State().IsGroupAnalogues == 1) {
        cxBtnGoodAnalog->setVisible(true);
        return;
    }
    // The caption is part of the condition, so a step that changes it has to run before this rule
    // is applied to have an effect on it.
    if (AView == cvCounter && type == 2 && State().IsSpecialFirstPeriod &&
        FListPanel->ListValue(List::PR_ANALOG).toString() == QLatin1String("1") &&
        cxBtnGoodAnalog->text() == QStringLiteral("Предложить аналог")) {
        cxBtnGoodAnalog->setVisible(true);
        return;
    }
    cxBtnGoodAnalog->setVisible(type == 4 && State().IsGroupAnalogues == 1);
}

// Only the correction, new demand and counter views set a caption. In other views, and for a new
// demand in a session type other than 0 and 4, the button keeps the text it had.
void TDemandsFrame::SetSendCaption(TCardView AView)
{
    // The lot of the card shown, which is the one the button sends.
    const QString lot = FDemandsDataModule
                            ? FDemandsDataModule->FCardFetch.CardListValue(List::NumLot).toString()
                            : FListPanel->ListValue(List::NumLot).toString();
    switch (AView) {
    case cvCorrect:
        btnEditDemandInfo->setText(QStringLiteral("Скорректировать лот №") + lot);
        break;
    case cvNewDemand:
        if (State().SessionType == 0)
            btnEditDemandInfo->setText(QStringLiteral("Купить лот №") + lot);
        else if (State().SessionType == 4)
            btnEditDemandInfo->setText(QStringLiteral("Подать заявку на лот №") + lot);
        break;
    case cvCounter:
        btnEditDemandInfo->setText(QStringLiteral("Подать заявку"));
        break;
    default:
        break;
    }
}

// Collects the facts, lets PlanViewLayout decide and applies the answer. FContext.PeriodData and
// FContext.SOAPHeader are dereferenced without a test, so both must be set before a view is laid
// out.
void TDemandsFrame::LayOutView(TCardView AView)
{
    card_plan::TLayoutFacts facts;
    facts.view = AView;
    facts.sessionType = State().SessionType;
    facts.noOrg = Shared().FSessionData.s_IsCpNoOrg;
    facts.periodType = FContext.PeriodData->per_ID_Type_Period;
    facts.direction = State().TraderDirection;
    facts.idNaprav = FContext.SOAPHeader->ID_Naprav;
    facts.own = FListPanel->OwnLot();
    facts.baseGood = FListPanel->ListInt(List::BaseGood);
    facts.destinationVis = FListPanel->ListInt(List::DestinationVis) == 1;
    facts.cargoCount = State().CargoCount;
    const card_plan::TViewLayout l = card_plan::PlanViewLayout(facts);

    // Taken from the list panel's splitter. At a width of 1000, a layout with the queue gives both
    // cards 1000 * 70 / 200 = 350; without the queue the split stays at 0 and 1000.
    const int width = FListPanel->Splitter()->width();
    // The counter card takes its share only in view 5.
    SplitterDemandAlter->setSizes({0, width});
    lblNameInfo->setText(l.title);
    pInfoTopCaption->setText(l.headerCaption);
    pInfoAlterDemands->setVisible(l.queue);
    btnCloseInfo1->setVisible(l.queue);
    pnlOther->setVisible(l.queue);
    btnCloseInfo2->setVisible(!l.queue);
    // Opened, the counter card is as wide as half the panel's opened width: the two cards share it.
    if (l.queue)
        SplitterDemandAlter->setSizes({width * 70 / 200, width * 70 / 200});
    cxBtnDelAlter->setVisible(l.delAlter);

    for (const auto &[name, look] : l.rows)
        FCardPanel.ApplyRowLook(FCardPanel.CardRow(name.toLatin1().constData()), look);
    // Each part of a column's look is optional: an unset value leaves the column as the previous
    // view or rule left it, which differs from false. The send button's two settings below work
    // the same way.
    for (const auto &[name, look] : l.columns) {
        ui::DataGridColumn *c =
            FCardPanel.LotColumn(("GridCombinedDemandsDBTableView1" + name).toLatin1().constData());
        if (look.shown)
            c->setVisible(*look.shown);
        if (look.editable)
            c->setEditable(*look.editable);
    }
    if (!l.costCaption.isEmpty())
        FCardPanel.LotColumn("GridCombinedDemandsDBTableView1CostWithAct")->setCaption(l.costCaption);
    if (l.sendShown)
        btnEditDemandInfo->setVisible(*l.sendShown);
    // Goes through the lock and not straight to setEnabled, so laying out a view while a request
    // runs does not switch sending back on.
    if (l.sendEnabled)
        FLock.EnableSendControl(btnEditDemandInfo, *l.sendEnabled);
    FCardPanel.CardRow("GridDemandInfoDBEditorCountry")->setVisible(l.countryRows);
    GridDemandInfoAlter->row(QStringLiteral("GridDemandInfoAlterDBEditoCountry"))->setVisible(l.countryRows);
    FCardPanel.LotColumn("GridCombinedDemandsDBTableView1NameCountry")->setVisible(l.countryColumn);
    State().AnalogMode = l.analogMode;
    GridDemandInfo->setRowsInSight(l.inSight);
    // Comes after the row looks, the column looks and sendEnabled, because it sets some of the
    // same rows, the CurPrice column and the send button again, and its values must win.
    if (l.ownEditing)
        OwnDemandEditing();
    SetSendCaption(AView);
}

// Lets the trader edit and send only an own lot. Location, cost and price follow ownership alone,
// while the funds row also needs CargoCount to be 0 or less: an own lot with CargoCount 2 has an
// editable cost but read-only funds. Style and editability change together so that the look tells
// what can be edited.
void TDemandsFrame::OwnDemandEditing()
{
    const bool own = FListPanel->OwnLot();
    FLock.EnableSendControl(btnEditDemandInfo, own);
    FCardPanel.LotColumn("GridCombinedDemandsDBTableView1CurPrice")->setEditable(own);
    const auto look = [this](const char *name, bool edit) {
        ui::RecordGridRow *r = FCardPanel.CardRow(name);
        r->setEditable(edit);
        r->setStyle(edit ? Styles.StyleEdit : Styles.cxStyle15);
    };
    look("GridDemandInfoLocation", own);
    look("GridDemandInfoCost", own);
    look("GridDemandInfoFunds", own && State().CargoCount <= 0);
}

// Gives every row of the lot its own drop-down of destinations. The editor named EditItem_k, the
// list m_destinations[k] and record k of the destination set belong together, so the order of the
// rows must survive each step from the data set to the editors.
void TDemandsFrame::SetDestinations()
{
    ui::DataGridColumn *column = FCardPanel.LotColumn("GridCombinedDemandsDBTableView1DestComb");
    if (FListPanel->ListInt(List::DestinationVis) != 1) {
        column->setVisible(false);
        return;
    }
    column->setVisible(true);
    TDemandsDataModule &dm = *FDemandsDataModule;
    // Must run before the set is read below, since it requests the destinations of the lot.
    dm.GEtLotDest();
    // Editors made for an earlier lot go first, because the names start again at EditItem_0.
    erForGrodComb->clear();
    std::vector<std::pair<QString, QString>> rows;
    data::DataSet &dest = dm.cdsLotDestination;
    const int names = dest.field(Destination::Destination).index();
    const int codes = dest.field(Destination::CodeDestination).index();
    rows.reserve(std::size_t(dest.recordCount()));
    for (int k = 0; k < dest.recordCount(); ++k)
        rows.emplace_back(dest.valueAt(k, names).toString(), dest.valueAt(k, codes).toString());
    std::vector<int> malformed;
    m_destinations = DestinationLists(rows, &malformed);
    for (std::size_t k = 0; k < m_destinations.size(); ++k) {
        ui::EditorItem *list =
            erForGrodComb->add(ui::EditorItem::Kind::List, QStringLiteral("EditItem_") + QString::number(k));
        QList<ui::Choice> choices;
        for (const TDestinationChoice &c : m_destinations[k])
            choices.append({c.text, c.code});
        list->setChoices(choices);
        // The handler finds the data set through the member when it runs, not through the local
        // reference, which is gone by then.
        list->setOnChange([this](int row, const ui::Choice &written) {
            // The text goes into DestinationBuy by the column; the code with it.
            if (written.text.isEmpty())
                return;
            data::DataSet &rowsSet = FDemandsDataModule->FLotRows;
            // The grid's rows count from 0 and record numbers from 1, so row 0 is written to
            // record 1.
            rowsSet.setRecNo(row + 1);
            rowsSet.edit();
            rowsSet.field(Rows::CodeDestinationBuy).setAsInteger(written.value.toInt());
            rowsSet.post();
        });
    }
    column->setEditable(!m_destinations.empty());
    // A bad row does not stop the others: the lists are already in place when the error is shown.
    // Row indexes are raised by one for the trader, so index 0 is reported as row 1.
    if (!malformed.empty()) {
        QStringList which;
        for (int k : malformed)
            which << QString::number(k + 1);
        FLock.ShowError(QStringLiteral("Список мест назначения лота задан неверно (строки: ") +
                        which.join(QStringLiteral(", ")) + QStringLiteral(")"));
    }
}

// Plans the steps for the clicked view and passes them on with the id of the demand focused in the
// list.
void TDemandsFrame::ViewButtonClick(TCardView AView)
{
    // Locked, the view buttons are off; a double click on the list may not go round them.
    if (!FDemandsDataModule || FLock.Locked())
        return;
    FCardPanel.ApplyCardPlan(card_plan::PlanViewButton(FCardPanel.CardFacts(AView)), AView,
                             FListPanel->ListInt(List::IdDemand));
}

// Carries out one planned step. The module is dereferenced at once, so a plan may only run while
// it exists. What the steps do depends on their order in the plan, as the caption steps and
// AnalogRule show.
void TDemandsFrame::ApplyCardStep(card_plan::TCardStep AStep, TCardView AView)
{
    using S = card_plan::TCardStep;
    TDemandsDataModule &dm = *FDemandsDataModule;
    switch (AStep) {
    case S::FetchQueue:
        dm.UpdateAlterDemands();
        break;
    case S::AnalogModeOn:
        State().AnalogMode = 1;
        break;
    case S::AnalogModeOff:
        State().AnalogMode = 0;
        break;
    case S::ForgetAnalog:
        dm.PrAnalog = false;
        break;
    case S::HideAnalogButton:
        cxBtnGoodAnalog->setVisible(false);
        break;
    case S::AnalogRule:
        AnalogRule(AView);
        break;
    // Records the view only; unlike the AnalogRule step it leaves the button's visibility alone.
    case S::PressedView4:
        State().PressedButtonID = cvInfo;
        break;
    case S::OfferAnalogCaption:
        cxBtnGoodAnalog->setText(QStringLiteral("Предложить аналог"));
        break;
    case S::ViewAnalogCaption:
        cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
        break;
    case S::LoadAnalogues:
        dm.GoodsAnalog(AView);
        break;
    case S::HideDestinationList:
        FCardPanel.LotColumn("GridCombinedDemandsDBTableView1DestComb")->setVisible(false);
        break;
    case S::ShowDestination:
        FCardPanel.LotColumn("GridCombinedDemandsDBTableViewdestination")->setVisible(true);
        break;
    case S::Destinations:
        SetDestinations();
        break;
    case S::FundRowBySession:
        FCardPanel.CardRow("GridDemandInfoFunds")->setVisible(State().SessionType == 0);
        break;
    case S::HideFundRow:
        FCardPanel.CardRow("GridDemandInfoFunds")->setVisible(false);
        break;
    case S::OpenCounterCard:
        pnlOther->setVisible(true);
        break;
    case S::CloseCounterCard:
        pnlOther->setVisible(false);
        break;
    case S::HideDelAlter:
        cxBtnDelAlter->setVisible(false);
        break;
    // Follows the view the panel has at this moment, not the AView passed with the step.
    case S::SendCaption:
        SetSendCaption(FCardPanel.View());
        break;
    case S::OwnDemandEditing:
        OwnDemandEditing();
        break;
    // A step with no case here throws, so a plan containing one is not carried out silently with a
    // gap.
    default:
        throw zd::Exception(QStringLiteral("Шаг карточки не для этого экрана"));
    }
}

void TDemandsFrame::GridDemandsDBTableView1FocusedRecordChanged(int, int current)
{
    // Nothing can be updated until both the module and the lot grid exist.
    if (!FDemandsDataModule || !GridCombinedDemands)
        return;
    // Seen also while the panel is closed, so that opening it compares with the right lot. A page
    // taken over puts the view's current row again: only another demand is a change, whatever
    // positions the view reports.
    const bool changed = FListPanel->FocusMove() == TDemandListPanel::TFocusMove::Other;
    FCardPanel.LotColumn("GridCombinedDemandsDBTableViewdestination")
        ->setVisible(FListPanel->ListInt(List::DestinationVis) == 1);
    FListPanel->UpdateObservedButton();
    lblCurLot->setText(FListPanel->ListValue(List::NumLot).toString());
    // A negative row means that no record has the focus. It is passed on as a fact and not
    // filtered out here, so that the plan can react to an empty list as well.
    FocusedLotMoved(current >= 0, changed);
}

// Takes the facts of the current view and overrides the two that only the focus event knows. An
// empty plan leaves the card exactly as it is.
void TDemandsFrame::FocusedLotMoved(bool AOnRow, bool AChanged)
{
    card_plan::TCardFacts facts = FCardPanel.CardFacts(FCardPanel.View());
    facts.onRow = AOnRow;
    facts.changed = AChanged;
    const std::vector<card_plan::TCardStep> plan = card_plan::PlanFocusMove(facts);
    if (!plan.empty())
        FCardPanel.ApplyCardPlan(plan, FCardPanel.View(), FListPanel->ListInt(List::IdDemand));
}

// ---------------------------------------------------------------------------------------------
// The card's values

void TDemandsFrame::SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                                 bool ANeedRefreshDemandInfo)
{
    // An exception anywhere below is shown here and goes no further. The steps after it are then
    // skipped, so FOldPrice keeps its former value and SaveInfoDemand does not run.
    try {
        TDemandsDataModule &dm = *FDemandsDataModule;
        data::DataSet &card = dm.FCard;
        // A step of 0 means there is none to apply: both spins keep the minimum and increment they
        // had.
        if (AStep != 0) {
            // The bare step serves as the minimum only until the sum over the lot is known; should
            // StepCostOverLot throw, these two values remain.
            erForGridSpinCost->setMinimum(AStep);
            erForGridSpinPriceoffer->setMinimum(AStep);
            const double sum = FCardPanel.StepCostOverLot(AStep, AActValue, ACurrency);
            // One price step over the whole lot, VAT included.
            for (ui::EditorItem *spin : {erForGridSpinCost, erForGridSpinPriceoffer}) {
                spin->setMinimum(sum);
                spin->setStep(sum);
            }
        }
        // In session type 4 a step lowers the price offer, so a nonzero step gives -1. Any other
        // session type gives 1, and so does type 4 when the step is 0.
        const int direction = State().SessionType == 4 && AStep != 0 ? -1 : 1;
        const QString actText = FCardPanel.VatText(card.field(Card::Act).value());
        if (FCardPanel.View() == cvNewDemand) {
            // The cap left by an earlier card is lifted before the price moves, and is set again
            // below only for session type 4.
            erForGridSpinPriceoffer->setMaximum(std::nullopt);
            // The bids on the lot of the card that came.
            if (dm.FCardFetch.CardListValue(List::BuyCount).toInt() > 0) {
                // With bids on the lot the offer starts one step from the card's price; without
                // bids it stays as it came. The last argument is true only in session type 4 when
                // BaseActValue is not a number, and IsDecimal counts an empty text as not a
                // number.
                dm.ChangePriceOfferInCombinedLot(direction, card.field(Card::PriceOffer).asFloat(),
                                                 State().SessionType == 4 &&
                                                     !IsDecimal(card.field(Card::BaseActValue).asString()));
                dm.RecalcPrices(false, actText);
            }
            if (State().SessionType == 4) {
                // Read after the step above, so that the cap is the offer the card holds now and
                // the trader can only go down from it.
                erForGridSpinPriceoffer->setMaximum(card.field(Card::PriceOffer).asFloat());
                FCardPanel.CardRow("GridDemandInfoAct")->setEditable(true);
                FCardPanel.CardRow("GridDemandInfoAct")->setStyle(Styles.StyleEdit);
            }
            dm.SaveMaxCurPrice();
            if (State().SessionType == 4 && !IsDecimal(card.field(Card::BaseActValue).asString())) {
                dm.SetMaxCost(actText);
                dm.SetNewPrice();
            }
        }
        if (FCardPanel.View() == cvCounter) {
            // As for a new demand, no cap from an earlier card may carry over.
            erForGridSpinPriceoffer->setMaximum(std::nullopt);
            if (State().SessionType == 4) {
                // Replaces the minimum that the step set above: in session type 4 a counter price
                // may go down to zero.
                erForGridSpinPriceoffer->setMinimum(0.0);
                const bool edit = Shared().FSessionData.s_IsCpNoOrg == 0;
                FCardPanel.CardRow("GridDemandInfoAct")->setEditable(edit);
                FCardPanel.CardRow("GridDemandInfoAct")->setStyle(edit ? Styles.StyleEdit : Styles.cxStyle15);
            }
        }
        if (FCardPanel.View() == cvQueue)
            MarkCounterCard();
        SetSendCaption(FCardPanel.View());
        if (State().TraderDirection == 1 && !card.isEmpty()) {
            // A client id of "0" stands for no client yet, so the card takes the one the client
            // set currently stands on. This has to precede FilterBranches, which filters by the
            // card's client.
            if (card.field(Card::IdClient).asString() == QLatin1String("0")) {
                data::DataSet &clients = Shared().cdsTraderClients;
                if (!clients.isEmpty()) {
                    card.edit();
                    card.field(Card::IdClient)
                        .setAsString(clients.field(TraderClients::CodeClient).asString());
                    card.post();
                }
            }
            FilterBranches(false);
        }
        // Taken after the changes above, so the price the send handler passes to CheckSend as the
        // old one is the offer the trader was first shown, not the one that arrived.
        FOldPrice = card.isEmpty() ? 0 : card.field(Card::PriceOffer).asFloat();
        // Comes last, so that the client, the branch and the prices filled in above are already on
        // the card.
        if (ANeedRefreshDemandInfo)
            dm.SaveInfoDemand();
    } catch (const std::exception &e) {
        ui::showDefaultError(e);
    }
}

// Narrows the branches to the card's client and, where needed, picks one. An empty card or an
// empty client id filters by "0". AForce replaces a branch already chosen; without it only a
// BranchID of 0 is filled, so a card with branch 5 keeps it.
void TDemandsFrame::FilterBranches(bool AForce)
{
    data::DataSet &card = FDemandsDataModule->FCard;
    data::DataSet &branches = Shared().cdsClientBranches;
    QString code = card.isEmpty() ? QString() : card.field(Card::IdClient).asString();
    if (code.isEmpty())
        code = QStringLiteral("0");
    const int codeField = branches.field(ClientBranches::CodeClient).index();
    // The code and the field index are captured by value because the filter stays in the data set
    // after this method returns.
    branches.setFilter(
        [code, codeField](const data::Record &r) { return r.value(codeField).toString() == code; });
    branches.setFiltered(true);
    if (card.isEmpty())
        return;
    const bool noBranch = card.field(Card::BranchID).asInteger() == 0;
    if ((AForce || noBranch) && !branches.isEmpty()) {
        card.edit();
        card.field(Card::BranchID).setAsInteger(branches.field(ClientBranches::BranchID).asInteger());
        card.post();
    }
}

void TDemandsFrame::GetAlterDemandInfo()
{
    MarkCounterCard();
}

// Does nothing until the counter card's grid exists, so it may be called while the screen is still
// being built.
void TDemandsFrame::MarkCounterCard()
{
    if (GridDemandInfoAlter)
        FQueuePanel.MarkCounterDifferences(GridDemandInfoAlter, QStringLiteral("GridDemandInfoAlter"));
}

// The lot grid is off while its prices are rewritten, and the scope guard turns it on again even
// if a recalculation throws. RecalcPrices gets true here, after a change of the current price, and
// false after a change of the offer.
void TDemandsFrame::OnCostButtonClickHandler(int ADirection)
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    GridCombinedDemands->setEnabled(false);
    const auto enable = qScopeGuard([this] { GridCombinedDemands->setEnabled(true); });
    dm.ChangeCurPriceInCombinedLot(ADirection);
    dm.RecalcPrices(true, FCardPanel.VatText(dm.FCard.field(Card::Act).value()));
}

void TDemandsFrame::OnPriceOfferButtonClickHandler(int ADirection)
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    data::DataSet &card = dm.FCard;
    GridCombinedDemands->setEnabled(false);
    const auto enable = qScopeGuard([this] { GridCombinedDemands->setEnabled(true); });
    // The same condition as in SetPriceStep: the upper limit is checked only for a new demand in
    // session type 4 whose BaseActValue is not a number.
    const bool checkMax = FCardPanel.View() == cvNewDemand && State().SessionType == 4 &&
                          !IsDecimal(card.field(Card::BaseActValue).asString());
    dm.ChangePriceOfferInCombinedLot(ADirection, card.field(Card::PriceOffer).asFloat(), checkMax);
    dm.RecalcPrices(false, FCardPanel.VatText(card.field(Card::Act).value()));
}

// Loads the analogues for the view last pressed and opens the form on them. The counter view needs
// at least one row, the others at least two, so a single row opens the form from the counter view
// but only brings a message elsewhere.
void TDemandsFrame::cxBtnGoodAnalogClick()
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    const TSharedData &g = Shared();
    dm.GoodsAnalog(State().PressedButtonID);
    const int rows = g.cdsGoodAnalog.recordCount();
    if (State().PressedButtonID == cvCounter && rows == 0) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют заявки на продажу на данную заявку на покупку"),
                             this);
        return;
    }
    if (State().PressedButtonID != cvCounter && rows < 2) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют товары-аналоги, допущенные к торгам по лоту"), this);
        return;
    }
    if (!Form1)
        return;
    // The caption decides the mode: when it offers an analogue, the form gets its change button
    // and combo box; otherwise it opens without the button.
    const bool offer = cxBtnGoodAnalog->text() == QStringLiteral("Предложить аналог");
    Form1->setWindowTitle(QStringLiteral("Аналоги"));
    Form1->SetDataSource(&g.cdsGoodAnalog, State().PressedButtonID);
    if (offer) {
        Form1->cxBtnGoodAnalog->setText(QStringLiteral("Изменить товар"));
        Form1->cxBtnGoodAnalog->setVisible(true);
        Form1->CreateCombobox();
    } else {
        Form1->cxBtnGoodAnalog->setVisible(false);
    }
    if (Form1->exec() != QDialog::Accepted)
        return;
    // The good is put on the card only after the form was accepted; UpdateGoodAnalog is passed as
    // a callback so that PutGoodIntoCard decides when it runs.
    FCardPanel.PutGoodIntoCard([&dm] { dm.UpdateGoodAnalog(); });
}

// Shows the consignees. The form writes back to the card in one case only, period type 2 on the
// counter view; period type 5 opens no form at all.
void TDemandsFrame::cxBtnCargoClick()
{
    const TSharedData &g = Shared();
    if (g.cdsCargo.isEmpty()) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют грузополучатели"), this);
        return;
    }
    const std::int32_t type = FContext.PeriodData->per_ID_Type_Period;
    if (type == 5)
        return;
    const std::int32_t noOrg = g.FSessionData.s_IsCpNoOrg;
    TCargoThirdPeriod form(g.cdsCargo, g.FSessionData, State());
    form.GridGoodCargoDBTableView1NameGood->setVisible(noOrg == 0);
    form.GridGoodCargoDBTableView1NameDoc->setVisible(FListPanel->OwnLot());
    const auto readOnly = [&form] {
        form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(false);
        form.RzPanel2->setVisible(false);
    };
    if (type == 2 && FCardPanel.View() == cvCounter) {
        // Deleting is offered only with two rows or more, so the last consignee cannot be removed:
        // one row hides the column, two show it if noOrg is 0.
        form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(g.cdsCargo.recordCount() >= 2 && noOrg == 0);
        form.RzPanel2->setVisible(noOrg == 0);
        form.GridGoodCargoDBTableView1CARGO_VALUE_OLD->setEditable(noOrg == 0);
        if (form.exec() == QDialog::Accepted) {
            data::DataSet &card = FDemandsDataModule->FCard;
            data::DataSet &rows = FDemandsDataModule->FLotRows;
            card.edit();
            // The quantities of the consignees add up to the lot's volume, so the total in State()
            // goes both to the card and to the current lot row, which would otherwise show
            // different volumes.
            card.field(Card::LotValue).setAsFloat(State().CargoTotalValue);
            if (!rows.isEmpty()) {
                rows.edit();
                rows.field(Rows::LotValue).setAsFloat(State().CargoTotalValue);
            }
        }
        return;
    }
    if (type == 2 && FCardPanel.View() == cvQueue) {
        form.GridGoodCargoDBTableView1CARGO_VALUE_OLD->setEditable(noOrg == 0);
        // The rows are fetched for the counter demand the queue stands on, with 0 for an empty
        // queue, before the form opens on them below.
        FCardPanel.RefreshCargo(FDemandsDataModule->FQueue.isEmpty()
                                    ? 0
                                    : FDemandsDataModule->FQueue.field(Queue::IdGoodAlter).asInteger());
    }
    readOnly();
    form.exec();
}

// ---------------------------------------------------------------------------------------------
// Sending

void TDemandsFrame::btnEditDemandInfoClick()
{
    // One request at a time: a second click while one runs, or while its card is awaited, sends
    // nothing.
    const ui::HandlerGuard once(m_sending);
    // The button's own state is tested too, so a call that does not come from a click on it still
    // obeys the rules that disabled it.
    if (!once || FLock.Locked() || !FDemandsDataModule || FDemandsDataModule->FCardFetch.AwaitsCard() ||
        !btnEditDemandInfo->isEnabled())
        return;
    TDemandsDataModule &dm = *FDemandsDataModule;
    data::DataSet &card = dm.FCard;
    // An empty card reads as 0 and empty text, which lets CheckSend judge it like any other card.
    const auto num = [&card](const data::FieldKey &f) {
        return card.isEmpty() ? 0.0 : card.field(f).asFloat();
    };
    const auto str = [&card](const data::FieldKey &f) {
        return card.isEmpty() ? QString() : card.field(f).asString();
    };

    TSendFacts facts;
    facts.periodState = FContext.PeriodData->per_ID_State;
    facts.view = FCardPanel.View();
    facts.sessionType = State().SessionType;
    facts.noOrg = Shared().FSessionData.s_IsCpNoOrg;
    facts.lotValue = num(Card::LotValue);
    facts.cost = num(Card::Cost);
    facts.priceOffer = num(Card::PriceOffer);
    facts.oldPrice = FOldPrice;
    facts.idClient = str(Card::IdClient);
    facts.baseActValue = str(Card::BaseActValue);
    facts.needsDestinations = FListPanel->ListInt(List::DestinationVis) == 1;
    data::DataSet &rows = dm.FLotRows;
    const int codeDest = rows.field(Rows::CodeDestinationBuy).index();
    // One row whose code reads as 0 is enough to clear the flag, and no later row sets it again.
    for (int k = 0; k < rows.recordCount(); ++k)
        if (rows.valueAt(k, codeDest).toInt() == 0)
            facts.everyRowHasDestination = false;
    // The module's checks are passed as functions, not results, so CheckSend decides which of them
    // run and in what order.
    facts.checkDemandBeforAdd = [&dm](std::int32_t b) { return dm.CheckDemandBeforAdd(b); };
    facts.chechDemandOnNull = [&dm] { return dm.ChechDemandOnNull(); };
    facts.checkLotValueByGoods = [&dm](const data::FieldKey &field, const QString &caption,
                                       QString &message) {
        return dm.CheckLotValueByGoods(field, caption, message);
    };
    const TSendDecision decision = CheckSend(facts);
    // A refusal leaves before FMessage is set or a request starts, so the screen stays as it was.
    if (decision.refusal) {
        FLock.ShowError(*decision.refusal);
        return;
    }
    const QString vat = FCardPanel.VatText(card.isEmpty() ? QVariant() : card.field(Card::Act).value());
    switch (decision.action) {
    case TSendAction::Correction: {
        // Clicks that queue up while the request blocks the window are swallowed with it.
        const ui::SendGuard guard;
        // Set before the request starts and tells which one it is: 1 for a correction, 2 for a new
        // demand, 3 for a counter demand.
        FLock.FMessage = 1;
        dm.UpdateEditDemand(vat);
        break;
    }
    case TSendAction::Demand: {
        if (State().SessionType == 4 && card.field(Card::p_Is_First_Rate).asInteger() == 0) {
            // An analogue good may be offered first; cancelling the form ends the send.
            dm.GoodsAnalog(2);
            const TSharedData &g = Shared();
            // With one analogue or none there is nothing to choose from, and the demand is sent
            // without showing the form.
            if (g.cdsGoodAnalog.recordCount() > 1 && Form1) {
                Form1->setWindowTitle(QStringLiteral("Аналоги"));
                const bool offer = cxBtnGoodAnalog->text() == QStringLiteral("Предложить аналог");
                Form1->cxBtnGoodAnalog->setVisible(offer);
                if (offer)
                    Form1->cxBtnGoodAnalog->setText(QStringLiteral("Изменить товар"));
                Form1->SetDataSource(&g.cdsGoodAnalog, State().PressedButtonID);
                if (Form1->exec() != QDialog::Accepted)
                    return;
                // Has to happen before UpdateAddDemand, so that the demand goes out with the
                // chosen good.
                FCardPanel.PutGoodIntoCard([&dm] { dm.UpdateGoodAnalog(); });
            }
        }
        // Created only after the analogue form has closed, so it covers the request and not the
        // trader's clicks in the form.
        const ui::SendGuard guard;
        FLock.FMessage = 2;
        dm.UpdateAddDemand(vat);
        break;
    }
    case TSendAction::Counter: {
        const ui::SendGuard guard;
        FLock.FMessage = 3;
        dm.UpdateAddAlterDemand(vat);
        if (State().SessionType == 4)
            FCardPanel.RefreshCargo(0);
        break;
    }
    case TSendAction::None:
        break;
    }
}

void TDemandsFrame::cxBtnDelAlterClick()
{
    if (!FDemandsDataModule)
        return;
    // The counter demand asked about is the one withdrawn, whatever the queue shows by the answer.
    data::DataSet &queue = FDemandsDataModule->FQueue;
    const std::int32_t idDemand = queue.isEmpty() ? 0 : queue.field(Queue::IdDemand).asInteger();
    ui::MessageRequest box;
    box.text = QStringLiteral("Снять встречную заявку");
    box.caption = QStringLiteral("Заявки");
    box.icon = ui::Icon::Question;
    box.buttons = ui::Buttons::YesNo;
    box.systemModal = true;
    box.parent = this;
    // Clears PrAnalog on every way out from here: after a No, after the withdrawal and when either
    // of them throws.
    const auto clear = qScopeGuard([this] { FDemandsDataModule->PrAnalog = false; });
    if (ui::messageBoxes().show(box) != ui::Answer::Yes)
        return;
    const ui::SendGuard guard;
    FDemandsDataModule->DelAlterDemand(idDemand);
}

// While the screen is locked EnableSendControl does not turn the button on, so the rule for own
// lots is applied again once the lock is gone. Without it a correction view could keep the state
// the lock left.
void TDemandsFrame::AfterUnlock()
{
    if (FCardPanel.View() == cvCorrect)
        OwnDemandEditing();
}
