#pragma once

#include "platform/soap/SoapTransport.h"
#include "platform/sys/Formats.h"

#include <QString>
#include <functional>

// Where the settings show a failure of reading or writing their files: the application's default
// error box in the client.
using TSettingsErrorProcedure = std::function<void(const std::exception &)>;

// What the client knows about itself and its environment: paths, version, the discovery and
// proxy settings of its two ini files, the trading server's address, the workplace location, the
// polling interval, the exchange-clock offset and the formats for reading server answers.
//
// The main ini file sits beside the program (its path with ".ini") and is only read. The
// per-user file is <XDG data home>/ZERNO/<program>/<program>.ini; its folder is created by every
// constructor. Main thread only.
class TAppSettings
{
public:
    // `exeName`: the program file's path (zd::programPath() in the client). A failure while the
    // ini files are read goes to `AShowError`; what was read before it stays.
    TAppSettings(const QString &exeName, TSettingsErrorProcedure AShowError);
    virtual ~TAppSettings() = default;
    TAppSettings(const TAppSettings &) = delete;
    TAppSettings &operator=(const TAppSettings &) = delete;

    // The proxy trio from the per-user file's [Proxy] section (empty when missing). Throws
    // zd::Exception when the file exists but cannot be read.
    virtual void LoadUserSettings();
    // Writes the proxy trio into the per-user file's [Proxy] section; a failure goes to the
    // error procedure and no further.
    virtual void SaveUserSettings();

    // The proxy trio as the one transport value that every SOAP client, dialog and the updater
    // launch take; SetTransport stores one back (after discovery).
    soap::TransportSettings Transport() const { return {FProxyServer, FProxyUser, FProxyPassword}; }
    void SetTransport(const soap::TransportSettings &t)
    {
        FProxyServer = t.proxy;
        FProxyUser = t.userName;
        FProxyPassword = t.password;
    }

    QString FWorkFolder;      // the program's folder, with a trailing "/"
    QString FIniFileName;     // the main ini file
    QString FUserIniFileName; // the per-user ini file
    QString FTempFolderName;  // with a trailing "/"
    QString FIPAddress;       // first IPv4 address of the host name; empty when none
    QString FMACAddress;      // always empty
    int FVersion = 0;         // major * 100 + minor of FVersionString
    QString FVersionString;   // the build's file version
    QString FAppCaption;      // set by the start-up chain
    QString FPlace;           // [Global] Location
    QString FServerURL;       // set after discovery
    QString FProxyServer;     // host:port; empty: the system's settings
    QString FProxyUser;
    QString FProxyPassword;          // kept and stored in plain text
    int FDataRefreshTime = 15000;    // first polling interval, ms
    double FDeltaTime = 0.0;         // server's exchange time minus ours, in days
    zd::Formats FFormatSettings;     // decimal ",", date "dd.MM.yyyy", time "h:mm:ss" / "h:mm"
    bool FPathAllowSetProxy = false; // [PathLoader] AllowSetProxy
    QString FPathMenuID;             // [PathLoader] MenuID
    QString FPathURL;                // [PathLoader] PathLoaderURL
    int FPathURLType = 0;            // [PathLoader] PathLoaderURLType

private:
    void ReadIniFiles();
    // Runs `f`; a failure goes to FShowError.
    void Guarded(const std::function<void()> &f) const;

    TSettingsErrorProcedure FShowError;
};
