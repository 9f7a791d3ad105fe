#pragma once

#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "client/demands/ZDDemandsScreenRules.h"
#include "platform/data/DataSetRecordModel.h"
#include "platform/ui/DataGridView.h"

#include <QHash>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class TDemandsDataModuleBase;
namespace data {
class DataSet;
}
namespace ui {
class DataGridColumn;
class EditorItem;
class RecordGridRow;
class RecordGridView;
} // namespace ui

// The object names of a screen's shared controls: the demands screen's names, each followed by
// the screen's suffix unless the screen names it otherwise.
struct TDemandsFrameNames
{
    QString suffix;
    QHash<QString, QString> others;

    QString operator()(const char *name) const;
};

// What the demands screen and the corrections screen share: the top bar (count, filters,
// paging, search, sort, display currency), the list of demands with its row looks, the right
// panel with its legend, the card panel's frame, the list handlers, the lock and status after a
// request and the error routing. Members carry the demands screen's names; the controls carry
// each screen's object names. A derived screen adds its buttons, cards and rules.
class TDemandsFrameBase : public TScreen
{
public:
    ~TDemandsFrameBase() override;

    // The context the main window handed in (held, not owned).
    TScreenContext FContext;

    // ---- State ----
    TCardView FPrButton{}; // the card view, kept while the panel is closed
    bool FNeedUpdateForFilter = false;
    std::int32_t FMessage = 0;
    QString IdUslPostOld;

    // What differs in the list: the columns it leaves out and the state icons it draws.
    struct TListOptions
    {
        bool addressStatus = true; // "Статус" of the address period
        bool timeColumn = true;    // "Время", the lot countdown
        QList<int> stateIcons{0, 2, 4, 6};
    };

    // ---- Top bar ----
    QWidget *pMain1Top;
    QGroupBox *gbDemandsCount;
    QLabel *pCountDemands;
    QGroupBox *gbDemandsFilter;
    QGridLayout *FilterLayout;
    QLabel *lblDemandFilter;
    QComboBox *cbDemandFilter;
    QLabel *cxLabel1;
    QComboBox *cbDemandFilterAnalog;
    QGroupBox *gbNavigation;
    QLabel *pCurDemands;
    QPushButton *btnPreviousLot;
    QPushButton *btnNextLot;
    QGroupBox *gbFilter;
    QLineEdit *meFilterNumLot;
    QLineEdit *meFilterNameGood;
    QLineEdit *meFilterSort;
    QLineEdit *meFilterUslPost;
    QLineEdit *meFilterUnit;
    QLineEdit *meFilterCurrency;
    QLineEdit *meFilterLotValue;
    QLineEdit *meFilterPrice;
    QComboBox *cbbOrder;
    QPushButton *btnFilterApply;
    QPushButton *btnFilterClear;
    QGroupBox *GrBCurrVal;
    QComboBox *LCBValutaFiltr;

    // ---- List ----
    QSplitter *pMain1Client;
    ui::DataGridView *GridDemands;

    // ---- Right panel ----
    QWidget *pMain1Right;
    QVBoxLayout *RightLayout;
    QGroupBox *gbDemandButtons;
    QPushButton *cxBtnObserved;
    QGroupBox *gbLabel;
    QGridLayout *LegendLayout;
    QLabel *lblLegendSelfDemand;
    QLabel *lblLegendNotSelfDemand;
    QLabel *lblLegendCorrectDemand;
    QLabel *Label1;
    QWidget *Image1;

    // ---- Card panel (the derived screen fills it) ----
    QWidget *pMain1ClientInfo;

    const demands_screen::TScreenStyles Styles;

    // ---- The list ----
    virtual void RefreshData() = 0; // WM_REFRESH_DATA
    virtual void ClearData() = 0;   // WM_CLEAR_DATA
    void btnNextLotClick();
    void btnPreviousLotClick();
    void cbDemandFilterPropertiesChange();
    void btnFilterApplyClick();
    void btnFilterClearClick();
    void cbbOrderClick();
    void LCBValutaFiltrPropertiesChange();
    // Selects a display currency by its code through the lookup list, so its change handler runs
    // (the main window sets "000" when the period type changes).
    void SetDisplayCurrency(const QString &ACode);
    // The page size changed (from `AOldSize`) while this screen's list is shown: the page that
    // holds the focused lot at the new size, so the list holds the rows that fit and the trader's
    // lot (and its open card) stays; the first size of the run asks for the page the screen has
    // been waiting to ask for. Nothing after a clear.
    void PageSizeChanged(int AOldSize);

    // What the data module calls back, on the main thread.
    virtual void RefreshIntarface() = 0;
    virtual void SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                              bool ANeedRefreshDemandInfo) = 0;
    virtual void GetAlterDemandInfo() = 0;

    // ---- The card panel ----
    bool CardPanelOpen() const;
    // The VAT text of a rate id: "Без НДС" for a negative value, empty for a null one.
    QString VatText(const QVariant &AActId) const;
    void GridDemandInfoUslOplEditPropertiesButtonClick();
    void GridDemandInfoSrokPostEditPropertiesButtonClick();

    // ---- Sending ----
    void cxBtnObservedClick();
    void LockInterface(bool Lock);
    void ErrorDemandsFrame(const std::exception &ErrorExc);

protected:
    TDemandsFrameBase(TDemandsFrameNames ANames, const TListOptions &AList, QWidget *parent);

    // The data module's shared half, set by the derived screen once it created its module.
    TDemandsDataModuleBase *FModule = nullptr;
    const TDemandsFrameNames FNames;
    // A request runs or its card is awaited: the controls that send stay off.
    bool FLocked = false;
    // A rule enables a control that sends only while the screen is not locked.
    void EnableSendControl(QWidget *AControl, bool AEnabled);
    // The global datasets the data module reads, with the consignees of a lot loaded on demand.
    TDemandsGlobalData GlobalData() const;

    // Hooks.
    // The filter index of this screen is kept for the other screen's next period.
    virtual void KeepFilterIndex(int AIndex) = 0;
    // The standard delivery terms the list's "Усл. поставки" prefix is looked up in.
    virtual data::DataSet *DeliveryTermsOfList() const = 0;
    // The controls that a running request locks.
    virtual QList<QWidget *> SendControls() const = 0;
    // After unlocking, before the status is posted: the rules that decide what may be sent.
    virtual void AfterUnlock() {}
    // After a terms dialog put its text into the card.
    virtual void AfterTermsChanged() {}
    // The width of the opened card panel in per cent of the list's splitter.
    virtual int CardPanelPercent() const { return 70; }

    // The screen's callbacks for its data module.
    TDemandsCallbacks ScreenCallbacks();
    // Called by the derived InitialisationFrame once the module exists: the display currencies
    // follow the global list, which the reference worker fills later.
    void BindDisplayCurrencies();
    // Fills a filter list quietly, then selects its first item so the change handler runs.
    void FillFilter(QComboBox *box, const QList<demands_screen::TFilterItem> &items);
    // The list's analogue column, the analogue filter and its label.
    void SetListAnalogueVisible(bool visible);
    // The count, the page range and the paging buttons after a list page.
    void ShowPaging();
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
    // The counter card's rows that differ from the own card, in the corrected look; `prefix` is
    // the counter card's row-name prefix. True when there is a counter demand to compare.
    bool MarkCounterDifferences(ui::RecordGridView *ACounterCard, const QString &APrefix);
    // The rows of the own card and of the counter card, named `prefix` + the row's name; the
    // own card's rows in `leaveOut` are not built, the counter card has "Шаг цены" with
    // `withStep` (the queue's rows carry no client to show).
    QList<data::DataSetRecordModel::Row> OwnCardRows(const QString &prefix, data::DataSet &AUslPostLink,
                                                     const QStringList &leaveOut) const;
    QList<data::DataSetRecordModel::Row> CounterCardRows(const QString &prefix, bool withStep) const;
    // A column of a screen's grid named `prefix` + `name`; a narrow grid scrolls sideways rather
    // than cut numbers to dots.
    static ui::DataGridView::Column GridColumn(const QString &prefix, const char *name, const char *field,
                                               const QString &caption, int width, bool visible = true);
    // The lot rows' columns of a grid named `AGrid`: each column `AGrid` + "DBTableView1" + its
    // name, the destination `AGrid` + "DBTableViewdestination"; the offer and the buyer's
    // destination only with `AOfferColumns`.
    static QList<ui::DataGridView::Column> LotRowColumns(const QString &AGrid, bool AOfferColumns);
    // The lot rows over the module's lot rows, named `AName` and put into `APanel`, as high as
    // the lot's goods need.
    ui::DataGridView *AddLotRowsGrid(const QString &AName, const QList<ui::DataGridView::Column> &AColumns,
                                     QWidget *APanel);
    // The counter-demand queue over the module's queue, named `AName` and put into `APanel`:
    // its looks, and `ACounterFocused` whenever the trader moves to another counter demand while
    // the queue view shows.
    ui::DataGridView *AddQueueGrid(const QString &AName, const QList<ui::DataGridView::Column> &AColumns,
                                   QWidget *APanel, std::function<void()> ACounterFocused);
    // A queue row's look: the own trader's rows, the focused row by whose it is.
    std::optional<data::CellStyle> QueueRowStyle(ui::DataGridView *AQueue, int row, bool current) const;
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
    void UpdateObservedButton();
    // How the list's current record compares with the one the last call saw: the same demand
    // (also when a page taken over put it current again, at any position), the first one seen,
    // or another. Nothing is current in an empty list: Same.
    enum class TFocusMove
    {
        Same,
        First,
        Other,
    };
    TFocusMove FocusMove();
    void ShowError(const QString &text);
    bool OwnLot() const;
    std::int32_t ListInt(const data::FieldKey &field) const;
    QVariant ListValue(const data::FieldKey &field) const;
    // The session record and the reference data of the context; throws before InitialisationFrame.
    const TSharedData &Shared() const;
    // The session's values and hand-overs of the context; throws before InitialisationFrame.
    TSessionState &State() const;
    // A flat grey button of the side panels.
    QPushButton *SideButton(const QString &name, const QString &text, QWidget *parent) const;
    // A button of the right panel's group.
    QPushButton *AddDemandButton(const char *name, const QString &text);

    void WMRefreshData(qintptr wParam) override;
    void WMClearData() override;

private:
    void BuildTopBar();
    void BuildRightPanel();

    bool m_fillingCurrency = false;
    // A display currency chosen before the context arrived; it becomes the session's when the
    // currencies are bound.
    QString m_currencyBeforeContext;
    data::DataSet *m_listShape; // the list's shape until the data module exists
    // The demand and lot that the focus handler saw last; none before the first.
    std::optional<std::pair<std::int32_t, std::int32_t>> m_focusedRecord;
};

namespace demands_frame {
// Amounts as the screens show them (",0.00"), volumes (",0.####"), in the user's formats.
QString Amount(const QVariant &v);
QString Volume(const QVariant &v);
// A caught exception's text.
QString Message(const std::exception &e);
} // namespace demands_frame
