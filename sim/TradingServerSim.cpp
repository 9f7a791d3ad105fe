/*
 * Answers the trading server's SOAP calls from state held in memory: a repeating cycle of periods,
 * a list of sessions, dictionary tables, and separate worlds for terms, demands, deposits,
 * messages and deals. The constructor seeds this state with demo data and then registers the
 * handlers. They read the state at the time of the call, so what a setter changes under locked()
 * shows in the next answer. No timer steps the cycle: the current period is worked out from the
 * clock and the cycle's start whenever it is asked for.
 */
#include "sim/TradingServerSim.h"

#include "platform/sys/DayCount.h"
#include "sim/SimTables.h"
#include "sim/TraderHeader.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Joins the fields of one row with tabs. Nothing is escaped, so a field must hold no tab or line
// feed of its own, or the columns after it shift.
QString row(std::initializer_list<QString> fields)
{
    return QStringList(fields).join(u'\t');
}

// Tables by operation name, rows parted by line feeds and fields by tabs. Besides seeding
// m_tables, the keys decide in install() which operations get a dictionary handler, so a new
// dictionary needs an entry here.
const std::map<QString, QString> &demoTables()
{
    static const std::map<QString, QString> t{
        {QStringLiteral("GetBuyerClients"),
         QStringLiteral("100234\tООО «Агро-Запад»\n100567\tОАО «Нива-Агро»\n100981\tКФХ «Колос»")},
        {QStringLiteral("GetBranchesList"), QStringLiteral("100234\t1\tФилиал в г. Бресте\n100234\t2\tФилиал "
                                                           "в г. Пинске\n100567\t3\tГоловное предприятие")},
        {QStringLiteral("GetIncotermDelivery"), QStringLiteral("FCA\t1\nCPT\t2\nEXW\t3")},
        {QStringLiteral("GetFunds"), QStringLiteral("1\tСобственные средства\n2\tКредитные средства")},
        {QStringLiteral("GetNDS"), QStringLiteral("1\t0\tБез НДС\n2\t10\t10%\n3\t20\t20%")},
        {QStringLiteral("GetStepPrice"), QStringLiteral("0,5\n1\n5\n10")},
        {QStringLiteral("GetLocationList"), QStringLiteral("1\tМинск\n2\tБрест\n3\tГомель\n4\tГродно")},
        {QStringLiteral("GetVolumes"), QStringLiteral("1\tВесь объём\n2\tКаждая партия")},
        // Code, name, 1 when the moment takes a term in bank days (0: a date).
        {QStringLiteral("GetPaymentMoments"),
         QStringLiteral("1\tс даты заключения договора\t1\n2\tс даты поставки\t1\n3\tне позднее\t0")},
        // Id, name, volume, share kind (1 all prepaid, 2 part, 3 none), prepayment moment, deferred moment.
        {QStringLiteral("GetPaymentConditions"), QStringLiteral("1\tПредоплата\t1\t1\t1\t\n"
                                                                "2\tПредоплата к дате\t1\t1\t3\t\n"
                                                                "3\tЧастичная предоплата\t1\t2\t1\t2\n"
                                                                "4\tЧастичная предоплата\t1\t2\t1\t3\n"
                                                                "5\tЧастичная предоплата к дате\t1\t2\t3\t2\n"
                                                                "6\tОтсрочка платежа\t1\t3\t\t2\n"
                                                                "7\tОтсрочка платежа к дате\t1\t3\t\t3\n"
                                                                "8\tПредоплата\t2\t1\t1\t\n"
                                                                "9\tЧастичная предоплата\t2\t2\t1\t2\n"
                                                                "10\tОтсрочка платежа\t2\t3\t\t2")},
        // Code, name, 1 when the start of delivery is a date to be entered.
        {QStringLiteral("GetDelivMethod"),
         QStringLiteral("1\tс даты заключения договора\t0\n2\tс даты оплаты\t0\n3\tс даты\t1")},
        // Method, term code, name, 1 when the end of delivery is a date to be entered.
        {QStringLiteral("GetTerm"),
         QStringLiteral("1\t1\tв течение 10 дней\t0\n1\t2\tв течение 30 дней\t0\n2\t3\tв течение 30 дней\t0\n"
                        "3\t4\tпо дату\t1\n3\t5\tв течение 60 дней\t0")},
        {QStringLiteral("GetCurrencyListFiltr"),
         QStringLiteral("000\t\t2\t0\n933\tbyn\t2\t1\n643\trub\t2\t0\n840\tusd\t2\t0\n978\teur\t2\t0")},
        {QStringLiteral("GetCountry"), QStringLiteral("112\tБеларусь\n643\tРоссия\n398\tКазахстан")},
    };
    return t;
}

} // namespace

// Static because the constructor passes the result to the base class, before the members of this
// class exist.
soap::Part TradingServerSim::traderHeaderPart()
{
    return {QStringLiteral("TTraderHeader"), TTraderHeader::soapBinding().type(), {}};
}

// The cycle's start is read from exchangeNow() directly, so a clock set later does not move it.
// The handlers go in last, when the tables and worlds they capture through `this` are built.
TradingServerSim::TradingServerSim()
    : SoapService(PolevodService(), QStringLiteral("/soap/IPolevod"), traderHeaderPart()),
      m_now(&exchangeNow), m_cycle(demoCycle()), m_cycleStart(exchangeNow()), m_sessions(demoSessions()),
      m_tables(demoTables())
{
    install();
}

// The cycle keeps its start, so a clock on another time base usually needs setCycle() as well. A
// clock that lies before the start gives the first period of the cycle.
void TradingServerSim::setClock(std::function<double()> now)
{
    locked([&] { m_now = std::move(now); });
}

void TradingServerSim::setCycle(std::vector<SimPeriod> periods, double startsAt)
{
    // Periods and start change under one lock, so that no locked reader pairs the new periods with
    // the old start.
    locked([&] {
        m_cycle = std::move(periods);
        m_cycleStart = startsAt;
    });
}

// Rotates the cycle so that the first period of the type leads and the others follow in their old
// cyclic order. With the demo cycle, type 3 turns the types 1, 2, 2, 3, 4, 5 into 3, 4, 5, 1, 2,
// 2. The new length stays in the cycle, so it applies in later rounds too.
bool TradingServerSim::startAtPeriod(std::int32_t type, int seconds)
{
    return locked([&] {
        const auto first =
            std::find_if(m_cycle.begin(), m_cycle.end(), [&](const SimPeriod &p) { return p.type == type; });
        // An unknown type leaves cycle and start as they were.
        if (first == m_cycle.end())
            return false;
        std::rotate(m_cycle.begin(), first, m_cycle.end());
        m_cycle.front().seconds = seconds;
        m_cycleStart = m_now();
        return true;
    });
}

void TradingServerSim::setSessions(std::vector<SimSession> sessions)
{
    locked([&] { m_sessions = std::move(sessions); });
}

void TradingServerSim::setTraderDirection(std::int32_t naprav)
{
    locked([&] { m_naprav = naprav; });
}

// Handlers for dictionaries are registered once, for the keys of demoTables(). A table under
// another name is stored, but gains no handler from this call.
void TradingServerSim::setTable(const QString &operation, const QString &table)
{
    locked([&] { m_tables[operation] = table; });
}

std::vector<SimSession> TradingServerSim::demoSessions()
{
    // The day is taken at UTC + 2 h, like exchange time, so at 22:30 UTC the sessions already
    // carry the next day's date.
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(2 * 3600).date();
    const QString day = today.toString(QStringLiteral("dd.MM.yyyy"));
    std::vector<SimSession> s(4);
    // The values are positional and follow the member order of SimSession, so a member moved or
    // inserted there means changing all four sessions here.
    s[0] = {8812,
            3,
            day,
            42,
            0,
            1,
            0,
            1,
            QStringLiteral("Зерновые: пшеница, рожь, ячмень"),
            15,
            QString(),
            day + QStringLiteral(" 10:00:00"),
            day + QStringLiteral(" 18:00:00"),
            QStringLiteral("Торги"),
            0,
            1,
            QStringLiteral("0,5"),
            0,
            0};
    // A session still ahead: dated tomorrow, with no traders counted and no end of stage.
    s[1] = {8813,
            3,
            today.addDays(1).toString(QStringLiteral("dd.MM.yyyy")),
            0,
            0,
            1,
            4,
            0,
            QStringLiteral("Масличные культуры"),
            14,
            QString(),
            today.addDays(1).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 10:00:00"),
            QString(),
            QStringLiteral("Сформирована"),
            4,
            0,
            QStringLiteral("1"),
            0,
            0};
    s[2] = {8790,
            3,
            today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")),
            37,
            0,
            1,
            0,
            1,
            QStringLiteral("Зернобобовые"),
            20,
            QString(),
            today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 10:00:00"),
            QString(),
            QStringLiteral("Завершена"),
            0,
            0,
            QStringLiteral("0,5"),
            0,
            0};
    // A second session for today, so that the list shows two with the same stage name but
    // different session types, 0 and 4.
    s[3] = {8815,
            3,
            day,
            12,
            0,
            1,
            4,
            1,
            QStringLiteral("Продажа кукурузы (обратные торги)"),
            24,
            QString(),
            day + QStringLiteral(" 11:00:00"),
            day + QStringLiteral(" 17:00:00"),
            QStringLiteral("Торги"),
            4,
            1,
            QStringLiteral("1"),
            0,
            0};
    return s;
}

// One round lasts 60 + 90 + 20 + 60 + 90 + 60 = 380 seconds. Type 2 occurs twice in a row, with
// state 3 and then state 2, and periodAt() reports a pause only for state 2.
std::vector<SimPeriod> TradingServerSim::demoCycle()
{
    return {
        {1, 3, 60, QStringLiteral("Предторговый период")},
        {2, 3, 90, QStringLiteral("Закрытый период торгов")},
        {2, 2, 20, QStringLiteral("Закрытый период торгов")},
        {3, 3, 60, QStringLiteral("Период корректировки заявок")},
        {4, 3, 90, QStringLiteral("Период торгов и подведения итогов")},
        {5, 3, 60, QStringLiteral("Адресные заявки")},
    };
}

// Takes whole rounds off the elapsed time, then walks the periods with the rest. With the demo
// cycle, 400 s after the start is round 1 with 20 s left over: the first period again, with 40 s
// remaining and the ID 1000 + 1 * 6 + 0 = 1006.
TPeriodData TradingServerSim::periodAt(double now) const
{
    TPeriodData p;
    p.per_Cur_Time = now;
    // Without periods only the current time is filled in; the other fields keep their defaults.
    if (m_cycle.empty())
        return p;
    int total = 0;
    for (const SimPeriod &s : m_cycle)
        total += s.seconds;
    // Guards the division by the round's length below.
    if (total <= 0)
        return p;
    // Times are day counts, hence the factor 86400 to get seconds. A time before the start counts
    // as the first moment of round 0.
    const double elapsed = std::max(0.0, (now - m_cycleStart) * 86400.0);
    const auto round = static_cast<qint64>(elapsed / total);
    double offset = elapsed - double(round) * total;
    double begin = m_cycleStart + double(round) * total / 86400.0;
    size_t k = 0;
    // An offset equal to a period's length belongs to the next one: at 60 s the second demo period
    // begins. The last period is taken without a comparison, so a rounding error at the end of a
    // round cannot carry k past the vector.
    for (; k + 1 < m_cycle.size() && offset >= m_cycle[k].seconds; ++k) {
        offset -= m_cycle[k].seconds;
        begin += m_cycle[k].seconds / 86400.0;
    }
    const SimPeriod &s = m_cycle[k];
    // Counts on through the rounds, so a period that comes round again gets a new ID: the sixth of
    // round 0 is 1005, the first of round 1 is 1006.
    p.per_ID_Period = std::int32_t(1000 + round * std::int64_t(m_cycle.size()) + std::int64_t(k));
    p.per_ID_Type_Period = s.type;
    p.per_ID_State = s.state;
    p.per_Time_Begin = begin;
    p.per_Time_Length = s.seconds / 86400.0;
    p.per_Time_Remaind = std::max(0.0, begin + p.per_Time_Length - now);
    p.per_Time_Pause = s.state == 2 ? begin : 0.0;
    p.per_Time_Period = p.per_Time_Length;
    p.per_Trade_Time = begin;
    p.per_Sound_Time_Begin = 300.0 / 86400.0;
    p.per_Name_Type_Period = s.name;
    // Holds for direct callers only; the GetPeriodState handler replaces it with the deposit
    // world's value for the caller's session.
    p.per_NCD_Sign = 1;
    p.per_Price_Step = 0.5;
    p.per_Number_Trading_Period = 1;
    return p;
}

// An unknown ID gives a record with its defaults. The loop runs on after a match, so of sessions
// with the same ID the last one wins.
TSessionData TradingServerSim::sessionData(std::int32_t id) const
{
    TSessionData d;
    for (const SimSession &s : m_sessions) {
        if (s.id != id)
            continue;
        d.s_ID_Stage_Session = s.stage;
        d.s_ID_Type_Market = s.typeMarket;
        d.s_Stop = s.stop;
        d.s_ID_Session_Type = s.sessionType;
        d.s_Complete = s.complete;
        d.s_NameSession = s.name;
        d.s_Date_Reg = zd::dayCountFromDate(QDate::fromString(s.dateReg, QStringLiteral("dd.MM.yyyy")));
        d.s_IsAddressDeals = s.addressDeals;
        d.s_IsCpNoOrg = s.cpNoOrganizer;
        d.s_Price_Step = QString(s.priceStep).replace(u',', u'.').toDouble();
    }
    return d;
}

// Each row has 20 columns, told apart by position alone. The 17th has no counterpart in SimSession
// and stays empty, but it must remain so that the price step stays the 18th.
QString TradingServerSim::sessionsTable() const
{
    QStringList rows;
    for (const SimSession &s : m_sessions) {
        rows << row({QString::number(s.id),
                     QString::number(s.section),
                     s.dateReg,
                     QString::number(s.countTraders),
                     QString::number(s.stop),
                     QString::number(s.typeMarket),
                     QString::number(s.sessionType),
                     QString::number(s.complete),
                     s.name,
                     QString::number(s.stage),
                     s.bagsGroupBy,
                     s.timeBegin,
                     s.dateEndStage,
                     s.stageName,
                     QString::number(s.typeSession),
                     QString::number(s.groupAnalogues),
                     QString(),
                     s.priceStep,
                     QString::number(s.addressDeals),
                     QString::number(s.cpNoOrganizer)});
    }
    return rows.join(u'\n');
}

void TradingServerSim::install()
{
    on(QStringLiteral("Get_Sessions"),
       [this](Call &c) { c.setString(QStringLiteral("Ses_Response"), sessionsTable()); });
    // Sends the caller's own header back with just the direction replaced. A call without a header
    // gets one that is zero apart from the direction.
    on(QStringLiteral("GetSalerBuyerState"), [this](Call &c) {
        TTraderHeader h = traderHeaderOf(c);
        h.ID_Naprav = m_naprav;
        c.answerHeaders.push_back({QStringLiteral("TTraderHeader"), TTraderHeader::soapBinding().type(),
                                   TTraderHeader::soapBinding().toValue(h)});
    });
    on(QStringLiteral("GetPeriodState"), [this](Call &c) {
        TPeriodData p = periodAt(m_now());
        p.per_NCD_Sign = m_deposits.control(traderHeaderOf(c).Session_ID);
        c.out(QStringLiteral("PeriodData")) = TPeriodData::soapBinding().toValue(p);
    });
    // The session is taken from the trader header and not from a parameter, so a call without a
    // header asks for session 0.
    on(QStringLiteral("GetSessionState"), [this](Call &c) {
        c.out(QStringLiteral("SessionData")) =
            TSessionData::soapBinding().toValue(sessionData(traderHeaderOf(c).Session_ID));
    });
    m_termsTexts.install(*this);
    m_demandsWorld.install(*this);
    m_deposits.install(*this);
    m_messages.install(*this);
    for (const auto &[op, table] : demoTables()) {
        // A copy for the handler to capture by value, since it outlives this loop. The keys come
        // from demoTables(), but the text is looked up in m_tables at each call, which is how
        // setTable() takes effect.
        const QString name = op;
        on(name, [this, name](Call &c) { c.setString(QStringLiteral("Response"), m_tables[name]); });
    }
    // After the other worlds: the deals world hands on the goods of goods that are not a deal's.
    m_dealsWorld.install(*this);
}

// The base class destructor runs only after the members of this class are destroyed, too late to
// end calls that still use them.
TradingServerSim::~TradingServerSim()
{
    stop(); // before the members the handlers use go
}

} // namespace sim
