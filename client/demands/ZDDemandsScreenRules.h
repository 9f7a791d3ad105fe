#pragma once

#include "client/demands/ZDDemandsInput.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FieldKey.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The demands screen's rules as functions of values, so they are checked without widgets: what
// the filter lists hold, what the paging labels read, which controls a period shows, how rows
// are painted, what the search fields mean, how the lot's destination lists are built and in
// which order the send checks run.
namespace demands_screen {

// An item of a filter list: its text and the number passed to the data module.
struct TFilterItem
{
    QString text;
    std::int32_t number;
    bool operator==(const TFilterItem &) const = default;
};

// `cbDemandFilter` by the header's direction (`ID_Naprav`) and the session type.
QList<TFilterItem> DemandFilterItems(std::int32_t AIdNaprav, std::int32_t ASessionType);
QList<TFilterItem> AnalogFilterItems();
QList<TFilterItem> AddressFilterItems();
QStringList OrderItems();

// The paging labels and buttons after a list page: N demands of the filter, R rows on the page,
// page P, page size S. The buttons follow N; the range names the rows shown, (P - 1) * S + 1 to
// (P - 1) * S + R ("1" for a single first row, "0" for none).
struct TPaging
{
    QString range;
    bool previous = false;
    bool next = false;
    bool operator==(const TPaging &) const = default;
};
TPaging Paging(std::int32_t N, std::int32_t R, std::int32_t P, std::int32_t S);
// Pages of N demands at page size S (at least 1).
std::int32_t PageCount(std::int32_t N, std::int32_t S);
// The page, at page size `ANewSize`, that holds the lot on row `ARow` (from 1) of page `AFrameNum`
// at page size `AOldSize`: the lot's place in the whole list stays (sizes below 1 count as 1).
std::int32_t PageHoldingRow(std::int32_t AFrameNum, std::int32_t AOldSize, std::int32_t ARow,
                            std::int32_t ANewSize);

// What the period layout does to the controls by direction and period type: each entry is
// nullopt when the control keeps its state. `noOrg` is the session's s_IsCpNoOrg.
struct TPeriodLayout
{
    std::optional<bool>
        priceColumns; // list "Цена (без НДС)", "Стоимость (с учётом НДС)" and the card rows like them
    std::optional<bool>
        offerCostRow; // own card "Стоимость предложения (с уч. НДС)", lot columns of the offer
    std::optional<bool> lotPriceColumns; // lot "Текущая цена", "Сумма НДС", "Стоимость"; queue prices
    std::optional<bool> btnEditDemand, btnAddDemand, btnAddAlterDemand, cxBtnDelAlter, btnInfoDemand,
        btnCrossDemand, cxBtnObserved;
    // cxBtnGoodAnalog: hidden, the analogue rule of view 4, or (direction 1, type 2) that of the
    // open view when the counter demand's view is open, else of view 4.
    enum class Analog
    {
        Unchanged,
        Hide,
        View4,
        OpenView
    };
    Analog analog = Analog::Unchanged;
    std::optional<bool> counterSplitter; // SplitterDemandAlter
    std::optional<bool>
        addressMode; // cbDemandFilterAdr and "Статус" instead of cbDemandFilter, "Сост.", "Время"
    std::optional<bool> buyerRow; // own card "Покупатель"
    // "Источник финансирования": hidden when false, by view when true, unchanged when nullopt.
    std::optional<bool> fundByView;
};
TPeriodLayout PeriodLayout(std::int32_t ADirection, std::int32_t APeriodType, std::int32_t ANoOrg);

// A list row's look: `own` the row is the own trader's, `corrected` its PrCorrect is 1; the
// focused row is painted over only when both fields are present.
struct TRowLook
{
    bool own = false;
    bool corrected = false;
    bool fieldsPresent = true;
};
struct TScreenStyles
{
    data::CellStyle StyleMain{data::tcolorFromRgb(238, 238, 238), data::tcolorFromRgb(46, 119, 28), true};
    data::CellStyle StyleDemandEditMain{data::tcolorFromRgb(238, 238, 238), data::tcolorFromRgb(64, 64, 192),
                                        true};
    data::CellStyle StyleDemandEdit{data::tcolorFromRgb(192, 192, 192), data::tcolorFromRgb(64, 64, 192),
                                    true};
    data::CellStyle StyleMainSelected{data::tcolorFromRgb(10, 36, 106), data::tcolorFromRgb(255, 255, 128),
                                      true};
    data::CellStyle StyleEditSelected{data::tcolorFromRgb(10, 36, 106), data::tcolorFromRgb(192, 192, 255),
                                      true};
    data::CellStyle cxStyle11{data::tcolorFromRgb(10, 36, 106), data::tcolorFromRgb(255, 255, 255), true};
    data::CellStyle StyleEdit{data::tcolorFromRgb(255, 255, 255), data::tcolorFromRgb(0, 0, 0), true};
    data::CellStyle cxStyle15{data::tcolorFromRgb(192, 192, 192), data::tcolorFromRgb(0, 0, 0), true};
    data::CellStyle cxStyleCorrected{data::tcolorFromRgb(255, 202, 176), std::nullopt, true};
};
std::optional<data::CellStyle> RowStyle(const TScreenStyles &styles, const TRowLook &row, bool focused);

// The checks before sending, in the order the screen runs them. Each hook answers for the data
// module; an unset hook passes. Returns the first failure's message, or nullopt to send.
struct TSendFacts
{
    std::int32_t periodState = 0;
    std::int32_t view = 0;
    std::int32_t sessionType = 0;
    std::int32_t noOrg = 0;
    double lotValue = 0;
    double cost = 0;
    double priceOffer = 0;
    double oldPrice = 0;
    QString idClient;
    QString baseActValue;
    bool needsDestinations = false;     // the focused lot's DestinationVis is 1
    bool everyRowHasDestination = true; // every lot row has a non-zero CodeDestinationBuy
    bool correctionNeedsTerms = false;  // a correction (view 1) checks the terms are filled too
    std::function<bool(std::int32_t AButton)> checkDemandBeforAdd;
    std::function<bool()> chechDemandOnNull;
    std::function<bool(const data::FieldKey &field, const QString &caption, QString &message)>
        checkLotValueByGoods;
};
// What sending does after the checks.
enum class TSendAction
{
    None,       // nothing is sent (views 4, 5, view 2 in other session types)
    Correction, // status 1
    Demand,     // status 2 (session type 4: offer an analogue first)
    Counter,    // status 3
};
struct TSendDecision
{
    std::optional<QString> refusal;
    TSendAction action = TSendAction::None;
};
TSendDecision CheckSend(const TSendFacts &AFacts);

// `AddInformation` after an analogue good replaced the card's: every "Код ТНВЭД: " + old code and
// "Упаковка: " + old packing take the new ones.
QString RewriteAddInformation(QString AText, const QString &AOldTnved, const QString &ANewTnved,
                              const QString &AOldPacket, const QString &ANewPacket);

} // namespace demands_screen
