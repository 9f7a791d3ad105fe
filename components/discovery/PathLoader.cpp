/*
 * Runs one discovery: Execute clears the previous outcome, has the connection dialog fetch a menu
 * text and a path text, settles on one menu entry and takes that entry's paths from the path text.
 * The entry's index ties the two texts together. The result fields are filled last, so leaving
 * early keeps them empty.
 */
#include "components/discovery/PathLoader.h"

#include "components/discovery/PathLoaderConnectionFm.h"
#include "components/discovery/PathLoaderIntf.h"
#include "components/discovery/PathLoaderMenuFm.h"

QStringList PathLoaderDefaultURLs()
{
    return {QStringLiteral("https://zerno.example/scripts/PathLoaderSrv.dll"),
            QStringLiteral("https://192.0.2.17/scripts/PathLoaderSrv.dll")};
}

QString PathLoaderLocalURL()
{
    return QStringLiteral("http://local.zerno.example/scripts/PathLoaderSrv.dll");
}

QString PathLoaderURLList(TPathLoaderURLType type, const QStringList &custom)
{
    QStringList lines;
    switch (type) {
    case plLocal:
        lines = QStringList{PathLoaderLocalURL()};
        break;
    case plCustom:
        lines = custom.isEmpty() ? PathLoaderDefaultURLs() : custom;
        break;
    case plDefault:
        lines = PathLoaderDefaultURLs();
        break;
    }
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

TPathLoader::TPathLoader()
{
    PathLoaderURL = PathLoaderDefaultURLs();
}

QString TPathLoader::About() const
{
    return QStringLiteral("PathLoader Client Component v2.02");
}

bool TPathLoader::Execute()
{
    Paths.clear();
    MenuCaption.clear();
    BasePath.clear();
    ErrorMessage.clear();
    int index = 0;

    const QString urlList = PathLoaderURLList(PathLoaderURLType, PathLoaderURL);
    QString menuText, pathText, errorText;
    if (!PathLoaderConnectionDialog(Caption, urlList, ConnectionDelay, AllowSetProxy, SoftwareID, MenuID,
                                    Transport, menuText, pathText, errorText)) {
        ErrorMessage = errorText;
        return false;
    }

    const QStringList menu = TextToLines(menuText);
    // With a single entry no menu is shown and the index stays 0. The range test below catches a
    // negative index from the menu dialog and also an empty menu, where 0 >= 0 holds.
    if (menu.size() > 1)
        index = PathLoaderMenuDialog(Caption, menu.join(QStringLiteral("\r\n")));
    if (index < 0 || index >= menu.size())
        return false;

    // A malformed answer fails here with a clear text instead of reading past its lines.
    const QStringList paths = DiscoveryPaths(pathText, index, menu[index]);
    // Set only after DiscoveryPaths has returned, so an exception from it leaves the cleared
    // fields as they are.
    MenuCaption = menu[index];
    Paths = paths;
    BasePath = Paths.first();
    return true;
}
