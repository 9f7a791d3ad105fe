#pragma once

#include "client/demands/ZDDemandCardFetch.h"
#include "client/demands/ZDDemandList.h"
#include "client/polevod/PolevodClasses.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <vector>

// What every state-changing send of a demand screen goes through: the request built from the
// shown card, the screen locked while it runs, and after it the page and the sent demand's card,
// whose arrival unlocks the screen. It takes the card it sends from the card fetch and asks the
// list for the page after a send. A send runs on the main thread.
class TDemandSendPath
{
public:
    TDemandSendPath(TDemandModuleContext &AContext, TDemandList &AList, TDemandCardFetch &ACards);
    TDemandSendPath(const TDemandSendPath &) = delete;
    TDemandSendPath &operator=(const TDemandSendPath &) = delete;

    // ---- Building a request from the card ----

    enum class TSendKind
    {
        Correction,      // the own demand
        DemandOrCounter, // a demand on a lot, a counter demand
    };
    // The direction sent with a request: by the session type, 0 outside types 0 and 4.
    std::int32_t SendDirection(TSendKind AKind) const;
    // A text on one line: every CR LF pair becomes one blank.
    static QString OneLine(const QString &AText);
    // One good per lot row, in row order, priced from `APriceField`.
    std::vector<TGoodInfo> LotGoods(const data::FieldKey &APriceField) const;
    // The consignees that are not deleted (with `ASingleTakesLotValue` a single consignee takes
    // the lot's volume).
    std::vector<TFirmCargo> Consignees(bool ASingleTakesLotValue) const;
    // The id of the card's currency; a currency the lot does not offer fails the request.
    QString CardCurrencyID() const;
    // A correction or a counter demand is not sent while the card of another demand than the one
    // shown is being fetched (the card, its goods and its consignees could belong to two lots);
    // that is reported as the request's failure, so the screen shows no success.
    void RefuseWhileAnotherCardIsFetched() const;
    // The fields of a correction or a counter demand that both read from the card alike: ids,
    // direction, lot, price step, good texts, terms on one line, currency, client and delivery
    // term. Price, volume, VAT and the rest are the caller's.
    TDemandInfo DemandFromCard(TSendKind AKind) const;
    // The good's descriptive fields (wood, marka, size, standard, unit code) from the card.
    void PutCardGoodFields(TDemandInfo &d) const;
    // Sends a correction of the own demand with the module's terms, by the lot's kind (single or
    // combined); refused while another card is being fetched. Never repeated.
    void SendCorrection(const TDemandInfo &d);
    // The consignees of the card's lot (loaded when the global set holds another lot's).
    std::vector<TFirmCargo> LotConsignees(bool ASingleTakesLotValue);

    // ---- One state-changing send: lock, request, then what the server holds ----

    // Locks the screen for a send.
    void BeginSend();
    // Marks the state-changing call itself: a failure from here on may come after the server
    // applied the request.
    void RequestGoesOut() { FRequestSent = true; }
    // The server took the request: its card (`FIdNewDemand`, else the focused row's) is fetched
    // after the next page and unlocks the screen. `AGood` stands for the waiting good when the
    // answer named none.
    void AwaitCard(std::int32_t AGood);
    // A failed send, told to the screen. Refused (nothing went out, or the server answered with
    // an error code): the card stays as the trader left it, the screen is unlocked. Any other
    // failure after the request went out (the connection, a fault) leaves the outcome unknown:
    // the screen stays locked until the page and the card of `AIdDemand` (0: the focused row's)
    // show what the server holds.
    void SendFailed(const std::exception &e, std::int32_t AIdDemand);
    // Ends every send: the page is asked for; a card fetched from now on shows the send's effect.
    void SendEnded();
    // After a list page while a send waits: the card of the sent demand under its new id (on the
    // corrections screen when the page shows it), else the focused row's; with no row the screen
    // is unlocked at once.
    void FetchSentCard();
    // On a card's arrival: whether it is the card a send waited for (then the wait ends).
    bool SentCardArrived();
    // A card dropped with none on its way after it: a send that waited for it waits no more.
    void CardNotComing();

    // The send under way (its requests and their boxes), whether its state-changing call went
    // out, and how many card requests had started when the last send ended.
    bool FSending = false;
    bool FRequestSent = false;
    std::uint64_t FCardFetchesAtSend = 0;

private:
    TDemandModuleContext &FContext;
    TDemandList &FListPart;
    TDemandCardFetch &FCards;
};
