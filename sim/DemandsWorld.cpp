/*
 * Simulates the open side of trading: lots, the bids on them and the counter demands to them, all
 * kept in one collection and told apart by kind, with lotId leading from an answer to its lot. The
 * price in force isn't stored but worked out on each request from the most expensive bid, so
 * adding, editing or removing a bid changes lists and cards at once. Changing operations check
 * existence, owner, lot type and amounts before they write, so a refused call leaves the demands
 * as they were. An answer to a lot starts as a copy of it and is then overlaid with the request.
 */
#include "sim/DemandsWorld.h"

#include "client/polevod/PolevodIntf.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Decimal.h"
#include "sim/SimTables.h"
#include "sim/SoapService.h"
#include "sim/TraderHeader.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace sim {

namespace {

// Numbers and times as the server writes them in its tables.
QString num(double v)
{
    // Always two decimals, for quantities as well as money: 250 becomes "250,00".
    QString s = QString::number(v, 'f', 2);
    s.replace(u'.', u',');
    return s;
}

QString timeText(double dayCount)
{
    return zd::dateTimeOfDayCount(dayCount).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Money rounding as the client rounds amounts: a half cent in decimal goes up, whatever binary
// noise the double carries.
double round2(double v)
{
    // Infinity and NaN have no decimal digits to round, so they pass through unchanged.
    if (!std::isfinite(v))
        return v;
    // The double 1.005 is really a little below that value. Rounding its exact decimal form to six
    // places first gives 1.005000, and the second step then lifts the half to 1.01; one direct
    // rounding to two places would give 1.00.
    zd::DecimalNumber d = zd::DecimalNumber::exact(v);
    d.roundToDecimals(6, zd::RoundHalf::ToEven);
    d.roundToDecimals(2, zd::RoundHalf::AwayFromZero);
    return d.toDouble();
}

// Accepts "10,5" as well as "10.5". A text such as "Без НДС" is not a number and counts as 0 %.
double vatRate(const QString &vat)
{
    bool ok = false;
    const double r = QString(vat).replace(u',', u'.').toDouble(&ok);
    return ok ? r : 0.0;
}

// One good's cost with VAT as the card computes it: the rounded base plus the rounded VAT on it.
double costWithVat(double price, double value, const QString &vat)
{
    // With price 10.05, quantity 3 and 20 % VAT the base is 30.15, the VAT 6.03 and the result
    // 36.18. Rounding once at the end could differ by a cent from the amounts shown separately.
    const double base = round2(price * value);
    return round2(base + round2(base * vatRate(vat) / 100.0));
}

// BYN per unit of a currency, by numeric or letter code.
double rate(const QString &code)
{
    // Both spellings are keys because listRow divides the rate of a demand's letter code by the
    // rate of the numeric display code.
    static const std::map<QString, double> rates{
        {QStringLiteral("933"), 1.0},   {QStringLiteral("BYN"), 1.0}, {QStringLiteral("643"), 0.035},
        {QStringLiteral("RUB"), 0.035}, {QStringLiteral("840"), 3.2}, {QStringLiteral("USD"), 3.2},
        {QStringLiteral("978"), 3.5},   {QStringLiteral("EUR"), 3.5}};
    const auto it = rates.find(code.toUpper());
    // An unknown code counts as BYN, which also keeps the divisor in listRow from being zero.
    return it == rates.end() ? 1.0 : it->second;
}

// An unknown numeric code gives an empty text, so a list shown in such a currency has an empty
// currency column.
QString letterCode(const QString &numeric)
{
    static const std::map<QString, QString> codes{{QStringLiteral("933"), QStringLiteral("BYN")},
                                                  {QStringLiteral("643"), QStringLiteral("RUB")},
                                                  {QStringLiteral("840"), QStringLiteral("USD")},
                                                  {QStringLiteral("978"), QStringLiteral("EUR")}};
    const auto it = codes.find(numeric);
    return it == codes.end() ? QString() : it->second;
}

// The server's search patterns: "%" any text, "_" one character, case ignored.
bool like(const QString &text, const QString &pattern)
{
    // An empty search field must not hide anything, so it matches like "%" without building an
    // expression.
    if (pattern.isEmpty() || pattern == QLatin1String("%%") || pattern == QLatin1String("%"))
        return true;
    QString re;
    // Characters other than the two wildcards are escaped, so a dot typed in the search matches
    // just a dot.
    for (const QChar ch : pattern) {
        if (ch == u'%')
            re += QStringLiteral(".*");
        else if (ch == u'_')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(ch));
    }
    // The whole text has to match, not a part of it: "пше%" finds "Пшеница" but "пше" does not.
    // The dot option lets "%" run across line breaks.
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

TDemandInfo demandInfoOf(const Call &c)
{
    TDemandInfo d;
    TDemandInfo::soapBinding().fromValue(c.in(QStringLiteral("v_DemandInfo")), d);
    return d;
}

// A combined lot is named after all its goods, a single one after its first. A single demand
// without goods gives an empty name instead of reading past the end.
QString lotName(const DemandsWorld::Demand &d)
{
    if (d.combined)
        return QStringLiteral("Сборный лот: ") + [&] {
            QStringList names;
            for (const DemandsWorld::Good &g : d.goods)
                names << g.name;
            return names.join(QStringLiteral(", "));
        }();
    return d.goods.empty() ? QString() : d.goods.front().name;
}

// Goods are rounded one by one and then added, so the total agrees with the amounts per good. This
// is also the figure by which leadingBid ranks the bids.
double demandCost(const DemandsWorld::Demand &d)
{
    double total = 0;
    for (const DemandsWorld::Good &g : d.goods)
        total += costWithVat(g.price, g.value, d.vat);
    return round2(total);
}

// Adds the plain quantities of the goods; prices and VAT play no part.
double demandValue(const DemandsWorld::Demand &d)
{
    double total = 0;
    for (const DemandsWorld::Good &g : d.goods)
        total += g.value;
    return total;
}

} // namespace

// m_now is set in the initialiser list, so the clock is ready when seed() runs in the body. It
// returns times as day counts, the form timeText expects.
DemandsWorld::DemandsWorld(std::function<double()> now) : m_now(std::move(now))
{
    seed();
}

const DemandsWorld::Demand *DemandsWorld::find(std::int32_t id) const
{
    const auto it = m_demands.find(id);
    return it == m_demands.end() ? nullptr : &it->second;
}

// The writable twin of the search above, for operations that change a demand in place. It also
// gives null for an unknown id.
DemandsWorld::Demand *DemandsWorld::find(std::int32_t id)
{
    const auto it = m_demands.find(id);
    return it == m_demands.end() ? nullptr : &it->second;
}

// The kind has to be checked too, because bids and counter demands are copied from their lot and
// carry the same lot number.
const DemandsWorld::Demand *DemandsWorld::lot(std::int32_t numLot) const
{
    for (const auto &[id, d] : m_demands)
        if (d.kind == Kind::Lot && d.numLot == numLot)
            return &d;
    return nullptr;
}

std::vector<const DemandsWorld::Demand *> DemandsWorld::lots() const
{
    std::vector<const Demand *> out;
    for (const auto &[id, d] : m_demands)
        if (d.kind == Kind::Lot)
            out.push_back(&d);
    return out;
}

// Bids are found by scanning all demands for the lot's id, so nothing has to be updated on the lot
// when one is added or removed.
std::vector<const DemandsWorld::Demand *> DemandsWorld::bidsOn(std::int32_t lotId) const
{
    std::vector<const Demand *> out;
    for (const auto &[id, d] : m_demands)
        if (d.kind == Kind::Bid && d.lotId == lotId)
            out.push_back(&d);
    return out;
}

// Counter demands are kept apart from the bids, so they neither count as bids nor affect which
// price leads.
std::vector<const DemandsWorld::Demand *> DemandsWorld::countersOn(std::int32_t lotId) const
{
    std::vector<const Demand *> out;
    for (const auto &[id, d] : m_demands)
        if (d.kind == Kind::Counter && d.lotId == lotId)
            out.push_back(&d);
    return out;
}

void DemandsWorld::put(Demand d)
{
    m_demands[d.id] = std::move(d);
}

// Erases without checking the owner; removeOwn is the checked way for requests. An unknown id
// changes nothing.
void DemandsWorld::removeDemand(std::int32_t id)
{
    m_demands.erase(id);
}

// The highest total with VAT leads, and of two equal totals the one with the larger id. Bids of
// 36.18 with id 10 and 36.18 with id 12 give 12. Null means the lot has no bids yet.
const DemandsWorld::Demand *DemandsWorld::leadingBid(const Demand &lot) const
{
    const Demand *best = nullptr;
    for (const Demand *b : bidsOn(lot.id))
        if (!best || demandCost(*b) > demandCost(*best) ||
            (demandCost(*b) == demandCost(*best) && b->id > best->id))
            best = b;
    return best;
}

// Falls back to the lot itself when there are no bids, so callers can read the price in force
// without a null check. The reference points at the lot passed in or at a stored bid.
const DemandsWorld::Demand &DemandsWorld::leader(const Demand &lot) const
{
    const Demand *b = leadingBid(lot);
    return b ? *b : lot;
}

// Handlers capture this, so the object must outlive their use by the service. Related operations
// share one method and differ by a number or flag, so a change there affects all of them.
void DemandsWorld::install(SoapService &service)
{
    service.on(QStringLiteral("GetFilterDemandsNew"), [this](Call &c) { list(c, 0); });
    service.on(QStringLiteral("GetOwnFilterDemandsNew"), [this](Call &c) { list(c, 1); });
    service.on(QStringLiteral("GetOwnBuyFilterDemandsNew"), [this](Call &c) { list(c, 2); });
    service.on(QStringLiteral("GetDemandInfo"), [this](Call &c) { demandInfo(c); });
    service.on(QStringLiteral("GetDemandInfoAnalog"), [this](Call &c) { demandInfo(c); });
    // DealsWorld::install wraps the handler it finds under this name. This registration therefore
    // has to come first if both deals and open demands are to answer the query.
    service.on(QStringLiteral("GetCombDemandInfo"), [this](Call &c) { goods(c); });
    service.on(QStringLiteral("GetCombDemandInfoAnalog"), [this](Call &c) { goods(c); });
    service.on(QStringLiteral("GetVal"), [](Call &c) {
        c.setString(QStringLiteral("Response"), QStringLiteral("933\tBYN\n643\tRUB\n840\tUSD"));
    });
    service.on(QStringLiteral("GetBuyerFund"), [](Call &c) { c.setInt(QStringLiteral("Response"), 2); });
    service.on(QStringLiteral("GetBuyerDemands"), [this](Call &c) { queue(c); });
    service.on(QStringLiteral("EditEngDemand"), [this](Call &c) { edit(c, false); });
    service.on(QStringLiteral("EditEngCombinedDemand"), [this](Call &c) { edit(c, true); });
    service.on(QStringLiteral("AddOppositeDemand"), [this](Call &c) { addBid(c, false); });
    service.on(QStringLiteral("AddOppositeCombDemand"), [this](Call &c) { addBid(c, true); });
    service.on(QStringLiteral("AddAlterDemand"), [this](Call &c) { addCounter(c, false); });
    service.on(QStringLiteral("AddAlterCombDemand"), [this](Call &c) { addCounter(c, true); });
    service.on(QStringLiteral("DelAlterDemand"), [this](Call &c) { deleteCounter(c); });
    service.on(QStringLiteral("WithdrawDemand"), [this](Call &c) { withdraw(c); });
    service.on(QStringLiteral("SetObservedDemand"), [this](Call &c) { observe(c); });
    service.on(QStringLiteral("AcceptAlterDemand"),
               [this](Call &c) { decide(c, QStringLiteral("Допущена")); });
    service.on(QStringLiteral("RejectAlterDemand"),
               [this](Call &c) { decide(c, QStringLiteral("Отклонена")); });
    service.on(QStringLiteral("GetAnalogFieldsList"), [this](Call &c) { analogues(c, true); });
    service.on(QStringLiteral("GetAnalogFieldsListOriginal"), [this](Call &c) { analogues(c, false); });
    service.on(QStringLiteral("GetGoodsAnalogList"), [this](Call &c) { analogues(c, false); });
    service.on(QStringLiteral("GetIncotermDeliveryLink"), [](Call &c) {
        c.setString(QStringLiteral("Response"), QStringLiteral("FCA\t1\t0\nCPT\t2\t1\nEXW\t3\t0"));
    });
    // The keys 1 to 3 match the second column of the rows that GetIncotermDeliveryLink answers
    // with. Any other id gets an empty response.
    service.on(QStringLiteral("GetIncDelivCondLink"), [](Call &c) {
        static const std::map<std::int32_t, QString> texts{
            {1, QStringLiteral("склад продавца\t1\nэлеватор продавца\t1")},
            {2, QStringLiteral("станция назначения\t2")},
            {3, QStringLiteral("склад покупателя\t0")}};
        const auto it = texts.find(c.inInt(QStringLiteral("p_ID_Deliv")));
        c.setString(QStringLiteral("Response"), it == texts.end() ? QString() : it->second);
    });
    service.on(QStringLiteral("GetFirmsCargo"), [this](Call &c) { cargo(c); });
}

// ---- Lists ----

QString DemandsWorld::listRow(const Demand &l, std::int32_t viewer, const QString &displayCode,
                              std::int32_t total) const
{
    // best is never missing and supplies the prices; lead is null without bids and supplies what
    // belongs to a bid alone, such as the leading trader.
    const Demand &best = leader(l);
    const Demand *lead = leadingBid(l);
    const std::vector<const Demand *> bids = bidsOn(l.id);
    const bool ownCurrency = displayCode.isEmpty() || displayCode == QLatin1String("000");
    // A lot in RUB shown in BYN is multiplied by 0.035 / 1.0. In its own currency the factor is
    // exactly 1, so the amounts are not disturbed.
    const double factor = ownCurrency ? 1.0 : rate(l.currency) / rate(displayCode);
    const QString currency = ownCurrency ? l.currency : letterCode(displayCode);
    // Reads the first good without a check, so a listed lot must have at least one.
    const Good &g = l.goods.front();
    const double cost = round2(demandCost(best) * factor);
    // The cost already includes VAT, so the tax is taken back out of it: 120.00 at 20 % gives 120
    // - 120 / 1.2 = 20.00. At 0 % the divisor is 1 and the result 0.
    const double vat = round2(cost - cost / (1.0 + vatRate(l.vat) / 100.0));
    // Starts true and a single good with another country code than "112" clears it for the whole
    // lot.
    bool allBelarus = true;
    for (const Good &x : l.goods)
        allBelarus = allBelarus && x.countryCode == QLatin1String("112");

    // Columns are found by position, so the row is created at full width and the fields not set
    // below go out empty.
    std::vector<QString> f(40);
    f[0] = QString::number(l.idGood);
    f[1] = QString::number(l.id);
    f[2] = QStringLiteral("1");
    f[3] = timeText(l.datePost);
    f[4] = timeText(m_now());
    f[5] = QString::number(l.numLot);
    f[6] = l.combined ? lotName(l) : g.name;
    f[7] = l.combined ? QString() : g.size;
    f[8] = l.combined ? QString() : g.wood;
    f[9] = l.combined ? QString() : g.marka;
    f[10] = l.combined ? QString() : g.sort;
    f[11] = QString::number(lead && lead->corrected ? 1 : l.corrected);
    // A corrected leading bid marks the row; otherwise the lot's own mark is shown, even when an
    // uncorrected bid leads.
    f[12] = QString::number(l.combined ? l.idGood : 0);
    f[13] = l.deliveryCondition;
    f[14] = num(demandValue(l));
    f[15] = QString::number(l.trader);
    f[16] = currency;
    f[17] = QStringLiteral("т");
    f[18] = QString::number(bids.size());
    f[19] = QString::number(bids.size());
    f[20] = QString::number(lead ? lead->trader : 0);
    f[21] = QString::number(countersOn(l.id).size());
    f[22] = timeText(m_now());
    f[23] = l.idUslPost;
    f[24] = num(cost);
    f[25] = num(vat);
    // The goods of a combined lot have prices of their own, so there is no single unit price to
    // show.
    f[26] = l.combined ? QStringLiteral("-") : num(best.goods.front().price * factor);
    // The number of rows found before paging, repeated on each row, so that any page can tell the
    // size of the whole list.
    f[27] = QString::number(total);
    f[32] = l.analogues ? QStringLiteral("1") : QStringLiteral("0");
    f[33] = l.analogues ? QStringLiteral("1") : QStringLiteral("0");
    f[34] = QString::number(observes(viewer, l.id) ? 1 : 0);
    f[35] = allBelarus ? QStringLiteral("1") : QStringLiteral("0");
    f[36] = l.analogues ? QStringLiteral("1") : QStringLiteral("0");
    f[37] = l.destinations ? QStringLiteral("1") : QStringLiteral("0");
    f[38] = QStringLiteral("Не рассмотрена");
    return tableRow(f);
}

// Variant 0 lists the lots of the session, 1 those entered by the given trader and 2 those he has
// bid on. Filtering comes first, then sorting, then cutting out the page, so the total and the
// order hold across pages.
void DemandsWorld::list(Call &c, int variant)
{
    const TTraderHeader h = traderHeaderOf(c);
    // A page size of zero or less is raised to 1, which keeps the start offset meaningful.
    const std::int32_t size = std::max(1, c.inInt(QStringLiteral("v_Size")));
    const std::int32_t page = c.inInt(QStringLiteral("v_Frame_Num"));
    const std::int32_t numLot = c.inInt(QStringLiteral("v_Num_Lot"));
    const std::int32_t orderBy = c.inInt(QStringLiteral("v_OrderBy"));
    const std::int32_t flt = c.inInt(QStringLiteral("v_Flt"));
    const std::int32_t fltAnalog = c.inInt(QStringLiteral("v_FltAnalog"));
    const double minValue = c.in(QStringLiteral("v_Lot_Value")).d;
    const double maxPrice = c.in(QStringLiteral("v_Price")).d;
    const std::int32_t owner = variant == 0 ? 0 : c.inInt(QStringLiteral("v_ID_Trader"));
    const QString codeOut = c.inString(QStringLiteral("v_Code_Val_Out"));

    std::vector<const Demand *> rows;
    for (const Demand *l : lots()) {
        if (l->session != h.Session_ID)
            continue;
        const Good &g = l->goods.front();
        // A lot number of 0 and limits of 0 or less mean the field was left open. The price limit
        // is compared with the leader's unit price for the first good, so a lot can drop out of
        // the list as bids rise.
        bool ok =
            (numLot == 0 || l->numLot == numLot) &&
            like(l->combined ? lotName(*l) : g.name, c.inString(QStringLiteral("v_Name_Good"))) &&
            like(l->combined ? QStringLiteral("Сборный") : g.sort, c.inString(QStringLiteral("v_Sort"))) &&
            like(l->deliveryCondition, c.inString(QStringLiteral("v_Delivery_Condition"))) &&
            like(QStringLiteral("т"), c.inString(QStringLiteral("v_Unit"))) &&
            like(l->currency, c.inString(QStringLiteral("v_Currency"))) &&
            (minValue <= 0 || demandValue(*l) >= minValue) &&
            (maxPrice <= 0 || leader(*l).goods.front().price <= maxPrice) && (fltAnalog != 1 || l->analogues);
        if (variant == 1)
            ok = ok && l->trader == owner;
        // Any bid of this trader is enough; it need not be the leading one.
        if (variant == 2) {
            const auto bids = bidsOn(l->id);
            ok = ok &&
                 std::any_of(bids.begin(), bids.end(), [&](const Demand *b) { return b->trader == owner; });
        }
        if (flt == 4)
            ok = ok && l->fund == 2;
        // Watched lots are looked up for the trader in the header, not for the one named in the
        // request.
        if (flt == 5)
            ok = ok && observes(h.ID_Trader, l->id);
        // One good from another country removes a combined lot.
        if (flt == 10)
            ok = ok && std::all_of(l->goods.begin(), l->goods.end(),
                                   [](const Good &x) { return x.countryCode == QLatin1String("112"); });
        if (ok)
            rows.push_back(l);
    }
    // Pairs compare the text first and the number second. For name and sort the lot number settles
    // equal texts; in the other orders the text is empty, so the number alone decides.
    const auto key = [&](const Demand *d) -> std::pair<QString, double> {
        const Good &g = d->goods.front();
        switch (orderBy) {
        case 1:
            return {d->combined ? lotName(*d) : g.name, double(d->numLot)};
        case 2:
            return {d->combined ? QStringLiteral("Сборный") : g.sort, double(d->numLot)};
        case 3:
            return {QString(), leader(*d).goods.front().price};
        case 4:
            return {QString(), demandValue(*d)};
        default:
            return {QString(), double(d->numLot)};
        }
    };
    // Lots with equal keys, such as two with the same price, keep the order in which lots()
    // returned them.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Demand *a, const Demand *b) { return key(a) < key(b); });

    const auto total = std::int32_t(rows.size());
    QStringList out;
    // 64-bit arithmetic keeps a large page number times the size from overflowing. With 23 lots
    // and size 10, page 3 starts at 20 and gives three rows, page 4 gives none, and page 0 is
    // treated as page 1.
    const qint64 first = qint64(std::max(page, 1) - 1) * size;
    for (qint64 k = first; k < first + size && k < total; ++k)
        out << listRow(*rows[std::size_t(k)], h.ID_Trader, codeOut, total);
    c.setString(QStringLiteral("Response"), out.join(u'\n'));
}

// ---- Cards and goods ----

TDemandInfo DemandsWorld::info(const Demand &d, std::int32_t viewer) const
{
    // Dereferenced without a check, so lotId must name a stored demand for lots as well as for
    // answers to them.
    const Demand &lotDemand = *find(d.lotId);
    // A lot's card shows the price of its leader, while a bid or counter demand shows its own.
    const Demand &shown = d.kind == Kind::Lot ? leader(d) : d;
    const Good &g = d.goods.front();
    TDemandInfo i;
    i.p_ID_Demand = d.id;
    i.p_ID_GOOD = d.idGood;
    i.p_ID_Naprav = d.kind == Kind::Lot ? 2 : 1;
    i.p_BASE_GOOD = d.combined ? d.idGood : 0;
    i.p_NUM_LOT = d.numLot;
    // The start price is the whole lot's cost at start prices with VAT, so it can be compared
    // directly with the current total below.
    double start = 0;
    for (const Good &x : d.goods)
        start += costWithVat(x.startPrice, x.value, d.vat);
    i.p_START_PRICE = round2(start);
    i.p_PRICE = demandCost(shown);
    i.p_CUR_PRICE = demandCost(shown);
    i.p_PRICE_STEP = g.step;
    i.p_LOT_VALUE = demandValue(d);
    i.p_CODE_TNVED = g.tnved;
    i.p_SORT = d.combined ? QString() : g.sort;
    i.p_SIZE_GOOD = g.size;
    i.p_MARKA = g.marka;
    i.p_WOOD = g.wood;
    i.p_Location = d.location;
    i.p_DELIVERY_CONDITION = d.deliveryCondition;
    i.p_DELIVERY_PERIOD = d.deliveryPeriod;
    i.p_USL_OPL = d.paymentTerms;
    i.p_ADD_INFORMATION = d.addInformation;
    i.p_NAME_GOOD = d.combined ? lotName(d) : g.name;
    i.p_NAME_SH = QStringLiteral("т");
    i.p_ED_IZM = QStringLiteral("168");
    i.p_NAME_ENG = d.currency;
    i.p_RegNumClient = lotDemand.client;
    i.p_CUR_INCOTERM_DELIVERY = d.idUslPost;
    i.p_STANDART = g.standart;
    i.p_ID_Fund = d.fund;
    i.p_CODE_VAL = QStringLiteral("933");
    i.p_ACT = d.act;
    i.p_ID_FIRM_BRANCH_SALER = lotDemand.branch;
    i.p_ACT_Value = d.vat;
    i.p_ACT_Trader = 3;
    i.p_ACT_Trader_Value = QStringLiteral("20");
    i.p_PACKET = g.packet;
    i.p_Is_Original = d.kind == Kind::Counter ? 0 : 1;
    // Looked up through lotId, so the card of a bid or counter demand also reports whether its lot
    // has had any bids.
    i.p_Is_First_Rate = bidsOn(d.lotId).empty() ? 1 : 0;
    i.p_CODE_COUNTRY = g.countryCode;
    i.p_NAME_COUNTRY = g.countryName;
    // A lot's card fills the buyer fields from the viewer and the leader, while an answer's card
    // fills them from its own client, branch and firm.
    if (d.kind == Kind::Lot) {
        const Demand *lead = leadingBid(d);
        // A buyer sees his own client and branch; the leader's name for everybody.
        i.p_ID_CLIENT_BUYER = viewer == kDemoTrader ? QStringLiteral("100234") : QString();
        i.p_ID_FIRM_BRANCH_BUYER = viewer == kDemoTrader ? 1 : 0;
        i.p_NAME_GOOD_LEADER = lead ? QStringLiteral("Участник %1").arg(lead->firm) : QString();
    } else {
        i.p_ID_CLIENT_BUYER = d.client;
        i.p_ID_FIRM_BRANCH_BUYER = d.branch;
        i.p_NAME_BUY_ADDR = QStringLiteral("Участник %1").arg(d.firm);
        i.p_NAME_CLIENT_BUY_ADDR = d.client;
        i.p_NAME_BRANCH_BUY_ADDR = QStringLiteral("Филиал %1").arg(d.branch);
    }
    return i;
}

// The card goes out in three parts, and payment and delivery are separate records beside the
// demand. An unknown id sets the error and leaves all three unset.
void DemandsWorld::demandInfo(Call &c)
{
    const std::int32_t id = c.inInt(QStringLiteral("p_ID_Demand"));
    const Demand *d = find(id);
    if (!d) {
        c.setError(20, QStringLiteral("Заявка №%1 не найдена").arg(id));
        return;
    }
    c.out(QStringLiteral("v_DemandInfo")) =
        TDemandInfo::soapBinding().toValue(info(*d, traderHeaderOf(c).ID_Trader));
    // The terms' text comes from the demand, but the structured prepayment numbers are the same
    // for all demands.
    TPaymentCondition pc;
    pc.p_ID_GOOD = d->idGood;
    pc.p_PREPAYMENT = 100;
    pc.p_PREPAYMENT_TERM = 5;
    pc.p_ID_APPLICATION = 6;
    pc.p_P_C_TEXT = d->paymentTerms;
    c.out(QStringLiteral("v_PaymentCondition")) = TPaymentCondition::soapBinding().toValue(pc);
    TDeliveryPeriod dp;
    dp.p_STAT_TERM = 2;
    dp.p_DELIVERY_METHOD = 1;
    dp.p_D_P_TEXT = d->deliveryPeriod;
    c.out(QStringLiteral("v_DeliveryPeriod")) = TDeliveryPeriod::soapBinding().toValue(dp);
}

QString DemandsWorld::goodsRow(const Demand &d, const Good &g) const
{
    std::vector<QString> f(32);
    f[0] = QString::number(g.id);
    f[1] = QStringLiteral("0");
    f[2] = g.tnved;
    f[3] = num(g.startPrice);
    // A quantity of 1 turns the cost function into a unit price with VAT: a start price of 500 at
    // 10 % gives 550,00.
    f[4] = num(costWithVat(g.startPrice, 1.0, d.vat));
    f[5] = num(g.price);
    f[6] = num(g.step);
    f[7] = g.sort;
    f[8] = g.description;
    f[9] = g.wood;
    f[10] = g.marka;
    f[18] = num(g.value);
    f[19] = g.name;
    f[25] = g.packet;
    f[26] = g.destination;
    f[27] = g.destinationCode;
    f[28] = g.bidDestination;
    // Code 0 stands for no destination chosen and is sent as an empty field, not as "0".
    f[29] = g.bidDestinationCode ? QString::number(g.bidDestinationCode) : QString();
    f[30] = g.countryCode;
    f[31] = g.countryName;
    return tableRow(f);
}

void DemandsWorld::goods(Call &c)
{
    const std::int32_t idGood = c.inInt(QStringLiteral("p_ID_Good"));
    QStringList out;
    for (const auto &[id, d] : m_demands) {
        if (d.idGood != idGood)
            continue;
        // A lot shows the prices in force: its leader's.
        const Demand &shown = d.kind == Kind::Lot ? leader(d) : d;
        // Rows and VAT both come from the shown demand, so the goods of a bid are not priced with
        // the lot's VAT. The scan ends at the first demand with this good, and an unknown good
        // gives an empty response.
        for (const Good &g : shown.goods)
            out << goodsRow(shown, g);
        break;
    }
    c.setString(QStringLiteral("Response"), out.join(u'\n'));
}

// Lists the counter demands to the lot that has this good, one row for each. Ordinary bids are
// left out.
void DemandsWorld::queue(Call &c)
{
    const std::int32_t idGood = c.inInt(QStringLiteral("p_ID_Good"));
    QStringList out;
    for (const Demand *l : lots()) {
        if (l->idGood != idGood)
            continue;
        // Numbers the rows from 1 and starts again for each matching lot.
        std::int32_t n = 0;
        for (const Demand *k : countersOn(l->id)) {
            const Good &g = k->goods.front();
            std::vector<QString> f(45);
            f[0] = QString::number(l->idGood);
            f[1] = QStringLiteral("0");
            f[2] = g.tnved;
            f[3] = num(g.startPrice);
            // The counter demand's cost with VAT over all its goods, as its card totals it.
            f[4] = num(demandCost(*k));
            f[5] = num(g.step);
            f[6] = g.sort;
            f[7] = g.size;
            f[8] = g.wood;
            f[9] = g.marka;
            f[10] = k->deliveryCondition;
            f[11] = k->deliveryPeriod;
            f[12] = k->paymentTerms;
            f[13] = k->addInformation;
            // Points back to the lot's good, while field 43 carries the counter demand's own, by
            // which its goods can be queried.
            f[14] = QString::number(k->combined ? l->idGood : 0);
            f[16] = k->idUslPost;
            f[17] = num(demandValue(*k));
            f[18] = k->combined ? lotName(*k) : g.name;
            f[19] = QStringLiteral("т");
            f[20] = k->currency;
            f[21] = QString::number(k->id);
            f[22] = QString::number(k->trader);
            f[24] = k->location;
            f[26] = g.standart;
            f[27] = QString::number(k->act);
            f[29] = k->vat;
            // The cost without VAT, rounded good by good like the base inside costWithVat, so it
            // fits the total with VAT in field 4.
            double base = 0;
            for (const Good &x : k->goods)
                base += round2(x.price * x.value);
            f[30] = num(base);
            f[37] = QString::number(++n);
            f[38] = g.packet;
            f[39] = QStringLiteral("168");
            f[42] = k->status;
            f[43] = QString::number(k->idGood);
            f[44] = g.countryName;
            out << tableRow(f);
        }
    }
    c.setString(QStringLiteral("Response"), out.join(u'\n'));
}

// ---- Changes ----

namespace {

// Copies prices and quantities onto the goods with the same id. Ids the demand doesn't have are
// ignored and goods the request leaves out keep their values, so a request can't add or remove
// goods. The amounts are not checked here; callers run pricesPositive first.
void applyGoods(DemandsWorld::Demand &d, const std::vector<TGoodInfo> &goods)
{
    for (const TGoodInfo &gi : goods) {
        for (DemandsWorld::Good &g : d.goods) {
            if (g.id != gi.p_ID_GOOD)
                continue;
            g.price = gi.p_PRICE;
            g.value = gi.p_LOT_VALUE;
            // An empty country and, below, a destination code of 0 mean nothing was chosen, so the
            // values already there stay.
            if (!gi.p_Code_Country.isEmpty())
                g.countryCode = gi.p_Code_Country;
            if (gi.p_ID_DESTINATION) {
                g.bidDestination = gi.p_PLACE_DESTINATION;
                g.bidDestinationCode = gi.p_ID_DESTINATION;
            }
        }
    }
}

// The text terms are overwritten even by empty ones, so a request has to send them all. Delivery
// basis and currency keep their old value when the request leaves them empty.
void applyTerms(DemandsWorld::Demand &d, const TDemandInfo &i)
{
    d.deliveryCondition = i.p_DELIVERY_CONDITION;
    d.deliveryPeriod = i.p_DELIVERY_PERIOD;
    d.paymentTerms = i.p_USL_OPL;
    d.addInformation = i.p_ADD_INFORMATION;
    d.location = i.p_Location;
    if (!i.p_CUR_INCOTERM_DELIVERY.isEmpty())
        d.idUslPost = i.p_CUR_INCOTERM_DELIVERY;
    if (!i.p_NAME_ENG.isEmpty())
        d.currency = i.p_NAME_ENG;
}

// Also true for an empty list, so a request that changes just the terms and names no goods passes
// the check.
bool pricesPositive(const std::vector<TGoodInfo> &goods)
{
    return std::all_of(goods.begin(), goods.end(),
                       [](const TGoodInfo &g) { return g.p_PRICE > 0 && g.p_LOT_VALUE > 0; });
}

const QString kWrongKind = QStringLiteral("Операция не соответствует виду лота (одиночный или сборный)");

} // namespace

// Changes a demand of any kind in place. All four checks stand before the first write, and the
// order decides which error is reported when several apply.
void DemandsWorld::edit(Call &c, bool combinedOp)
{
    const TTraderHeader h = traderHeaderOf(c);
    const TDemandInfo i = demandInfoOf(c);
    Demand *d = find(i.p_ID_Demand);
    if (!d) {
        c.setError(20, QStringLiteral("Заявка №%1 не найдена").arg(i.p_ID_Demand));
        return;
    }
    if (d->trader != h.ID_Trader) {
        c.setError(21, QStringLiteral("Заявка №%1 подана другим участником торгов").arg(d->id));
        return;
    }
    if (d->combined != combinedOp) {
        c.setError(22, kWrongKind);
        return;
    }
    if (!pricesPositive(i.p_Arr_TGoodInfo)) {
        c.setError(23, QStringLiteral("Цена и количество товара должны быть больше 0"));
        return;
    }
    applyGoods(*d, i.p_Arr_TGoodInfo);
    applyTerms(*d, i);
    // An edit takes the VAT from p_ACT_Value, while a new answer to a lot takes it from
    // p_ACT_Trader_Value.
    if (!i.p_ACT_Value.isEmpty())
        d->vat = i.p_ACT_Value;
    d->corrected = 1;
    // The demand keeps its ids, so the "new" ones returned are those it already had.
    c.setInt(QStringLiteral("p_ID_GOOD_NEW"), d->idGood);
    c.setInt(QStringLiteral("p_ID_Demand_NEW"), d->id);
}

// The checks shared by bids and counter demands. On null the error is already set and the caller
// just has to return.
const DemandsWorld::Demand *DemandsWorld::lotToAnswer(Call &c, const TDemandInfo &i, bool combinedOp) const
{
    const Demand *l = find(i.p_ID_Demand);
    // The id may belong to a bid or counter demand, which can't be answered itself, so the kind is
    // checked as well.
    if (!l || l->kind != Kind::Lot) {
        c.setError(20, QStringLiteral("Лот №%1 не найден").arg(i.p_NUM_LOT));
        return nullptr;
    }
    if (l->combined != combinedOp) {
        c.setError(22, kWrongKind);
        return nullptr;
    }
    if (!pricesPositive(i.p_Arr_TGoodInfo)) {
        c.setError(23, QStringLiteral("Цена и количество товара должны быть больше 0"));
        return nullptr;
    }
    return l;
}

DemandsWorld::Demand DemandsWorld::answerTo(const Demand &lot, Kind kind, const TTraderHeader &h,
                                            const TDemandInfo &i)
{
    // Starting from a copy carries over the session, lot number, combined flag and goods. The
    // goods keep their ids, which is what lets applyGoods match the request's prices to them.
    Demand a = lot;
    a.kind = kind;
    // Demand and good get fresh ids, so the answer and its goods can be queried apart from the
    // lot. The object isn't stored yet; the caller does that.
    a.id = nextId();
    a.idGood = nextId();
    a.lotId = lot.id;
    a.trader = h.ID_Trader;
    a.firm = h.ID_Firm;
    a.client = i.p_RegNumClient;
    a.branch = i.p_ID_FIRM_BRANCH_BUYER;
    // Without a VAT of his own the answering trader's demand takes over the lot's.
    a.vat = i.p_ACT_Trader_Value.isEmpty() ? lot.vat : i.p_ACT_Trader_Value;
    applyGoods(a, i.p_Arr_TGoodInfo);
    applyTerms(a, i);
    return a;
}

void DemandsWorld::addBid(Call &c, bool combinedOp)
{
    const TTraderHeader h = traderHeaderOf(c);
    const TDemandInfo i = demandInfoOf(c);
    const Demand *l = lotToAnswer(c, i, combinedOp);
    if (!l)
        return;
    const Demand *lead = leadingBid(*l);
    // A trader who already leads gets this as a question first. Sending the request again with a
    // nonzero p_Leading skips the check and places the bid.
    if (lead && lead->trader == h.ID_Trader && i.p_Leading == 0) {
        c.setError(241, QStringLiteral("Ваша заявка по лоту №%1 уже является лучшей. Подать новую заявку?")
                            .arg(l->numLot));
        return;
    }
    Demand b = answerTo(*l, Kind::Bid, h, i);
    // The copy would otherwise inherit the lot's correction mark, although this bid has not been
    // edited.
    b.corrected = 0;
    b.leading = i.p_Leading;
    b.fund = i.p_ID_Fund;
    find(l->id)->datePost = m_now(); // a new demand restarts the lot's countdown
    // The ids are read before the bid is moved into the collection; the local object shouldn't be
    // used after that.
    c.setInt(QStringLiteral("p_ID_GOOD_NEW"), b.idGood);
    c.setInt(QStringLiteral("p_ID_Demand_NEW"), b.id);
    m_demands[b.id] = std::move(b);
}

// Unlike a bid, a counter demand doesn't restart the lot's countdown and is accepted whoever
// leads.
void DemandsWorld::addCounter(Call &c, bool combinedOp)
{
    const TTraderHeader h = traderHeaderOf(c);
    const TDemandInfo i = demandInfoOf(c);
    const Demand *l = lotToAnswer(c, i, combinedOp);
    if (!l)
        return;
    Demand k = answerTo(*l, Kind::Counter, h, i);
    // The starting status, which decide replaces once the lot's owner accepts or rejects.
    k.status = QStringLiteral("Не рассмотрена");
    c.setInt(QStringLiteral("p_ID_GOOD_NEW"), k.idGood);
    c.setInt(QStringLiteral("p_ID_Demand_NEW"), k.id);
    m_demands[k.id] = std::move(k);
}

void DemandsWorld::deleteCounter(Call &c)
{
    removeOwn(c, true);
}

void DemandsWorld::withdraw(Call &c)
{
    removeOwn(c, false);
}

// Serves both removals. With counterOnly the id must belong to a counter demand; otherwise a
// demand of any kind is accepted, as long as the caller entered it.
void DemandsWorld::removeOwn(Call &c, bool counterOnly)
{
    const std::int32_t id = c.inInt(QStringLiteral("p_ID_Demand"));
    const Demand *d = find(id);
    if (!d || (counterOnly && d->kind != Kind::Counter)) {
        c.setError(20, (counterOnly ? QStringLiteral("Встречная заявка №%1 не найдена")
                                    : QStringLiteral("Заявка №%1 не найдена"))
                           .arg(id));
        return;
    }
    if (d->trader != traderHeaderOf(c).ID_Trader) {
        c.setError(21, QStringLiteral("Заявка №%1 подана другим участником торгов").arg(id));
        return;
    }
    // From here on d points at an erased demand and must not be read. If it was the leading bid,
    // the next best leads from the following request on.
    m_demands.erase(id);
}

void DemandsWorld::observe(Call &c)
{
    const std::int32_t id = c.inInt(QStringLiteral("p_ID_Demand"));
    const Demand *d = find(id);
    if (!d) {
        c.setError(20, QStringLiteral("Заявка №%1 не найдена").arg(id));
        return;
    }
    // The mark is kept per trader and lot, so watching a bid or counter demand means watching its
    // lot.
    const std::pair<std::int32_t, std::int32_t> key{traderHeaderOf(c).ID_Trader, d->lotId};
    // 1 adds the mark; any other value takes it away.
    if (c.inInt(QStringLiteral("p_Add_Del_Sign")) == 1)
        m_observed.insert(key);
    else
        m_observed.erase(key);
}

// Accepting and rejecting differ just in the status text. A counter demand already decided can be
// decided again, and the last decision stands.
void DemandsWorld::decide(Call &c, const QString &status)
{
    const std::int32_t id = c.inInt(QStringLiteral("p_ID_Demand"));
    Demand *k = find(id);
    if (!k || k->kind != Kind::Counter) {
        c.setError(20, QStringLiteral("Встречная заявка №%1 не найдена").arg(id));
        return;
    }
    // Only the owner of the lot decides on the counter demands to it.
    const Demand *l = find(k->lotId);
    if (!l || l->trader != traderHeaderOf(c).ID_Trader) {
        c.setError(21, QStringLiteral("Лот №%1 подан другим участником торгов").arg(k->numLot));
        return;
    }
    k->status = status;
}

void DemandsWorld::analogues(Call &c, bool fields)
{
    const Demand *d = find(c.inInt(QStringLiteral("p_ID_Demand")));
    // An unknown demand gives an empty list here, not an error as in the other operations.
    if (!d) {
        c.setString(QStringLiteral("Response"), QString());
        return;
    }
    const Good &g = d->goods.front();
    struct Analogue
    {
        QString suffix, countryCode, countryName, tnved, packet;
    };
    // The first row is the good itself, without a suffix, so the answer has one row even when the
    // demand allows no analogues.
    std::vector<Analogue> list{
        {QString(), QStringLiteral("112"), QStringLiteral("Беларусь"), g.tnved, g.packet}};
    if (d->analogues) {
        // The winter analogue is classified and packed otherwise.
        list.push_back({QStringLiteral(" озимая"), QStringLiteral("643"), QStringLiteral("Россия"),
                        QStringLiteral("1001910000"), QStringLiteral("в мешках по 50 кг")});
        list.push_back({QStringLiteral(" яровая"), QStringLiteral("398"), QStringLiteral("Казахстан"),
                        g.tnved, g.packet});
    }
    QStringList out;
    for (const Analogue &a : list) {
        std::vector<QString> f{g.name + a.suffix, g.wood,  g.marka, a.tnved, g.size, g.sort,
                               g.standart,        a.packet};
        // The first eight columns are common to both forms. The short form adds country code and
        // name, ten columns in all; the long one puts unit code and name before them, which makes
        // twelve.
        if (fields) {
            f.push_back(a.countryCode);
            f.push_back(a.countryName);
        } else {
            f.insert(f.end(), {QStringLiteral("168"), QStringLiteral("т"), a.countryCode, a.countryName});
        }
        out << tableRow(f);
    }
    c.setString(QStringLiteral("Response"), out.join(u'\n'));
}

// Gives three consignees for the lot with this good, and an empty response when no lot has it.
void DemandsWorld::cargo(Call &c)
{
    const std::int32_t idGood = c.inInt(QStringLiteral("p_ID_Good"));
    const TTraderHeader h = traderHeaderOf(c);
    QStringList out;
    for (const Demand *l : lots()) {
        if (l->idGood != idGood)
            continue;
        // The first consignee takes the caller's own firm id, so the list has an entry of his
        // whoever asks; the others are fixed. The last has the deleted mark set, so the answer
        // covers both states.
        const struct
        {
            std::int32_t firm;
            const char *name, *location;
            int value;
            std::int32_t deleted;
        } consignees[] = {{h.ID_Firm, "ООО «Агро-Запад»", "г. Брест, ул. Элеваторная, 1", 60, 0},
                          {41, "ОАО «Комбинат хлебопродуктов»", "г. Минск, ул. Казинца, 11", 40, 0},
                          {42, "ЗАО «Зерновой терминал»", "г. Гомель, ул. Речная, 5", 20, 1}};
        for (const auto &k : consignees) {
            std::vector<QString> f(18);
            f[1] = QString::number(l->goods.front().id);
            f[2] = QString::number(k.firm);
            // The names are plain char literals, so they are decoded as UTF-8 explicitly to keep
            // the Cyrillic text intact.
            f[4] = QString::fromUtf8(k.name);
            f[5] = QString::number(k.value);
            f[6] = QString::fromUtf8(k.location);
            f[7] = QStringLiteral("1");
            f[8] = QStringLiteral("Собственные средства");
            f[9] = QStringLiteral("3");
            f[10] = QStringLiteral("Договор хранения");
            f[17] = QString::number(k.deleted);
            out << tableRow(f);
        }
    }
    c.setString(QStringLiteral("Response"), out.join(u'\n'));
}

} // namespace sim
