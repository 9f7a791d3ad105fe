#pragma once

#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandCardPanel.h"
#include "client/demands/ZDDemandListPanel.h"
#include "client/demands/ZDDemandQueuePanel.h"
#include "client/demands/ZDDemandScreenPolicy.h"
#include "client/demands/ZDDemandSendLock.h"

#include <memory>

class TDemandsThirdPeriodDataModule;
namespace ui {
class EditRepository;
class EditorItem;
class RecordGridRow;
} // namespace ui

// The corrections screen of period type 3: the demands screen's list, and beside it a card panel
// in which the owner of a demand corrects it (view 1) or works through the counter demands on it
// (view 5): compares each with the own demand, takes over its terms, and in sessions of type 4
// admits or rejects counter demands offering an analogue good. It is composed of the parts both
// demand screens share, to which it hands its policy: what only this screen does.
class TDemandsThirdPeriodFrame : public TScreen
{
public:
    explicit TDemandsThirdPeriodFrame(QWidget *parent = nullptr);
    ~TDemandsThirdPeriodFrame() override;

    // Called once by the main window, after its creation. Needs the context's shared data.
    void InitialisationFrame(const TScreenContext &AContext) override;

    std::unique_ptr<TDemandsThirdPeriodDataModule> FDemandsThirdPeriodDataModule;

    // The list half, whose filters, currency and grid the main window reaches through it.
    TDemandListPanel *ListPanel() const { return FListPanel; }
    // The view the card panel shows or last showed.
    TCardView CardView() const { return FCardPanel.View(); }
    // The lock around a send, and the failures it tells.
    TDemandSendLock &SendLock() { return FLock; }
    const TScreenContext &Context() const { return FContext; }

    // The queue's decision buttons, whose clicks the main window binds.
    ui::EditorItem *btnDopuskUnlock;
    ui::EditorItem *btnDopuskLock;
    ui::EditorItem *btnUnRejected;
    ui::EditorItem *btnRejected;

    // ---- The list ----
    void RefreshData(); // WM_REFRESH_DATA
    void ClearData();   // WM_CLEAR_DATA
    // A list page was taken over or the list emptied: the count, the page range and the arrows,
    // the analogue purchase's controls, then the open card follows the list.
    void RefreshIntarface();
    void GridDemandsThirdDBTableView1FocusedRecordChanged(int previous, int current);

    // ---- The card panel ----
    void btnThirdEditDemandClick() { ViewButtonClick(cvCorrect); }
    void btnCrossThirdInfoDemandClick() { ViewButtonClick(cvQueue); }
    void SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                      bool ANeedRefreshDemandInfo);
    void GetAlterDemandInfo();
    void OnButtonClickHandler(int ADirection);
    void btnAlterDemandApplyClick();
    void btnThirdGoodAnalogClick();
    void cxBtnCargoThirdClick();
    void GridDemandThirdInfoNameGoodEditPropertiesButtonClick();
    void GridAlterDemandsThirdDBTableViewCellClick();

    // Admit and reject the counter demand on the queue's row `ARow` whose button was pressed (bound
    // to the main window's queue buttons), the focused one when -1.
    void Dopusk(int ARow = -1);
    void Rejected(int ARow = -1);

    // ---- Sending ----
    void btnCorrectDemandInfoClick();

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
    // In an analogue purchase: the analogue column and filter as the page's groups say.
    void ListPageShown();
    const TSharedData &Shared() const;
    TSessionState &State() const;
    void BuildRightPanel();
    void BuildCardPanel();
    void BuildCardGrids();
    void LayOutByDirection();
    void SetAnalogueVisible(bool visible);
    void ViewButtonClick(TCardView AView);
    void CloseCounterCard();
    void OpenCounterCard();
    void OwnDemandEditing();
    void InitialGoodRule();
    void VatRateEditability();
    void DecisionColumnsRule();
    bool QueueHasCurrentRow() const;
    // The take-over of the current counter demand's terms can act.
    bool CanTakeOver() const;
    // A value of the queue's row `ARow` (-1: the current row).
    QVariant QueueValue(const data::FieldKey &field, int ARow = -1) const;
    std::int32_t QueueInt(const data::FieldKey &field, int ARow = -1) const;
    QString QueueStatus(int ARow = -1) const;

    // The screen's parts, in the order they are made; the policy first, which they all read.
    TDemandScreenPolicy FPolicy;
    const demands_screen::TScreenStyles Styles;
    TScreenContext FContext;
    TDemandListPanel *FListPanel;
    TDemandCardPanel FCardPanel;
    TDemandQueuePanel FQueuePanel;
    TDemandSendLock FLock;

    bool m_sending = false;

    // ---- The screen's own controls ----
    // ---- Right panel ----
    QPushButton *btnCrossThirdInfoDemand;
    QPushButton *btnThirdEditDemand;
    QPushButton *btnThirdGoodAnalog;
    QPushButton *cxBtnCargoThird;

    // ---- Card panel (its grids exist after InitialisationFrame) ----
    QWidget *pInfo2AlterDemands;
    QPushButton *btnCloseInfo1;
    ui::DataGridView *GridAlterDemandsThird = nullptr;
    QSplitter *SplitterDemandAlter;
    QWidget *pnlDemandAlter;
    ui::RecordGridView *GridDemandThirdInfoAlter = nullptr;
    QPushButton *btnAlterDemandApply;
    QWidget *pnlDemandOwn;
    QPushButton *btnCloseInfoAlter;
    ui::RecordGridView *GridDemandThirdInfo = nullptr;
    QPushButton *btnCorrectDemandInfo;
    QLabel *lblPriceThird;
    QWidget *pClientInfo2Bottom;
    ui::DataGridView *GridCombinedDemandsThird = nullptr;

    ui::EditRepository *edrepComponents;
    ui::EditRepository *cxEditRepository;
    ui::EditorItem *erForVerticalGridSpinPrice;
    ui::EditorItem *erForVerticalGridAct;
    ui::EditorItem *erForVerticalGridLookupIdUslPost;
    ui::EditorItem *erForVerticalGridLookupComboBoxDeliv;
    ui::EditorItem *erForVerticalGridTextDeliv;
    ui::EditorItem *erForVerticalGridCurrency;
    ui::EditorItem *erForVerticalGridLocation;
    ui::EditorItem *erForVerticalGridUslOpl;
    ui::EditorItem *erForVerticalGridSrokPost;
    ui::EditorItem *erForVerticalGridNameGood;
};
