#pragma once

#include "client/demands/ZDCardViewPlan.h"
#include "client/demands/ZDDemandListPanel.h"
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
namespace ui {
class DataGridColumn;
class EditorItem;
class RecordGridRow;
class RecordGridView;
} // namespace ui

// The card panel of a demand screen beside its list: opening it, the steps of a card plan, the
// rows of the own card and their looks, the lot rows grid, the delivery-condition editor and the
// terms dialogs. The derived screen builds the panel's cards and decides what its own steps do.
class TDemandCardPanel : public TDemandListPanel
{
public:
    // ---- State ----
    TCardView FPrButton{}; // the card view, kept while the panel is closed
    QString IdUslPostOld;

    // What the data module calls back, on the main thread.
    // A list page was taken over or the list emptied: the count, the page range and the arrows,
    // the screen's ListPageShown, then the open card follows the list's current demand.
    void RefreshIntarface();
    virtual void SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                              bool ANeedRefreshDemandInfo) = 0;

    // ---- The card panel ----
    bool CardPanelOpen() const;
    // The VAT text of a rate id: "Без НДС" for a negative value, empty for a null one.
    QString VatText(const QVariant &AActId) const;
    void GridDemandInfoUslOplEditPropertiesButtonClick();
    void GridDemandInfoSrokPostEditPropertiesButtonClick();

protected:
    using TDemandListPanel::TDemandListPanel;

    // What a screen shows of a list page besides the count and the paging.
    virtual void ListPageShown() {}
    // After a terms dialog put its text into the card.
    virtual void AfterTermsChanged() {}
    // The width of the opened card panel in per cent of the list's splitter.
    virtual int CardPanelPercent() const { return 70; }

    void OpenCardPanel();
    // What the card plans need to know of the screen for the view `AView`.
    card_plan::TCardFacts CardFacts(TCardView AView) const;
    // Takes the steps of a card plan for `AView`: the view, the card requests and the steps both
    // screens take alike here, through the hooks below; the rest by the screen. The card asked for is
    // `AIdDemand`'s, or without it the list's current demand when the step comes.
    void ApplyCardPlan(const std::vector<card_plan::TCardStep> &APlan, TCardView AView,
                       std::optional<std::int32_t> AIdDemand);
    virtual void ApplyCardStep(card_plan::TCardStep AStep, TCardView AView) = 0;
    // What the steps both screens take reach in each screen.
    virtual void CloseCardPanel() = 0;
    virtual void LayOutView(TCardView AView) = 0;
    virtual void ShowCargoButton() = 0;
    virtual QPushButton *CargoButton() const = 0;
    // The card's delivery-condition row with its editors: a fixed list or free text, as the
    // card's standard term says.
    struct TDeliveryConditionEditors
    {
        const char *row = nullptr;
        ui::EditorItem *fixed = nullptr;
        ui::EditorItem *free = nullptr;
    };
    virtual TDeliveryConditionEditors DeliveryConditionEditors() const = 0;
    // The own card and the lot rows; a lot column's object name is `LotColumnPrefix()` + name.
    virtual ui::RecordGridView *OwnCardGrid() const = 0;
    virtual ui::DataGridView *LotRowsGrid() const = 0;
    virtual QString LotColumnPrefix() const { return {}; }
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
    // The lot rows over the module's lot rows, named `AName` and put into `APanel`, as high as
    // the lot's goods need.
    ui::DataGridView *AddLotRowsGrid(const QString &AName, const QList<ui::DataGridView::Column> &AColumns,
                                     QWidget *APanel);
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
};
