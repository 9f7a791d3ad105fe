#pragma once

#include "platform/sys/IniFile.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zd {

// Where the desktop's settings are looked for. Tests point it at fixture folders.
struct DesktopEnvironment
{
    // Prefix of the system-wide folders looked at by default (/etc/xdg, /usr/share); empty for
    // the real root. Paths that come from the variables are used as they are.
    QString root;
    // The environment: HOME, XDG_*, PATH, XDG_CURRENT_DESKTOP and the proxy variables.
    QMap<QString, QString> vars;
    // Runs a program with arguments and returns its standard output (empty when it cannot run).
    std::function<QString(const QString &program, const QStringList &arguments)> runTool;

    // The process's own environment, the real root and a runner with a short time-out. A tool's
    // answer is kept for the rest of the process, so every caller sees the same desktop settings
    // and a request does not start a program each time.
    static DesktopEnvironment current();
};

// A settings file of another program, only read: a file that is missing, unreadable or far too
// big for a settings file reads as empty.
class ReadOnlyIniFile
{
public:
    explicit ReadOnlyIniFile(const QString &path);

    bool exists() const { return m_ini.has_value(); }
    QString readString(const QString &section, const QString &key) const;
    int readInteger(const QString &section, const QString &key, int def) const;

private:
    std::optional<IniFile> m_ini;
};

// Settings files of browsers and desktops are small; anything bigger is not one of them.
constexpr qint64 kMaxSettingsFileBytes = 16 * 1024 * 1024;

// The folders of the XDG base-directory rules, with the environment's overrides.
class DesktopPlaces
{
public:
    explicit DesktopPlaces(const DesktopEnvironment &env) : m_env(env) {}

    QString var(const QString &name) const { return m_env.vars.value(name); }
    // A system path under the root.
    QString sys(const QString &path) const { return m_env.root + path; }
    QString home() const;
    // A file under the home folder; empty when there is no home.
    QString inHome(const QString &relative) const;
    QString configHome() const;
    QString dataHome() const;
    QStringList configDirs() const;
    QStringList dataDirs() const;
    // XDG_CURRENT_DESKTOP's names, lower-cased.
    QStringList desktops() const;
    QString run(const QString &program, const QStringList &args) const;
    // A program named by a desktop entry: an absolute path under the root, a bare name looked
    // up in PATH. `onDisk` is where it is (root included), `named` the path without the root.
    bool findProgram(const QString &program, QString &named, QString &onDisk) const;

private:
    QString userDir(const QString &name, const QString &fallback) const;
    QStringList systemDirs(const QString &name, const QStringList &fallback) const;

    const DesktopEnvironment &m_env;
};

// "scheme://user:password@host:port/path" or KDE's "scheme://host port" -> "host:port".
QString proxyHostAndPort(QString value);

// The system proxy as the trader sees it: host, ":" and port; empty when none is set. The
// environment first (http_proxy, https_proxy and their upper-case forms), then the desktop's own
// setting: KDE's kioslaverc, or GNOME's org.gnome.system.proxy through gsettings.
QString systemProxy(const DesktopEnvironment &env);

// The same proxy as a transport takes it: the environment's value as it is set (its scheme and
// credentials kept), or the desktop's host and port; empty when none is set.
QString systemProxyAddress(const DesktopEnvironment &env);

} // namespace zd
