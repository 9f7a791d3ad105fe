#include "components/PathLoaderCommon.h"

#include "components/PathLoaderIntf.h"
#include "platform/soap/TextTable.h"
#include "platform/sys/Exception.h"
#include "platform/sys/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

namespace {

// Settings files of browsers and desktops are small; anything bigger is not one of them.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

bool readText(const QString &path, QString &text)
{
    QFile f(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || f.size() > kMaxFileBytes || !f.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(f.readAll());
    return true;
}

// A browser's or the desktop's ini file, read only: a file that is missing, unreadable or far
// too big for a settings file reads as empty.
class IniFile
{
public:
    explicit IniFile(const QString &path)
    {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || info.size() > kMaxFileBytes)
            return;
        try {
            m_ini.emplace(path);
        } catch (const zd::Exception &) {
        }
    }

    bool exists() const { return m_ini.has_value(); }
    QString readString(const QString &section, const QString &key) const
    {
        return m_ini ? m_ini->readString(section, key, QString()) : QString();
    }
    int readInteger(const QString &section, const QString &key, int def) const
    {
        return m_ini ? m_ini->readInteger(section, key, def) : def;
    }

private:
    std::optional<zd::IniFile> m_ini;
};

// The folders of the XDG base-directory rules, with the environment's overrides.
class Places
{
public:
    explicit Places(const TBrowserEnvironment &env) : m_env(env) {}

    QString var(const QString &name) const { return m_env.vars.value(name); }
    // A system path under the root.
    QString sys(const QString &path) const { return m_env.root + path; }
    QString home() const
    {
        const QString h = var(QStringLiteral("HOME"));
        return QDir::isAbsolutePath(h) ? QDir::cleanPath(h) : QString();
    }
    // A file under the home folder; empty when there is no home.
    QString inHome(const QString &relative) const
    {
        const QString h = home();
        return h.isEmpty() ? QString() : h + u'/' + relative;
    }
    QString configHome() const { return userDir(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")); }
    QString dataHome() const { return userDir(QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")); }
    QStringList configDirs() const { return systemDirs(QStringLiteral("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")}); }
    QStringList dataDirs() const
    {
        return systemDirs(QStringLiteral("XDG_DATA_DIRS"), {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    }
    QStringList desktops() const
    {
        QStringList out;
        for (const QString &d : var(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts))
            out.append(d.trimmed().toLower());
        return out;
    }
    QString run(const QString &program, const QStringList &args) const
    {
        return m_env.runTool ? m_env.runTool(program, args) : QString();
    }

    // A program named by a desktop entry: an absolute path under the root, a bare name looked
    // up in PATH. `onDisk` is where it is (root included), `named` the path without the root.
    bool findProgram(const QString &program, QString &named, QString &onDisk) const
    {
        named = program;
        onDisk.clear();
        if (program.contains(u'/')) {
            if (QDir::isAbsolutePath(program) && QFileInfo(sys(program)).isFile())
                onDisk = sys(program);
        } else {
            QString path = var(QStringLiteral("PATH"));
            if (path.isEmpty())
                path = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
            for (const QString &dir : path.split(u':', Qt::SkipEmptyParts)) {
                if (QDir::isAbsolutePath(dir) && QFileInfo(sys(dir) + u'/' + program).isFile()) {
                    onDisk = sys(dir) + u'/' + program;
                    break;
                }
            }
        }
        if (onDisk.isEmpty())
            return false;
        // Launchers are often links into the browser's own folder, where its files lie.
        const QString canonical = QFileInfo(onDisk).canonicalFilePath();
        if (!canonical.isEmpty())
            onDisk = canonical;
        const QString root = m_env.root.isEmpty() ? QString() : QFileInfo(m_env.root).canonicalFilePath();
        named = root.isEmpty() ? onDisk : (onDisk.startsWith(root + u'/') ? onDisk.mid(root.size()) : onDisk);
        return true;
    }

private:
    QString userDir(const QString &name, const QString &fallback) const
    {
        const QString v = var(name);
        if (QDir::isAbsolutePath(v))
            return v;
        return inHome(fallback);
    }
    QStringList systemDirs(const QString &name, const QStringList &fallback) const
    {
        QStringList out;
        for (const QString &d : var(name).split(u':', Qt::SkipEmptyParts)) {
            if (QDir::isAbsolutePath(d))
                out.append(d);
        }
        if (out.isEmpty()) {
            for (const QString &d : fallback)
                out.append(sys(d));
        }
        return out;
    }

    const TBrowserEnvironment &m_env;
};

// "scheme://user:password@host:port/path" or KDE's "scheme://host port" -> "host:port".
QString hostAndPort(QString value)
{
    value = value.trimmed();
    const qsizetype scheme = value.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        value = value.mid(scheme + 3);
    const qsizetype slash = value.indexOf(u'/');
    if (slash >= 0)
        value = value.left(slash);
    const qsizetype at = value.lastIndexOf(u'@');
    if (at >= 0)
        value = value.mid(at + 1);
    const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() == 2 && !parts[0].contains(u':'))
        return parts[0] + u':' + parts[1];
    return parts.isEmpty() ? QString() : parts[0];
}

QString environmentProxy(const Places &p)
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
        const QString v = hostAndPort(p.var(QString::fromLatin1(name)));
        if (!v.isEmpty())
            return v;
    }
    return {};
}

QString kdeProxy(const Places &p)
{
    const QString dir = p.configHome();
    if (dir.isEmpty())
        return {};
    const IniFile ini(dir + QStringLiteral("/kioslaverc"));
    const QString section = QStringLiteral("Proxy Settings");
    if (ini.readInteger(section, QStringLiteral("ProxyType"), 0) != 1) // 1: manual
        return {};
    QString v = hostAndPort(ini.readString(section, QStringLiteral("httpProxy")));
    if (v.isEmpty())
        v = hostAndPort(ini.readString(section, QStringLiteral("httpsProxy")));
    return v;
}

QString unquoteGVariant(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.front() == u'\'' && v.back() == u'\'')
        v = v.mid(1, v.size() - 2);
    return v;
}

QString gnomeProxy(const Places &p)
{
    const QString tool = QStringLiteral("gsettings");
    const QString mode = unquoteGVariant(p.run(tool, {QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy"),
                                                      QStringLiteral("mode")}));
    if (mode != QLatin1String("manual"))
        return {};
    for (const char *schema : {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https"}) {
        const QString s = QString::fromLatin1(schema);
        const QString host = unquoteGVariant(p.run(tool, {QStringLiteral("get"), s, QStringLiteral("host")}));
        if (host.isEmpty())
            continue;
        std::int32_t port = 0;
        soap::TextTable::parseInt(p.run(tool, {QStringLiteral("get"), s, QStringLiteral("port")}).trimmed(), port);
        return port > 0 ? host + u':' + QString::number(port) : host;
    }
    return {};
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
        for (const QString &d : desktops)
            lists.append(dir + u'/' + d + QStringLiteral("-mimeapps.list"));
        lists.append(dir + QStringLiteral("/mimeapps.list"));
    };
    addDir(p.configHome());
    for (const QString &d : p.configDirs())
        addDir(d);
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
        for (const QString &raw : value.split(u';', Qt::SkipEmptyParts)) {
            const QString id = raw.trimmed();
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
    const QString program = execProgram(desktop.readString(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
    if (program.isEmpty())
        return b;
    p.findProgram(program, b.named, b.onDisk);
    return b;
}

// The text after `key` up to the first ");" after it (or the end), without double quotes,
// trimmed; empty when the key is absent.
QString prefValue(const QString &text, const QString &key)
{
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

TBrowserEnvironment TBrowserEnvironment::current()
{
    TBrowserEnvironment env;
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    for (const QString &key : sys.keys())
        env.vars.insert(key, sys.value(key));
    env.runTool = [](const QString &program, const QStringList &arguments) -> QString {
        QProcess process;
        process.start(program, arguments, QIODevice::ReadOnly);
        if (!process.waitForStarted(1000))
            return {};
        if (!process.waitForFinished(2000)) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    return env;
}

QString GetDefaultBrowserPath(const TBrowserEnvironment &env)
{
    return defaultBrowser(Places(env)).named;
}

int GetDefaultBrowserKind(const TBrowserEnvironment &env)
{
    const QString path = GetDefaultBrowserPath(env).toLower();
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
    case bkFirefox: return GetFirefoxProxyServer(env);
    case bkOpera: return GetOperaProxyServer(env);
    default: return GetSystemProxyServer(env);
    }
}

QString GetSystemProxyServer(const TBrowserEnvironment &env)
{
    // The environment first: it is what our own HTTP transport uses when no proxy is set.
    const Places p(env);
    QString proxy = environmentProxy(p);
    if (!proxy.isEmpty())
        return proxy;
    const QStringList desktops = p.desktops();
    if (desktops.contains(QLatin1String("kde")))
        return kdeProxy(p);
    for (const char *d : {"gnome", "unity", "cinnamon", "budgie", "pantheon"}) {
        if (desktops.contains(QLatin1String(d)))
            return gnomeProxy(p);
    }
    return {};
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
    if (profiles.readInteger(QStringLiteral("Profile0"), QStringLiteral("IsRelative"), 0) > 0)
        profile = folder + profile;
    QString text;
    if (!readText(profile + QStringLiteral("/prefs.js"), text))
        return {};
    const QStringList lines = TextToLines(text);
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
    const QString host = prefValue(joined, QStringLiteral("user_pref(\"network.proxy.http\","));
    const QString port = prefValue(joined, QStringLiteral("user_pref(\"network.proxy.http_port\","));
    return port.isEmpty() ? host : host + u':' + port;
}
