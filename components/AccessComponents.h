#pragma once

#include "platform/soap/SoapTransport.h"

#include <QString>
#include <QStringList>

// The four access components as the start-up chain uses them: their settings, their Execute
// and their results. The real components derive from these; tests put fakes in their place.

enum TPathLoaderURLType
{
    plDefault,
    plLocal,
    plCustom
};
enum TPathLoaderLanguage
{
    plRussian,
    plEnglish
};

// Server discovery.
class TPathLoaderComponent
{
public:
    virtual ~TPathLoaderComponent() = default;

    QString Caption;
    int ConnectionDelay = 3;
    bool AllowSetProxy = true;
    QString SoftwareID;
    QString MenuID;
    TPathLoaderURLType PathLoaderURLType = plDefault;
    QStringList PathLoaderURL;
    soap::TransportSettings Transport; // the proxy server, user and password
    TPathLoaderLanguage Language = plRussian;

    // True when a connection was found and chosen: MenuCaption, BasePath and Paths are filled
    // and Transport holds the proxy the trader confirmed.
    virtual bool Execute() = 0;

    QString MenuCaption;
    QString BasePath;
    QStringList Paths; // 0 trading server, 1 update service, 2 login service, 3 notice service
    QString ErrorMessage;
};

enum TLanguage
{
    en,
    ru
};

// Version check and updater launch.
class TUpdateComponent
{
public:
    virtual ~TUpdateComponent() = default;

    QString SoftwareID;
    soap::TransportSettings Transport; // the proxy server, user and password
    QString ServerPath;
    TLanguage Language = en;

    // Refreshes the per-user copy of the updater.
    virtual bool PrepareFiles(const QString &strAppPath) = 0;
    // 0 the version is current; 1 the updater was started; 2 an error was shown or the trader
    // declined the update.
    virtual int Execute() = 0;
};

// Login.
class TClientLoginComponent
{
public:
    virtual ~TClientLoginComponent() = default;

    QString Caption;
    QString SoftwareID;
    QString LoginURL;
    soap::TransportSettings Transport; // the proxy server, user and password

    // True with the results filled; false when cancelled or failed (the component has shown why).
    virtual bool Execute() = 0;

    QString SessionKey;
    int TraderID = 0;
    int FirmID = 0;
    int Role = 0;
};

// Notice board.
class TMessageBoardComponent
{
public:
    virtual ~TMessageBoardComponent() = default;

    QString Caption = QStringLiteral("Доска объявлений");
    QString SoftwareID;
    QString URL;
    soap::TransportSettings Transport; // the proxy server, user and password

    // Shows the notices, if any, and its own failures.
    virtual bool Execute() = 0;

    QString ErrorMessage;
};
