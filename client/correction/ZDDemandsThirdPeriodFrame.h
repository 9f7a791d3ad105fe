#pragma once

#include "client/demands/ZDDemandsFrameBase.h"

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
// admits or rejects counter demands offering an analogue good.
class TDemandsThirdPeriodFrame : public TDemandsFrameBase
{
public:
    explicit TDemandsThirdPeriodFrame(QWidget *parent = nullptr);
    ~TDemandsThirdPeriodFrame() override;

    // Called once by the main window, after its creation. Needs the context's shared data.
    void InitialisationFrame(const TScreenContext &AContext) override;

    std::unique_ptr<TDemandsThirdPeriodDataModule> FDemandsThirdPeriodDataModule;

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
    ui::EditorItem *btnDopuskUnlock;
    ui::EditorItem *btnDopuskLock;
    ui::EditorItem *btnUnRejected;
    ui::EditorItem *btnRejected;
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

    // ---- The list ----
    void RefreshData() override; // WM_REFRESH_DATA
    void ClearData() override;   // WM_CLEAR_DATA
    void GridDemandsThirdDBTableView1FocusedRecordChanged(int previous, int current);

    // ---- The card panel ----
    void btnThirdEditDemandClick() { ViewButtonClick(cvCorrect); }
    void btnCrossThirdInfoDemandClick() { ViewButtonClick(cvQueue); }
    void SetPriceStep(double AStep, const QString &AActValue, const QString &ACurrency,
                      bool ANeedRefreshDemandInfo) override;
    void GetAlterDemandInfo() override;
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
    void KeepFilterIndex(int AIndex) override;
    data::DataSet *DeliveryTermsOfList() const override;
    // In an analogue purchase: the analogue column and filter as the page's groups say.
    void ListPageShown() override;
    QList<QWidget *> SendControls() const override;
    void AfterUnlock() override;
    void ApplyCardStep(card_plan::TCardStep AStep, TCardView AView) override;
    void AfterTermsChanged() override { GetAlterDemandInfo(); }
    int CardPanelPercent() const override { return 75; }
    void CloseCardPanel() override;
    void LayOutView(TCardView AView) override;
    void ShowCargoButton() override;
    QPushButton *CargoButton() const override { return cxBtnCargoThird; }
    TDeliveryConditionEditors DeliveryConditionEditors() const override;
    ui::RecordGridView *OwnCardGrid() const override { return GridDemandThirdInfo; }
    ui::DataGridView *LotRowsGrid() const override { return GridCombinedDemandsThird; }
    QString LotColumnPrefix() const override
    {
        return QStringLiteral("GridCombinedDemandsThirdDBTableView1");
    }

private:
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

    bool m_sending = false;
};
