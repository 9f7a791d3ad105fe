#pragma once

#include "components/discovery/PathLoaderIntf.h"
#include "sim/SoapService.h"

#include <QStringList>
#include <map>
#include <vector>

namespace sim {

// The discovery service: for an application identifier and a menu identifier it answers the
// menu of connections and each connection's base paths (trading, update, login, notice).
// By default the menu "ZERNO" offers one connection whose base paths are the ones given, so
// the demo points the client at the other local simulators.
class DiscoverySim : public SoapService
{
public:
    struct Connection
    {
        QString name;
        QStringList basePaths; // in role order: trading, update, login, notice
    };

    static const QString kDemoMenuID;         // "ZERNO"
    static const QString kDemoConnectionName; // "Демонстрационные торги"

    explicit DiscoverySim(QStringList basePaths = {});
    ~DiscoverySim() override;

    // The discovery address to configure (the service itself answers below it).
    QString address() const { return baseUrl() + QStringLiteral("/scripts/PathLoaderSrv.dll"); }

    // One connection, the demo one, with these base paths.
    void setBasePaths(const QStringList &basePaths);
    // The connections offered for a menu identifier; an empty list removes the menu.
    void setMenu(const QString &menuID, std::vector<Connection> connections);

private:
    std::map<QString, std::vector<Connection>> m_menus;
};

} // namespace sim
