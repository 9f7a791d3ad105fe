#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

class SoapService;

struct SimTrader
{
    std::int32_t id = 0;
    QString name;
    QString firm;
};

struct SimMessage
{
    std::int32_t id = 0;
    std::int32_t from = 0; // a trader, or -2 the broker, -3 the system
    std::int32_t to = 0;   // a trader, or -1 everybody, -2 the broker
    QString time;          // "hh:mm:ss" exchange time
    QString text;
};

// Short messages between the session's participants: GetAllTraders lists the traders,
// SendMessage stores a message from the calling trader, ReceiveMessage answers the messages
// after an ID that the caller may read (those to it, to everybody and its own; roles 3 and 4,
// the exchange's staff, read all) and GetMessageTempl gives the staff's ready-made texts. Now
// and then (every `incomingEvery` seconds of exchange time, at most three at once) another
// participant writes to the demo trader or to everybody. Every call is also scriptable through
// SoapService. Call its members under the service's lock.
class MessageWorld
{
public:
    static constexpr std::int32_t kDemoTrader = 101;
    static constexpr std::int32_t kUnknownRecipientCode = 1301;

    // `now`: exchange time as a day count.
    explicit MessageWorld(std::function<double()> now);

    void install(SoapService &service);

    void setClock(std::function<double()> now);
    // Seconds between the participants' own messages; 0 switches them off.
    void setIncomingEvery(int seconds);

    void setTraders(std::vector<SimTrader> traders);
    const std::vector<SimTrader> &traders() const { return m_traders; }
    void setTemplates(QStringList templates) { m_templates = std::move(templates); }
    // The message table as the server keeps it; tests may put any message in, also ones that
    // name an unknown trader.
    void setMessages(std::vector<SimMessage> messages);
    const std::vector<SimMessage> &messages() const { return m_messages; }
    // Stores a message at the current exchange time and returns its ID.
    std::int32_t post(std::int32_t from, std::int32_t to, const QString &text);
    // Overrides the answer of GetAllTraders (empty: built from the traders).
    void setTradersTable(const QString &table) { m_tradersTable = table; }

    // The rows of ReceiveMessage for a trader in a role.
    QString receive(std::int32_t trader, std::int32_t role, std::int32_t after) const;

    static std::vector<SimTrader> demoTraders();

private:
    void deliverDue();
    bool known(std::int32_t trader) const;

    std::function<double()> m_now;
    int m_incomingEvery = 45;
    double m_nextIncoming = 0; // 0: not yet planned
    int m_incomingCount = 0;
    std::vector<SimTrader> m_traders;
    QStringList m_templates;
    std::vector<SimMessage> m_messages;
    QString m_tradersTable;
    std::int32_t m_nextId = 5001;
};

} // namespace sim
