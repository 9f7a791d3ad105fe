/*
 * Works out the client's paths, version and formats from the program's file path, then loads
 * proxy, discovery and location values from two ini files. The constructor first sets what needs
 * no ini file and reads the files last, so a failed read still leaves usable paths and formats.
 * Guarded carries failures of that read and of saving to the error procedure, while a direct call
 * of LoadUserSettings lets them through to its caller.
 */
#include "client/core/ZDAppSettings.h"

#include "client/misc/ZDMisc.h"
#include "platform/sys/AppPaths.h"
#include "platform/sys/Exception.h"
#include "platform/sys/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kProxy = QStringLiteral("Proxy");
const QString kPathLoader = QStringLiteral("PathLoader");

} // namespace

TAppSettings::TAppSettings(const QString &exeName, TSettingsErrorProcedure AShowError)
    : FShowError(std::move(AShowError))
{
    // For /opt/zd/desk the work folder is /opt/zd/ and the main ini file /opt/zd/desk.ini. The
    // suffix is added to the full name, so desk.exe would give desk.exe.ini.
    const QFileInfo exe(exeName);
    FWorkFolder = exe.absolutePath() + QLatin1Char('/');
    FIniFileName = exe.absoluteFilePath() + QStringLiteral(".ini");
    const QString program = exe.fileName();
    const QString userFolder = zd::userDataHome() + QStringLiteral("/ZERNO/") + program;
    QDir().mkpath(userFolder);
    FUserIniFileName = userFolder + QLatin1Char('/') + program + QStringLiteral(".ini");
    FTempFolderName = GetTempFolder();
    FIPAddress = GetLocalIPAddress();
    FVersionString = QStringLiteral(ZD_VERSION);
    FVersion = GetVersionNumber(FVersionString);
    FDataRefreshTime = 15000;

    FFormatSettings = zd::regionalFormats();
    // These separators and patterns replace the regional ones, so reading server answers with them
    // does not depend on the user's locale.
    FFormatSettings.decimalSeparator = QLatin1Char(',');
    FFormatSettings.dateSeparator = QLatin1Char('.');
    FFormatSettings.timeSeparator = QLatin1Char(':');
    FFormatSettings.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    FFormatSettings.longTimeFormat = QStringLiteral("h:mm:ss");
    FFormatSettings.shortTimeFormat = QStringLiteral("h:mm");

    // What was read before a failure stays.
    Guarded([this] { ReadIniFiles(); });
}

void TAppSettings::Guarded(const std::function<void()> &f) const
{
    try {
        f();
    } catch (const std::exception &e) {
        // Calling an empty std::function throws, so without a procedure the failure is dropped
        // here.
        if (FShowError)
            FShowError(e);
    } catch (...) {
        if (FShowError)
            FShowError(zd::Exception(QStringLiteral("Неизвестная ошибка")));
    }
}

void TAppSettings::ReadIniFiles()
{
    // Without the main file FPathAllowSetProxy keeps its initial false and the per-user file is
    // not read either. A file that merely lacks the key gives true.
    if (!QFileInfo(FIniFileName).isFile())
        return;
    const zd::IniFile ini(FIniFileName);
    FPathMenuID = ini.readString(kPathLoader, QStringLiteral("MenuID"), QString());
    FPathAllowSetProxy = ini.readBool(kPathLoader, QStringLiteral("AllowSetProxy"), true);
    FPathURLType = ini.readInteger(kPathLoader, QStringLiteral("PathLoaderURLType"), 0);
    if (FPathURLType == 2)
        FPathURL = ini.readString(kPathLoader, QStringLiteral("PathLoaderURL"), QString());
    if (FPathAllowSetProxy) {
        // While the constructor runs, this virtual call reaches TAppSettings's own version, not an
        // override in a derived class.
        LoadUserSettings();
    } else {
        FProxyServer = ini.readString(kProxy, QStringLiteral("ProxyServer"), QString());
        FProxyUser = ini.readString(kProxy, QStringLiteral("ProxyUser"), QString());
        FProxyPassword = ini.readString(kProxy, QStringLiteral("ProxyPassword"), QString());
    }
    FPlace = ini.readString(QStringLiteral("Global"), QStringLiteral("Location"), QString());
}

void TAppSettings::LoadUserSettings()
{
    if (FUserIniFileName.isEmpty())
        return;
    const zd::IniFile ini(FUserIniFileName);
    FProxyServer = ini.readString(kProxy, QStringLiteral("ProxyServer"), QString());
    FProxyUser = ini.readString(kProxy, QStringLiteral("ProxyUser"), QString());
    FProxyPassword = ini.readString(kProxy, QStringLiteral("ProxyPassword"), QString());
}

void TAppSettings::SaveUserSettings()
{
    if (FUserIniFileName.isEmpty())
        return;
    Guarded([this] {
        zd::IniFile ini(FUserIniFileName);
        ini.writeString(kProxy, QStringLiteral("ProxyServer"), FProxyServer);
        ini.writeString(kProxy, QStringLiteral("ProxyUser"), FProxyUser);
        ini.writeString(kProxy, QStringLiteral("ProxyPassword"), FProxyPassword);
    });
}
