#pragma once

#include "client/polevod/PolevodIntf.h"
#include "sim/DealsWorld.h"
#include "sim/DemandsWorld.h"
#include "sim/DepositWorld.h"
#include "sim/MessageWorld.h"
#include "sim/SoapService.h"
#include "sim/TermsTexts.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace sim {

// One row of the sessions table, in the server's column order.
struct SimSession
{
    std::int32_t id = 0;
    std::int32_t section = 0;
    QString dateReg; // "dd.MM.yyyy"
    std::int32_t countTraders = 0;
    std::int32_t stop = 0;
    std::int32_t typeMarket = 1;
    std::int32_t sessionType = 0;
    std::int32_t complete = 1;
    QString name;
    std::int32_t stage = 15;
    QString bagsGroupBy;
    QString timeBegin; // regional date-time text
    QString dateEndStage;
    QString stageName;
    std::int32_t typeSession = 0;
    std::int32_t groupAnalogues = 0;
    QString priceStep = QStringLiteral("0,5");
    std::int32_t addressDeals = 0;
    std::int32_t cpNoOrganizer = 0;
};

// One period of the demo's cycle.
struct SimPeriod
{
    std::int32_t type = 1;
    std::int32_t state = 3;
    int seconds = 60;
    QString name;
};

// The trading server as the client sees it: the start-up chain, the session list, the period
// and session state, the dictionaries. The period state follows a cycle of periods that starts
// when the simulator starts and repeats; every answer is also scriptable through SoapService.
class TradingServerSim : public SoapService
{
public:
    TradingServerSim();
    ~TradingServerSim() override;

    static soap::Part traderHeaderPart();

    // Exchange time as a day count; the default is UTC + 2 h.
    void setClock(std::function<double()> now);
    // Restarts the period cycle at the given exchange time (day count).
    void setCycle(std::vector<SimPeriod> periods, double startsAt);
    // Restarts the cycle now at its first period of type `type`, which then lasts `seconds`
    // (the demo's way into a period); false when the cycle has no such period.
    bool startAtPeriod(std::int32_t type, int seconds);
    void setSessions(std::vector<SimSession> sessions);
    // The direction the server states in its header after GetSalerBuyerState.
    void setTraderDirection(std::int32_t naprav);
    // Replaces one dictionary's text table (operation name -> table).
    void setTable(const QString &operation, const QString &table);

    static std::vector<SimSession> demoSessions();
    static std::vector<SimPeriod> demoCycle();

    // The period that the cycle is in at `now` (for tests).
    TPeriodData periodAt(double now) const;

    // The wording of payment terms and delivery periods (call it under locked()).
    const TermsTexts &termsTexts() const { return m_termsTexts; }
    // The demo world of concluded deals (read and change it under locked()).
    DealsWorld &deals() { return m_dealsWorld; }
    // The demo world of demand trading (read and change it under locked()).
    DemandsWorld &demands() { return m_demandsWorld; }
    // The deposits and the messages of the session (use them under locked()).
    DepositWorld &deposits() { return m_deposits; }
    MessageWorld &messages() { return m_messages; }

private:
    void install();
    TSessionData sessionData(std::int32_t id) const;
    QString sessionsTable() const;

    std::function<double()> m_now;
    std::vector<SimPeriod> m_cycle;
    double m_cycleStart = 0;
    std::vector<SimSession> m_sessions;
    std::int32_t m_naprav = 1;
    std::map<QString, QString> m_tables;
    TermsTexts m_termsTexts{[this](const QString &operation) { return m_tables[operation]; }};
    DealsWorld m_dealsWorld;
    DemandsWorld m_demandsWorld{[this] { return m_now(); }};
    DepositWorld m_deposits;
    MessageWorld m_messages{[this] { return m_now(); }};
};

} // namespace sim
