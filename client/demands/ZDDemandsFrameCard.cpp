// The card panel of the demands screen: its five views, the rows each view shows and lets the
// trader edit, the price steps, the terms dialogs, destinations, consignees and analogue goods,
// and sending from it.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDErrorForm.h"
#include "client/demands/GoodsAnalog.h"
#include "client/demands/UCargoThirdPeriod.h"
#include "client/demands/ZDDeliveryPeriod.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDPaymentConditions.h"
#include "client/misc/ZDMisc.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Formats.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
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

using namespace demands_screen;

namespace {

enum class Look
{
    Keep,     // unchanged
    Hidden,   // H
    Shown,    // shown, editability and look unchanged
    Edit,     // E: shown, editable, StyleEdit
    ReadOnly, // R: shown, read only, cxStyle15
};

} // namespace

void TDemandsFrame::CloseCardPanel()
{
    pMain1ClientInfo->setVisible(false);
    // Whenever the panel closes the module forgets the card.
    if (!FDemandsDataModule)
        return;
    TDemandsDataModule &dm = *FDemandsDataModule;
    dm.SetDefaultDemandId();
    for (data::DataSet *ds : {&dm.FQueue, &dm.FCard, &dm.FLotRows, &dm.FCurrency})
        ds->empty();
}

void TDemandsFrame::btnCloseInfo()
{
    CloseCardPanel();
    cxBtnDelAlter->setVisible(false);
    cxBtnCargo->setVisible(false);
    AnalogRule(4);
    cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
}

void TDemandsFrame::AnalogRule(std::int32_t AView)
{
    PressedButtonID = AView;
    const std::int32_t type = FContext.PeriodData ? FContext.PeriodData->per_ID_Type_Period : 0;
    if (SessionType == 0 || (SessionType == 4 && IsGroupAnalogues != 1)) {
        cxBtnGoodAnalog->setVisible(false);
        return;
    }
    if (type == 2 && !IsSpecialFirstPeriod && IsGroupAnalogues == 1) {
        cxBtnGoodAnalog->setVisible(true);
        return;
    }
    if (AView == 3 && type == 2 && IsSpecialFirstPeriod && ListValue(List::PR_ANALOG).toString() == QLatin1String("1") &&
        cxBtnGoodAnalog->text() == QStringLiteral("Предложить аналог")) {
        cxBtnGoodAnalog->setVisible(true);
        return;
    }
    cxBtnGoodAnalog->setVisible(type == 4 && IsGroupAnalogues == 1);
}

void TDemandsFrame::RefreshCargo()
{
    Shared().GetCargoThird(ListInt(List::IdGood), 0);
    CargoCount = Shared().cdsCargo.recordCount();
}

void TDemandsFrame::ShowCargoButton()
{
    if (CargoCount > 0)
        cxBtnCargo->setVisible(true);
}

void TDemandsFrame::SetSendCaption()
{
    const QString lot = ListValue(List::NumLot).toString();
    switch (FPrButton) {
    case 1: btnEditDemandInfo->setText(QStringLiteral("Скорректировать лот №") + lot); break;
    case 2:
        if (SessionType == 0)
            btnEditDemandInfo->setText(QStringLiteral("Купить лот №") + lot);
        else if (SessionType == 4)
            btnEditDemandInfo->setText(QStringLiteral("Подать заявку на лот №") + lot);
        break;
    case 3: btnEditDemandInfo->setText(QStringLiteral("Подать заявку")); break;
    default: break;
    }
}

void TDemandsFrame::LayOutView(std::int32_t AView)
{
    const std::int32_t noOrg = Shared().FSessionData.s_IsCpNoOrg;
    const std::int32_t type = FContext.PeriodData->per_ID_Type_Period;
    const int width = pMain1Client->width();
    // The counter card takes its share only in view 5.
    SplitterDemandAlter->setSizes({0, width});

    const auto row = [this](const char *name, Look look) {
        ui::RecordGridRow *r = CardRow(name);
        switch (look) {
        case Look::Keep: break;
        case Look::Hidden: r->setVisible(false); break;
        case Look::Shown: r->setVisible(true); break;
        case Look::Edit:
            r->setVisible(true);
            r->setEditable(true);
            r->setStyle(Styles.StyleEdit);
            break;
        case Look::ReadOnly:
            r->setVisible(true);
            r->setEditable(false);
            r->setStyle(Styles.cxStyle15);
            break;
        }
    };
    const auto column = [this](const char *name, std::optional<bool> shown, std::optional<bool> editable) {
        ui::DataGridColumn *c = LotColumn(name);
        if (shown)
            c->setVisible(*shown);
        if (editable)
            c->setEditable(*editable);
    };
    const auto sameAs = [&](Look look) {
        for (const char *r : {"GridDemandInfoDBMultiEditorRow1", "GridDemandInfoMultiEditorUslPost", "GridDemandInfoUslOpl",
                              "GridDemandInfoSrokPost"})
            row(r, look);
        // The hidden twins follow the visible delivery-term row but never show.
        for (const char *r : {"GridDemandInfoMultiEditorUslPost", "GridDemandInfoGoodAnalog"}) {
            CardRow(r)->setEditable(look == Look::Edit);
            CardRow(r)->setVisible(false);
        }
    };
    const bool view3 = AView == 3 && noOrg == 0;
    const bool view3NoOrg = AView == 3 && noOrg == 1;
    const QString sell = SessionType == 4 ? QStringLiteral("продажу") : QStringLiteral("покупку");

    switch (AView) {
    case 1: lblNameInfo->setText(QStringLiteral("Корректировка заявки")); break;
    case 2: lblNameInfo->setText(QStringLiteral("Заявка на ") + sell); break;
    case 3: lblNameInfo->setText(QStringLiteral("Встречная заявка на ") + sell); break;
    default: lblNameInfo->setText(QStringLiteral("Информация по заявке")); break;
    }
    pInfoTopCaption->setText(AView == 5 ? QStringLiteral("ВСТРЕЧНАЯ   ") : QString());
    pInfoAlterDemands->setVisible(AView == 5);
    btnCloseInfo1->setVisible(AView == 5);
    pnlOther->setVisible(AView == 5);
    btnCloseInfo2->setVisible(AView != 5);
    if (AView == 5)
        SplitterDemandAlter->setSizes({width * 70 / 200, width - width * 70 / 200});
    cxBtnDelAlter->setVisible(AView == 5 && type == 2 && TraderDirection == 1);

    const QString costCaption = QStringLiteral("Стоимость (с учётом НДС)");
    const QString offerCaption = QStringLiteral("Стоимость предложения (с учётом НДС)");
    ui::DataGridColumn *lotValue = LotColumn("GridCombinedDemandsDBTableView1LotValue");
    ui::DataGridColumn *costWithAct = LotColumn("GridCombinedDemandsDBTableView1CostWithAct");
    ui::DataGridColumn *curPrice = LotColumn("GridCombinedDemandsDBTableView1CurPrice");
    const bool alterColumns = AView == 5;
    column("GridCombinedDemandsDBTableView1LotValueAlter", alterColumns, std::nullopt);
    column("GridCombinedDemandsDBTableView1CurPriceAlter", alterColumns, std::nullopt);
    column("GridCombinedDemandsDBTableView1DestComb", AView == 2 && ListInt(List::DestinationVis) == 1, std::nullopt);

    switch (AView) {
    case 1:
        row("GridDemandInfoCodeClient", Look::ReadOnly);
        row("GridDemandInfoBranch", Look::ReadOnly);
        CardRow("GridDemandInfoFunds")->setVisible(SessionType == 4);
        row("GridDemandInfoCost", Look::Edit);
        row("GridDemandInfoPriceOffer", Look::Hidden);
        row("GridDemandInfoAct", Look::ReadOnly);
        row("GridDemandInfoPriceStep", Look::Shown);
        row("GridDemandInfoLocation", Look::Edit);
        sameAs(Look::ReadOnly);
        column("GridCombinedDemandsDBTableView1StartPrice", true, std::nullopt);
        column("GridCombinedDemandsDBTableView1PriceOffer", false, false);
        lotValue->setEditable(false);
        costWithAct->setCaption(costCaption);
        btnEditDemandInfo->setVisible(true);
        break;
    case 2:
        row("GridDemandInfoCodeClient", Look::Edit);
        row("GridDemandInfoBranch", Look::Edit);
        if (SessionType == 0)
            row("GridDemandInfoFunds", Look::Edit);
        row("GridDemandInfoCost", Look::Hidden);
        row("GridDemandInfoPriceOffer", Look::Edit);
        row("GridDemandInfoAct", Look::ReadOnly);
        row("GridDemandInfoNameVal", Look::ReadOnly);
        row("GridDemandInfoPriceStep", Look::Shown);
        row("GridDemandInfoLocation", Look::ReadOnly);
        sameAs(Look::ReadOnly);
        column("GridCombinedDemandsDBTableView1StartPrice", false, std::nullopt);
        column("GridCombinedDemandsDBTableView1PriceOffer", true, false);
        lotValue->setEditable(false);
        curPrice->setEditable(false);
        costWithAct->setCaption(offerCaption);
        btnEditDemandInfo->setVisible(true);
        // Only the correction's rule disables it for another trader's lot; these views send on any.
        EnableSendControl(btnEditDemandInfo, true);
        break;
    case 3:
        if (view3 || view3NoOrg) {
            row("GridDemandInfoCodeClient", Look::Edit);
            column("GridCombinedDemandsDBTableView1PriceOffer", true, true);
        }
        if (view3) {
            row("GridDemandInfoBranch", Look::Edit);
            row("GridDemandInfoCost", Look::Hidden);
            row("GridDemandInfoPriceOffer", Look::Edit);
            row("GridDemandInfoAct", Look::ReadOnly);
            row("GridDemandInfoNameVal",
                ListInt(List::BaseGood) == 0 && SessionType == 4 ? Look::Edit : Look::ReadOnly);
            row("GridDemandInfoPriceStep", Look::Shown);
            row("GridDemandInfoLocation", Look::Edit);
            sameAs(Look::Edit);
            column("GridCombinedDemandsDBTableView1StartPrice", false, std::nullopt);
            lotValue->setEditable(CargoCount < 2);
            curPrice->setEditable(false);
            costWithAct->setCaption(offerCaption);
        } else if (view3NoOrg) {
            CardRow("GridDemandInfoPriceOffer")->setEditable(false);
            CardRow("GridDemandInfoPriceOffer")->setStyle(Styles.cxStyle15);
            row("GridDemandInfoLocation", Look::ReadOnly);
            sameAs(Look::ReadOnly);
        }
        btnEditDemandInfo->setVisible(true);
        EnableSendControl(btnEditDemandInfo, true);
        break;
    case 4:
    case 5:
        row("GridDemandInfoCodeClient", Look::Hidden);
        row("GridDemandInfoBranch", Look::Hidden);
        if (AView == 4) {
            if (SessionType == 4 && FContext.SOAPHeader->ID_Naprav == 1)
                row("GridDemandInfoFunds", Look::ReadOnly);
            else
                row("GridDemandInfoFunds", Look::Hidden);
        }
        if (noOrg == 0)
            row("GridDemandInfoCost", Look::ReadOnly);
        else
            CardRow("GridDemandInfoCost")->setEditable(false);
        row("GridDemandInfoPriceOffer", Look::Hidden);
        row("GridDemandInfoAct", Look::ReadOnly);
        row("GridDemandInfoNameVal", Look::ReadOnly);
        if (AView == 4)
            row("GridDemandInfoPriceStep", noOrg == 0 ? Look::Shown : Look::Hidden);
        else
            row("GridDemandInfoPriceStep", Look::Hidden);
        row("GridDemandInfoLocation", Look::ReadOnly);
        sameAs(Look::ReadOnly);
        if (AView == 4)
            CardRow("GridDemandInfoNameGoodSAler")
                ->setVisible(OwnLot() && FContext.SOAPHeader->ID_Naprav == 1 && SessionType == 4);
        column("GridCombinedDemandsDBTableView1StartPrice", noOrg == 0, std::nullopt);
        column("GridCombinedDemandsDBTableView1PriceOffer", false, false);
        lotValue->setEditable(false);
        curPrice->setEditable(false);
        costWithAct->setCaption(costCaption);
        btnEditDemandInfo->setVisible(false);
        break;
    default: break;
    }
    if (AView != 1)
        CardRow("GridDemandInfoNameGoodSAler")->setVisible(AView == 4 && CardRow("GridDemandInfoNameGoodSAler")->isVisible());
    CardRow("GridDemandInfoDBEditorCountry")->setVisible(SessionType == 4);
    GridDemandInfoAlter->row(QStringLiteral("GridDemandInfoAlterDBEditoCountry"))->setVisible(SessionType == 4);
    LotColumn("GridCombinedDemandsDBTableView1NameCountry")->setVisible(SessionType == 0);
    AnalogMode = AView == 2 ? 1 : 0;
    if (AView == 1)
        OwnDemandEditing();
    const std::int32_t keep = FPrButton;
    FPrButton = AView;
    SetSendCaption();
    FPrButton = keep;
}

void TDemandsFrame::OwnDemandEditing()
{
    const bool own = OwnLot();
    EnableSendControl(btnEditDemandInfo, own);
    LotColumn("GridCombinedDemandsDBTableView1CurPrice")->setEditable(own);
    const auto look = [this](const char *name, bool edit) {
        ui::RecordGridRow *r = CardRow(name);
        r->setEditable(edit);
        r->setStyle(edit ? Styles.StyleEdit : Styles.cxStyle15);
    };
    look("GridDemandInfoLocation", own);
    look("GridDemandInfoCost", own);
    look("GridDemandInfoFunds", own && CargoCount <= 0);
}

void TDemandsFrame::SetDeliveryConditionEditor()
{
    CardRow("GridDemandInfoDBMultiEditorRow1")
        ->setEditor(IsFixedDelivCondition == 1 ? erForGridLookupComboBox : erForGridText, 1);
    IdUslPostOld = FDemandsDataModule->FUslPostLink.isEmpty()
                       ? QString()
                       : FDemandsDataModule->FUslPostLink.field(UslPostLink::IdUslPost).asString();
}

void TDemandsFrame::SetDestinations()
{
    ui::DataGridColumn *column = LotColumn("GridCombinedDemandsDBTableView1DestComb");
    if (ListInt(List::DestinationVis) != 1) {
        column->setVisible(false);
        return;
    }
    column->setVisible(true);
    TDemandsDataModule &dm = *FDemandsDataModule;
    dm.GEtLotDest();
    erForGrodComb->clear();
    std::vector<std::pair<QString, QString>> rows;
    data::DataSet &dest = dm.cdsLotDestination;
    const int names = dest.field(Destination::Destination).index();
    const int codes = dest.field(Destination::CodeDestination).index();
    for (int k = 0; k < dest.recordCount(); ++k)
        rows.emplace_back(dest.valueAt(k, names).toString(), dest.valueAt(k, codes).toString());
    std::vector<int> malformed;
    m_destinations = DestinationLists(rows, &malformed);
    for (std::size_t k = 0; k < m_destinations.size(); ++k) {
        ui::EditorItem *list = erForGrodComb->add(ui::EditorItem::Kind::List, QStringLiteral("EditItem_") + QString::number(k));
        QList<ui::Choice> choices;
        for (const TDestinationChoice &c : m_destinations[k])
            choices.append({c.text, c.code});
        list->setChoices(choices);
        list->setOnChange([this](int row, const ui::Choice &written) {
            // The text goes into DestinationBuy by the column; the code with it.
            if (written.text.isEmpty())
                return;
            data::DataSet &rowsSet = FDemandsDataModule->FLotRows;
            rowsSet.setRecNo(row + 1);
            rowsSet.edit();
            rowsSet.field(Rows::CodeDestinationBuy).setAsInteger(written.value.toInt());
            rowsSet.post();
        });
    }
    column->setEditable(!m_destinations.empty());
    if (!malformed.empty()) {
        QStringList which;
        for (int k : malformed)
            which << QString::number(k + 1);
        ShowError(QStringLiteral("Список мест назначения лота задан неверно (строки: ") + which.join(QStringLiteral(", ")) +
                  QStringLiteral(")"));
    }
}

void TDemandsFrame::ViewButtonClick(std::int32_t AView)
{
    // Locked, the view buttons are off; a double click on the list may not go round them.
    if (!FDemandsDataModule || FLocked)
        return;
    TDemandsDataModule &dm = *FDemandsDataModule;
    const std::int32_t idDemand = ListInt(List::IdDemand);
    const bool destinationVis = ListInt(List::DestinationVis) == 1;
    ui::DataGridColumn *destComb = LotColumn("GridCombinedDemandsDBTableView1DestComb");
    ui::DataGridColumn *destination = LotColumn("GridCombinedDemandsDBTableViewdestination");
    const bool sameOpen = CardPanelOpen() && FPrButton == AView;
    const bool otherOpen = CardPanelOpen() && FPrButton != AView;
    const auto closeCounterCard = [this] { pnlOther->setVisible(false); };

    // Before.
    switch (AView) {
    case 1:
        destComb->setVisible(false);
        if (SessionType == 4)
            RefreshCargo();
        AnalogMode = 0;
        dm.PrAnalog = false;
        cxBtnGoodAnalog->setVisible(false);
        LayOutView(1);
        break;
    case 2:
        AnalogMode = 1;
        if (SessionType == 4)
            RefreshCargo();
        LayOutView(2);
        CardRow("GridDemandInfoFunds")->setVisible(SessionType == 0);
        break;
    case 3:
        destComb->setVisible(false);
        if (SessionType == 4)
            RefreshCargo();
        AnalogMode = 0;
        LayOutView(3);
        CardRow("GridDemandInfoFunds")->setVisible(false);
        if (destinationVis)
            destination->setVisible(true);
        break;
    case 4:
        destComb->setVisible(false);
        AnalogMode = 0;
        dm.PrAnalog = false;
        if (SessionType == 4)
            RefreshCargo();
        cxBtnCargo->setVisible(false);
        AnalogRule(4);
        cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
        LayOutView(4);
        break;
    case 5:
        destComb->setVisible(false);
        AnalogMode = 0;
        LayOutView(5);
        dm.PrAnalog = false;
        AnalogRule(5);
        cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
        CardRow("GridDemandInfoFunds")->setVisible(false);
        pnlOther->setVisible(true);
        break;
    default: return;
    }

    if (sameOpen) {
        CloseCardPanel();
        cxBtnCargo->setVisible(false);
        if (AView == 2 || AView == 3) {
            cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
            AnalogRule(AView);
            if (AView == 3)
                PressedButtonID = 4;
        }
        if (AView == 5)
            cxBtnDelAlter->setVisible(false);
        return;
    }

    const bool wasClosed = !otherOpen;
    if (wasClosed)
        OpenCardPanel();
    if (AView == 5) {
        dm.UpdateAlterDemands();
    } else {
        dm.UpdateDemandInfoForBtn(idDemand, AView);
    }
    ShowCargoButton();
    if (AView == 2 || AView == 3) {
        if (AView == 3 || !wasClosed)
            dm.GetIncotermDeliveryLink();
        cxBtnGoodAnalog->setText(QStringLiteral("Предложить аналог"));
        AnalogRule(AView);
        if (AView == 2) {
            SetDestinations();
            if (wasClosed)
                dm.GetIncotermDeliveryLink();
        }
    } else if (AView == 1 && wasClosed) {
        dm.GetIncotermDeliveryLink();
    }

    // After.
    switch (AView) {
    case 1:
        if (destinationVis)
            destination->setVisible(true);
        closeCounterCard();
        break;
    case 2:
        closeCounterCard();
        if (destinationVis)
            destination->setVisible(true);
        break;
    case 3:
        FPrButton = 3;
        SetDeliveryConditionEditor();
        closeCounterCard();
        break;
    case 4:
        FPrButton = 4;
        dm.GetIncotermDeliveryLink();
        dm.UpdateDemandInfo(idDemand, 4);
        closeCounterCard();
        break;
    case 5:
        if (SessionType == 4)
            RefreshCargo();
        break;
    default: break;
    }
    FPrButton = AView;
}

void TDemandsFrame::GridDemandsDBTableView1FocusedRecordChanged(int, int current)
{
    if (!FDemandsDataModule || !GridCombinedDemands)
        return;
    TDemandsDataModule &dm = *FDemandsDataModule;
    // Seen also while the panel is closed, so that opening it compares with the right lot. A page
    // taken over puts the view's current row again: only another demand is a change, whatever
    // positions the view reports.
    const bool changed = FocusMove() == TFocusMove::Other;
    LotColumn("GridCombinedDemandsDBTableViewdestination")->setVisible(ListInt(List::DestinationVis) == 1);
    UpdateObservedButton();
    lblCurLot->setText(ListValue(List::NumLot).toString());
    if (!CardPanelOpen() || current < 0)
        return;
    const std::int32_t idDemand = ListInt(List::IdDemand);
    ui::DataGridColumn *destComb = LotColumn("GridCombinedDemandsDBTableView1DestComb");
    switch (FPrButton) {
    case 1:
        destComb->setVisible(false);
        if (changed) {
            RefreshCargo();
            dm.GetIncotermDeliveryLink();
            dm.UpdateDemandInfo(idDemand, 1);
        }
        ShowCargoButton();
        SetSendCaption();
        OwnDemandEditing();
        break;
    case 2:
        if (changed) {
            dm.UpdateDemandInfo(idDemand, 2);
            RefreshCargo();
            dm.GoodsAnalog(2);
            AnalogRule(2);
            ShowCargoButton();
            cxBtnGoodAnalog->setText(QStringLiteral("Предложить аналог"));
            SetDestinations();
        }
        SetSendCaption();
        break;
    case 3:
        destComb->setVisible(false);
        if (changed) {
            RefreshCargo();
            LayOutView(3);
            ShowCargoButton();
            dm.GetIncotermDeliveryLink();
            dm.UpdateDemandInfo(idDemand, 3);
            SetDeliveryConditionEditor();
            AnalogRule(3);
            cxBtnGoodAnalog->setText(QStringLiteral("Предложить аналог"));
        }
        break;
    case 4:
        destComb->setVisible(false);
        // The same lot again asks the server nothing: an idle open card stays quiet.
        if (changed) {
            RefreshCargo();
            dm.GetIncotermDeliveryLink();
            dm.UpdateDemandInfo(idDemand, 4);
            cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
            ShowCargoButton();
            AnalogRule(4);
        }
        break;
    case 5:
        destComb->setVisible(false);
        if (changed) {
            LayOutView(5);
            dm.UpdateAlterDemands();
            AnalogRule(5);
            cxBtnGoodAnalog->setText(QStringLiteral("Просмотреть аналоги"));
            RefreshCargo();
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// The card's values

void TDemandsFrame::SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                                 bool ANeedRefreshDemandInfo)
{
    try {
        TDemandsDataModule &dm = *FDemandsDataModule;
        data::DataSet &card = dm.FCard;
        if (AStep != 0) {
            erForGridSpinCost->setMinimum(AStep);
            erForGridSpinPriceoffer->setMinimum(AStep);
            const double sum = StepCostOverLot(AStep, AActValue, ACurrency);
            // One price step over the whole lot, VAT included.
            for (ui::EditorItem *spin : {erForGridSpinCost, erForGridSpinPriceoffer}) {
                spin->setMinimum(sum);
                spin->setStep(sum);
            }
        }
        const int direction = SessionType == 4 && AStep != 0 ? -1 : 1;
        const QString actText = VatText(card.field(Card::Act).value());
        if (FPrButton == 2) {
            erForGridSpinPriceoffer->setMaximum(std::nullopt);
            if (ListInt(List::BuyCount) > 0) {
                dm.ChangePriceOfferInCombinedLot(direction, card.field(Card::PriceOffer).asFloat(),
                                                 SessionType == 4 &&
                                                     !IsDecimal(card.field(Card::BaseActValue).asString()));
                dm.RecalcPrices(false, actText);
            }
            if (SessionType == 4) {
                erForGridSpinPriceoffer->setMaximum(card.field(Card::PriceOffer).asFloat());
                CardRow("GridDemandInfoAct")->setEditable(true);
                CardRow("GridDemandInfoAct")->setStyle(Styles.StyleEdit);
            }
            dm.SaveMaxCurPrice();
            if (SessionType == 4 && !IsDecimal(card.field(Card::BaseActValue).asString())) {
                dm.SetMaxCost(actText);
                dm.SetNewPrice();
            }
        }
        if (FPrButton == 3) {
            erForGridSpinPriceoffer->setMaximum(std::nullopt);
            if (SessionType == 4) {
                erForGridSpinPriceoffer->setMinimum(0.0);
                const bool edit = Shared().FSessionData.s_IsCpNoOrg == 0;
                CardRow("GridDemandInfoAct")->setEditable(edit);
                CardRow("GridDemandInfoAct")->setStyle(edit ? Styles.StyleEdit : Styles.cxStyle15);
            }
        }
        if (FPrButton == 5)
            MarkCounterCard();
        if (TraderDirection == 1 && !card.isEmpty()) {
            if (card.field(Card::IdClient).asString() == QLatin1String("0")) {
                data::DataSet &clients = Shared().cdsTraderClients;
                if (!clients.isEmpty()) {
                    card.edit();
                    card.field(Card::IdClient).setAsString(
                        clients.fieldByName(QStringLiteral("CodeClient")).asString());
                    card.post();
                }
            }
            FilterBranches(false);
        }
        FOldPrice = card.isEmpty() ? 0 : card.field(Card::PriceOffer).asFloat();
        if (ANeedRefreshDemandInfo)
            dm.SaveInfoDemand();
    } catch (const std::exception &e) {
        ui::showDefaultError(e);
    }
}

void TDemandsFrame::FilterBranches(bool AForce)
{
    data::DataSet &card = FDemandsDataModule->FCard;
    data::DataSet &branches = Shared().cdsClientBranches;
    QString code = card.isEmpty() ? QString() : card.field(Card::IdClient).asString();
    if (code.isEmpty())
        code = QStringLiteral("0");
    const int codeField = branches.fieldIndex(QStringLiteral("CodeClient"));
    branches.setFilter([code, codeField](const data::Record &r) { return r.value(codeField).toString() == code; });
    branches.setFiltered(true);
    if (card.isEmpty())
        return;
    const bool noBranch = card.field(Card::BranchID).asInteger() == 0;
    if ((AForce || noBranch) && !branches.isEmpty()) {
        card.edit();
        card.field(Card::BranchID).setAsInteger(branches.fieldByName(QStringLiteral("BranchID")).asInteger());
        card.post();
    }
}

void TDemandsFrame::GetAlterDemandInfo()
{
    MarkCounterCard();
}

void TDemandsFrame::MarkCounterCard()
{
    if (GridDemandInfoAlter)
        MarkCounterDifferences(GridDemandInfoAlter, QStringLiteral("GridDemandInfoAlter"));
}

void TDemandsFrame::OnCostButtonClickHandler(int ADirection)
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    GridCombinedDemands->setEnabled(false);
    const auto enable = qScopeGuard([this] { GridCombinedDemands->setEnabled(true); });
    dm.ChangeCurPriceInCombinedLot(ADirection);
    dm.RecalcPrices(true, VatText(dm.FCard.field(Card::Act).value()));
}

void TDemandsFrame::OnPriceOfferButtonClickHandler(int ADirection)
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    data::DataSet &card = dm.FCard;
    GridCombinedDemands->setEnabled(false);
    const auto enable = qScopeGuard([this] { GridCombinedDemands->setEnabled(true); });
    const bool checkMax =
        FPrButton == 2 && SessionType == 4 && !IsDecimal(card.field(Card::BaseActValue).asString());
    dm.ChangePriceOfferInCombinedLot(ADirection, card.field(Card::PriceOffer).asFloat(), checkMax);
    dm.RecalcPrices(false, VatText(card.field(Card::Act).value()));
}

void TDemandsFrame::cxBtnGoodAnalogClick()
{
    TDemandsDataModule &dm = *FDemandsDataModule;
    const TSharedData &g = Shared();
    dm.GoodsAnalog(PressedButtonID);
    const int rows = g.cdsGoodAnalog.recordCount();
    if (PressedButtonID == 3 && rows == 0) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют заявки на продажу на данную заявку на покупку"), this);
        return;
    }
    if (PressedButtonID != 3 && rows < 2) {
        ui::showPlainMessage(QStringLiteral("Отсутствуют товары-аналоги, допущенные к торгам по лоту"), this);
        return;
    }
    if (!Form1)
        return;
    const bool offer = cxBtnGoodAnalog->text() == QStringLiteral("Предложить аналог");
    Form1->setWindowTitle(QStringLiteral("Аналоги"));
    Form1->SetDataSource(&g.cdsGoodAnalog);
    if (offer) {
        Form1->cxBtnGoodAnalog->setText(QStringLiteral("Изменить товар"));
        Form1->cxBtnGoodAnalog->setVisible(true);
        Form1->CreateCombobox();
    } else {
        Form1->cxBtnGoodAnalog->setVisible(false);
    }
    if (Form1->exec() != QDialog::Accepted)
        return;
    PutGoodIntoCard([&dm] { dm.UpdateGoodAnalog(); });
}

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
    TCargoThirdPeriod form(g.cdsCargo, g.FSessionData);
    form.GridGoodCargoDBTableView1NameGood->setVisible(noOrg == 0);
    form.GridGoodCargoDBTableView1NameDoc->setVisible(OwnLot());
    const auto readOnly = [&form] {
        form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(false);
        form.RzPanel2->setVisible(false);
    };
    if (type == 2 && FPrButton == 3) {
        form.GridGoodCargoDBTableView1CARGO_DELETE->setVisible(g.cdsCargo.recordCount() >= 2 && noOrg == 0);
        form.RzPanel2->setVisible(noOrg == 0);
        form.GridGoodCargoDBTableView1CARGO_VALUE_OLD->setEditable(noOrg == 0);
        if (form.exec() == QDialog::Accepted) {
            data::DataSet &card = FDemandsDataModule->FCard;
            data::DataSet &rows = FDemandsDataModule->FLotRows;
            card.edit();
            card.field(Card::LotValue).setAsFloat(CargoTotalValue);
            if (!rows.isEmpty()) {
                rows.edit();
                rows.field(Rows::LotValue).setAsFloat(CargoTotalValue);
            }
        }
        return;
    }
    if (type == 2 && FPrButton == 5) {
        form.GridGoodCargoDBTableView1CARGO_VALUE_OLD->setEditable(noOrg == 0);
        g.GetCargoThird(ListInt(List::IdGood),
                        FDemandsDataModule->FQueue.isEmpty()
                            ? 0
                            : FDemandsDataModule->FQueue.field(Queue::IdGoodAlter).asInteger());
        CargoCount = g.cdsCargo.recordCount();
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
    if (m_sending || FLocked || !FDemandsDataModule || FDemandsDataModule->AwaitsCard() ||
        !btnEditDemandInfo->isEnabled())
        return;
    m_sending = true;
    const auto done = qScopeGuard([this] { m_sending = false; });
    TDemandsDataModule &dm = *FDemandsDataModule;
    data::DataSet &card = dm.FCard;
    const auto num = [&card](const data::FieldKey &f) { return card.isEmpty() ? 0.0 : card.field(f).asFloat(); };
    const auto str = [&card](const data::FieldKey &f) { return card.isEmpty() ? QString() : card.field(f).asString(); };

    TSendFacts facts;
    facts.periodState = FContext.PeriodData->per_ID_State;
    facts.view = FPrButton;
    facts.sessionType = SessionType;
    facts.noOrg = Shared().FSessionData.s_IsCpNoOrg;
    facts.lotValue = num(Card::LotValue);
    facts.cost = num(Card::Cost);
    facts.priceOffer = num(Card::PriceOffer);
    facts.oldPrice = FOldPrice;
    facts.idClient = str(Card::IdClient);
    facts.baseActValue = str(Card::BaseActValue);
    facts.needsDestinations = ListInt(List::DestinationVis) == 1;
    data::DataSet &rows = dm.FLotRows;
    const int codeDest = rows.field(Rows::CodeDestinationBuy).index();
    for (int k = 0; k < rows.recordCount(); ++k)
        if (rows.valueAt(k, codeDest).toInt() == 0)
            facts.everyRowHasDestination = false;
    facts.checkDemandBeforAdd = [&dm](std::int32_t b) { return dm.CheckDemandBeforAdd(b); };
    facts.chechDemandOnNull = [&dm] { return dm.ChechDemandOnNull(); };
    facts.checkLotValueByGoods = [&dm](const QString &field, const QString &caption, QString &message) {
        return dm.CheckLotValueByGoods(field, caption, message);
    };
    const TSendDecision decision = CheckSend(facts);
    if (decision.refusal) {
        ShowError(*decision.refusal);
        return;
    }
    const QString vat = VatText(card.isEmpty() ? QVariant() : card.field(Card::Act).value());
    switch (decision.action) {
    case TSendAction::Correction: {
        // Clicks that queue up while the request blocks the window are swallowed with it.
        const ui::SendGuard guard;
        FMessage = 1;
        dm.UpdateEditDemand(vat);
        break;
    }
    case TSendAction::Demand: {
        if (SessionType == 4 && card.field(Card::p_Is_First_Rate).asInteger() == 0) {
            // An analogue good may be offered first; cancelling the form ends the send.
            dm.GoodsAnalog(2);
            const TSharedData &g = Shared();
            if (g.cdsGoodAnalog.recordCount() > 1 && Form1) {
                Form1->setWindowTitle(QStringLiteral("Аналоги"));
                const bool offer = cxBtnGoodAnalog->text() == QStringLiteral("Предложить аналог");
                Form1->cxBtnGoodAnalog->setVisible(offer);
                if (offer)
                    Form1->cxBtnGoodAnalog->setText(QStringLiteral("Изменить товар"));
                Form1->SetDataSource(&g.cdsGoodAnalog);
                if (Form1->exec() != QDialog::Accepted)
                    return;
                PutGoodIntoCard([&dm] { dm.UpdateGoodAnalog(); });
            }
        }
        const ui::SendGuard guard;
        FMessage = 2;
        dm.UpdateAddDemand(vat);
        break;
    }
    case TSendAction::Counter: {
        const ui::SendGuard guard;
        FMessage = 3;
        dm.UpdateAddAlterDemand(vat);
        if (SessionType == 4) {
            Shared().GetCargoThird(ListInt(List::IdGood), 0);
            CargoCount = Shared().cdsCargo.recordCount();
        }
        break;
    }
    case TSendAction::None: break;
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
    const auto clear = qScopeGuard([this] { FDemandsDataModule->PrAnalog = false; });
    if (ui::messageBoxes().show(box) != ui::Answer::Yes)
        return;
    const ui::SendGuard guard;
    FDemandsDataModule->DelAlterDemand(idDemand);
}

QList<QWidget *> TDemandsFrame::SendControls() const
{
    return {GridDemandInfo, btnEditDemandInfo, btnCloseInfo1, btnCloseInfo2, btnEditDemand, btnAddDemand,
            btnAddAlterDemand, cxBtnDelAlter, btnInfoDemand, btnCrossDemand};
}

void TDemandsFrame::AfterUnlock()
{
    if (FPrButton == 1)
        OwnDemandEditing();
}
