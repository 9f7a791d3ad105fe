#pragma once

#include "client/account/ZDDealsDataModule.h"
#include "client/core/ZDScreen.h"
#include "client/polevod/PolevodIntf.h"

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
namespace ui {
class DataGridView;
class RecordGridView;
} // namespace ui

using TCallBackErrorDealsProcedure = std::function<void(const std::exception &ErrorExc)>;

// The deals screen: the concluded deals of the session with their count and totals, the filters,
// the display currency and the unit of the volume total, and a card with the details and goods of
// the focused deal; the per-deal report. It shows what its data module holds.
class TDealsFrame : public TScreen
{
public:
    explicit TDealsFrame(QWidget *parent = nullptr);
    ~TDealsFrame() override;

    // Takes the settings, the header, the main SOAP client, the header sender, the error
    // callback and the shared data (the session record, the VAT rates) of the context.
    void InitialisationFrame(const TScreenContext &AContext) override;

    // Event handlers (each runs inside ui::guarded when a control calls it).
    void cbCurrencyDealsPropertiesChange();
    void cbDealFilterPropertiesChange();
    void lcbUnitDealsPropertiesChange();
    void btnDealInfoClick();
    void btnCloseInfoClick();
    void btnCreateListDealClick();
    void GridDealsDBTableView1FocusedRecordChanged(int previous, int current);
    void GridDealsDBTableView1CellDblClick();

    // Whether the card panel is open.
    bool CardOpen() const;

    QWidget *pMain3Top;
    QGroupBox *gbDealsCount;
    QLabel *lblDealsCont;
    QLabel *pCountDeal;
    QGroupBox *gbDealsFilter;
    QLabel *lblDealFilter;
    QComboBox *cbDealFilter;
    QLabel *lblDealFilterAnalog;
    QComboBox *cbDealFilterAnalog;
    QGroupBox *gbCurrencyDeals;
    QLabel *lblCurrencyDeals;
    QComboBox *cbCurrencyDeals;
    QLabel *lblSumDeals;
    QLineEdit *ceSumDeal;
    QGroupBox *gbUnitDeals;
    QLabel *lblUnitDeals;
    QComboBox *lcbUnitDeals;
    QLabel *lblSumValue;
    QLineEdit *ceSumLotValue;
    QWidget *pMain3Right;
    QGroupBox *gbDealsButton;
    QPushButton *btnDealInfo;
    QPushButton *btnCreateListDeal;
    QWidget *pMain3Client;
    QSplitter *SplitterMain3ClientInfo;
    QWidget *pMain3ClientInfo;
    QWidget *pDealInfoTop;
    QLabel *lblNameInfo;
    QLabel *lblRegNumber;
    QPushButton *btnCloseInfo;
    QSplitter *SplitterClientInfoBottom;
    // Built by InitialisationFrame, over the data module's datasets.
    ui::DataGridView *GridDeals = nullptr;
    ui::RecordGridView *GridDealsInfo = nullptr;
    ui::DataGridView *GridCombinedDeals = nullptr;

    TScreenContext FContext;
    std::unique_ptr<TDealsDataModule> FDealsDataModule;

protected:
    void WMRefreshData(qintptr wParam) override;
    void WMClearData() override;

private:
    void FillCurrencyList();
    void FillDealFilters();
    void RequestDeals();
    void RefreshInterface();
    void RefreshDealInfo();
    void DealsModuleError(const std::exception &ErrorExc);
    void BuildGrids();
    void ToggleCard();
    void LayoutTopStrip();
    bool UnitListOpen() const;

    TTraderHeader *FOwnSOAPHeader = nullptr;
    TCallBackErrorDealsProcedure FCallBackErrorDealsProcedure;
    bool FCardOpen = false;
};
