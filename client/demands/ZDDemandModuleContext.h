#pragma once

#include "client/core/ZDScreenContext.h"
#include "client/demands/ZDDemandShapes.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldKey.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <exception>
#include <functional>

namespace soap {
class TextTable;
}

class TAppSettings;

// A failure told to the screen.
using TCallBackErrorDemandsFrameProcedure = std::function<void(const std::exception &ErrorExc)>;
// The card's price step, VAT text and currency, as a card event carries them.
using TCardEvent = std::function<void(double AStep, const QString &AActValue, const QString &ACurrency)>;

// What happened in a demand model, told to its screen on the main thread. Each is named after
// what happened, not after what the screen does with it; an unset one is skipped.
struct TDemandEvents
{
    // A list page was taken over, or the list was emptied.
    std::function<void()> pageShown;
    // The card of the demand asked for came.
    TCardEvent cardArrived;
    // A lot row's price or volume changed the card's totals.
    TCardEvent cardChanged;
    // The queue or the rows of its counter demand came or went: what the counter card shows changed.
    std::function<void()> counterCardChanged;
    // A send locks the card (true) until what it changed shows (false).
    std::function<void(bool ALocked)> sendLocked;
    // A worker's or a request's failure.
    TCallBackErrorDemandsFrameProcedure failed;
    // A send ended without placing anything and without a failure (the trader declined the
    // server's question): no status follows it.
    std::function<void()> sendDeclined;
};

// The datasets of the global data module that the demand screens read and fill.
struct TDemandsGlobalData
{
    data::DataSet &cdsCargo;         // consignees of the shown lot
    data::DataSet &cdsGoodAnalog;    // analogue goods (demands screen)
    data::DataSet &cdsTraderClients; // the trader's clients
    // Makes cdsCargo hold the consignees of a lot's good, loading them when it holds another
    // good's (the corrections screen sends the consignees of the lot it corrects).
    std::function<void(std::int32_t IdGood)> EnsureCargoOf = {};
};

// The object names of a screen's datasets.
struct TDemandDataSetNames
{
    QString List, Card, LotRows, Currency, Queue, AlterRows, UslPostLink, IncUslPost;

    static TDemandDataSetNames For(TDemandScreen screen);
};

// What a demand model is handed by its screen and each of its parts reads: the context's settings,
// headers, session state and main client, the events for the screen, the global datasets, which
// screen it serves and its datasets' names. Held by the model; its parts hold a reference.
struct TDemandModuleContext
{
    // `AContext`: the screen's context (settings, trader header, period record, main client and
    // header sender; held, not owned); `AGlobal`: the global data module's datasets.
    TDemandModuleContext(const TScreenContext &AContext, TDemandsGlobalData AGlobal, TDemandEvents AEvents,
                         TDemandScreen AScreen);
    TDemandModuleContext(const TDemandModuleContext &) = delete;
    TDemandModuleContext &operator=(const TDemandModuleContext &) = delete;

    TAppSettings &FOwnAppSettings;
    const TTraderHeader &FOwnSOAPHeader;
    const TPeriodData *FOwnPeriodData;
    TSessionState &FSessionState;
    soap::SoapClient &FOWNHTTPRIO;
    TCallBackSendSOAPHeader FCallBackSendSOAPHeader;
    TDemandEvents FEvents;
    TDemandsGlobalData FGlobal;
    // The main-thread request step on the main client: the header, the call, CheckError.
    TPolevodCaller FCaller;

    const TDemandScreen FScreen;
    const TDemandDataSetNames FNames;
};

// The small dataset helpers every part of a demand model uses, on the current record, by key.
namespace demand_data {

// Empties a dataset (the original "change log off, empty" of an open set).
inline void EmptyDataSet(data::DataSet &ds)
{
    ds.empty();
}
// The rows of a text table into a dataset (emptied first), then its first record.
void ReadLookup(data::DataSet &ds, const QString &table,
                const std::function<void(const soap::TextTable &, int)> &row);

inline double Float(const data::DataSet &ds, const data::FieldKey &field)
{
    return ds.field(field).asFloat();
}
inline std::int32_t Int(const data::DataSet &ds, const data::FieldKey &field)
{
    return ds.field(field).asInteger();
}
inline QString Text(const data::DataSet &ds, const data::FieldKey &field)
{
    return ds.field(field).asString();
}
inline void Set(data::DataSet &ds, const data::FieldKey &field, const QVariant &value)
{
    ds.field(field).setValue(value);
}

} // namespace demand_data
