#pragma once

#include "client/account/ZDDepositDataModule.h"
#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class StringGrid;
}

// The deposits screen: the deposits of the session's participants and their clients page by
// page, filtered by participant and client name, with the state of deposit control; in roles 3
// and 4 it also switches deposit control for one client or for the whole session. It refreshes
// on WM_REFRESH_DATA (WParam: the session's deposit-control flag) and posts WM_ERROR_STOP to the
// main window on a SOAP fault; its other failures end only its own handling.
class TDepositFrame : public TScreen
{
public:
    explicit TDepositFrame(QWidget *parent = nullptr);
    ~TDepositFrame() override;

    // Takes the trader header and the settings of the context.
    void InitialisationFrame(const TScreenContext &AContext) override;

    // Stores the flag, reloads the page and sets the buttons for the selected row.
    void GetFirmsDeposit(std::int32_t AIsNeedControlDeposit);

    void btnCurFirmClick();
    void btnAllFirmClick();
    void btnFirmsSetFilterClick();
    void btnFirmsClearFilterClick();
    void btnNextPageClick();
    void btnPreviousPageClick();
    void cbFirmsCountChange();
    void sgFirmsSelectCell(int ARow);
    void sgFirmsResize();

    QWidget *pnDepositFilter;
    QGroupBox *gbCurFirm;
    QLabel *lblCurFirm;
    QPushButton *btnPreviousPage;
    QLabel *rpPanCurFirm;
    QPushButton *btnNextPage;
    QGroupBox *gbNumFirm;
    QLabel *lblNumFirm;
    QLabel *rpPanNumFirm;
    QGroupBox *gbNumberFirms;
    QLabel *lblFirmsCount;
    QComboBox *cbFirmsCount;
    QWidget *pnSearch;
    QLabel *lblFilter;
    QLineEdit *edFirmName;
    QLineEdit *edClientName;
    QPushButton *btnFirmsSetFilter;
    QPushButton *btnFirmsClearFilter;
    QWidget *pnDepositActions;
    QGroupBox *gbDepositButtons;
    QPushButton *btnCurFirm;
    QPushButton *btnAllFirm;
    ui::StringGrid *sgFirms;

    std::unique_ptr<TDepositDataModule> FDepositDataModule;
    std::int32_t FRole = 0;
    std::int32_t FSessionID = 0;
    QString FFirmID;
    QString FClientID;
    TDepositPager FPager; // FRecordNumber, FFrameNum, FPageCount
    std::int32_t FIsNeedControlDeposit = 0;
    TFirmDepositInfo FFirmsDepositInfo;

protected:
    void WMRefreshData(qintptr wParam) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadFirmsDeposit();
    void UpdateDepositButtons(int AIndex);
    void ToggleClientControl();
    void ToggleSessionControl();
    // Runs a switch with input held off, then reloads the page, also when the switch failed
    // (maybe after the server made it), so that the page shows what the server has.
    void SwitchThenReload(const std::function<void()> &ASwitch);
    void InitGridHeaders();
    void DataModuleError(const std::exception &ErrorExc);
    // Back to the first page with the chosen page size.
    void FirstPage();
    // The range text and the arrows as the pager has them.
    void ShowPaging();
    bool Ask(const QString &AText);
    void Handle(const std::function<void()> &AHandler);

    bool FBusy = false;
    bool FFitting = false; // sgFirmsResize is laying out the columns
};
