#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDCardViewPlan.h"
#include "client/demands/ZDDemandScreenPolicy.h"
#include "client/demands/ZDDemandsScreenRules.h"
#include "platform/data/DataSetRecordModel.h"
#include "platform/ui/DataGridView.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QWidget;
class TDemandListPanel;
class TDemandsDataModuleBase;
namespace data {
class DataSet;
}
namespace ui {
class DataGridColumn;
class RecordGridRow;
class RecordGridView;
} // namespace ui

// The card panel of a demand screen beside its list, a part its screen owns: which view it shows
// (kept while it is closed), opening it, the steps of a card plan, the rows of the own card and
// their looks, the lot rows grid, the delivery-condition editor and the terms dialogs. The screen
// builds the panel's cards and hands them in with its policy, with the steps only it takes.
class TDemandCardPanel
{
public:
    // `AList`: the screen's list panel, whose place beside the list the card panel takes.
    TDemandCardPanel(TDemandScreenPolicy &APolicy, TDemandListPanel &AList);

    // The screen's context and model, once the screen is initialised.
    void Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule);

    // The view shown, also while the panel is closed: a view button then opens it again in its view.
    TCardView View() const { return FPrButton; }
    bool CardPanelOpen() const;
    void OpenCardPanel();

    // What the card plans need to know of the screen for the view `AView`.
    card_plan::TCardFacts CardFacts(TCardView AView) const;
    // Takes the steps of a card plan for `AView`: the view, the card requests and the steps both
    // screens take alike here, the screen's own ones through its policy. The card asked for is
    // `AIdDemand`'s, or without it the list's current demand when the step comes.
    void ApplyCardPlan(const std::vector<card_plan::TCardStep> &APlan, TCardView AView,
                       std::optional<std::int32_t> AIdDemand);
    // A list page came (`AFilterChanged`: an own-demands filter was chosen since): the open card
    // follows the list's current demand when it shows another.
    void FollowList(bool AFilterChanged);

    ui::RecordGridRow *CardRow(const char *name) const;
    ui::DataGridColumn *LotColumn(const char *name) const;
    // The consignees of the list's good (with the counter demand's good `AGoodAlter`, 0 for none)
    // and their count.
    void RefreshCargo(std::int32_t AGoodAlter);
    // The delivery-condition editor the session's setting names, and the term it was set for.
    void SetDeliveryConditionEditor();
    // A card row as a view's layout sets it.
    void ApplyRowLook(ui::RecordGridRow *ARow, const card_plan::TItemLook &ALook) const;
    // The rows of the own card, named `prefix` + the row's name; the rows in `leaveOut` are not
    // built.
    QList<data::DataSetRecordModel::Row> OwnCardRows(const QString &prefix, data::DataSet &AUslPostLink,
                                                     const QStringList &leaveOut) const;
    // The lot rows' columns of a grid named `AGrid`: each column `AGrid` + "DBTableView1" + its
    // name, the destination `AGrid` + "DBTableViewdestination"; the offer and the buyer's
    // destination only with `AOfferColumns`.
    static QList<ui::DataGridView::Column> LotRowColumns(const QString &AGrid, bool AOfferColumns);
    // The lot rows over the model's lot rows, named `AName` and put into `APanel`, as high as the
    // lot's goods need, its editable cells white.
    ui::DataGridView *AddLotRowsGrid(const QString &AName, const QList<ui::DataGridView::Column> &AColumns,
                                     QWidget *APanel) const;
    // A new standard delivery term in the card: its condition texts, the fixed list or the free
    // text as the term says, and no condition yet.
    void StandardDeliveryTermChanged();
    // Puts a good into the card with `APut` and rewrites the card's "Код ТНВЭД: " and "Упаковка: "
    // parts of AddInformation for it.
    void PutGoodIntoCard(const std::function<void()> &APut);
    // Narrow cards give their captions no more than two fifths of their width.
    static void FitCardCaptions(ui::RecordGridView *ACard);
    // The cost of one price step over the lot rows, VAT included, rounded in the currency.
    double StepCostOverLot(double AStep, const QString &AActValue, const QString &ACurrency) const;
    // The VAT text of a rate id: "Без НДС" for a negative value, empty for a null one.
    QString VatText(const QVariant &AActId) const;
    // The terms dialogs of the card's "Условия оплаты" and "Срок поставки".
    void GridDemandInfoUslOplEditPropertiesButtonClick();
    void GridDemandInfoSrokPostEditPropertiesButtonClick();

private:
    const TSharedData &Shared() const;
    TSessionState &State() const;

    TDemandScreenPolicy &FPolicy;
    TDemandListPanel &FList;
    const demands_screen::TScreenStyles Styles;
    const TScreenContext *FContext = nullptr;
    TDemandsDataModuleBase *FModule = nullptr;
    TCardView FPrButton{};
    QString IdUslPostOld;
};
