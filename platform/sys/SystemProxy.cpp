#include "platform/sys/SystemProxy.h"

#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <map>
#include <memory>
#include <mutex>

namespace zd {

ReadOnlyIniFile::ReadOnlyIniFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > kMaxSettingsFileBytes)
        return;
    try {
        m_ini.emplace(path);
    } catch (const Exception &) {
    }
}

QString ReadOnlyIniFile::readString(const QString &section, const QString &key) const
{
    return m_ini ? m_ini->readString(section, key, QString()) : QString();
}

int ReadOnlyIniFile::readInteger(const QString &section, const QString &key, int def) const
{
    return m_ini ? m_ini->readInteger(section, key, def) : def;
}

QString DesktopPlaces::home() const
{
    const QString h = var(QStringLiteral("HOME"));
    return QDir::isAbsolutePath(h) ? QDir::cleanPath(h) : QString();
}

QString DesktopPlaces::inHome(const QString &relative) const
{
    const QString h = home();
    return h.isEmpty() ? QString() : h + u'/' + relative;
}

QString DesktopPlaces::configHome() const
{
    return userDir(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
}

QString DesktopPlaces::dataHome() const
{
    return userDir(QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
}

QStringList DesktopPlaces::configDirs() const
{
    return systemDirs(QStringLiteral("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")});
}

QStringList DesktopPlaces::dataDirs() const
{
    return systemDirs(QStringLiteral("XDG_DATA_DIRS"),
                      {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList DesktopPlaces::desktops() const
{
    QStringList out;
    for (const QString &d : var(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts))
        out.append(d.trimmed().toLower());
    return out;
}

QString DesktopPlaces::run(const QString &program, const QStringList &args) const
{
    return m_env.runTool ? m_env.runTool(program, args) : QString();
}

bool DesktopPlaces::findProgram(const QString &program, QString &named, QString &onDisk) const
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
    // Launchers are often links into the program's own folder, where its files lie.
    const QString canonical = QFileInfo(onDisk).canonicalFilePath();
    if (!canonical.isEmpty())
        onDisk = canonical;
    const QString root = m_env.root.isEmpty() ? QString() : QFileInfo(m_env.root).canonicalFilePath();
    named = root.isEmpty() ? onDisk : (onDisk.startsWith(root + u'/') ? onDisk.mid(root.size()) : onDisk);
    return true;
}

QString DesktopPlaces::userDir(const QString &name, const QString &fallback) const
{
    const QString v = var(name);
    if (QDir::isAbsolutePath(v))
        return v;
    return inHome(fallback);
}

QStringList DesktopPlaces::systemDirs(const QString &name, const QStringList &fallback) const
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

namespace {

QString runWithTimeOut(const QString &program, const QStringList &arguments)
{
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
}

// The proxy variable that is set, in the order the system proxy takes them.
QString environmentProxy(const DesktopPlaces &p)
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
        const QString v = p.var(QString::fromLatin1(name)).trimmed();
        if (!proxyHostAndPort(v).isEmpty())
            return v;
    }
    return {};
}

QString kdeProxy(const DesktopPlaces &p)
{
    const QString dir = p.configHome();
    if (dir.isEmpty())
        return {};
    const ReadOnlyIniFile ini(dir + QStringLiteral("/kioslaverc"));
    const QString section = QStringLiteral("Proxy Settings");
    if (ini.readInteger(section, QStringLiteral("ProxyType"), 0) != 1) // 1: manual
        return {};
    QString v = proxyHostAndPort(ini.readString(section, QStringLiteral("httpProxy")));
    if (v.isEmpty())
        v = proxyHostAndPort(ini.readString(section, QStringLiteral("httpsProxy")));
    return v;
}

QString unquoteGVariant(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.front() == u'\'' && v.back() == u'\'')
        v = v.mid(1, v.size() - 2);
    return v;
}

QString gnomeProxy(const DesktopPlaces &p)
{
    const QString tool = QStringLiteral("gsettings");
    const QString mode = unquoteGVariant(p.run(
        tool, {QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode")}));
    if (mode != QLatin1String("manual"))
        return {};
    for (const char *schema : {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https"}) {
        const QString s = QString::fromLatin1(schema);
        const QString host = unquoteGVariant(p.run(tool, {QStringLiteral("get"), s, QStringLiteral("host")}));
        if (host.isEmpty())
            continue;
        const int port =
            StrToIntDef(p.run(tool, {QStringLiteral("get"), s, QStringLiteral("port")}).trimmed(), 0);
        return port > 0 ? host + u':' + QString::number(port) : host;
    }
    return {};
}

} // namespace

DesktopEnvironment DesktopEnvironment::current()
{
    DesktopEnvironment env;
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    for (const QString &key : sys.keys())
        env.vars.insert(key, sys.value(key));
    env.runTool = [](const QString &program, const QStringList &arguments) -> QString {
        static std::mutex mutex;
        static std::map<QStringList, QString> answers;
        const QStringList key = QStringList{program} + arguments;
        std::lock_guard lock(mutex);
        const auto known = answers.find(key);
        if (known != answers.end())
            return known->second;
        return answers.emplace(key, runWithTimeOut(program, arguments)).first->second;
    };
    return env;
}

QString proxyHostAndPort(QString value)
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
    const QStringList parts = value.simplified().split(u' ', Qt::SkipEmptyParts);
    if (parts.size() == 2 && !parts[0].contains(u':'))
        return parts[0] + u':' + parts[1];
    return parts.isEmpty() ? QString() : parts[0];
}

QString systemProxyAddress(const DesktopEnvironment &env)
{
    const DesktopPlaces p(env);
    const QString proxy = environmentProxy(p);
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

QString systemProxy(const DesktopEnvironment &env)
{
    return proxyHostAndPort(systemProxyAddress(env));
}

} // namespace zd
