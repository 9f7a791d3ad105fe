#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandModuleContext.h"
#include "client/demands/ZDDemandScreenPolicy.h"
#include "client/demands/ZDDemandsScreenRules.h"
#include "platform/data/FieldKey.h"
#include "platform/ui/DataGridView.h"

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
class TDemandsDataModuleBase;
namespace data {
class DataSet;
}

// The list half of a demand screen, a part its screen owns: the top bar (count, filters, paging,
// search, sort, display currency), the list of demands with its row looks, the right panel with
// its legend and the observed button, and the place of the card panel beside the list; the
// handlers of the filters, the paging and the list. It measures how many rows its grid holds,
// which is the page size. Its controls carry each screen's object names.
class TDemandListPanel : public QWidget
{
public:
    TDemandListPanel(const TDemandScreenPolicy &APolicy, QWidget *parent);
    ~TDemandListPanel() override;

    // The screen's context and model, once the screen is initialised.
    void Bind(const TScreenContext &AContext, TDemandsDataModuleBase &AModule);

    // ---- What the screen builds on ----
    ui::DataGridView *Grid() const { return GridDemands; }
    // The place of the card panel, and the splitter it shares with the list.
    QWidget *CardSlot() const { return pMain1ClientInfo; }
    QSplitter *Splitter() const { return pMain1Client; }
    // The right panel: the screen's buttons go into its group, further groups into its layout.
    QWidget *RightPanel() const { return pMain1Right; }
    QVBoxLayout *RightLayout() const { return m_rightLayout; }
    QGroupBox *ButtonGroup() const { return gbDemandButtons; }
    QPushButton *ObservedButton() const { return cxBtnObserved; }
    // The legend: its first row is the screen's; the analogue line is shown with analogue purchase.
    QGroupBox *LegendBox() const { return gbLabel; }
    QGridLayout *Legend() const { return m_legendLayout; }
    QLabel *AnalogueLegend() const { return Label1; }
    QWidget *AnalogueLegendIcon() const { return Image1; }
    // The legend's lines of the own, another's and a corrected demand.
    void SetLegend(const QString &AOwn, const QString &AOther, const QString &ACorrected);
    // The filters: "Отображать" and the analogue filter, in their group.
    QComboBox *Filter() const { return cbDemandFilter; }
    QLabel *FilterLabel() const { return lblDemandFilter; }
    QComboBox *AnalogFilter() const { return cbDemandFilterAnalog; }
    QGridLayout *FilterLayout() const { return m_filterLayout; }

    // ---- The list ----
    void btnNextLotClick();
    void btnPreviousLotClick();
    void cbDemandFilterPropertiesChange();
    void btnFilterApplyClick();
    void btnFilterClearClick();
    void cbbOrderClick();
    void LCBValutaFiltrPropertiesChange();
    void cxBtnObservedClick();
    // Selects the filter at `AIndex` (a filter the other screen handed over); its handler runs.
    void SelectFilter(int AIndex);
    // Selects a display currency by its code through the lookup list, so its change handler runs
    // (the main window sets "000" when the period type changes).
    void SetDisplayCurrency(const QString &ACode);
    // Fills a filter list quietly, then selects its first item so the change handler runs.
    void FillFilter(QComboBox *box, const QList<demands_screen::TFilterItem> &items);
    // The list's analogue column, the analogue filter and its label.
    void SetListAnalogueVisible(bool visible);
    // The count, the page range and the paging buttons after a list page.
    void ShowPaging();
    void UpdateObservedButton();
    // A filter of the trader's own demands was chosen since the screen last asked: its card is
    // asked for again. Asking forgets it.
    bool TakeFilterChange() { return std::exchange(m_filterChanged, false); }
    void MarkFilterChange() { m_filterChanged = true; }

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
    bool OwnLot() const;
    std::int32_t ListInt(const data::FieldKey &field) const;
    QVariant ListValue(const data::FieldKey &field) const;

    // A column of a screen's grid named `prefix` + `name`; a narrow grid scrolls sideways rather
    // than cut numbers to dots.
    static ui::DataGridView::Column GridColumn(const QString &prefix, const char *name, const char *field,
                                               const QString &caption, int width, bool visible = true);
    // A flat grey button of the side panels.
    static QPushButton *SideButton(const QString &name, const QString &text, QWidget *parent);
    // A button of the right panel's group.
    QPushButton *AddDemandButton(const char *name, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTopBar();
    void BuildRightPanel();
    void BuildList();
    void BindDisplayCurrencies();
    // The page size changed (from `AOldSize`) while this screen's list is shown: the page that
    // holds the focused lot at the new size, so the list holds the rows that fit and the trader's
    // lot (and its open card) stays; the first size of the run asks for the page the screen has
    // been waiting to ask for. Nothing after a clear.
    void PageSizeChanged(int AOldSize);
    void ShowError(const QString &text);
    const TSharedData &Shared() const;
    TSessionState &State() const;

    const TDemandScreenPolicy &FPolicy;
    const demands_screen::TScreenStyles Styles;
    const TScreenContext *FContext = nullptr;
    TDemandsDataModuleBase *FModule = nullptr;

    // ---- Top bar ----
    QWidget *pMain1Top;
    QGroupBox *gbDemandsCount;
    QLabel *pCountDemands;
    QGroupBox *gbDemandsFilter;
    QGridLayout *m_filterLayout;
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
    QWidget *pMain1ClientInfo;

    // ---- Right panel ----
    QWidget *pMain1Right;
    QVBoxLayout *m_rightLayout;
    QGroupBox *gbDemandButtons;
    QPushButton *cxBtnObserved;
    QGroupBox *gbLabel;
    QGridLayout *m_legendLayout;
    QLabel *lblLegendSelfDemand;
    QLabel *lblLegendNotSelfDemand;
    QLabel *lblLegendCorrectDemand;
    QLabel *Label1;
    QWidget *Image1;

    bool m_filterChanged = false;
    bool m_fillingCurrency = false;
    // A display currency chosen before the context arrived; it becomes the session's when the
    // currencies are bound.
    QString m_currencyBeforeContext;
    data::DataSet *m_listShape; // the list's shape until the model is bound
    // The demand and lot that the focus handler saw last; none before the first.
    std::optional<std::pair<std::int32_t, std::int32_t>> m_focusedRecord;
};

namespace demands_frame {
// Amounts as the screens show them (",0.00"), volumes (",0.####"), in the user's formats.
QString Amount(const QVariant &v);
QString Volume(const QVariant &v);
// A caught exception's text.
QString Message(const std::exception &e);
// The global datasets a demand model reads, with the consignees of a lot loaded on demand.
TDemandsGlobalData GlobalData(const TSharedData &AShared);
} // namespace demands_frame
