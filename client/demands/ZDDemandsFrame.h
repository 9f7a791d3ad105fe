#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandsScreenRules.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class TDemandsDataModule;
class TGlobalDataModule;
namespace data {
class DataSet;
}
namespace ui {
class DataGridColumn;
class DataGridView;
class EditRepository;
class EditorItem;
class RecordGridRow;
class RecordGridView;
class Timer;
}

// The demands screen of period types 1, 2, 4 and 5: one page of the session's demands with its
// filters, search, sort order, display currency and paging, and beside it the card panel with
// five views of the focused lot, from which the trader sends demands, counter demands and
// corrections. The data live in the screen's data module; the screen applies its rules.
class TDemandsFrame : public QWidget
{
public:
    explicit TDemandsFrame(QWidget *parent = nullptr);
    ~TDemandsFrame() override;

    // Called once by the main window, after its creation. Needs the global data module.
    void InitialisationFrame(const TScreenContext &AContext);

    // The context the main window handed in (held, not owned).
    TScreenContext FContext;
    std::unique_ptr<TDemandsDataModule> FDemandsDataModule;

    // ---- State ----
    std::int32_t FCurIdPeriodState = 0;
    std::int32_t FPrButton = 0;
    double FOldPrice = 0;
    bool FNeedUpdateForFilter = false;
    std::int32_t FMessage = 0;
    std::int32_t Id_period_analog = 0;
    QString IdUslPostOld;

    // ---- Top bar ----
    QWidget *pMain1Top;
    QGroupBox *gbDemandsCount;
    QLabel *pCountDemands;
    QGroupBox *gbDemandsFilter;
    QLabel *lblDemandFilter;
    QComboBox *cbDemandFilter;
    QLabel *cxLabel1;
    QComboBox *cbDemandFilterAnalog;
    QComboBox *cbDemandFilterAdr;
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
    QGroupBox *gbDemandButtons;
    QPushButton *btnEditDemand;
    QPushButton *btnAddDemand;
    QPushButton *btnAddAlterDemand;
    QPushButton *btnInfoDemand;
    QPushButton *btnCrossDemand;
    QPushButton *cxBtnDelAlter;
    QPushButton *cxBtnGoodAnalog;
    QPushButton *cxBtnObserved;
    QPushButton *cxBtnCargo;
    QGroupBox *gbLabel;
    QLabel *lblLegendSelfDemand;
    QLabel *lblLegendNotSelfDemand;
    QLabel *lblLegendCorrectDemand;
    QLabel *Label1;
    QWidget *Image1;
    QGroupBox *gbRerfreshInfo;
    QLabel *lblRefreshTime;
    QGroupBox *gbInfo;
    QLabel *lblCurLot;
    QLabel *lblCurLotTime;

    // ---- Card panel (its grids exist after InitialisationFrame) ----
    QWidget *pMain1ClientInfo;
    QWidget *pInfoTop;
    QLabel *pInfoTopCaption;
    QLabel *lblNameInfo;
    QPushButton *btnCloseInfo2;
    QSplitter *SplitterDemandAlter;
    QWidget *pnlOther;
    ui::RecordGridView *GridDemandInfoAlter = nullptr;
    ui::RecordGridView *GridDemandInfo = nullptr;
    QWidget *pInfoBottom;
    QPushButton *btnEditDemandInfo;
    QWidget *pClientInfoBottom;
    ui::DataGridView *GridCombinedDemands = nullptr;
    QWidget *pInfoAlterDemands;
    QPushButton *btnCloseInfo1;
    ui::DataGridView *GridAlterDemands = nullptr;
    ui::EditRepository *erForGrodComb;
    ui::EditRepository *cxEditRepository;
    ui::EditorItem *erForGridSpinCost;
    ui::EditorItem *erForGridSpinPriceoffer;
    ui::EditorItem *erForGridLookupComboBoxAct;
    ui::EditorItem *erForGridLookupComboBoxCodeClient;
    ui::EditorItem *erForGridLookupBranch;
    ui::EditorItem *erForGridLookupCurrency;
    ui::EditorItem *erForGridLookupFund;
    ui::EditorItem *erForGridLookupLocation;
    ui::EditorItem *erForGridLookupIdUslPost;
    ui::EditorItem *erForGridLookupComboBox;
    ui::EditorItem *erForGridText;
    ui::EditorItem *erForGridUslOpl;
    ui::EditorItem *erForGridSrokPost;

    ui::Timer *UpdateTimerInDemands;

    const demands_screen::TScreenStyles Styles;

    // ---- The list ----
    void RefreshData();  // WM_REFRESH_DATA
    void ClearData();    // WM_CLEAR_DATA
    void ApplyPeriodLayout();
    void RefreshIntarface();
    void btnNextLotClick();
    void btnPreviousLotClick();
    void cbDemandFilterPropertiesChange();
    void cbDemandFilterAdrPropertiesChange();
    void btnFilterApplyClick();
    void btnFilterClearClick();
    void cbbOrderClick();
    void LCBValutaFiltrPropertiesChange();
    // Selects a display currency by its code through the lookup list, so its change handler runs
    // (the main window sets "000" when the period type changes).
    void SetDisplayCurrency(const QString &ACode);
    void UpdateTimerInDemandsTimer();
    void GridDemandsDBTableView1FocusedRecordChanged(int previous, int current);

    // ---- The card panel ----
    bool CardPanelOpen() const;
    void btnEditDemandClick() { ViewButtonClick(1); }
    void btnAddDemandClick() { ViewButtonClick(2); }
    void btnAddAlterDemandClick() { ViewButtonClick(3); }
    void btnInfoDemandClick() { ViewButtonClick(4); }
    void btnCrossDemandClick() { ViewButtonClick(5); }
    void btnCloseInfo();
    void SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency, bool ANeedRefreshDemandInfo);
    void GetAlterDemandInfo();
    void OnCostButtonClickHandler(int ADirection);
    void OnPriceOfferButtonClickHandler(int ADirection);
    void cxBtnGoodAnalogClick();
    void cxBtnCargoClick();
    void GridDemandInfoUslOplEditPropertiesButtonClick();
    void GridDemandInfoSrokPostEditPropertiesButtonClick();
    // The VAT text of a rate id: "Без НДС" for a negative value, empty for a null one.
    QString VatText(const QVariant &AActId) const;

    // ---- Sending ----
    void btnEditDemandInfoClick();
    void cxBtnObservedClick();
    void cxBtnDelAlterClick();
    void LockInterface(bool Lock);
    void ErrorDemandsFrame(const std::exception &ErrorExc);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void BuildTopBar();
    void BuildRightPanel();
    void BuildCardPanel();
    void BuildCardGrids();
    void FillFilter(QComboBox *box, const QList<demands_screen::TFilterItem> &items);
    void FillAnalogFilter();
    void RequestDemandFilter();
    void SetAnalogueVisible(bool visible);
    void ApplyLayoutToControls(const demands_screen::TPeriodLayout &l);
    void ApplyFundRow(bool byView);
    void AnalogRule(std::int32_t AView);
    void RefreshCargo();
    void ShowCargoButton();
    void CloseCardPanel();
    void OpenCardPanel();
    void ViewButtonClick(std::int32_t AView);
    void LayOutView(std::int32_t AView);
    void OwnDemandEditing();
    void SetDestinations();
    void SetDeliveryConditionEditor();
    void SetSendCaption();
    void FilterBranches(bool AForce);
    void MarkCounterCard();
    void UpdateObservedButton();
    void SetSendable(bool enabled);
    void ShowError(const QString &text);
    bool OwnLot() const;
    std::int32_t ListInt(const char *field) const;
    QVariant ListValue(const char *field) const;
    ui::RecordGridRow *CardRow(const char *name) const;
    ui::DataGridColumn *LotColumn(const char *name) const;
    TGlobalDataModule &Global() const;

    bool m_fillingCurrency = false;
    bool m_sending = false;
    data::DataSet *m_listShape; // the list's shape until the data module exists
    std::vector<std::vector<demands_screen::TDestinationChoice>> m_destinations;
};
