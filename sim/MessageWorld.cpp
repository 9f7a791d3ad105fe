/*
 * Keeps a table of messages and the list of traders, and answers the messaging calls from them
 * once install() has registered its handlers. SendMessage adds to the table through post().
 * ReceiveMessage first lets deliverDue() add the participants' messages that have fallen due, then
 * filters the table with receive(). There is no timer, so polling is what makes those messages
 * appear. The class has no lock of its own and relies on the service's, and it must outlive the
 * handlers, which capture its pointer.
 */
#include "sim/MessageWorld.h"

#include "platform/sys/DayCount.h"
#include "sim/SoapService.h"
#include "sim/TraderHeader.h"

#include <algorithm>

namespace sim {

namespace {

bool staff(std::int32_t role)
{
    return role == 3 || role == 4;
}

// What the participants write to the demo trader or to everybody, in turn.
struct Incoming
{
    std::int32_t from;
    bool toEverybody;
    const char16_t *text;
};

// The positive senders also appear in demoTraders(), so a reply to them passes the known() test.
// After the last entry the list starts again.
const Incoming kIncoming[] = {
    {205, false, u"Добрый день! Готовы ли вы снизить цену по лоту 14 до 412 BYN за тонну?"},
    {310, true, u"Коллеги, у кого есть пшеница 3 класса с доставкой в Гродненскую область?"},
    {-2, false, u"Напоминаем: корректировка заявок возможна только в третьем периоде."},
    {412, false, u"Подтвердите, пожалуйста, условия оплаты по встречной заявке: предоплата 50 %."},
    {-3, true, u"До окончания торгового периода осталось 10 минут."},
    {517, false, u"Спасибо, документы по сделке отправили почтой."},
};

} // namespace

MessageWorld::MessageWorld(std::function<double()> now) : m_now(std::move(now)), m_traders(demoTraders())
{
    m_templates = {QStringLiteral("Уважаемые участники торгов! Торговая сессия продлена на 15 минут."),
                   QStringLiteral("Просим проверить размер задатка до начала торгового периода."),
                   QStringLiteral("Период корректировки заявок начнётся через 5 минут."),
                   QStringLiteral("Сделки по итогам торгов будут доступны после 17:00.")};
    // The minutes are inserted without padding, so they must have two digits: arg(30) gives
    // "09:30:00", but arg(5) would give "09:5:00".
    const QString morning = QStringLiteral("09:%1:00");
    // Braced lists are evaluated from left to right, so these messages get the IDs 5001 to 5005 in
    // order and the next one is 5006.
    m_messages = {
        {m_nextId++, -3, -1, morning.arg(30),
         QStringLiteral("Торговая сессия открыта. Желаем успешных торгов!")},
        {m_nextId++, -2, kDemoTrader, morning.arg(41),
         QStringLiteral("Ваша заявка на участие в торгах зарегистрирована, задаток внесён в полном объёме.")},
        {m_nextId++, 205, kDemoTrader, morning.arg(47),
         QStringLiteral(
             "Здравствуйте! Интересует ваш ячмень по лоту 7. Возможна ли поставка автотранспортом?")},
        {m_nextId++, kDemoTrader, 205, morning.arg(52),
         QStringLiteral("Да, поставка автотранспортом возможна в течение 10 дней после оплаты.")},
        {m_nextId++, 310, -1, morning.arg(58),
         QStringLiteral("Продаём рожь продовольственную, 600 т, склад в г. Лида.")},
    };
}

void MessageWorld::setClock(std::function<double()> now)
{
    m_now = std::move(now);
    // The planned time belongs to the old clock. Kept with a new clock, it could hold back
    // messages for a long time or release several at once, so the next poll plans afresh.
    m_nextIncoming = 0;
}

void MessageWorld::setIncomingEvery(int seconds)
{
    m_incomingEvery = seconds;
    // Drops the time planned with the old interval. The new one counts from the next poll.
    m_nextIncoming = 0;
}

void MessageWorld::setTraders(std::vector<SimTrader> traders)
{
    m_traders = std::move(traders);
}

void MessageWorld::setMessages(std::vector<SimMessage> messages)
{
    m_messages = std::move(messages);
    // The next ID only moves up. From 5006, a table holding ID 7000 moves it to 7001, while one
    // holding only ID 12 leaves it at 5006. Messages posted later thus get IDs above those in the
    // table.
    for (const SimMessage &m : m_messages)
        m_nextId = std::max(m_nextId, m.id + 1);
}

std::int32_t MessageWorld::post(std::int32_t from, std::int32_t to, const QString &text)
{
    // The recipient is not checked here, as SendMessage does that before it calls. Direct callers
    // can store a message to an unknown trader.
    const QString time = zd::timeOfDayCount(m_now()).toString(QStringLiteral("hh:mm:ss"));
    m_messages.push_back({m_nextId, from, to, time, text});
    return m_nextId++;
}

bool MessageWorld::known(std::int32_t trader) const
{
    return std::any_of(m_traders.begin(), m_traders.end(),
                       [&](const SimTrader &t) { return t.id == trader; });
}

void MessageWorld::deliverDue()
{
    if (m_incomingEvery <= 0)
        return;
    const double now = m_now();
    const double step = m_incomingEvery * zd::kOneSecond;
    // The first poll only plans. With 45 seconds, nothing arrives at that poll; a poll 100 seconds
    // later delivers two messages, due at 45 and 90, and leaves the next due at 135.
    if (m_nextIncoming == 0)
        m_nextIncoming = now + step;
    // After a long quiet spell only the last few arrive.
    for (int burst = 0; now >= m_nextIncoming; m_nextIncoming += step) {
        // A fourth overdue message is dropped along with the rest of the backlog, and planning
        // restarts one interval from now. The break skips the loop's own increment, so the new
        // time stands.
        if (burst++ == 3) {
            m_nextIncoming = now + step;
            break;
        }
        const Incoming &in = kIncoming[size_t(m_incomingCount++) % std::size(kIncoming)];
        // post() reads the clock itself, so messages delivered in one burst carry the time of the
        // poll, not the times they were due.
        post(in.from, in.toEverybody ? -1 : kDemoTrader, QString::fromUtf16(in.text));
    }
}

QString MessageWorld::receive(std::int32_t trader, std::int32_t role, std::int32_t after) const
{
    QStringList rows;
    for (const SimMessage &m : m_messages) {
        // The caller passes the last ID it has seen; 0 yields the whole readable table when IDs
        // are positive.
        if (m.id <= after)
            continue;
        // A message to the broker (-2) is therefore visible to its sender and the staff, but not
        // to other traders.
        if (!staff(role) && m.to != trader && m.to != -1 && m.from != trader)
            continue;
        rows << QStringList{QString::number(m.id), QString::number(m.from), QString::number(m.to), m.time,
                            m.text}
                    .join(u'\t');
    }
    return rows.join(u'\n');
}

void MessageWorld::install(SoapService &service)
{
    service.on(QStringLiteral("GetAllTraders"), [this](Call &c) {
        // A table set by setTradersTable() wins over the trader list. It changes this answer only,
        // as known() still consults m_traders.
        QString table = m_tradersTable;
        if (table.isEmpty()) {
            QStringList rows;
            for (const SimTrader &t : m_traders)
                rows << QString::number(t.id) + u'\t' + t.name + u'\t' + t.firm;
            table = rows.join(u'\n');
        }
        c.setString(QStringLiteral("Response"), table);
    });
    service.on(QStringLiteral("ReceiveMessage"), [this](Call &c) {
        // Must come before receive(), so that a message falling due now is in this answer and not
        // the next one.
        deliverDue();
        const TTraderHeader h = traderHeaderOf(c);
        c.setString(QStringLiteral("Response"),
                    receive(h.ID_Trader, h.Role, c.inInt(QStringLiteral("MsgID"))));
    });
    service.on(QStringLiteral("SendMessage"), [this](Call &c) {
        const std::int32_t to = c.inInt(QStringLiteral("IDTo"));
        // Everybody and the broker are accepted besides listed traders. The system (-3) can send
        // but cannot be written to. A refusal stores nothing and uses up no ID.
        if (to != -1 && to != -2 && !known(to)) {
            c.setError(kUnknownRecipientCode, QStringLiteral("Получатель сообщения не найден"));
            c.result = soap::Value::ofBool(false);
            return;
        }
        // The sender is taken from the call's trader header, not from a parameter of the message.
        c.setInt(QStringLiteral("IDMsg"),
                 post(traderHeaderOf(c).ID_Trader, to, c.inString(QStringLiteral("MsgText"))));
    });
    service.on(QStringLiteral("GetMessageTempl"),
               [this](Call &c) { c.setString(QStringLiteral("Response"), m_templates.join(u'\n')); });
}

std::vector<SimTrader> MessageWorld::demoTraders()
{
    return {
        {kDemoTrader, QStringLiteral("Иванов Иван Иванович"), QStringLiteral("ООО «Демо-Агро»")},
        {102, QStringLiteral("Петрова Анна Сергеевна"), QStringLiteral("ООО «Демо-Агро»")},
        {205, QStringLiteral("Сидоренко Павел Николаевич"),
         QStringLiteral("ОАО «Гродненский комбинат хлебопродуктов»")},
        {206, QStringLiteral("Жук Ольга Владимировна"),
         QStringLiteral("ОАО «Гродненский комбинат хлебопродуктов»")},
        {310, QStringLiteral("Коваленко Дмитрий Александрович"), QStringLiteral("ООО «Полесье-Зерно»")},
        {412, QStringLiteral("Романович Елена Викторовна"), QStringLiteral("ЗАО «Белагроторг»")},
        {413, QStringLiteral("Лукашевич Сергей Петрович"), QStringLiteral("ЗАО «Белагроторг»")},
        {517, QStringLiteral("Новик Андрей Михайлович"), QStringLiteral("ОАО «Минский мелькомбинат»")},
        {618, QStringLiteral("Бондарь Татьяна Игоревна"),
         QStringLiteral("ООО «Брестская зерновая компания»")},
        {719, QStringLiteral("Шевчук Виктор Олегович"), QStringLiteral("ОАО «Витебскхлебпром»")},
        {820, QStringLiteral("Мельник Ирина Геннадьевна"), QStringLiteral("ООО «Нива-Агро»")},
        {900, QStringLiteral("Ковалёва Наталья Сергеевна"), QStringLiteral("Товарная биржа")},
    };
}

} // namespace sim
