/*
 * Keeps a list of client deposits and a per-session control flag, and answers three SOAP calls on
 * them. install() registers the handlers: one reads the list through page(), which filters, sorts
 * and cuts out a page, and two change state after checking the caller's role. The handlers and the
 * public methods work on the same m_rows and m_control with no locking here, so callers must hold
 * the service's lock. Until setRows() replaces it, the list is the fixed set that demoRows()
 * computes without randomness.
 */
#include "sim/DepositWorld.h"

#include "sim/SoapService.h"
#include "sim/TraderHeader.h"

#include <QStringList>
#include <algorithm>

namespace sim {

namespace {

// Money as the server writes it: two decimals with a decimal comma, no grouping.
QString money(qint64 cents)
{
    // The remainder is padded to two digits: 123405 gives "1234,05", where plain formatting would
    // give "1234,5". Amounts are expected to be non-negative.
    return QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

bool mayControl(std::int32_t role)
{
    return role == 3 || role == 4;
}

} // namespace

DepositWorld::DepositWorld() : m_rows(demoRows()) {}

// Looks the session up without operator[], so asking about an unknown session adds no entry.
std::int32_t DepositWorld::control(std::int32_t session) const
{
    const auto it = m_control.find(session);
    return it == m_control.end() ? 1 : it->second;
}

void DepositWorld::setControl(std::int32_t session, std::int32_t flag)
{
    m_control[session] = flag;
}

void DepositWorld::setRows(std::vector<SimDeposit> rows)
{
    m_rows = std::move(rows);
}

// Linear search, first match wins. The pointer goes into m_rows, so it dangles once setRows()
// replaces the rows.
const SimDeposit *DepositWorld::find(std::int32_t firmId, std::int32_t clientId) const
{
    for (const SimDeposit &d : m_rows) {
        if (d.firmId == firmId && d.clientId == clientId)
            return &d;
    }
    return nullptr;
}

// Filters are case-insensitive substrings, and an empty one matches all rows. Pointers are
// collected rather than rows, so sorting copies no strings and leaves m_rows in its own order.
QString DepositWorld::page(const QString &firmName, const QString &clientName, std::int32_t frame,
                           std::int32_t size) const
{
    std::vector<const SimDeposit *> matching;
    for (const SimDeposit &d : m_rows) {
        if (d.firmName.contains(firmName, Qt::CaseInsensitive) &&
            d.clientName.contains(clientName, Qt::CaseInsensitive))
            matching.push_back(&d);
    }
    // Stable, so rows with equal names keep their order in m_rows and successive pages neither
    // repeat nor skip one.
    std::stable_sort(matching.begin(), matching.end(), [](const SimDeposit *a, const SimDeposit *b) {
        const int byFirm = QString::compare(a->firmName, b->firmName, Qt::CaseInsensitive);
        return byFirm != 0 ? byFirm < 0
                           : QString::compare(a->clientName, b->clientName, Qt::CaseInsensitive) < 0;
    });
    if (size <= 0)
        return QString();
    // Frames count from 1, and anything lower is read as 1. With size 20 and 74 matches, frame 4
    // starts at index 60 and holds the last 14 rows; frame 5 starts at 80 and gives an empty text,
    // without a total. The 64-bit product keeps a large frame and size from overflowing.
    const qint64 first = qint64(std::max(frame, 1) - 1) * size;
    const QString total = QString::number(matching.size());
    QStringList rows;
    for (qint64 k = first; k < qint64(matching.size()) && k < first + size; ++k) {
        const SimDeposit &d = *matching[size_t(k)];
        rows << QStringList{d.firmName,
                            d.clientName,
                            QString::number(d.firmId),
                            QString::number(d.clientId),
                            d.currency,
                            d.fullDeposit,
                            d.freeDeposit,
                            d.lockDeposit,
                            QString::number(d.excluded),
                            total}
                    .join(u'\t');
    }
    return rows.join(u'\n');
}

// The handlers capture this, so the object must stay alive and in place for as long as the service
// may call them.
void DepositWorld::install(SoapService &service)
{
    service.on(QStringLiteral("GetFirmDepositInfo"), [this](Call &c) {
        c.setString(QStringLiteral("Response"),
                    page(c.inString(QStringLiteral("AFirmNameSh")),
                         c.inString(QStringLiteral("AClientNameSh")), c.inInt(QStringLiteral("p_Frame_Num")),
                         c.inInt(QStringLiteral("p_Size"))));
    });
    service.on(QStringLiteral("SetControlDeposit"), [this](Call &c) {
        if (!mayControl(traderHeaderOf(c).Role)) {
            c.setError(kNoRightsCode, QStringLiteral("Недостаточно прав для управления контролем задатка"));
            c.result = soap::Value::ofBool(false);
            return;
        }
        // Any non-zero value is stored as 1, so the flag is 0 or 1 when set through the service;
        // setControl() itself stores what it is given.
        setControl(c.inInt(QStringLiteral("ASessionID")),
                   c.inInt(QStringLiteral("AControlDeposit")) != 0 ? 1 : 0);
    });
    service.on(QStringLiteral("SetExcludedDepositFirm"), [this](Call &c) {
        // Rights are checked before the lookup, so a caller without them gets kNoRightsCode even
        // for a client that does not exist.
        if (!mayControl(traderHeaderOf(c).Role)) {
            c.setError(kNoRightsCode, QStringLiteral("Недостаточно прав для управления контролем задатка"));
            c.result = soap::Value::ofBool(false);
            return;
        }
        const std::int32_t firm = c.inInt(QStringLiteral("AFrimID"));
        const std::int32_t client = c.inInt(QStringLiteral("AClientID"));
        // Searches again instead of using find(), which returns a pointer to const, because the
        // row is changed below.
        auto it = std::find_if(m_rows.begin(), m_rows.end(),
                               [&](const SimDeposit &d) { return d.firmId == firm && d.clientId == client; });
        if (it == m_rows.end()) {
            c.setError(kUnknownClientCode, QStringLiteral("Клиент участника не найден"));
            c.result = soap::Value::ofBool(false);
            return;
        }
        it->excluded = c.inInt(QStringLiteral("AExcluded")) != 0 ? 1 : 0;
    });
}

std::vector<SimDeposit> DepositWorld::demoRows()
{
    struct Firm
    {
        std::int32_t id;
        const char16_t *name;
        int clients;
    };
    static const Firm firms[] = {
        {11, u"ООО «Демо-Агро»", 6},
        {12, u"ОАО «Гродненский комбинат хлебопродуктов»", 5},
        {13, u"ООО «Полесье-Зерно»", 4},
        {14, u"ЗАО «Белагроторг»", 7},
        {15, u"ОАО «Минский мелькомбинат»", 3},
        {16, u"КФХ «Колос»", 2},
        {17, u"ООО «Брестская зерновая компания»", 6},
        {18, u"ОАО «Витебскхлебпром»", 4},
        {19, u"ООО «Нива-Агро»", 5},
        {20, u"ЧТУП «Агросервис-Восток»", 3},
        {21, u"ОАО «Лидахлебопродукт»", 5},
        {22, u"ООО «Зерновой терминал Гомель»", 4},
        {23, u"СПК «Рассвет»", 3},
        {24, u"ООО «Могилёвская торговая компания „Урожай“»", 6},
        {25, u"ИП Ковальчук А. В.", 1},
        {26, u"ОАО «Слуцкий комбинат хлебопродуктов»", 10},
    };
    static const char16_t *const clients[] = {
        u"Собственные средства",
        u"ООО «Агрокомбинат Снов»",
        u"СПК «Октябрь-Гродно»",
        u"ОАО «Птицефабрика Дружба»",
        u"КСУП «Племзавод Россь»",
        u"ООО «Комбикормовый завод Жабинка»",
        u"ОАО «Бобруйский комбинат хлебопродуктов»",
        u"ЧУП «Зерноторг»",
        u"СООО «Кормовые технологии»",
        u"ООО «Элеватор Житковичи»",
        u"ОАО «Агрофирма Лучники»",
        u"КФХ «Золотой колос»",
    };
    static const char16_t *const currencies[] = {u"BYN", u"BYN", u"RUB", u"BYN", u"USD"};

    std::vector<SimDeposit> rows;
    // Runs on across firms, while k restarts for each one; the values below derive from both, so
    // each run yields the same rows.
    int n = 0;
    for (const Firm &f : firms) {
        for (int k = 0; k < f.clients; ++k, ++n) {
            SimDeposit d;
            d.firmId = f.id;
            d.firmName = QString::fromUtf16(f.name);
            // Leaves room for 100 clients per firm: firm 11 gets 1100 to 1105, firm 26 gets 2600
            // to 2609.
            d.clientId = f.id * 100 + k;
            // The first client of a firm takes entry 0, the others entries 1 to 11. As n and k
            // grow together, the index moves by 8 modulo 11, so names do not repeat within a firm
            // of up to 12 clients.
            d.clientName =
                k == 0 ? QString::fromUtf16(clients[0]) : QString::fromUtf16(clients[1 + (n * 7 + k) % 11]);
            d.currency = QString::fromUtf16(currencies[n % 5]);
            // Amounts are in cents. For n = 1 the full deposit is 500000 + 62 * 125000 + 5050 =
            // 8255050, and 31 percent of it, cut to 2559065, is locked: "82550,50", "25590,65"
            // locked and "56959,85" free. The locked share stays below 60 percent, and free is a
            // difference, so both parts add up exactly.
            const qint64 full = 500000 + qint64((n * 7919) % 97) * 125000 + (n % 3) * 5050;
            const qint64 locked = (full * ((n * 31) % 60)) / 100;
            d.fullDeposit = money(full);
            d.freeDeposit = money(full - locked);
            d.lockDeposit = money(locked);
            d.excluded = (n % 9 == 4) ? 1 : 0;
            rows.push_back(d);
        }
    }
    return rows;
}

} // namespace sim
