/*
 * Answers one SOAP call with the connections stored for a menu identifier. The constructor fills
 * m_menus with the demo menu and registers the handler; setMenu() and setBasePaths() may replace
 * menus later, and a following call sees the change.
 */
#include "sim/DiscoverySim.h"

namespace sim {

const QString DiscoverySim::kDemoMenuID = QStringLiteral("ZERNO");
const QString DiscoverySim::kDemoConnectionName = QStringLiteral("Демонстрационные торги");

DiscoverySim::DiscoverySim(QStringList basePaths)
    : SoapService(PathLoaderSrvService(), QStringLiteral("/scripts/PathLoaderSrv.dll/soap/IPathLoaderSrv"))
{
    m_menus[kDemoMenuID] = {{kDemoConnectionName, std::move(basePaths)}};
    on(QStringLiteral("GetDllPathAndMenu"), [this](Call &c) {
        const QString software = c.inString(QStringLiteral("SoftwareID"));
        const QString menuID = c.inString(QStringLiteral("MenuID"));
        // A refusal is a false result with a text in Msg; Menu and Paths are then left unset.
        auto fail = [&c](const QString &msg) {
            c.result = soap::Value::ofBool(false);
            c.setString(QStringLiteral("Msg"), msg);
        };
        if (software.trimmed().isEmpty())
            return fail(QStringLiteral("Не задан идентификатор приложения"));
        const auto menu = m_menus.find(menuID);
        if (menu == m_menus.end())
            return fail(QStringLiteral("Меню \"%1\" не найдено").arg(menuID));
        QStringList names, paths;
        // Both lists grow in step, so line n of Menu belongs to line n of Paths. Two connections
        // give two lines in each, with tabs between the base paths of one connection.
        for (const Connection &con : menu->second) {
            names.append(con.name);
            paths.append(con.basePaths.join(u'\t'));
        }
        c.setString(QStringLiteral("Menu"), names.join(u'\n'));
        c.setString(QStringLiteral("Paths"), paths.join(u'\n'));
    });
}

void DiscoverySim::setBasePaths(const QStringList &basePaths)
{
    setMenu(kDemoMenuID, {{kDemoConnectionName, basePaths}});
}

void DiscoverySim::setMenu(const QString &menuID, std::vector<Connection> connections)
{
    // The handler reads m_menus, so changes go through locked().
    locked([&] {
        if (connections.empty())
            m_menus.erase(menuID);
        else
            m_menus[menuID] = std::move(connections);
    });
}

DiscoverySim::~DiscoverySim()
{
    stop(); // before the members the handlers use go
}

} // namespace sim
