#pragma once

#include "client/polevod/PolevodClasses.h"
#include "client/polevod/PolevodIntf.h"

#include <QString>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace sim {

class SoapService;
class Call;

// The demo world of demand trading on the trading server: the lots of the grain session (sell
// demands of several firms, one of them the demo trader's own firm), the buyers' demands on them,
// the counter-demand queues with their analogue goods, the observed lots, the consignees and the
// delivery terms. Observing, placing, correcting and withdrawing demands change what the list,
// card, goods and queue operations answer afterwards.
//
// Identifiers: every demand has an id and a good id of its own (p_ID_GOOD); its goods rows carry
// the ids of the lot's goods, so a lot's rows, the rows of a demand on it and the rows of a
// counter demand match good by good. The list shows one row per lot: its id, its good id, its
// best price and the leading buyer.
//
// Rules with special answers: a demand on a lot that the trader already leads is answered with
// code 241 (a question) unless it is sent again with p_Leading 1; an operation for the wrong kind
// of lot (single or combined) is refused; a demand that does not exist is refused with a Russian
// message. Warnings (375, 385) and failures are scripted through SoapService.
//
// All of it runs under the simulator's lock (handlers do; tests use SoapService::locked).
class DemandsWorld
{
public:
    // The sessions the world trades in: the grain session (type 0) and the purchase session of
    // type 4, whose lots are buyers' demands (several of them the demo trader's own) answered by
    // sellers' counter demands, some with analogue goods.
    static constexpr std::int32_t kSession = 8812;
    static constexpr std::int32_t kSessionType4 = 8815;

    struct Good
    {
        std::int32_t id = 0; // the lot's good
        QString name, wood, marka, size, sort, standart, packet, tnved, description;
        QString countryCode = QStringLiteral("112");
        QString countryName = QStringLiteral("Беларусь");
        double startPrice = 0;
        double price = 0; // per unit, without VAT
        double step = 0;
        double value = 0;
        QString destination, destinationCode; // several separated by ";"
        QString bidDestination;
        std::int32_t bidDestinationCode = 0;
    };

    enum class Kind
    {
        Lot,     // a seller's demand: a lot of the session
        Bid,     // a buyer's demand on a lot
        Counter, // a counter demand in a lot's queue
    };

    struct Demand
    {
        Kind kind = Kind::Lot;
        std::int32_t id = 0;
        std::int32_t idGood = 0; // the demand's own good id
        std::int32_t lotId = 0;  // the lot a bid or counter demand stands against (a lot: itself)
        std::int32_t numLot = 0;
        bool combined = false;
        std::int32_t trader = 0;
        std::int32_t firm = 0;
        QString client;
        std::int32_t branch = 0;
        QString currency = QStringLiteral("BYN");
        std::int32_t act = 3;
        QString vat = QStringLiteral("20");
        std::vector<Good> goods;
        QString deliveryCondition, deliveryPeriod, paymentTerms, addInformation, location;
        QString idUslPost = QStringLiteral("1");
        std::int32_t fund = 1;
        double datePost = 0;
        std::int32_t corrected = 0;
        bool analogues = false;          // the lot has analogue goods
        bool destinations = false;       // buyers name a destination
        QString status;                  // of a counter demand
        std::int32_t leading = 0;        // p_Leading of the request that placed a bid
        std::int32_t session = kSession; // the trading session the demand belongs to
    };

    // The demo trader (login "demo") and his firm.
    static constexpr std::int32_t kDemoTrader = 101;
    static constexpr std::int32_t kDemoFirm = 11;

    explicit DemandsWorld(std::function<double()> now);

    // The demo's small world, or a busy one for screen tests: in the grain session 60 lots
    // (numbers 301 to 360), every one with a bid and a running countdown, every sixth combined
    // of several goods, two in three the demo trader's own, lots 307 and 310 with a counter-demand
    // queue; in the purchase session 45 lots (401 to 445), three in four the demo trader's own,
    // lots 402, 403 and 405 with analogue counter demands to admit or reject.
    enum class World
    {
        Demo,
        Busy,
    };
    // Starts the world afresh (under the simulator's lock).
    void reset(World world);

    // Registers the world's operations on the trading server.
    void install(SoapService &service);

    // The world as it stands, for tests (under the simulator's lock).
    const Demand *find(std::int32_t id) const;
    Demand *find(std::int32_t id);
    const Demand *lot(std::int32_t numLot) const;
    std::vector<const Demand *> lots() const;
    std::vector<const Demand *> bidsOn(std::int32_t lotId) const;
    std::vector<const Demand *> countersOn(std::int32_t lotId) const;
    bool observes(std::int32_t trader, std::int32_t lotId) const
    {
        return m_observed.count({trader, lotId}) > 0;
    }
    // Adds or replaces a demand (tests shape the world with it).
    void put(Demand d);
    void removeDemand(std::int32_t id);

private:
    void seed();
    void seedPurchaseSession(double start);
    void seedBusy();
    std::int32_t nextId() { return m_nextId++; }

    // Answers.
    void list(Call &c, int variant);
    void demandInfo(Call &c);
    void goods(Call &c);
    void queue(Call &c);
    void edit(Call &c, bool combinedOp);
    // The lot a bid or a counter demand answers, or nullptr with the error set: no such lot, the
    // operation of the other kind of lot, or goods without a price or volume.
    const Demand *lotToAnswer(Call &c, const TDemandInfo &i, bool combinedOp) const;
    // A bid or counter demand of the trader of `h` on `lot`, with the goods and terms sent.
    Demand answerTo(const Demand &lot, Kind kind, const TTraderHeader &h, const TDemandInfo &i);
    void addBid(Call &c, bool combinedOp);
    void addCounter(Call &c, bool combinedOp);
    void deleteCounter(Call &c);
    void withdraw(Call &c);
    // The caller's own demand (with `counterOnly`, only a counter demand) taken away; error 20
    // when there is none, 21 when another trader placed it.
    void removeOwn(Call &c, bool counterOnly);
    void observe(Call &c);
    void decide(Call &c, const QString &status);
    void analogues(Call &c, bool fields);
    void cargo(Call &c);

    // The lot's best price per good: the leading bid's, else the lot's own.
    const Demand &leader(const Demand &lot) const;
    const Demand *leadingBid(const Demand &lot) const;
    QString listRow(const Demand &lot, std::int32_t viewer, const QString &displayCode,
                    std::int32_t total) const;
    QString goodsRow(const Demand &d, const Good &g) const;
    TDemandInfo info(const Demand &d, std::int32_t viewer) const;

    std::function<double()> m_now;
    std::map<std::int32_t, Demand> m_demands;
    std::set<std::pair<std::int32_t, std::int32_t>> m_observed; // trader, lot
    std::int32_t m_nextId = 20000;
};

} // namespace sim
