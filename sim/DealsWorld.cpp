/*
 * Keeps concluded deals in one map by id and answers the operations that list them, total them and
 * describe a single one. List requests go through a shared filter, which picks and orders deals by
 * session, trader and request type before the handlers turn them into rows or totals. Single-deal
 * operations look the id up and refuse an unknown one. Money is rounded per good before it is
 * added, and the row and record builders read a deal's first good, so a stored deal needs at least
 * one. Installation wraps the goods query already registered, so the other handler must be
 * installed earlier.
 */
#include "sim/DealsWorld.h"

#include "client/polevod/PolevodIntf.h"
#include "sim/SimTables.h"
#include "sim/SoapService.h"
#include "sim/TraderHeader.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Rounds to hundredths, with halves going away from zero. Costs, VAT and converted sums all pass
// through here, so a change shifts the totals of the list, the count and the card together.
double cents(double v)
{
    return std::round(v * 100) / 100;
}

// A number as the server writes it in its tables: decimal comma, no groups.
QString dealNum(double v)
{
    // Fifteen significant digits hide binary noise, and the 'g' format drops trailing zeros: 250
    // is written "250" and 9.8 becomes "9,8".
    return QString::number(v, 'g', 15).replace(u'.', u',');
}

// Unlike dealNum this keeps two decimals even for whole amounts, so 520 becomes "520,00".
QString money(double v)
{
    return QString::number(cents(v), 'f', 2).replace(u'.', u',');
}

// BYN for one unit of the currency.
double dealRate(const QString &letters)
{
    // A conversion divides one of these rates by another, so RUB to BYN multiplies by 0.0345 / 1.0
    // and a currency converted to itself gives 1.
    static const std::map<QString, double> rates{{QStringLiteral("BYN"), 1.0},
                                                 {QStringLiteral("RUB"), 0.0345},
                                                 {QStringLiteral("USD"), 3.27},
                                                 {QStringLiteral("EUR"), 3.55}};
    const auto it = rates.find(letters);
    // An unlisted currency counts as BYN. The result is also a divisor in the callers, so it must
    // not become zero.
    return it != rates.end() ? it->second : 1.0;
}

// The letter code of a display currency's numeric code; empty for "000" (each deal's own).
QString lettersOf(const QString &code)
{
    static const std::map<QString, QString> codes{{QStringLiteral("933"), QStringLiteral("BYN")},
                                                  {QStringLiteral("643"), QStringLiteral("RUB")},
                                                  {QStringLiteral("840"), QStringLiteral("USD")},
                                                  {QStringLiteral("978"), QStringLiteral("EUR")}};
    const auto it = codes.find(code);
    // Any code outside the table gives an empty string, not just "000", and the callers then fall
    // back to the deal's own currency or to BYN.
    return it != codes.end() ? it->second : QString();
}

// A VAT text that is not a number, such as "Без НДС", counts as 0 %, so such a deal costs the same
// with and without VAT.
double vatRate(const DealsWorld::Deal &d)
{
    bool ok = false;
    const double r = d.vat.toDouble(&ok);
    return ok ? r : 0.0;
}

// Tells a real rate of "0" from a text, which vatRate can't do because it returns 0 for both. The
// list uses it to decide whether a percent sign belongs after the value.
bool vatIsRate(const DealsWorld::Deal &d)
{
    bool ok = false;
    d.vat.toDouble(&ok);
    return ok;
}

// The answer to a deal that does not exist: false with the server's code and message.
void refuse(Call &c)
{
    // This sets the error and the result but can't end the handler, so a caller has to return
    // right after it, before it uses the null deal.
    c.setError(1, QStringLiteral("Сделка не найдена"));
    c.result = soap::Value::ofBool(false);
}

// The four parts are joined in a fixed order, and an empty part still leaves its space. The first
// seeded good reads "Пшеница продовольственная озимая 3 класс насыпью".
QString goodName(const DealsWorld::Good &g)
{
    return QStringList{g.name, g.kind, g.grade, g.packing}.join(u' ');
}

} // namespace

// Each good is rounded before it is added, so the total equals the sum of the amounts shown per
// good. Deal 1004 gives 430 * 100 + 390 * 60 = 43000 + 23400 = 66400.
double DealsWorld::costWithoutVat(const Deal &d)
{
    double total = 0;
    for (const Good &g : d.goods)
        total += cents(g.price * g.value);
    return total;
}

// VAT is taken from each good's rounded cost and rounded again, not computed once on the total.
// Deal 1004 at 10 % gives 4300 + 2340 = 6640.
double DealsWorld::vatOf(const Deal &d)
{
    double total = 0;
    for (const Good &g : d.goods)
        total += cents(cents(g.price * g.value) * vatRate(d) / 100);
    return total;
}

// The last rounding clears the binary noise that adding doubles can leave. Deal 1004 comes to
// 66400 + 6640 = 73040.
double DealsWorld::costWithVat(const Deal &d)
{
    return cents(costWithoutVat(d) + vatOf(d));
}

DealsWorld::DealsWorld()
{
    seed();
}

// The pointer leads into the map itself. It stays valid while other deals are added, shows new
// contents if put replaces this deal, and dies with clear(). An unknown id gives null.
const DealsWorld::Deal *DealsWorld::find(std::int32_t id) const
{
    const auto it = m_deals.find(id);
    return it != m_deals.end() ? &it->second : nullptr;
}

// Returns copies in ascending id order, so changing the result leaves the world as it was.
std::vector<DealsWorld::Deal> DealsWorld::deals() const
{
    std::vector<Deal> out;
    for (const auto &[id, d] : m_deals)
        out.push_back(d);
    return out;
}

void DealsWorld::put(Deal d)
{
    // std::move is just a cast here, so d.id is still intact when it is read as the key; the
    // contents move in the assignment that follows.
    m_deals[d.id] = std::move(d);
}

std::vector<const DealsWorld::Deal *> DealsWorld::listed(std::int32_t ownSign, std::int32_t trader,
                                                         std::int32_t session) const
{
    // The last digit is the screen's filter and the rest is the analogue filter: 21 splits into 1
    // and 2, the trader's own deals with a changed good.
    const std::int32_t filter = ownSign % 10;
    const std::int32_t analog = ownSign / 10;
    std::vector<const Deal *> out;
    // All deals belong to the one session, so a request from another session gets an empty list,
    // not an error.
    if (session != kSession)
        return out;
    for (const auto &[id, d] : m_deals) {
        const bool own = d.buyer.trader == trader || d.seller.trader == trader;
        bool take = true;
        // Filter 0 and any digit without a case keep every deal. With the seeded data and the demo
        // trader, 1 keeps deals 1001, 1002, 1004 and 1007, 2 keeps 1004 and 1005, and 4 keeps 1004
        // alone.
        switch (filter) {
        case 1:
            take = own;
            break;
        case 2:
            take = d.stateFunds;
            break;
        case 4:
            take = own && d.stateFunds;
            break;
        default:
            break;
        }
        // The analogue filter narrows what the first filter kept and can't bring a deal back;
        // values other than 2 change nothing.
        if (analog == 2)
            take = take && d.changedGood;
        if (take)
            out.push_back(&d);
    }
    // Ids are unique, so using the id for equal lot numbers gives one fixed order whatever the
    // sort algorithm does with ties.
    std::sort(out.begin(), out.end(), [](const Deal *a, const Deal *b) {
        return std::pair(a->numLot, a->id) < std::pair(b->numLot, b->id);
    });
    return out;
}

// Builds the card of one deal. A combined lot has no single grade, kind or packing, so those
// fields stay empty and the goods are described in the joined texts instead.
TDealInfo DealsWorld::record(const Deal &d) const
{
    const Good &first = d.goods.front();
    TDealInfo r;
    r.p_ID_Deal = d.id;
    r.p_ID_GOOD = d.idGood;
    r.p_NUM_DEAL = d.numDeal;
    r.p_ACT = d.act;
    r.p_COMBINED_LOT = d.combined ? 1 : 0;
    double value = 0;
    for (const Good &g : d.goods)
        value += g.value;
    r.p_LOT_VALUE = value;
    // For a combined lot the price is the cost of the whole lot without VAT, 66400 for deal 1004;
    // for a single good it is the price per unit, 520 for deal 1001.
    r.p_PRICE = d.combined ? costWithoutVat(d) : first.price;
    r.p_SUM_DEAL = costWithVat(d);
    // This field carries the VAT amount, while p_ACT further up carries the deal's act number.
    r.p_SUM_ACT = vatOf(d);
    r.p_PRICE_STEP = d.priceStep;
    r.p_REG_NUMBER = d.regNumber;
    r.p_ADD_INFORMATION = d.addInformation;
    r.p_STANDART = d.standart;
    r.p_LOCATION = d.location;
    r.p_NAME_GOOD = d.combined ? QStringLiteral("Комбинированный лот") : first.name;
    r.p_CODE_TNVED = first.tnved;
    r.p_MARKA = d.combined ? QString() : first.grade;
    r.p_DELIVERY_CONDITION = d.deliveryCondition;
    r.p_SIZE_GOOD = d.combined ? QString() : first.packing;
    r.p_DELIVERY_PERIOD = d.deliveryPeriod;
    r.p_USL_OPL = d.paymentTerms;
    r.p_NAME_ED_IZM = d.unitName;
    r.p_ED_IZM = d.unitCode;
    r.p_WOOD = d.combined ? QString() : first.kind;
    r.p_SORT = first.sort;
    // Both lists follow the order of the goods, so the n-th sort belongs to the n-th name. Deal
    // 1004 gives the sorts "5; 2".
    QStringList sorts;
    QStringList names;
    for (const Good &g : d.goods) {
        sorts << g.sort;
        // + binds tighter than <<, so name, label and code are joined first and enter the list as
        // one item.
        names << goodName(g) + QStringLiteral(", код ТН ВЭД ") + g.tnved;
    }
    r.p_COMBINED_SORT = d.combined ? sorts.join(QStringLiteral("; ")) : QString();
    r.p_VALUTA = d.currency;
    r.p_INCOTERM_DELIVERY = d.incoterm;
    r.p_FULL_NAME = names.join(QStringLiteral("; "));
    r.p_Name_Fund = d.fund;
    r.p_ACT_Value = d.vat;
    r.p_NAME_FINANCE = d.fund;
    r.p_IS_Trade_Analogues = d.changedGood ? 1 : 0;
    return r;
}

// The handlers capture this, so the DealsWorld must stay alive and at the same address for as long
// as the service can call them.
void DealsWorld::install(SoapService &service)
{
    service.on(QStringLiteral("GetDealsEdIzmList"), [this](Call &c) {
        const TTraderHeader h = traderHeaderOf(c);
        QStringList rows;
        QStringList seen;
        for (const Deal *d : listed(c.inInt(QStringLiteral("p_Own_Sign")), h.ID_Trader, h.Session_ID)) {
            // Units are told apart by code and kept in the order of the first deal that uses them.
            // The seeded world gives 168 from lot 3, then 166 from lot 11.
            if (seen.contains(d->unitCode))
                continue;
            seen << d->unitCode;
            rows << tableRow({d->unitCode, d->unitName});
        }
        c.setString(QStringLiteral("Response"), rows.join(u'\n'));
    });
    service.on(QStringLiteral("GetDealsCount"), [this](Call &c) {
        const TTraderHeader h = traderHeaderOf(c);
        const QString unit = c.inString(QStringLiteral("p_Code_Ed_Izm"));
        const QString shown = lettersOf(c.inString(QStringLiteral("p_Code_Val_Out")));
        // Deals in different currencies need one common currency before they can be added, so a
        // request without a display currency is summed in BYN.
        const QString sumIn = shown.isEmpty() ? QStringLiteral("BYN") : shown;
        std::int32_t count = 0;
        double sum = 0;
        double volume = 0;
        for (const Deal *d : listed(c.inInt(QStringLiteral("p_Own_Sign")), h.ID_Trader, h.Session_ID)) {
            ++count;
            // Each deal is converted and rounded before it is added. Deal 1002 costs 3326400 RUB
            // with VAT, which at 0.0345 adds 114760.80 BYN.
            sum += cents(costWithVat(*d) * dealRate(d->currency) / dealRate(sumIn));
            // The unit limits just the volume; count and sum still cover all listed deals. Tonnes
            // and kilograms can't be added sensibly: for request type 0, unit "168" gives 840 and
            // leaves out the 2500 kg of deal 1005.
            if (unit.isEmpty() || unit == d->unitCode)
                for (const Good &g : d->goods)
                    volume += g.value;
        }
        c.setInt(QStringLiteral("p_Count"), count);
        c.out(QStringLiteral("p_SumDeals")) = soap::Value::ofDouble(cents(sum));
        c.out(QStringLiteral("p_SumLotValue")) = soap::Value::ofDouble(volume);
    });
    service.on(QStringLiteral("GetDealsListNew"), [this](Call &c) {
        const TTraderHeader h = traderHeaderOf(c);
        const QString shown = lettersOf(c.inString(QStringLiteral("v_Code_Val_Out")));
        QStringList rows;
        for (const Deal *d : listed(c.inInt(QStringLiteral("p_Own_Sign")), h.ID_Trader, h.Session_ID)) {
            const QString currency = shown.isEmpty() ? d->currency : shown;
            // Without a display currency both rates are the same and k is 1, so amounts stay as
            // agreed. Deal 1002 shown in BYN turns 15400 per tonne into "531,30".
            const double k = dealRate(d->currency) / dealRate(currency);
            const Good &g = d->goods.front();
            double value = 0;
            for (const Good &each : d->goods)
                value += each.value;
            // The position in the row is the meaning of a value, so the vector has its full width
            // from the start and fields 20 and 21 go out empty to keep the later ones in place.
            std::vector<QString> f(24);
            f[0] = QString::number(d->id);
            f[1] = QString::number(d->numLot);
            f[2] = d->regNumber;
            f[3] = dealNum(value);
            // As on the card, a combined lot shows its whole cost without VAT here; its unit price
            // in field 19 is a dash, since the goods have different prices.
            f[4] = money((d->combined ? costWithoutVat(*d) : g.price) * k);
            f[5] = QString::number(d->buyer.trader);
            f[6] = QString::number(d->seller.trader);
            f[7] = d->combined ? QStringLiteral("Комбинированный лот") : g.name;
            f[8] = g.tnved;
            f[9] = money(costWithVat(*d) * k);
            f[10] = d->unitName;
            f[11] = currency;
            f[12] = d->combined ? QStringLiteral("1") : QStringLiteral("0");
            QStringList sorts;
            for (const Good &each : d->goods)
                sorts << each.sort;
            f[13] = sorts.join(QStringLiteral("; "));
            f[14] = g.sort;
            f[15] = g.kind;
            f[16] = g.grade;
            f[17] = g.packing;
            // Gives "10%" for a rate but leaves "Без НДС" as it is.
            f[18] = vatIsRate(*d) ? d->vat + u'%' : d->vat;
            f[19] = d->combined ? QStringLiteral("-") : money(g.price * k);
            f[22] = d->changedGood ? QStringLiteral("1") : QStringLiteral("0");
            f[23] = QStringLiteral("1");
            rows << tableRow(f);
        }
        c.setString(QStringLiteral("Response"), rows.join(u'\n'));
    });

    // Shared by the two operations that answer with a deal's card. Both handlers below hold their
    // own copy of this lambda, so it may go out of scope when install ends.
    const auto answerRecord = [this](Call &c, std::int32_t id) {
        const Deal *d = find(id);
        if (!d) {
            refuse(c);
            return;
        }
        c.out(QStringLiteral("p_Deal")) = TDealInfo::soapBinding().toValue(record(*d));
    };
    service.on(QStringLiteral("GetDealInfo"), [answerRecord](Call &c) {
        TDealInfo asked;
        // The request carries a whole deal record, but just its id is used; the answer is built
        // anew from the stored deal.
        TDealInfo::soapBinding().fromValue(c.in(QStringLiteral("p_Deal")), asked);
        answerRecord(c, asked.p_ID_Deal);
    });
    service.on(QStringLiteral("GetDealParamsByID"),
               [answerRecord](Call &c) { answerRecord(c, c.inInt(QStringLiteral("p_ID_Deal"))); });

    // This must be read before the new handler is registered, or the fallback would lead back to
    // the new handler instead of the earlier one.
    const SoapService::Handler before = service.handler(QStringLiteral("GetCombDemandInfo"));
    service.on(QStringLiteral("GetCombDemandInfo"), [this, before](Call &c) {
        const std::int32_t idGood = c.inInt(QStringLiteral("p_ID_Good"));
        // The map is keyed by deal id, so the lot's good is found by a scan and the first match
        // answers. Good 70004, for example, leads to deal 1004 and its two rows.
        for (const auto &[id, d] : m_deals) {
            if (d.idGood != idGood)
                continue;
            QStringList rows;
            for (const Good &g : d.goods) {
                std::vector<QString> f(32);
                f[0] = QString::number(g.id);
                f[1] = QStringLiteral("0");
                f[2] = g.tnved;
                f[3] = dealNum(g.startPrice);
                f[5] = dealNum(g.price);
                f[7] = g.sort;
                f[8] = g.description;
                f[9] = g.kind;
                f[10] = g.grade;
                f[18] = dealNum(g.value);
                f[19] = g.name;
                f[25] = g.packing;
                rows << tableRow(f);
            }
            c.setString(QStringLiteral("Response"), rows.join(u'\n'));
            return;
        }
        // Reached when no deal has this good. If nothing was registered earlier, the call ends
        // with no response set here.
        if (before)
            before(c);
    });

    service.on(QStringLiteral("GetFirmsParamsByDeal"), [this](Call &c) {
        const Deal *d = find(c.inInt(QStringLiteral("p_ID_Deal")));
        if (!d) {
            refuse(c);
            return;
        }
        QStringList rows;
        // Writes the party's row, then a client and a subdivision row when those are filled. Codes
        // are odd for the buyer (1, 3, 5) and even for the seller (2, 4, 6). Deal 1001 gives rows
        // 1, 3, 5 and 2; deal 1002 gives 1, 2 and 4.
        const auto side = [&rows](const Party &p, int party, int client, int subdivision) {
            rows << tableRow({QString::number(party), p.regNumber, p.information});
            if (!p.clientRegNumber.isEmpty())
                rows << tableRow({QString::number(client), p.clientRegNumber, p.clientInformation});
            if (!p.subdivision.isEmpty())
                rows << tableRow({QString::number(subdivision), p.subdivision, QString()});
        };
        side(d->buyer, 1, 3, 5);
        side(d->seller, 2, 4, 6);
        c.setString(QStringLiteral("Response"), rows.join(u'\n'));
    });
    service.on(QStringLiteral("GetTradersParamsByDeal"), [this](Call &c) {
        const Deal *d = find(c.inInt(QStringLiteral("p_ID_Deal")));
        if (!d) {
            refuse(c);
            return;
        }
        c.setString(QStringLiteral("Response"),
                    tableRow({QStringLiteral("1"), d->buyer.traderName, d->buyer.traderRegNumber}) + u'\n' +
                        tableRow({QStringLiteral("2"), d->seller.traderName, d->seller.traderRegNumber}));
    });
}

void DealsWorld::seed()
{
    // The date is taken two hours ahead of UTC, so from 22:00 UTC on the registration numbers
    // already carry the next day.
    const QString day =
        QDateTime::currentDateTimeUtc().addSecs(2 * 3600).date().toString(QStringLiteral("ddMMyyyy"));
    // Pads the number to three digits, so 4 ends in "-004". The day is filled in first and holds
    // digits alone, so it can't add a placeholder that the second arg would replace.
    const auto reg = [&day](int n) {
        return QStringLiteral("03/%1-%2").arg(day).arg(n, 3, 10, QLatin1Char('0'));
    };

    Party demo;
    demo.trader = kDemoTrader;
    demo.regNumber = QStringLiteral("190000111");
    demo.information = QStringLiteral("ООО «Зернотрейд», 220030, г. Минск, ул. Полевая, 12, УНП 190000111");
    demo.traderName = QStringLiteral("Иванов Сергей Петрович");
    demo.traderRegNumber = QStringLiteral("Т-0101");
    // A copy is extended so that the plain demo party stays without client and subdivision for the
    // deals it makes for itself.
    Party demoForClient = demo;
    demoForClient.clientRegNumber = QStringLiteral("100234");
    demoForClient.clientInformation =
        QStringLiteral("ООО «Агро-Запад», 224000, г. Брест, ул. Советская, 5, УНП 200100234");
    demoForClient.subdivision = QStringLiteral("Филиал в г. Бресте");

    Party niva;
    niva.trader = 310;
    niva.regNumber = QStringLiteral("190000567");
    niva.information =
        QStringLiteral("ОАО «Нива-Агро», 222310, г. Молодечно, ул. Заводская, 3, УНП 690000567");
    niva.traderName = QStringLiteral("Ковалёва Анна Викторовна");
    niva.traderRegNumber = QStringLiteral("Т-0310");
    Party kolos;
    kolos.trader = 322;
    kolos.regNumber = QStringLiteral("190000981");
    kolos.information =
        QStringLiteral("КФХ «Колос», 247760, Гомельская обл., г. Мозырь, ул. Луговая, 8, УНП 400000981");
    kolos.clientRegNumber = kolos.regNumber; // trades for itself
    kolos.clientInformation = kolos.information;
    kolos.traderName = QStringLiteral("Петренко Олег Николаевич");
    kolos.traderRegNumber = QStringLiteral("Т-0322");
    Party khleb;
    khleb.trader = 205;
    khleb.regNumber = QStringLiteral("190000444");
    khleb.information =
        QStringLiteral("ОАО «Хлебный двор», 230005, г. Гродно, ул. Мельничная, 1, УНП 500000444");
    khleb.traderName = QStringLiteral("Сидорович Мария Ивановна");
    khleb.traderRegNumber = QStringLiteral("Т-0205");

    const auto grain = [](std::int32_t id, QString name, QString kind, QString grade, QString sort,
                          QString tnved, double start, double price, double value) {
        Good g;
        g.id = id;
        g.name = std::move(name);
        g.kind = std::move(kind);
        g.grade = std::move(grade);
        g.packing = QStringLiteral("насыпью");
        g.sort = std::move(sort);
        g.description = QStringLiteral("влажность до 14 %, сорная примесь до 2 %");
        g.tnved = std::move(tnved);
        g.startPrice = start;
        g.price = price;
        g.value = value;
        return g;
    };
    // Derives the numbers from the id: 1004 gets deal number 5004, good 70004 and a registration
    // number ending in 004. Currency, unit, VAT, act and fund keep the defaults of Deal unless
    // they are set after the call.
    const auto deal = [&](std::int32_t id, std::int32_t numLot, Party buyer, Party seller,
                          std::vector<Good> goods) {
        Deal d;
        d.id = id;
        d.numDeal = 5000 + id % 1000;
        d.numLot = numLot;
        d.idGood = 70000 + id % 1000;
        d.regNumber = reg(id % 1000);
        d.buyer = std::move(buyer);
        d.seller = std::move(seller);
        d.goods = std::move(goods);
        d.standart = QStringLiteral("СТБ 1666-2006");
        d.location = QStringLiteral("Минская обл., г. Молодечно, элеватор");
        d.deliveryCondition = QStringLiteral("FCA, элеватор продавца");
        d.incoterm = QStringLiteral("FCA");
        d.deliveryPeriod = QStringLiteral("в течение 30 дней с даты заключения договора");
        d.paymentTerms =
            QStringLiteral("предоплата 100 % в течение 5 банковских дней с даты заключения договора");
        d.addInformation = QStringLiteral("Отгрузка автомобильным транспортом покупателя.");
        return d;
    };

    // The same variable serves all the deals. Each new assignment replaces the whole object, so
    // settings such as RUB or state funds don't leak into the next deal, and put receives a copy.
    Deal d = deal(
        1001, 3, demoForClient, niva,
        {grain(71001, QStringLiteral("Пшеница продовольственная"), QStringLiteral("озимая"),
               QStringLiteral("3 класс"), QStringLiteral("3"), QStringLiteral("1001990000"), 500, 520, 250)});
    d.vat = QStringLiteral("10");
    d.act = 2;
    put(d);

    d = deal(1002, 5, demo, kolos,
             {grain(71002, QStringLiteral("Рожь продовольственная"), QStringLiteral("озимая"),
                    QStringLiteral("2 класс"), QStringLiteral("2"), QStringLiteral("1002900000"), 14800,
                    15400, 180)});
    d.currency = QStringLiteral("RUB");
    d.location = QStringLiteral("Гомельская обл., г. Мозырь, склад продавца");
    put(d);

    d = deal(
        1003, 7, khleb, niva,
        {grain(71003, QStringLiteral("Ячмень пивоваренный"), QStringLiteral("яровой"),
               QStringLiteral("1 класс"), QStringLiteral("1"), QStringLiteral("1003900000"), 590, 610, 120)});
    put(d);

    d = deal(
        1004, 8, demo, khleb,
        {grain(71004, QStringLiteral("Пшеница фуражная"), QStringLiteral("яровая"), QStringLiteral("5 класс"),
               QStringLiteral("5"), QStringLiteral("1001990000"), 420, 430, 100),
         grain(71005, QStringLiteral("Овёс"), QStringLiteral("яровой"), QStringLiteral("2 класс"),
               QStringLiteral("2"), QStringLiteral("1004900000"), 380, 390, 60)});
    // The flag isn't derived from the number of goods; it has to be set by hand, or the two goods
    // would be shown as if the lot held just the first.
    d.combined = true;
    d.vat = QStringLiteral("10");
    d.act = 2;
    d.fund = QStringLiteral("Бюджетные средства");
    d.stateFunds = true;
    put(d);

    d = deal(1005, 11, khleb, kolos,
             {grain(71006, QStringLiteral("Семена кукурузы"), QStringLiteral("гибрид"), QStringLiteral("F1"),
                    QStringLiteral("первое поколение"), QStringLiteral("1005100000"), 9.5, 9.8, 2500)});
    d.unitCode = QStringLiteral("166");
    d.unitName = QStringLiteral("кг");
    // Replaces the bulk packing that grain gives to all goods.
    d.goods.front().packing = QStringLiteral("в мешках по 25 кг");
    d.fund = QStringLiteral("Бюджетные средства");
    d.stateFunds = true;
    put(d);

    d = deal(1006, 12, kolos, niva,
             {grain(71007, QStringLiteral("Тритикале"), QStringLiteral("озимое"), QStringLiteral("1 класс"),
                    QStringLiteral("1"), QStringLiteral("1008600000"), 13900, 14200, 90)});
    d.currency = QStringLiteral("RUB");
    // A text in place of a rate: the VAT is 0 and the deal costs 14200 * 90 = 1278000 RUB either
    // way.
    d.vat = QStringLiteral("Без НДС");
    d.act = 1;
    put(d);

    d = deal(1007, 14, demo, niva,
             {grain(71008, QStringLiteral("Гречиха"), QStringLiteral("продовольственная"),
                    QStringLiteral("1 класс"), QStringLiteral("1"), QStringLiteral("1008100000"), 1100, 1150,
                    40)});
    d.vat = QStringLiteral("10");
    d.act = 2;
    // The one seeded deal that passes an analogue filter of 2, so request types 20 and 21 both
    // find it for the demo trader.
    d.changedGood = true;
    put(d);
}

} // namespace sim
