#pragma once

#include "client/polevod/PolevodClasses.h"

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class SoapService;
class Call;

// The demo world of concluded deals on the trading server: the deals of the grain session in two
// currencies and two units, some of them the demo trader's purchases, one a combined lot of two
// goods, one bought for state funds and one with a changed (analogue) good. It answers the deals
// list with its units, count and totals (in the deal's own currency or converted to another), the
// card of a deal with the goods of its lot, and the three queries of the per-deal report.
//
// The request type is the screen's filter plus ten times its analogue filter: 0 every deal, 1 the
// trader's own (bought or sold), 2 those bought for state funds, 4 his own for state funds; an
// analogue filter of 2 keeps only deals with a changed good. Totals in "000" are summed in BYN.
//
// All of it runs under the simulator's lock (handlers do; tests use SoapService::locked).
class DealsWorld
{
public:
    struct Good
    {
        std::int32_t id = 0;
        QString name, kind, grade, packing, sort, description, tnved;
        double startPrice = 0;
        double price = 0; // per unit, without VAT
        double value = 0;
    };

    struct Party
    {
        std::int32_t trader = 0;
        QString regNumber, information;
        QString clientRegNumber, clientInformation; // empty or the party's own: trades for itself
        QString subdivision;
        QString traderName, traderRegNumber;
    };

    struct Deal
    {
        std::int32_t id = 0;
        std::int32_t numDeal = 0;
        std::int32_t numLot = 0;
        std::int32_t idGood = 0; // the lot's good, for the goods query
        QString regNumber;
        Party buyer, seller;
        QString currency = QStringLiteral("BYN");
        QString unitCode = QStringLiteral("168");
        QString unitName = QStringLiteral("т");
        std::vector<Good> goods; // one, or several for a combined lot
        bool combined = false;
        std::int32_t act = 3;
        QString vat = QStringLiteral("20"); // a rate, or a text such as "Без НДС"
        QString standart, location, deliveryCondition, incoterm, deliveryPeriod, paymentTerms, addInformation;
        QString fund = QStringLiteral("Собственные средства");
        bool stateFunds = false;
        bool changedGood = false; // bought as an analogue
        double priceStep = 0.5;
    };

    // The session the deals belong to, and the demo trader (login "demo").
    static constexpr std::int32_t kSession = 8812;
    static constexpr std::int32_t kDemoTrader = 101;

    DealsWorld();

    // Registers the world's operations; the goods query of a good that is not a deal's goes on to
    // the handler installed before.
    void install(SoapService &service);

    // The world as it stands, for tests (under the simulator's lock).
    const Deal *find(std::int32_t id) const;
    std::vector<Deal> deals() const;
    // Adds or replaces a deal; clear() leaves none.
    void put(Deal d);
    void clear() { m_deals.clear(); }

    // What a deal costs: without VAT, the VAT, with VAT (in its own currency, to the kopeck).
    static double costWithoutVat(const Deal &d);
    static double vatOf(const Deal &d);
    static double costWithVat(const Deal &d);

private:
    void seed();
    std::vector<const Deal *> listed(std::int32_t ownSign, std::int32_t trader, std::int32_t session) const;
    TDealInfo record(const Deal &d) const;

    std::map<std::int32_t, Deal> m_deals;
};

} // namespace sim
