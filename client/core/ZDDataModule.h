#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/polevod/PolevodIntf.h"
#include "components/AccessComponents.h"
#include "platform/data/DataSet.h"
#include "platform/thread/Worker.h"

#include <QObject>
#include <memory>

class TAppSettings;
struct TReferenceData;

// The one identifier of this client, sent as its software identifier to the services.
extern const QString ApplicationID;

// The access components the start-up chain runs; the program gives the real ones, tests fakes.
struct TAccessComponents
{
    std::unique_ptr<TPathLoaderComponent> PathLoaderAgri;
    std::unique_ptr<TUpdateComponent> CUpdateComp;
    std::unique_ptr<TClientLoginComponent> ClientLoginAgri;
    std::unique_ptr<TMessageBoardComponent> MessageBoardAgri;
};

// The client's core: settings, trader header, session and period records, the main SOAP client
// of the trading server, the reference datasets and the access components. Its creation runs
// the start-up chain.
class TGlobalDataModule : public QObject
{
public:
    // `exeName`: the program file's path.
    TGlobalDataModule(const QString &exeName, TAccessComponents components);
    ~TGlobalDataModule() override;

    // The creation handler: runs the start-up chain unless the main window is not to be shown.
    void DataModuleCreate();

    void SendSOAPHeader();
    // The one request step of the main-thread calls on HTTPRIOMAIN: SendSOAPHeader, the call,
    // CheckError (Request) or the code handed back (Call); see TPolevodCaller.
    TPolevodCaller &MainCaller() { return FMainCaller; }
    // Takes the server's header from the last answer of the main client.
    bool GetSOAPHeader();
    // Logs the trader off; a failure is shown in the default error box and swallowed.
    void LogOff();
    // Loads the consignees of a lot into cdsCargo; failures reach the caller.
    bool GetCargoThird(std::int32_t IdGood, std::int32_t Id_good_alter);
    // Loads the consignees of the good `IdGood` unless cdsCargo already holds them (with the
    // trader's changes); failures reach the caller.
    void EnsureCargoOf(std::int32_t IdGood);

    std::unique_ptr<TAppSettings> FAppSettings;
    TTraderHeader FSOAPHeader;
    TSessionData FSessionData;
    TPeriodData FPeriodData;
    TSessionState FSessionState;
    soap::SoapClient HTTPRIOMAIN;
    TAccessComponents Components;

    data::DataSet cdsTraderClients{QStringLiteral("cdsTraderClients")};
    data::DataSet cdsClientBranches{QStringLiteral("cdsClientBranches")};
    data::DataSet cdsUslPost{QStringLiteral("cdsUslPost")};
    data::DataSet cdsFunds{QStringLiteral("cdsFunds")};
    data::DataSet cdsAct{QStringLiteral("cdsAct")};
    data::DataSet cdsPriceStep{QStringLiteral("cdsPriceStep")};
    data::DataSet cdsLocation{QStringLiteral("cdsLocation")};
    data::DataSet cdsValuta{QStringLiteral("cdsValuta")};
    data::DataSet cdsCountry{QStringLiteral("cdsCountry")};
    data::DataSet cdsCargo{QStringLiteral("cdsCargo")};
    std::int32_t FCargoIdGood = 0; // the good whose consignees cdsCargo holds (0: none loaded)
    data::DataSet cdsGoodAnalog{QStringLiteral("cdsGoodAnalog")};
    // The session record and the reference data as the screens' context hands them over.
    const TSharedData FSharedData{
        .FSessionData = FSessionData,
        .cdsTraderClients = cdsTraderClients,
        .cdsClientBranches = cdsClientBranches,
        .cdsUslPost = cdsUslPost,
        .cdsFunds = cdsFunds,
        .cdsAct = cdsAct,
        .cdsLocation = cdsLocation,
        .cdsValuta = cdsValuta,
        .cdsCargo = cdsCargo,
        .cdsGoodAnalog = cdsGoodAnalog,
        .GetCargoThird = [this](std::int32_t good, std::int32_t alter) { return GetCargoThird(good, alter); },
        .EnsureCargoOf = [this](std::int32_t good) { EnsureCargoOf(good); },
    };

    zd::WorkerHandle FGetIncotermsThread;

    // Steps of the chain, public for the tests that run them one by one.
    std::int32_t GetSessions(QString &ErrMsg, QString &SessionsList);
    std::int32_t CheckCurrentLog(QString &ErrMsg);
    std::int32_t ResetConnection(QString &ErrMsg);
    std::int32_t LoadSalerBuyerState(QString &ErrMsg);
    bool ConnectToSession();
    bool LoadCurrencyList();
    void ReceiveReferenceData(const TReferenceData &AData);
    void ReferenceDataError(const std::exception &ErrorExc);

private:
    // Steps 1 to 10; false when the chain stopped on the way.
    void RunChain();
    void Stop();
    void ShowChainError(const QString &text);

    QString m_exeName;
    TPolevodCaller FMainCaller{HTTPRIOMAIN, [this] { SendSOAPHeader(); }};
};
