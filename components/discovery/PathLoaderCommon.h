#pragma once

#include "platform/sys/SystemProxy.h"

#include <QString>

// What the discovery dialog proposes as a proxy: the system proxy, the default browser and its
// kind, and the proxy that Firefox or Opera is set to. Everything here only reads.
//
// Linux places of the sources:
// - system proxy: the environment (http_proxy, https_proxy and their upper-case forms), then
//   the desktop's own setting: KDE's kioslaverc, or GNOME's org.gnome.system.proxy through
//   gsettings (its store is a binary database, so the tool is asked);
// - default browser: the x-scheme-handler/http (else text/html) entry of mimeapps.list, the
//   desktop entry it names and the program of that entry's Exec line;
// - Firefox: ~/.mozilla/firefox/profiles.ini and the profile's prefs.js;
// - Opera: ~/.opera/operaprefs.ini, then beside the default browser's program.

// Where the functions look. Tests point it at fixture folders.
using TBrowserEnvironment = zd::DesktopEnvironment;

// Browser kinds; the numbers are also the Tags of the dialog's proxy-import menu items.
enum TBrowserKind
{
    bkIE = 0, // the system proxy's item
    bkFirefox = 1,
    bkOpera = 2,
    bkChrome = 3,
    bkSafari = 4,
    bkOther = 5,
};

// The program of the default browser (the path of its executable as the desktop entry names
// it, resolved through PATH when bare); empty when none is set.
QString GetDefaultBrowserPath(const TBrowserEnvironment &env = TBrowserEnvironment::current());
// The default browser's kind: the first of "iexplore", "firefox", "opera", "chrome", "safari"
// that its lower-cased program path contains, else bkOther.
int GetDefaultBrowserKind(const TBrowserEnvironment &env = TBrowserEnvironment::current());
// The default browser's proxy: Firefox's or Opera's for those kinds, else the system proxy.
QString GetBrowserProxyServer(const TBrowserEnvironment &env = TBrowserEnvironment::current());
// The system proxy as host, ":" and port; empty when none is set.
QString GetSystemProxyServer(const TBrowserEnvironment &env = TBrowserEnvironment::current());
// Opera's HTTP proxy ("HTTP server" of section "Proxy" when "Use HTTP" is above 0).
QString GetOperaProxyServer(const TBrowserEnvironment &env = TBrowserEnvironment::current());
// Firefox's HTTP proxy of the first profile, as host or host, ":" and port, when its proxy
// type is manual.
QString GetFirefoxProxyServer(const TBrowserEnvironment &env = TBrowserEnvironment::current());
