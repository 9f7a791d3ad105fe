/*
 * Describes the discovery service's single remote call and cuts the texts around it into lists. An
 * address list becomes endpoints, a call through the SOAP client fills the menu and paths texts,
 * and a position in the menu then selects that connection's line of paths. TextToLines does the
 * splitting for addresses, menu and paths alike, so blank lines count in both answer texts and
 * positions stay aligned.
 */
#include "components/discovery/PathLoaderIntf.h"

#include "platform/sys/Exception.h"

#include <algorithm>

using soap::Type;

const soap::ServiceDesc &PathLoaderSrvService()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. GetDllPathAndMenu passes its arguments in this parameter order; change both together.
    static const soap::ServiceDesc d{kPathLoaderSrvNs,
                                     {
                                         {1,
                                          QStringLiteral("GetDllPathAndMenu"),
                                          {
                                              {QStringLiteral("SoftwareID"), Type::String(), false},
                                              {QStringLiteral("MenuID"), Type::String(), false},
                                              {QStringLiteral("Menu"), Type::String(), true},
                                              {QStringLiteral("Paths"), Type::String(), true},
                                              {QStringLiteral("Msg"), Type::String(), true},
                                          },
                                          Type::Bool()},
                                     }};
    return d;
}

QString PathLoaderSrvEndpoint(const QString &address)
{
    return address.trimmed() + QStringLiteral("/soap/IPathLoaderSrv");
}

bool IPathLoaderSrv::GetDllPathAndMenu(const QString &SoftwareID, const QString &MenuID, QString &Menu,
                                       QString &Paths, QString &Msg)
{
    Menu.clear();
    Paths.clear();
    Msg.clear();
    const soap::ServiceDesc &service = PathLoaderSrvService();
    return m_client.invoke(service, service.ops[0], {SoftwareID, MenuID, Menu, Paths, Msg}).b;
}

QStringList TextToLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype k = 0;
    while (k < n) {
        const QChar c = text[k];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, k - start));
            // Skips the LF of a CR LF pair, which would otherwise yield an extra empty line:
            // "a\r\n\r\nb" gives "a", "", "b".
            if (c == u'\r' && k + 1 < n && text[k + 1] == u'\n')
                ++k;
            start = ++k;
        } else {
            ++k;
        }
    }
    // Only unfinished text is left here: "a\n" gives one line, and an empty text gives none.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool DiscoveryMenuIsEmpty(const QString &menuText)
{
    const QStringList lines = TextToLines(menuText);
    // Also true for no lines at all, so an empty text counts as an empty menu.
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString &line) { return line.trimmed().isEmpty(); });
}

QStringList DiscoveryPaths(const QString &pathText, int index, const QString &menuLine)
{
    const QStringList lines = TextToLines(pathText);
    if (index < 0 || index >= lines.size())
        throw zd::Exception(
            QStringLiteral("Некорректный ответ сервиса подключения: нет адресов для подключения \"%1\"")
                .arg(menuLine));
    QString line = lines[index];
    // TABs become line breaks so that TextToLines can split the paths. An empty path in the middle
    // keeps its place, but a closing TAB adds none: "a\tb\tc\t" gives three paths and is rejected
    // below.
    line.replace(QLatin1Char('\t'), QLatin1String("\r\n"));
    QStringList paths = TextToLines(line);
    if (paths.size() < dpCount)
        throw zd::Exception(
            QStringLiteral("Некорректный ответ сервиса подключения: для подключения \"%1\" указаны "
                           "не все адреса служб (%2 из %3)")
                .arg(menuLine)
                .arg(paths.size())
                .arg(int(dpCount)));
    return paths;
}

QStringList DiscoveryEndpoints(const QString &addressText)
{
    QStringList endpoints;
    for (const QString &line : TextToLines(addressText)) {
        if (!line.trimmed().isEmpty())
            endpoints.append(PathLoaderSrvEndpoint(line));
    }
    if (endpoints.isEmpty())
        throw zd::Exception(QStringLiteral("Не задан адрес сервиса подключения"));
    return endpoints;
}
