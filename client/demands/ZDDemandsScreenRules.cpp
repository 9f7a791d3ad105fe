/*
 * Turns plain values into what the demands screen shows and permits: list contents, page
 * arithmetic, control states, row colours and the verdict before sending. The functions keep no
 * state between calls; the hooks carried in TSendFacts are how CheckSend asks the data module.
 * Where nothing is decided the result says so with an empty optional: RowStyle for a row without a
 * special look, PeriodLayout for a control that keeps its state, CheckSend for a missing refusal.
 */
#include "client/demands/ZDDemandsScreenRules.h"

#include "client/demands/ZDCardViewPlan.h"

#include <algorithm>

namespace demands_screen {

// The number identifies a filter, not its place in the list, as places shift with the optional
// entries. Direction 1 in session type 4 gives the numbers 0, 2, 4, 5, 10; direction 2 in session
// type 0 gives 0, 1, 5, 10.
QList<TFilterItem> DemandFilterItems(std::int32_t AIdNaprav, std::int32_t ASessionType)
{
    QList<TFilterItem> items{{QStringLiteral("Все"), 0}};
    if (AIdNaprav == 1)
        items.append({QStringLiteral("Свои на покупку"), 2});
    else if (AIdNaprav == 2)
        items.append({QStringLiteral("Свои на продажу"), 1});
    if (ASessionType == 4)
        items.append({QStringLiteral("За государственные средства"), 4});
    items.append({QStringLiteral("Наблюдаемые"), 5});
    items.append({QStringLiteral("Сделано в Беларуси"), 10});
    return items;
}

QList<TFilterItem> AnalogFilterItems()
{
    return {{QStringLiteral("Все"), 0}, {QStringLiteral("Аналоги"), 1}};
}

// The numbers 6 to 9 do not overlap those of DemandFilterItems; "all" is 6 here, not 0.
QList<TFilterItem> AddressFilterItems()
{
    return {{QStringLiteral("Все"), 6},
            {QStringLiteral("Одобрены"), 7},
            {QStringLiteral("Не одобрены"), 8},
            {QStringLiteral("Не рассмотрены"), 9}};
}

QStringList OrderItems()
{
    return {QStringLiteral("Номер лота"), QStringLiteral("Наименование"), QStringLiteral("Сорт"),
            QStringLiteral("Цена без НДС"), QStringLiteral("Объём")};
}

// Rounds up: 101 demands at size 25 give (101 + 24) / 25 = 5 pages. The sum is taken in 64 bits
// because N + S - 1 can pass the 32-bit range. No demands means 0 pages, not 1.
std::int32_t PageCount(std::int32_t N, std::int32_t S)
{
    S = std::max(S, 1);
    return N <= 0 ? 0 : std::int32_t((std::int64_t(N) + S - 1) / S);
}

std::int32_t PageHoldingRow(std::int32_t AFrameNum, std::int32_t AOldSize, std::int32_t ARow,
                            std::int32_t ANewSize)
{
    // The place counts from 0: row 5 of page 3 at size 10 is 2 * 10 + 4 = 24, which at size 25
    // falls on page 24 / 25 + 1 = 1. A page or row below 1 counts as the first.
    const std::int64_t place =
        std::int64_t(std::max(AFrameNum, 1) - 1) * std::max(AOldSize, 1) + std::max(ARow - 1, 0);
    return std::int32_t(place / std::max(ANewSize, 1) + 1);
}

TPaging Paging(std::int32_t N, std::int32_t R, std::int32_t P, std::int32_t S)
{
    S = std::max(S, 1);
    P = std::max(P, 1); // a cleared list has no page yet
    const std::int32_t C = PageCount(N, S);
    TPaging p;
    // The blocks down to the range overlap and the later one wins, so their order matters. This
    // one turns `next` on even for a single page, and the C <= 1 check below turns it off again.
    if (P == 1 && N > 0) {
        p.previous = false;
        p.next = true;
    }
    if (P > 1 && P < C)
        p.previous = p.next = true;
    // A page past the last one, as when the list has shrunk, still offers the way back.
    if (P >= C) {
        p.previous = true;
        p.next = false;
    }
    if (C <= 1) // one page, or nothing to page through
        p.previous = p.next = false;
    // The range is the rows shown, from the page's first place on: whatever the server counts,
    // it never reads backwards.
    if (R <= 0) {
        p.range = QStringLiteral("0");
    } else {
        // Page 5 at size 20 with 15 rows gives first = 81 and last = 81 + 15 - 1 = 95, so "81-95".
        const std::int64_t first = std::int64_t(P - 1) * S + 1;
        const std::int64_t last = first + R - 1;
        p.range = last == 1 ? QStringLiteral("1")
                            : QString::number(first) + QLatin1Char('-') + QString::number(last);
    }
    return p;
}

TPeriodLayout PeriodLayout(std::int32_t ADirection, std::int32_t APeriodType, std::int32_t ANoOrg)
{
    TPeriodLayout l;
    // An unknown direction or period type returns the layout untouched, so every control keeps its
    // state.
    if ((ADirection != 1 && ADirection != 2) || APeriodType < 1 || APeriodType > 5)
        return l;
    const bool N = ANoOrg == 0;
    const int t = APeriodType;
    using A = TPeriodLayout::Analog;
    if (ADirection == 1) {
        // Types 3 and 5 set neither price entry here, so those columns stay as the period before
        // left them.
        if (t == 1 || t == 2) {
            l.priceColumns = N;
            l.lotPriceColumns = N;
        } else if (t == 4) {
            l.priceColumns = true;
            l.lotPriceColumns = true;
        }
        if (t == 1)
            l.offerCostRow = N;
        l.btnEditDemand = false;
        // Direction 1 settles this button for every type: by ANoOrg for type 2, on for type 4, off
        // for 1, 3 and 5.
        l.btnAddDemand = t == 2 ? std::optional<bool>(N) : std::optional<bool>(t == 4);
        l.btnAddAlterDemand = t == 2;
        // Type 2 leaves the entry empty, so the delete button is not touched.
        if (t != 2)
            l.cxBtnDelAlter = false;
        l.btnCrossDemand = t == 2;
        l.analog = t == 1 || t == 3 ? A::Hide : t == 2 ? A::OpenView : t == 4 ? A::View4 : A::Unchanged;
        l.fundByView = t == 2 || t == 4 || t == 5;
    } else {
        l.btnEditDemand = t == 1;
        l.btnAddDemand = false;
        l.btnAddAlterDemand = false;
        l.cxBtnDelAlter = false;
        l.btnCrossDemand = t == 2;
        l.analog = t == 2 || t == 4 ? A::View4 : A::Unchanged;
    }
    // From here on the entries are set for both directions.
    l.btnInfoDemand = !(ADirection == 2 && t == 3);
    l.cxBtnObserved = t != 5;
    // The splitter is only ever switched off here; types 2 and 3 leave it alone.
    if (t == 1 || t == 4 || t == 5)
        l.counterSplitter = false;
    l.addressMode = t == 5;
    l.buyerRow = t == 5;
    return l;
}

std::optional<data::CellStyle> RowStyle(const TScreenStyles &styles, const TRowLook &row, bool focused)
{
    // Under focus a correction outranks ownership, so an own corrected row gets StyleEditSelected.
    // Without focus that pair has a style of its own, StyleDemandEditMain.
    if (focused && row.fieldsPresent) {
        if (row.own && !row.corrected)
            return styles.StyleMainSelected;
        if (row.corrected)
            return styles.StyleEditSelected;
        return styles.cxStyle11;
    }
    if (row.own)
        return row.corrected ? styles.StyleDemandEditMain : styles.StyleMain;
    if (row.corrected)
        return styles.StyleDemandEdit;
    return std::nullopt;
}

TSendDecision CheckSend(const TSendFacts &AFacts)
{
    const TSendFacts &f = AFacts;
    TSendDecision d;
    const auto refuse = [&d](const QString &text) {
        d.refusal = text;
        d.action = TSendAction::None;
        return d;
    };
    // Comes before the view is looked at, so no hook runs while the period is in another state.
    if (f.periodState != 3)
        return refuse(QStringLiteral("Период не активен"));
    const auto lotValueRefusal = QStringLiteral("Объем лота не может быть отрицательным либо нулевым");
    const auto unchanged = QStringLiteral("Данные не изменились, заявка не принята");
    // A hook that returns false refuses even when it leaves the message empty, because the
    // returned optional still holds a value.
    const auto byGoods = [&f](const data::FieldKey &field, const QString &caption) -> std::optional<QString> {
        QString message;
        if (f.checkLotValueByGoods && !f.checkLotValueByGoods(field, caption, message))
            return message;
        return std::nullopt;
    };
    switch (f.view) {
    case cvCorrect:
        if (f.lotValue <= 0)
            return refuse(lotValueRefusal);
        if (f.cost <= 0)
            return refuse(QStringLiteral("Стоимость лота не может быть отрицательной либо нулевой"));
        // The plain value checks stand before the hooks, so the data module is asked only about a
        // positive volume and cost.
        if (f.checkDemandBeforAdd && !f.checkDemandBeforAdd(cvCorrect))
            return refuse(unchanged);
        if (f.correctionNeedsTerms && f.chechDemandOnNull && !f.chechDemandOnNull())
            return refuse(QStringLiteral("Поля должны быть заполнеными"));
        if (auto m = byGoods(demand_shapes::Rows::CurPrice, QStringLiteral("Текущая цена")))
            return refuse(*m);
        d.action = TSendAction::Correction;
        return d;
    case cvNewDemand:
        // Session types other than 0 and 4 pass through with neither a refusal nor an action, so a
        // missing refusal alone does not mean that something is to be sent.
        if (f.sessionType == 0) {
            if (f.idClient.isEmpty())
                return refuse(QStringLiteral("Заполните поле \"Клиент\""));
            if (f.priceOffer < f.oldPrice)
                return refuse(QStringLiteral("Цена должна быть больше текущей"));
            if (f.needsDestinations && !f.everyRowHasDestination)
                return refuse(QStringLiteral("Необходимо заполнить поле \"Место назначения\""));
            d.action = TSendAction::Demand;
        } else if (f.sessionType == 4) {
            if (f.idClient.isEmpty())
                return refuse(QStringLiteral("Заполните поле \"Клиент\""));
            // The price ceiling holds only while the base VAT value is not a number: against an
            // old price of 100 an offer of 110 is refused then, but passes when the value is "20".
            if (!IsDecimal(f.baseActValue) && f.priceOffer > f.oldPrice)
                return refuse(QStringLiteral("Цена должна быть меньше текущей"));
            d.action = TSendAction::Demand;
        }
        return d;
    case cvCounter:
        if (f.lotValue <= 0)
            return refuse(lotValueRefusal);
        if (f.priceOffer <= 0)
            return refuse(QStringLiteral("Цена предложения не может быть отрицательной либо нулевой"));
        // With noOrg at 1 the three hook checks are skipped and the volume and price checks alone
        // decide.
        if (f.noOrg != 1) {
            if (f.checkDemandBeforAdd && !f.checkDemandBeforAdd(cvCounter))
                return refuse(unchanged);
            if (f.chechDemandOnNull && !f.chechDemandOnNull())
                return refuse(QStringLiteral("Поля должны быть заполнеными"));
            if (auto m = byGoods(demand_shapes::Rows::PriceOffer, QStringLiteral("Цена предложения")))
                return refuse(*m);
        }
        d.action = TSendAction::Counter;
        return d;
    default:
        return d;
    }
}

QString RewriteAddInformation(QString AText, const QString &AOldTnved, const QString &ANewTnved,
                              const QString &AOldPacket, const QString &ANewPacket)
{
    // The label is part of the search, so the same digits elsewhere in the text stay as they are.
    AText.replace(QStringLiteral("Код ТНВЭД: ") + AOldTnved, QStringLiteral("Код ТНВЭД: ") + ANewTnved);
    AText.replace(QStringLiteral("Упаковка: ") + AOldPacket, QStringLiteral("Упаковка: ") + ANewPacket);
    return AText;
}

} // namespace demands_screen
