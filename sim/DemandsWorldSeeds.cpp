// The worlds the simulator starts with: the demo's small one and the busy one of the screen tests.
// The rules that answer the operations are in DemandsWorld.cpp.
#include "sim/DemandsWorld.h"

#include <QString>
#include <iterator>
#include <vector>

namespace sim {

namespace {

// Fills the demand map with fixed worlds, so every start gives the same lots, bids and counter
// demands, and just their times follow the clock. reset() empties the state and runs one of two
// seeders: seed(), which ends by calling seedPurchaseSession(), or seedBusy(). Each seeder stores
// its lots first, because bids and counter demands are made by copying a stored lot and then
// changing who offers what at which price. The copy keeps the lot's id, session and goods ids,
// which ties the demand to its lot. Demands are keyed by id, so a reused id would silently replace
// an earlier one.
constexpr double kSecond = 1.0 / 86400.0;

// One row of the demo's grain session. More than one entry in goods makes the lot combined; the
// list must not be empty, because seed() reads its first entry.
struct LotSeed
{
    std::int32_t numLot, trader, firm;
    const char *client;
    std::vector<DemandsWorld::Good> goods;
    const char *condition;
    // The defaults let most rows stop after the condition. The fields are filled by position, so
    // lot 108 has to spell out false for analogues to reach destinations and fund.
    bool analogues = false, destinations = false;
    std::int32_t fund = 1;
};

// Builds a good whose current price equals its start price, with description fields shared by all
// seeded goods. Whatever differs by lot, such as the two stations of lot 108, is overwritten by
// the caller afterwards.
DemandsWorld::Good good(std::int32_t id, const char *name, const char *sort, double price, double value,
                        double step = 0.5)
{
    DemandsWorld::Good g;
    g.id = id;
    // Cyrillic literals need fromUtf8; fromLatin1, used elsewhere for digits, would turn each
    // letter into two wrong characters.
    g.name = QString::fromUtf8(name);
    g.sort = QString::fromUtf8(sort);
    g.wood = QStringLiteral("урожай 2024");
    g.marka = QStringLiteral("ГОСТ");
    g.size = QStringLiteral("насыпью");
    g.standart = QStringLiteral("СТБ 1706-2006");
    g.packet = QStringLiteral("насыпью");
    g.tnved = QStringLiteral("1001990000");
    g.description = QStringLiteral("влажность до 14 %");
    g.startPrice = price;
    g.price = price;
    g.step = step;
    g.value = value;
    g.destination = QStringLiteral("ст. Минск-Сортировочный");
    g.destinationCode = QStringLiteral("140106");
    return g;
}

// A counter demand in `lot`'s queue: another firm offers the lot's goods from its country at its
// own price and volume, on the terms the queues of the purchase and busy worlds share.
DemandsWorld::Demand counterOn(const DemandsWorld::Demand &lot, std::int32_t id, std::int32_t trader,
                               std::int32_t firm, const char *countryCode, const char *countryName,
                               double price, double value, const char *status)
{
    // Copying the lot carries over lotId, session, number and goods ids, so the rows match good by
    // good. idGood and deliveryCondition are still the lot's afterwards, and both callers set
    // them.
    DemandsWorld::Demand c = lot;
    c.kind = DemandsWorld::Kind::Counter;
    c.id = id;
    c.trader = trader;
    c.firm = firm;
    // The client number follows from the firm: firm 21 gives 202101, and its branch becomes 211.
    c.client = QString::number(200000 + firm * 100 + 1);
    c.branch = firm * 10 + 1;
    // One price and one volume go to every good, which suits the single-good lots used here; on a
    // combined lot all rows would become equal.
    for (DemandsWorld::Good &g : c.goods) {
        g.countryCode = QString::fromLatin1(countryCode);
        g.countryName = QString::fromUtf8(countryName);
        g.price = price;
        g.value = value;
    }
    c.deliveryPeriod = QStringLiteral("в течение 10 дней с даты заключения договора");
    c.paymentTerms = QStringLiteral("предоплата 50 % в течение 5 банковских дней");
    c.location = QStringLiteral("Брестская обл.");
    c.idUslPost = QStringLiteral("3");
    c.status = QString::fromUtf8(status);
    return c;
}

} // namespace

// Builds the demo world in dependency order: lots, then the bids and counter demands that look
// them up by number, then the purchase session.
void DemandsWorld::seed()
{
    // The clock is read once and handed on to the purchase session, so the ages of all lots are
    // measured from the same moment.
    const double start = m_now();
    const std::vector<LotSeed> seeds = {
        {101,
         201,
         21,
         "200101",
         {good(7001, "Пшеница продовольственная", "3 класс", 520.0, 300)},
         "склад продавца",
         true},
        {102,
         202,
         22,
         "200202",
         {good(7002, "Пшеница фуражная", "5 класс", 430.5, 250)},
         "элеватор продавца"},
        {103,
         201,
         21,
         "200101",
         {good(7003, "Рожь продовольственная", "2 класс", 390.0, 200)},
         "склад продавца"},
        {104,
         203,
         23,
         "200303",
         {good(7004, "Ячмень пивоваренный", "1 класс", 610.0, 150, 1.0)},
         "станция отправления",
         true,
         true},
        {105,
         202,
         22,
         "200202",
         {good(7051, "Пшеница продовольственная", "3 класс", 515.0, 100),
          good(7052, "Рожь продовольственная", "2 класс", 385.0, 80)},
         "элеватор продавца"},
        {106,
         102,
         kDemoFirm,
         "100234",
         {good(7006, "Ячмень фуражный", "3 класс", 400.0, 120)},
         "склад продавца"},
        {107,
         203,
         23,
         "200303",
         {good(7007, "Овёс продовольственный", "1 класс", 350.0, 90)},
         "склад продавца"},
        {108,
         201,
         21,
         "200101",
         {good(7008, "Кукуруза на зерно", "2 класс", 480.0, 400)},
         "элеватор продавца",
         false,
         true,
         2},
        {109,
         202,
         22,
         "200202",
         {good(7009, "Тритикале", "3 класс", 370.0, 180)},
         "станция отправления",
         true},
        {110, 203, 23, "200303", {good(7010, "Гречиха", "1 класс", 900.0, 60, 1.0)}, "склад продавца"},
        {111,
         201,
         21,
         "200101",
         {good(7011, "Горох продовольственный", "1 класс", 560.0, 70)},
         "склад продавца"},
        {112,
         202,
         22,
         "200202",
         {good(7121, "Просо", "2 класс", 450.0, 50), good(7122, "Гречиха", "2 класс", 880.0, 40, 1.0),
          good(7123, "Овёс продовольственный", "2 класс", 345.0, 30)},
         "элеватор продавца"},
    };
    std::int32_t k = 0;
    for (const LotSeed &s : seeds) {
        Demand d;
        d.kind = Kind::Lot;
        // Ids derive from lot numbers: lot 101 becomes 5001 and lot 112 becomes 5012. The purchase
        // session uses the same formula, so its lot 201 becomes 5101 without a clash.
        d.id = 5000 + (s.numLot - 100);
        // A single lot shares the id of its only good. A combined lot needs one of its own, a
        // round number just below its goods: lot 105 gets 7050, while its goods are 7051 and 7052.
        d.idGood = s.goods.size() > 1 ? 7000 + (s.numLot - 100) * 10 : s.goods.front().id;
        d.lotId = d.id;
        d.numLot = s.numLot;
        d.combined = s.goods.size() > 1;
        d.trader = s.trader;
        d.firm = s.firm;
        d.client = QString::fromLatin1(s.client);
        d.branch = s.firm * 10 + 1;
        d.goods = s.goods;
        d.deliveryCondition = QString::fromUtf8(s.condition);
        d.deliveryPeriod = QStringLiteral("в течение 30 дней с даты заключения договора");
        d.paymentTerms = QStringLiteral("предоплата 100 % в течение 5 банковских дней");
        d.addInformation = QStringLiteral("отгрузка автотранспортом покупателя");
        d.location = QStringLiteral("Минская обл.");
        d.analogues = s.analogues;
        d.destinations = s.destinations;
        d.fund = s.fund;
        // Times are counted in days, hence the factor kSecond. Each lot is 20 seconds older than
        // the one before: lot 101 is posted at start, lot 112 is 11 * 20 = 220 seconds older.
        d.datePost = start - double(20 * k++) * kSecond;
        if (s.numLot == 108) {
            for (Good &g : d.goods) {
                // Stations and codes are parallel lists separated by ";", so both strings must
                // keep the same order and number of entries.
                g.destination = QStringLiteral("ст. Брест-Северный;ст. Барановичи");
                g.destinationCode = QStringLiteral("130007;134002");
            }
        }
        m_demands[d.id] = d;
    }

    // Stores a buyer's demand made from the lot, with every good raised by the same amount. The
    // lot must already be in the map, as the result of lot() is dereferenced unchecked. Bid 6001
    // on lot 103 offers 390 + 5 = 395 and gets good id 8001.
    const auto bid = [&](std::int32_t id, std::int32_t lotNum, std::int32_t trader, std::int32_t firm,
                         const char *client, double raise) {
        const Demand &l = *lot(lotNum);
        Demand b = l;
        b.kind = Kind::Bid;
        b.id = id;
        b.idGood = id + 2000;
        b.lotId = l.id;
        b.trader = trader;
        b.firm = firm;
        b.client = QString::fromLatin1(client);
        b.branch = firm * 10 + 1;
        for (Good &g : b.goods)
            g.price += raise;
        m_demands[b.id] = b;
    };
    // The demo trader leads lot 103 and was outbid on lot 107; firm 31 and 32 buy as well.
    bid(6001, 103, kDemoTrader, kDemoFirm, "100234", 5.0);
    // These two bids give lot 107 its contest: 350 + 2 = 352 from the demo trader against 350 + 4
    // = 354 from firm 31.
    bid(6002, 107, kDemoTrader, kDemoFirm, "100234", 2.0);
    bid(6003, 107, 301, 31, "300101", 4.0);
    bid(6004, 101, 302, 32, "300202", 10.0);

    // Unlike a bid, a counter demand sets an absolute price and may rename the goods and change
    // their country. The volume stays that of the lot, so 9001 offers 150 at 598 against the lot's
    // 610.
    const auto counter = [&](std::int32_t id, std::int32_t lotNum, std::int32_t trader, std::int32_t firm,
                             const char *name, const char *countryCode, const char *countryName, double price,
                             const char *status) {
        const Demand &l = *lot(lotNum);
        Demand c = l;
        c.kind = Kind::Counter;
        c.id = id;
        c.idGood = id + 500;
        c.lotId = l.id;
        c.trader = trader;
        c.firm = firm;
        c.client = QStringLiteral("300101");
        for (Good &g : c.goods) {
            g.name = QString::fromUtf8(name);
            g.countryCode = QString::fromLatin1(countryCode);
            g.countryName = QString::fromUtf8(countryName);
            g.price = price;
        }
        c.deliveryCondition = QStringLiteral("склад покупателя");
        c.status = QString::fromUtf8(status);
        m_demands[c.id] = c;
    };
    counter(9001, 104, 301, 31, "Ячмень пивоваренный озимый", "643", "Россия", 598.0, "Не рассмотрена");
    counter(9002, 104, kDemoTrader, kDemoFirm, "Ячмень пивоваренный", "112", "Беларусь", 605.0, "Допущена");
    counter(9003, 109, 302, 32, "Тритикале озимое", "398", "Казахстан", 362.0, "Не рассмотрена");

    // The pair is trader and lot id, not lot number: 5002 is lot 102.
    m_observed.insert({kDemoTrader, 5002});
    seedPurchaseSession(start);
}

// Adds the purchase lots and their queues to whatever the map already holds; start must be the
// moment used for the grain lots. Each lot here has exactly one good, so combined keeps its
// default of false.
void DemandsWorld::seedPurchaseSession(double start)
{
    // The purchase session: the lots are buyers' demands. The demo trader buys lots 201 and 202
    // (his own demands to correct in the correction period) and sellers answer them with counter
    // demands on other terms, on lot 201 with analogue goods that he admits or rejects.
    const struct
    {
        std::int32_t numLot = 0, trader = 0, firm = 0;
        const char *client = nullptr;
        DemandsWorld::Good good;
        bool analogues = false;
    } lots[] = {
        {201, kDemoTrader, kDemoFirm, "100234", good(7301, "Кукуруза на зерно", "3 класс", 470.0, 500), true},
        {202, kDemoTrader, kDemoFirm, "100234", good(7302, "Кукуруза на зерно", "2 класс", 480.0, 200),
         false},
        {203, 301, 31, "300101", good(7303, "Кукуруза кормовая", "4 класс", 440.0, 300), true},
    };
    // The count starts again, so lot 201 is as fresh as lot 101.
    std::int32_t k = 0;
    for (const auto &l : lots) {
        Demand d;
        d.kind = Kind::Lot;
        d.session = kSessionType4;
        d.id = 5000 + (l.numLot - 100);
        d.idGood = l.good.id;
        d.lotId = d.id;
        d.numLot = l.numLot;
        d.trader = l.trader;
        d.firm = l.firm;
        d.client = QString::fromLatin1(l.client);
        d.branch = l.firm * 10 + 1;
        d.goods = {l.good};
        d.deliveryCondition = QStringLiteral("склад покупателя");
        d.deliveryPeriod = QStringLiteral("в течение 20 дней с даты заключения договора");
        d.paymentTerms = QStringLiteral("оплата в течение 10 банковских дней после поставки");
        d.addInformation = QStringLiteral("Код ТНВЭД: 1005900000. Упаковка: насыпью");
        d.location = QStringLiteral("Гродненская обл.");
        d.analogues = l.analogues;
        d.fund = 2;
        d.datePost = start - double(20 * k++) * kSecond;
        m_demands[d.id] = d;
    }

    const auto counter = [&](std::int32_t id, std::int32_t lotNum, std::int32_t trader, std::int32_t firm,
                             const char *name, const char *countryCode, const char *countryName, double price,
                             double value, const char *status) {
        // counterOn() leaves the lot's good id, goods name and delivery condition in place; the
        // lines after it replace all three before the demand is stored.
        Demand c = counterOn(*lot(lotNum), id, trader, firm, countryCode, countryName, price, value, status);
        c.idGood = id + 500;
        for (Good &g : c.goods)
            g.name = QString::fromUtf8(name);
        c.deliveryCondition = QStringLiteral("склад продавца");
        m_demands[c.id] = c;
    };
    counter(9101, 201, 201, 21, "Кукуруза на зерно (гибрид)", "643", "Россия", 455.0, 400, "Не рассмотрена");
    counter(9102, 201, 202, 22, "Кукуруза на зерно", "112", "Беларусь", 462.0, 500, "Допущена");
    counter(9103, 201, 203, 23, "Кукуруза на зерно (сорт Днепровская)", "804", "Украина", 449.5, 300,
            "Отклонена");
    counter(9104, 202, 202, 22, "Кукуруза на зерно", "112", "Беларусь", 476.0, 200, "Не рассмотрена");
}

// Clears demands and observations before seeding, since the seeders only add. Ids restart at
// 20000, above the demo's demand ids (up to 9104) and below the busy world's, which begin at
// 30001.
void DemandsWorld::reset(World world)
{
    m_demands.clear();
    m_observed.clear();
    m_nextId = 20000;
    if (world == World::Busy)
        seedBusy();
    else
        seed();
}

// Derives the busy world from the loop counter k alone, with no random numbers, so a screen test
// can work out any value from a lot number.
void DemandsWorld::seedBusy()
{
    const double now = m_now();
    static const char *const names[] = {"Пшеница продовольственная",
                                        "Пшеница фуражная",
                                        "Рожь продовольственная",
                                        "Ячмень пивоваренный",
                                        "Ячмень фуражный",
                                        "Овёс продовольственный",
                                        "Кукуруза на зерно",
                                        "Тритикале",
                                        "Гречиха",
                                        "Горох продовольственный",
                                        "Просо"};
    constexpr int kNames = int(std::size(names));
    // Shared by both sessions, with the grain session's terms as defaults; the purchase loop
    // overwrites the condition, payment terms and fund on the returned lot.
    const auto makeLot = [&](std::int32_t session, std::int32_t id, std::int32_t numLot, std::int32_t trader,
                             std::int32_t firm, std::vector<Good> goods, double age) {
        Demand d;
        d.kind = Kind::Lot;
        d.session = session;
        d.id = id;
        // Combined lots take id + 10000, so lot 312 gets 40012. That number stays free because lot
        // 301 has one good, 40011; giving lot 301 a second good would make the two meet.
        d.idGood = goods.size() > 1 ? id + 10000 : goods.front().id;
        d.lotId = id;
        d.numLot = numLot;
        d.combined = goods.size() > 1;
        d.trader = trader;
        d.firm = firm;
        d.client = QString::number(trader == kDemoTrader ? 100234 : 200000 + firm * 100 + 1);
        d.branch = firm * 10 + 1;
        // The move comes last because the good id and the combined flag above are read from goods,
        // which must not be relied on afterwards.
        d.goods = std::move(goods);
        d.deliveryCondition = QStringLiteral("склад продавца");
        d.deliveryPeriod = QStringLiteral("в течение 30 дней с даты заключения договора");
        d.paymentTerms = QStringLiteral("предоплата 100 % в течение 5 банковских дней");
        d.addInformation = QStringLiteral("Код ТНВЭД: 1001990000. Упаковка: насыпью");
        d.location = QStringLiteral("Минская обл.");
        // Every lot counts down: its last demand came `age` seconds ago.
        d.datePost = now - age * kSecond;
        return d;
    };
    // Stores a counter demand on l and appends a suffix to the lot's own goods names, so an empty
    // suffix offers the same good. Its good id is id + 5000, for example 37001 for 32001.
    const auto makeCounter = [&](const Demand &l, std::int32_t id, std::int32_t trader, std::int32_t firm,
                                 const QString &suffix, const char *countryCode, const char *countryName,
                                 double price, double value, const char *status) {
        Demand c = counterOn(l, id, trader, firm, countryCode, countryName, price, value, status);
        c.idGood = id + 5000;
        for (Good &g : c.goods)
            g.name += suffix;
        c.deliveryCondition = QStringLiteral("склад покупателя");
        m_demands[c.id] = c;
    };

    // The grain session: lots 301 to 360; the first of every three belongs to another firm.
    for (std::int32_t k = 1; k <= 60; ++k) {
        const bool own = k % 3 != 1;
        // For other firms k % 3 is 1, so the traders rotate through 202, 203 and 204: k = 1, 4, 7
        // give firms 22, 23, 24, and k = 10 starts again at 22.
        const std::int32_t trader = own ? kDemoTrader : 201 + k % 3 + (k / 3) % 3;
        const std::int32_t firm = own ? kDemoFirm : trader - 180;
        std::vector<Good> goods;
        // Every sixth lot is combined, and every twelfth has three goods instead of two: lot 306
        // has two, lot 312 has three.
        const int count = k % 6 == 0 ? (k % 12 == 0 ? 3 : 2) : 1;
        for (int j = 0; j < count; ++j) {
            // Steps of 4 through 11 names never repeat a name within a lot of up to three goods.
            // Lot 312 takes indexes 1, 5 and 9.
            const int n = (k + 4 * j) % kNames;
            // The remainders keep prices from 350 to 649 and volumes from 50 to 449. For k = 12
            // the first good costs 350 + 84 = 434 with a volume of 50 + 156 = 206.
            goods.push_back(good(40000 + k * 10 + j + 1, names[n], j % 2 ? "2 класс" : "3 класс",
                                 350.0 + (k * 7 + j * 31) % 300, 50.0 + (k * 13 + j * 17) % 400,
                                 k % 4 ? 0.5 : 1.0));
        }
        Demand l = makeLot(kSession, 30000 + k, 300 + k, trader, firm, std::move(goods), double(k));
        m_demands[l.id] = l;
        // Another buyer bids on every lot.
        Demand b = l;
        b.kind = Kind::Bid;
        b.id = 31000 + k;
        b.idGood = 51000 + k;
        // Trader, firm and client must change together: odd k gives 302, 32 and 300202, even k
        // gives 301, 31 and 300101, the same pairings as in the demo world.
        b.trader = 301 + k % 2;
        b.firm = 31 + k % 2;
        b.client = QString::number(300101 + 101 * (k % 2));
        b.branch = b.firm * 10 + 1;
        // The raise runs from 1 to 4, so it is above the lot's price and a whole multiple of its
        // step, be that 0.5 or 1.0.
        for (Good &g : b.goods)
            g.price += 1.0 + k % 4;
        m_demands[b.id] = b;
    }
    // Queues of counter demands on two lots of other firms.
    makeCounter(*find(30007), 32001, 301, 31, QStringLiteral(" озимый"), "643", "Россия", 598.0, 150,
                "Не рассмотрена");
    makeCounter(*find(30007), 32002, 302, 32, QString(), "112", "Беларусь", 612.5, 120, "Не рассмотрена");
    makeCounter(*find(30007), 32003, 303, 33, QStringLiteral(" яровой"), "398", "Казахстан", 587.0, 95,
                "Не рассмотрена");
    makeCounter(*find(30010), 32004, 302, 32, QString(), "112", "Беларусь", 401.0, 210, "Не рассмотрена");

    // The purchase session: lots 401 to 445, buyers' demands; every fourth belongs to another firm.
    for (std::int32_t k = 1; k <= 45; ++k) {
        const bool own = k % 4 != 0;
        // The other firm's lots fall on multiples of 4, where k % 2 is 0, so they all belong to
        // trader 301 of firm 31.
        const std::int32_t trader = own ? kDemoTrader : 301 + k % 2;
        const std::int32_t firm = own ? kDemoFirm : trader - 270;
        const int n = (k * 3) % kNames;
        Demand l = makeLot(kSessionType4, 33000 + k, 400 + k, trader, firm,
                           {good(43000 + k * 10 + 1, names[n], "3 класс", 420.0 + (k * 11) % 200,
                                 100.0 + (k * 19) % 500, 1.0)},
                           double(k));
        l.deliveryCondition = QStringLiteral("склад покупателя");
        l.paymentTerms = QStringLiteral("оплата в течение 10 банковских дней после поставки");
        l.fund = 2;
        // Of the first six lots, 404 is not the demo trader's, which leaves 401, 402, 403, 405 and
        // 406 marked for analogues. The queues below must stay on lots from this set.
        l.analogues = own && k <= 6;
        m_demands[l.id] = l;
    }
    for (std::int32_t k : {2, 3, 5}) {
        // The reference stays valid while makeCounter() inserts, because std::map does not move
        // its elements.
        const Demand &l = *find(33000 + k);
        const double price = l.goods.front().price;
        const double value = l.goods.front().value;
        // Each queue gets one demand in each of the three states, priced below the lot. Lot 402
        // asks for 138 at 442, so the first offer is 88 at 427. Lot volumes start at 100, so
        // taking off 50 cannot reach zero.
        makeCounter(l, 34000 + k * 10 + 1, 201, 21, QStringLiteral(" (гибрид)"), "643", "Россия", price - 15,
                    value - 50, "Не рассмотрена");
        makeCounter(l, 34000 + k * 10 + 2, 202, 22, QString(), "112", "Беларусь", price - 8, value,
                    "Допущена");
        makeCounter(l, 34000 + k * 10 + 3, 203, 23, QStringLiteral(" (сорт Днепровская)"), "804", "Украина",
                    price - 20.5, value - 20, "Отклонена");
    }
}

} // namespace sim
