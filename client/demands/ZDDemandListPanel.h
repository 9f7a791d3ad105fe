#pragma once

#include "client/core/ZDScreen.h"
#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandsDataModuleBase.h"
#include "client/demands/ZDDemandsScreenRules.h"
#include "platform/ui/DataGridView.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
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
namespace data {
class DataSet;
}

// The object names of a screen's shared controls: the demands screen's names, each followed by
// the screen's suffix unless the screen names it otherwise.
struct TDemandsFrameNames
{
    QString suffix;
    QHash<QString, QString> others;

    QString operator()(const char *name) const;
};

// The list half of a demand screen: the screen's frame with the top bar (count, filters, paging,
// search, sort, display currency), the list of demands with its row looks, the right panel with
// its legend and the observed button, and the empty place of the card panel beside the list; the
// handlers of the filters, the paging and the list. Members carry the demands screen's names; the
// controls carry each screen's object names.
class TDemandListPanel : public TScreen
{
public:
    ~TDemandListPanel() override;

    // The context the main window handed in (held, not owned).
    TScreenContext FContext;

    // ---- State ----
    bool FNeedUpdateForFilter = false;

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
    void cxBtnObservedClick();

protected:
    TDemandListPanel(TDemandsFrameNames ANames, const TListOptions &AList, QWidget *parent);

    // The data module's shared half, set by the derived screen once it created its module.
    TDemandsDataModuleBase *FModule = nullptr;
    const TDemandsFrameNames FNames;
    // The global datasets the data module reads, with the consignees of a lot loaded on demand.
    TDemandsGlobalData GlobalData() const;

    // Hooks.
    // The filter index of this screen is kept for the other screen's next period.
    virtual void KeepFilterIndex(int AIndex) = 0;
    // The standard delivery terms the list's "Усл. поставки" prefix is looked up in.
    virtual data::DataSet *DeliveryTermsOfList() const = 0;

    // Called by the derived InitialisationFrame once the module exists: the display currencies
    // follow the global list, which the reference worker fills later.
    void BindDisplayCurrencies();
    // Fills a filter list quietly, then selects its first item so the change handler runs.
    void FillFilter(QComboBox *box, const QList<demands_screen::TFilterItem> &items);
    // The list's analogue column, the analogue filter and its label.
    void SetListAnalogueVisible(bool visible);
    // The count, the page range and the paging buttons after a list page.
    void ShowPaging();
    // A column of a screen's grid named `prefix` + `name`; a narrow grid scrolls sideways rather
    // than cut numbers to dots.
    static ui::DataGridView::Column GridColumn(const QString &prefix, const char *name, const char *field,
                                               const QString &caption, int width, bool visible = true);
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
