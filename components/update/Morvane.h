#pragma once

#include "components/AccessComponents.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TDMUpdate;

// The version check of the start-up chain: keeps a per-user copy of the updater "Morvane" and,
// when the update service reports a newer version and the trader agrees, starts that copy with
// the ten values it needs and lets the client end.
class TUpdateComp : public TUpdateComponent
{
public:
    TUpdateComp();
    ~TUpdateComp() override;

    // Copies "_Morvane" from beside the client to "Morvane" in the per-user folder, made
    // executable; not at all when a marker file "<program>.loc" lies beside the client. Failures
    // are ignored. True when the copy was refreshed.
    bool PrepareFiles(const QString &strAppPath) override;
    // 0 go on; 1 the updater was started; 2 a failure was shown or the trader declined.
    // A failure to get the download address is raised to the caller.
    int Execute() override;

    // The per-user application-data folder (XDG data home).
    static QString GetUserAppDir();
    // Whether the marker "<program>.loc" lies beside the program.
    static bool IsZERNOTrader(const QString &strAppPath);
    // The folder of the per-user copy: <data home>/ZERNO/<module name>/.
    static QString UserFolder(const QString &ModuleName);

    // The ten values the updater is started with, in its order (empty values already written
    // as the one blank that the updater reads as empty).
    QStringList UpdaterArguments() const;

    // The running client: its file (the module name is its name) and its version. Filled from
    // the program and the build; tests point them elsewhere.
    QString ProgramPath;
    QString FileVersion;

private:
    QString FModuleName;
    QString FCurVersion;
    QString FActVersion;
    soap::TransportSettings FTransport; // the proxy the updater is started with
    QString FInitialDir;
    QString FDownloadURL;
    std::unique_ptr<TDMUpdate> FDMUpdate;
};
