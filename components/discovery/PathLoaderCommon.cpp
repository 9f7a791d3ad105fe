/*
 * Works out the default browser and a proxy to propose from settings files. The browser lookup
 * goes from a MIME type through the mimeapps.list files to a desktop entry, and from there to the
 * program of its Exec line. The browser's kind is judged from that path alone and decides which
 * proxy reader GetBrowserProxyServer calls. Nothing is cached here, so each call looks again, and
 * the Opera and Firefox readers answer a missing file with an empty text.
 */
#include "components/discovery/PathLoaderCommon.h"

#include "components/discovery/PathLoaderIntf.h"

#include <QFile>
#include <QFileInfo>

namespace {

using Places = zd::DesktopPlaces;
using IniFile = zd::ReadOnlyIniFile;

// False leaves `text` untouched. The size is tested before the file is opened, so an oversized one
// is never loaded, and isFile turns away folders.
bool readText(const QString &path, QString &text)
{
    QFile f(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || f.size() > zd::kMaxSettingsFileBytes ||
        !f.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(f.readAll());
    return true;
}

// The desktop entry id of the default handler of a MIME type, from the mimeapps.list files in
// the order of the XDG rules; the first listed id that is installed wins.
QString defaultHandler(const Places &p, const QString &mimeType, QString &entryFile)
{
    QStringList lists;
    const QStringList desktops = p.desktops();
    auto addDir = [&](const QString &dir) {
        if (dir.isEmpty())
            return;
        // Within one folder the desktop-specific lists come before the general one, so for a
        // desktop `kde` the file kde-mimeapps.list is asked ahead of mimeapps.list.
        for (const QString &d : desktops)
            lists.append(dir + u'/' + d + QStringLiteral("-mimeapps.list"));
        lists.append(dir + QStringLiteral("/mimeapps.list"));
    };
    addDir(p.configHome());
    for (const QString &d : p.configDirs())
        addDir(d);
    // An empty data home is passed on as an empty text, which addDir skips; otherwise the search
    // would go to "/applications" at the root.
    addDir(p.dataHome().isEmpty() ? QString() : p.dataHome() + QStringLiteral("/applications"));
    for (const QString &d : p.dataDirs())
        addDir(d + QStringLiteral("/applications"));

    QStringList appDirs;
    if (!p.dataHome().isEmpty())
        appDirs.append(p.dataHome() + QStringLiteral("/applications"));
    for (const QString &d : p.dataDirs())
        appDirs.append(d + QStringLiteral("/applications"));

    for (const QString &list : lists) {
        const IniFile ini(list);
        const QString value = ini.readString(QStringLiteral("Default Applications"), mimeType);
        // A list may name several ids: with "a.desktop;b.desktop" and only the second installed,
        // b.desktop is returned. The next list counts only when no id of this one is found in the
        // application folders.
        for (const QString &raw : value.split(u';', Qt::SkipEmptyParts)) {
            const QString id = raw.trimmed();
            // An id is a plain file name; one with a slash could lead out of the application
            // folders.
            if (id.isEmpty() || id.contains(u'/'))
                continue;
            for (const QString &dir : appDirs) {
                if (QFileInfo(dir + u'/' + id).isFile()) {
                    entryFile = dir + u'/' + id;
                    return id;
                }
            }
        }
    }
    return {};
}

// The program of an Exec line: its first word, which may be double-quoted.
QString execProgram(const QString &exec)
{
    const QString e = exec.trimmed();
    // Inside quotes blanks belong to the path and a backslash takes the next character as it is:
    // "/opt/my app/run" %u gives /opt/my app/run. Without a closing quote the rest of the line is
    // taken.
    if (e.startsWith(u'"')) {
        QString out;
        for (qsizetype k = 1; k < e.size(); ++k) {
            if (e[k] == u'\\' && k + 1 < e.size()) {
                out.append(e[++k]);
            } else if (e[k] == u'"') {
                return out;
            } else {
                out.append(e[k]);
            }
        }
        return out;
    }
    // Unquoted, the arguments start at the first blank: /usr/bin/firefox %u gives
    // /usr/bin/firefox.
    const qsizetype space = e.indexOf(u' ');
    return space < 0 ? e : e.left(space);
}

struct BrowserProgram
{
    QString named;  // as the system names it
    QString onDisk; // where it lies (root included); empty when not found
};

BrowserProgram defaultBrowser(const Places &p)
{
    BrowserProgram b;
    QString entry;
    QString id = defaultHandler(p, QStringLiteral("x-scheme-handler/http"), entry);
    if (id.isEmpty())
        id = defaultHandler(p, QStringLiteral("text/html"), entry);
    if (id.isEmpty())
        return b;
    const IniFile desktop(entry);
    const QString program =
        execProgram(desktop.readString(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
    if (program.isEmpty())
        return b;
    p.findProgram(program, b.named, b.onDisk);
    return b;
}

// The text after `key` up to the first ");" after it (or the end), without double quotes,
// trimmed; empty when the key is absent.
QString prefValue(const QString &text, const QString &key)
{
    // For the line user_pref("network.proxy.http", "gate"); the key ends after the comma, so what
    // is left up to ");" is "gate" in quotes, and the result is gate.
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    const qsizetype end = text.indexOf(QLatin1String(");"), from);
    QString v = end < 0 ? text.mid(from) : text.mid(from, end - from);
    v.remove(u'"');
    return v.trimmed();
}

} // namespace

QString GetDefaultBrowserPath(const TBrowserEnvironment &env)
{
    return defaultBrowser(Places(env)).named;
}

int GetDefaultBrowserKind(const TBrowserEnvironment &env)
{
    const QString path = GetDefaultBrowserPath(env).toLower();
    // The position in this table is the returned TBrowserKind, so the order must match the enum.
    // The whole path is searched, folders included: /opt/opera/chrome counts as Opera (2), because
    // that name is tried before chrome (3).
    static const char *const names[] = {"iexplore", "firefox", "opera", "chrome", "safari"};
    for (int kind = 0; kind < 5; ++kind) {
        if (path.contains(QLatin1String(names[kind])))
            return kind;
    }
    return bkOther;
}

QString GetBrowserProxyServer(const TBrowserEnvironment &env)
{
    switch (GetDefaultBrowserKind(env)) {
    case bkFirefox:
        return GetFirefoxProxyServer(env);
    case bkOpera:
        return GetOperaProxyServer(env);
    default:
        return GetSystemProxyServer(env);
    }
}

QString GetSystemProxyServer(const TBrowserEnvironment &env)
{
    return zd::systemProxy(env);
}

QString GetOperaProxyServer(const TBrowserEnvironment &env)
{
    const Places p(env);
    QStringList candidates;
    if (!p.home().isEmpty())
        candidates.append(p.inHome(QStringLiteral(".opera/operaprefs.ini")));
    const BrowserProgram browser = defaultBrowser(p);
    if (!browser.onDisk.isEmpty()) {
        const QString dir = QFileInfo(browser.onDisk).absolutePath();
        candidates.append(dir + QStringLiteral("/operaprefs.ini"));
        candidates.append(dir + QStringLiteral("/Profile/operaprefs.ini"));
    }
    for (const QString &file : candidates) {
        const IniFile ini(file);
        // The first file that exists decides. If its proxy is switched off the answer is empty,
        // and the later candidates are not asked.
        if (!ini.exists())
            continue;
        if (ini.readInteger(QStringLiteral("Proxy"), QStringLiteral("Use HTTP"), 0) > 0)
            return ini.readString(QStringLiteral("Proxy"), QStringLiteral("HTTP server"));
        return {};
    }
    return {};
}

QString GetFirefoxProxyServer(const TBrowserEnvironment &env)
{
    const Places p(env);
    if (p.home().isEmpty())
        return {};
    const QString folder = p.inHome(QStringLiteral(".mozilla/firefox/"));
    const IniFile profiles(folder + QStringLiteral("profiles.ini"));
    if (!profiles.exists())
        return {};
    // Only the first profile is looked at.
    QString profile = profiles.readString(QStringLiteral("Profile0"), QStringLiteral("Path"));
    if (profile.isEmpty())
        return {};
    // A relative path is meant from the Firefox folder: Path=abc.default with IsRelative=1 becomes
    // that folder followed by abc.default.
    if (profiles.readInteger(QStringLiteral("Profile0"), QStringLiteral("IsRelative"), 0) > 0)
        profile = folder + profile;
    QString text;
    if (!readText(profile + QStringLiteral("/prefs.js"), text))
        return {};
    const QStringList lines = TextToLines(text);
    // Compared with whole lines, ignoring case but not spacing, so the setting counts only when
    // written just like this. Type 1 is the manual proxy setting.
    const QString manual = QStringLiteral("user_pref(\"network.proxy.type\", 1);");
    bool isManual = false;
    for (const QString &line : lines) {
        if (line.compare(manual, Qt::CaseInsensitive) == 0) {
            isManual = true;
            break;
        }
    }
    if (!isManual)
        return {};
    const QString joined = lines.join(QLatin1String("\r\n"));
    // The closing quote and comma in the key matter: without them the search for
    // network.proxy.http could stop at network.proxy.http_port.
    const QString host = prefValue(joined, QStringLiteral("user_pref(\"network.proxy.http\","));
    const QString port = prefValue(joined, QStringLiteral("user_pref(\"network.proxy.http_port\","));
    // Host gate and port 3128 give gate:3128.
    return port.isEmpty() ? host : host + u':' + port;
}
