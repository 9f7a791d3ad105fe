#pragma once

#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandCardPanel.h"
#include "client/demands/ZDDemandListPanel.h"
#include "client/demands/ZDDemandQueuePanel.h"
#include "client/demands/ZDDemandScreenPolicy.h"
#include "client/demands/ZDDemandSendLock.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class TDemandsDataModule;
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
} // namespace ui

// The demands screen of period types 1, 2, 4 and 5: one page of the session's demands with its
// filters, search, sort order, display currency and paging, and beside it the card panel with
// five views of the focused lot, from which the trader sends demands, counter demands and
// corrections. The data live in the screen's data module; the screen applies its rules. It is
// composed of the parts both demand screens share (the list panel, the card panel, the queue
// panel, the send lock), to which it hands its policy: what only this screen does.
class TDemandsFrame : public TScreen
{
public:
    explicit TDemandsFrame(QWidget *parent = nullptr);
    ~TDemandsFrame() override;

    // Called once by the main window, after its creation. Needs the context's shared data.
    void InitialisationFrame(const TScreenContext &AContext) override;

    std::unique_ptr<TDemandsDataModule> FDemandsDataModule;

    // The list half, whose filters, currency and grid the main window reaches through it.
    TDemandListPanel *ListPanel() const { return FListPanel; }
    // The view the card panel shows or last showed.
    TCardView CardView() const { return FCardPanel.View(); }
    // The lock around a send, and the failures it tells.
    TDemandSendLock &SendLock() { return FLock; }
    const TScreenContext &Context() const { return FContext; }

    // ---- State ----
    std::int32_t FCurIdPeriodState = 0;
    double FOldPrice = 0;
    std::int32_t Id_period_analog = 0;

    // ---- The list ----
    void RefreshData(); // WM_REFRESH_DATA
    void ClearData();   // WM_CLEAR_DATA
    // A list page was taken over or the list emptied: the count, the page range and the arrows,
    // the time of the exchange the page came at, then the open card follows the list.
    void RefreshIntarface();
    void ApplyPeriodLayout();
    void cbDemandFilterAdrPropertiesChange();
    void UpdateTimerInDemandsTimer();
    void GridDemandsDBTableView1FocusedRecordChanged(int previous, int current);

    // ---- The card panel ----
    void btnEditDemandClick() { ViewButtonClick(cvCorrect); }
    void btnAddDemandClick() { ViewButtonClick(cvNewDemand); }
    void btnAddAlterDemandClick() { ViewButtonClick(cvCounter); }
    void btnInfoDemandClick() { ViewButtonClick(cvInfo); }
    void btnCrossDemandClick() { ViewButtonClick(cvQueue); }
    void btnCloseInfo();
    void SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                      bool ANeedRefreshDemandInfo);
    void GetAlterDemandInfo();
    void OnCostButtonClickHandler(int ADirection);
    void OnPriceOfferButtonClickHandler(int ADirection);
    void cxBtnGoodAnalogClick();
    void cxBtnCargoClick();

    // ---- Sending ----
    void btnEditDemandInfoClick();
    void cxBtnDelAlterClick();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void WMRefreshData(qintptr wParam) override;
    void WMClearData() override;

private:
    static TDemandScreenPolicy Policy();
    // The screen's own steps and rules, handed to its parts with its policy.
    void ApplyCardStep(card_plan::TCardStep AStep, TCardView AView);
    void CloseCardPanel();
    void LayOutView(TCardView AView);
    void AfterUnlock();
    const TSharedData &Shared() const;
    TSessionState &State() const;
    void BuildRightPanel();
    void BuildCardPanel();
    void BuildCardGrids();
    void FillAnalogFilter();
    void ApplyLayoutToControls(const demands_screen::TPeriodLayout &l);
    void ApplyFundRow(bool byView);
    void AnalogRule(TCardView AView);
    void ViewButtonClick(TCardView AView);
    void FocusedLotMoved(bool AOnRow, bool AChanged);
    void OwnDemandEditing();
    void SetDestinations();
    // The send button names what the view `AView` sends.
    void SetSendCaption(TCardView AView);
    void FilterBranches(bool AForce);
    void MarkCounterCard();

    // The screen's parts, in the order they are made; the policy first, which they all read.
    TDemandScreenPolicy FPolicy;
    const demands_screen::TScreenStyles Styles;
    TScreenContext FContext;
    TDemandListPanel *FListPanel;
    TDemandCardPanel FCardPanel;
    TDemandQueuePanel FQueuePanel;
    TDemandSendLock FLock;

    bool m_sending = false;
    std::vector<std::vector<demands_screen::TDestinationChoice>> m_destinations;

    // ---- The screen's own controls ----

    // ---- Top bar ----
    QComboBox *cbDemandFilterAdr;

    // ---- Right panel ----
    QPushButton *btnEditDemand;
    QPushButton *btnAddDemand;
    QPushButton *btnAddAlterDemand;
    QPushButton *btnInfoDemand;
    QPushButton *btnCrossDemand;
    QPushButton *cxBtnDelAlter;
    QPushButton *cxBtnGoodAnalog;
    QPushButton *cxBtnCargo;
    QGroupBox *gbRerfreshInfo;
    QLabel *lblRefreshTime;
    QGroupBox *gbInfo;
    QLabel *lblCurLot;
    QLabel *lblCurLotTime;

    // ---- Card panel (its grids exist after InitialisationFrame) ----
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
};
