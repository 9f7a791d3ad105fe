/*
 * Answers GetNotices with one stored text, which starts as the demo notices and can be replaced
 * while the service runs, through locked().
 */
#include "sim/NoticeSim.h"

namespace sim {

NoticeSim::NoticeSim()
    : SoapService(ZERNOInfoService(), QStringLiteral("/soap/IZERNOInfo")), m_notices(demoNotices())
{
    on(QStringLiteral("GetNotices"), [this](Call &c) {
        // A blank identifier is refused with a false result and a reason in "Response", not with a
        // fault. Otherwise the identifier has no effect on the answer.
        if (c.inString(QStringLiteral("Request")).trimmed().isEmpty()) {
            c.result = soap::Value::ofBool(false);
            c.setString(QStringLiteral("Response"), QStringLiteral("Не задан идентификатор приложения"));
            return;
        }
        c.setString(QStringLiteral("Response"), m_notices);
    });
}

QString NoticeSim::demoNotices()
{
    return QStringLiteral(
        "Уважаемые участники торгов! Торги проводятся в демонстрационном режиме, сделки не "
        "имеют юридической силы.\n"
        "Приём заявок на продажу зерна нового урожая открыт с 10:00 до 12:00 по времени биржи.\n"
        "Задаток вносится не позднее чем за один рабочий день до начала торговой сессии.");
}

void NoticeSim::setNotices(const QString &notices)
{
    locked([&] { m_notices = notices; });
}

NoticeSim::~NoticeSim()
{
    // The base class outlives m_notices during destruction, so the stop has to happen here.
    stop(); // before the members the handlers use go
}

} // namespace sim
