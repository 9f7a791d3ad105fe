// libFuzzer target for the proxy-import readers: Firefox's profiles.ini and prefs.js, Opera's
// operaprefs.ini, KDE's kioslaverc, GNOME's gsettings answers and the default browser's
// mimeapps.list and desktop entry. The input is those texts separated by NUL, each written where
// the readers look in a fixture home. Whatever the files hold, the readers end with a text, and
// a proxy comes out as "host" or "host:port" without blanks, slashes or credentials.

#include "components/discovery/PathLoaderCommon.h"
#include "fuzz/FuzzSupport.h"
#include "platform/sys/SystemProxy.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

const QString &fixture()
{
    static const QString root = [] {
        const QString dir = zdfuzz::scratchDir();
        // The browsers' programs exist, so a desktop entry can name them.
        for (const char *program : {"/root/usr/bin/firefox", "/root/usr/bin/opera", "/root/usr/bin/chrome"}) {
            const QString path = dir + QString::fromLatin1(program);
            QDir().mkpath(path.section(u'/', 0, -2));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                fuzzFail("cannot create a program");
        }
        return dir;
    }();
    return root;
}

void put(const QString &path, const QByteArray &content)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        fuzzFail("cannot write a fixture file");
}

// What a proxy host and port may look like once read.
void checkProxy(const QString &proxy)
{
    CHECK(!proxy.contains(u' ') && !proxy.contains(u'/') && !proxy.contains(u'@'));
    CHECK(zd::proxyHostAndPort(proxy) == proxy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto part = [&](qsizetype i) { return i < parts.size() ? parts[i] : QByteArray(); };

    const QString root = fixture();
    const QString home = root + QStringLiteral("/home");
    put(home + QStringLiteral("/.mozilla/firefox/profiles.ini"), part(0));
    put(home + QStringLiteral("/.mozilla/firefox/p.default/prefs.js"), part(1));
    put(home + QStringLiteral("/.opera/operaprefs.ini"), part(2));
    put(home + QStringLiteral("/.config/kioslaverc"), part(3));
    put(home + QStringLiteral("/.config/mimeapps.list"), part(4));
    put(home + QStringLiteral("/.local/share/applications/browser.desktop"), part(5));

    TBrowserEnvironment env;
    env.root = root + QStringLiteral("/root");
    env.vars[QStringLiteral("HOME")] = home;
    env.vars[QStringLiteral("PATH")] = QStringLiteral("/usr/bin");
    env.vars[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("KDE");
    // GNOME's answers, in the order its reader asks: mode, then host and port per schema.
    env.runTool = [&](const QString &, const QStringList &args) -> QString {
        const QString what = args.value(1) + u' ' + args.value(2);
        if (what == QLatin1String("org.gnome.system.proxy mode"))
            return QString::fromUtf8(part(6));
        if (what.endsWith(QLatin1String(" host")))
            return QString::fromUtf8(part(7));
        return QString::fromUtf8(part(8));
    };

    checkProxy(zd::systemProxy(env)); // KDE
    const QString firefox = GetFirefoxProxyServer(env);
    CHECK(!firefox.contains(u'"'));
    (void)GetOperaProxyServer(env);
    (void)GetDefaultBrowserPath(env);
    const int kind = GetDefaultBrowserKind(env);
    CHECK(kind >= bkIE && kind <= bkOther);
    (void)GetBrowserProxyServer(env);

    env.vars[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("GNOME");
    checkProxy(zd::systemProxy(env));
    env.vars[QStringLiteral("http_proxy")] = QString::fromUtf8(part(9));
    checkProxy(zd::systemProxy(env));
    return 0;
}
