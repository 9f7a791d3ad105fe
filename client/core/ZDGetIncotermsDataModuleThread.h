#pragma once

#include "platform/data/DataSet.h"

class TAppSettings;

// The reference-data worker's own datasets and their readers. The global data module's
// reference datasets have the same fields, declared by the same functions.
class TGetIncotermsDataModuleThread
{
public:
    TGetIncotermsDataModuleThread();

    static void DefineTraderClients(data::DataSet &ds);
    static void DefineClientBranches(data::DataSet &ds);
    static void DefineUslPost(data::DataSet &ds);
    static void DefineFunds(data::DataSet &ds);
    static void DefineAct(data::DataSet &ds);
    static void DefinePriceStep(data::DataSet &ds);
    static void DefineLocation(data::DataSet &ds);
    static void DefineValuta(data::DataSet &ds);
    static void DefineCountry(data::DataSet &ds);

    // Each reads a text table into its dataset (nothing for an empty text) and goes to the first
    // record.
    void GetOwnClients(const QString &text);
    void GetOwnClientBranches(const QString &text);
    void GetOwnUslPost(const QString &text);
    void GetOwnFunds(const QString &text);
    void GetAllAct(const QString &text);
    void GetAllPriceStep(const QString &text, const TAppSettings &settings);
    void GetAllLocation(const QString &text);
    void GetOwnValutaFiltr(const QString &text);
    void Getcountry(const QString &text);

    data::DataSet cdsTraderClientsThread{QStringLiteral("cdsTraderClientsThread")};
    data::DataSet cdsClientBranchesThread{QStringLiteral("cdsClientBranchesThread")};
    data::DataSet cdsUslPostThread{QStringLiteral("cdsUslPostThread")};
    data::DataSet cdsFundsThread{QStringLiteral("cdsFundsThread")};
    data::DataSet cdsActThread{QStringLiteral("cdsActThread")};
    data::DataSet cdsPriceStepThread{QStringLiteral("cdsPriceStepThread")};
    data::DataSet cdsLocationThread{QStringLiteral("cdsLocationThread")};
    data::DataSet cdsValutaThread{QStringLiteral("cdsValutaThread")};
    data::DataSet cdsCountryThread{QStringLiteral("cdsCountryThread")};
};
