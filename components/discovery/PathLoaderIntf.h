#pragma once

#include "platform/soap/SoapClient.h"

#include <QString>
#include <QStringList>

// The discovery service: for an application and a menu identifier it answers the menu of
// connections and, for each, the base paths of the exchange's services.

// Namespace and SOAP action base of IPathLoaderSrv.
inline const QString kPathLoaderSrvNs = QStringLiteral("urn:uPathLoaderIntf-IPathLoaderSrv");

const soap::ServiceDesc &PathLoaderSrvService();

// The service address behind a discovery address: trimmed, + "/soap/IPathLoaderSrv".
QString PathLoaderSrvEndpoint(const QString &address);

// Typed calls over a SOAP client. Out parameters are emptied before the call, so a stale value
// is neither sent nor kept when the answer lacks it.
class IPathLoaderSrv
{
public:
    explicit IPathLoaderSrv(soap::SoapClient &client) : m_client(client) {}

    // True: Menu holds the connection names (LF-separated) and Paths one TAB-separated line of
    // base paths per connection; False: Msg holds the service's error text.
    bool GetDllPathAndMenu(const QString &SoftwareID, const QString &MenuID, QString &Menu, QString &Paths,
                           QString &Msg);

private:
    soap::SoapClient &m_client;
};

// ---------------------------------------------------------------------------------------------
// Reading the answer.

// Base paths of a connection, by role.
enum TDiscoveryPathIndex
{
    dpTrading = 0,
    dpUpdate = 1,
    dpLogin = 2,
    dpNotice = 3,
    dpCount = 4
};

// Lines of a text as a string list takes them: a line ends at CR LF, a lone CR or a lone LF, and
// a break at the very end adds no empty line. The menu and paths texts of an answer are read
// with it, so their LF-separated lines come out as sent and a CR LF counts as one break.
QStringList TextToLines(const QString &text);

// A menu text without a line that is not blank offers no connection.
bool DiscoveryMenuIsEmpty(const QString &menuText);
// What the dialog shows for an answer True whose menu is empty.
inline const QString kEmptyDiscoveryMenu =
    QStringLiteral("Некорректный ответ сервиса подключения: не предложено ни одного подключения");

// The base paths of the connection at `index` of the menu (named `menuLine` in messages): its
// line of the paths text split at TABs. An answer that has no paths line for it, or fewer than
// the four base paths on it, is malformed: throws zd::Exception with a Russian text.
QStringList DiscoveryPaths(const QString &pathText, int index, const QString &menuLine);

// The service endpoints to try, in order, for an address list (one address a line): every line
// that is not blank. A list without one throws zd::Exception ("Не задан адрес сервиса
// подключения"), so a worker never waits on an empty list.
QStringList DiscoveryEndpoints(const QString &addressText);
