#pragma once

// The ground the demands and the corrections screens' scenarios share: the two screens share
// their list, card, queue and send path, so a lot is focused, its card awaited, its price stepped
// and its card sent the same way on both; each screen names its own controls.

#include "tests/support/ScreenScenario.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

class QLabel;
class QPushButton;
class TDemandsFrame;
class TDemandsThirdPeriodFrame;

namespace zdtest {

class DemandScreenScenario : public ScreenScenario
{
protected:
    // ---- The screen's controls ----

    // The screen, and its controls by their object names.
    virtual QWidget *frame() const = 0;
    template<class T> T *control(const char *name) const { return named<T>(frame(), name); }
    QPushButton *button(const char *name) const;
    QLabel *label(const char *name) const;

    // The object names of the controls both screens have.
    struct Names
    {
        const char *list;        // the list of lots
        const char *card;        // the card of the focused lot
        const char *send;        // the card's button that sends it
        const char *lotRows;     // the goods rows of the card's lot
        const char *queue;       // the counter demands on the lot
        const char *counterCard; // the card of the one chosen in the queue
    };
    virtual Names names() const = 0;
    // Whether the card's panel is open; under `title` on a screen that titles its views.
    virtual bool cardOpen(const QString &title) const = 0;

    ui::DataGridView *list() const;
    ui::RecordGridView *card() const;
    QPushButton *send() const;
    ui::DataGridView *lotRows() const;
    ui::DataGridView *queue() const;
    ui::RecordGridView *counterCard() const;
    int rowOfLot(int numLot) const;
    QString lotAt(int row) const;
    QString focusedLot() const;

    // ---- What the simulator holds ----

    // The lot's own demand and the ids of its goods.
    std::int32_t demandOf(int numLot);
    std::vector<std::int32_t> goodsOf(int numLot);
    // The demo trader's own lots in the session.
    int ownLots(std::int32_t session);
    // New lots numbered below the grain session's first: the list puts them first, and the last
    // `count` rows of the first page move on to the next.
    void insertLotsBefore(int count);

    // ---- The trader's steps ----

    // Clicks the lot's row and lets `ticks` countdown ticks pass: the focus stays on it.
    void focusLot(int numLot, int ticks = 2);
    // The card panel is open with the card of the lot (titled `title` where the screen titles it).
    ::testing::AssertionResult cardShows(int numLot, const QString &title = {});
    // The focused lot's card in the view of `view`, its `spin` one price step up, one tick after.
    void openAndStep(int numLot, QPushButton *view, const QString &title, const QString &spin);

    // The view of `button` opened on the focused lot `numLot` (titled `title` where the screen
    // titles its views), a picture of it taken as `shotName`: the card's rows of `rows` that the
    // view shows (what the trader edits or sends) lie in the card's sight without scrolling, and
    // so do the send button, when shown, and the queue's rows, when the view shows the queue.
    void viewShowsWhatItSends(QPushButton *button, int numLot, const QString &title, const QStringList &rows,
                              const QString &shotName);

    // A price column of the card's lot rows, row by row.
    std::vector<double> lotRowPrices(const QString &caption) const;
    double priceStep() const;
    // One click on the spin of `spin` moves every lot row's `rowCaption` by one price step.
    void stepUp(const QString &spin, const QString &rowCaption);

    // What a send from the card carried, and the amount the card showed before.
    struct CardSent
    {
        SentDemand demand;
        double shown = 0;
    };
    // The card's `amount` read and the card sent: the status line says `said` with no box, one
    // request of `operation` went out, for the lot with its own goods at the amount shown.
    void sendCard(int numLot, const QString &amount, const QString &operation, const QString &said,
                  CardSent &sent);

    // A click on the queue's row: its counter demand's card shows the row's volume, and the row's
    // cost with VAT (`listed`) is the one the card totals.
    void queueRowCostIsTheCounterCards(int row, double &listed);

    // ---- The counter demands of the queue ----

    // The counter demand on the queue's row (0 when none).
    std::int32_t counterOn(int row) const;
    // The prices of that counter demand's goods as the server holds them, in the lot rows' order.
    std::vector<double> counterPricesOf(std::int32_t id);
    // Whether what the screen shows beside the queue's current row belongs to its counter demand
    // and to no other: the counter card lists the row's own cost (or nothing), and the lot rows'
    // counter prices are that counter demand's (or empty while its rows are on their way).
    ::testing::AssertionResult showsOnlyItsOwnFigures();
    // The counter demand of the queue's current row shows its own rows: its prices stand beside
    // the lot rows. A fact that only its own answer brings.
    ::testing::AssertionResult counterRowsShown(const QString &what);
    // The good whose rows the server lists for the demand `id`.
    std::int32_t goodOfDemand(std::int32_t id);
    // The last call of `operation` since the wire's mark names `name` = `value`.
    ::testing::AssertionResult asked(const QString &operation, const QString &name, std::int32_t value,
                                     const QString &what);

    // ---- Sends that fail ----

    // A send of `operation` (a correction unless named) refused with an error code while the
    // trader clicks the send button twice more: one request, one box. A refusal unlocks the card
    // at once, so clicks replayed after the request would send again.
    void refusedSendSwallowsClicks(const QString &operation = QStringLiteral("EditEngDemand"));
    // The connection-error dialog, answered "retry" with a click; its text is kept in `told`.
    void retryOnConnectionError();
    QString told;
    // The send that follows a lost answer of `operation`: the card the server holds comes before
    // the button is back, and the natural retry sends nothing.
    void lostAnswerReadsTheServerAgain(const QString &operation, const QString &success);
};

// The demands screen.
class DemandsScreenScenario : public DemandScreenScenario
{
protected:
    TDemandsFrame &screen() const;
    QWidget *frame() const override;
    Names names() const override;
    bool cardOpen(const QString &title) const override;
};

// The corrections screen.
class CorrectionsScreenScenario : public DemandScreenScenario
{
protected:
    // The purchase session, whose buyer (the server states direction 1) corrects his own lots.
    static Setup Purchase();
    // The grain session's seller.
    static Setup Grain();

    TDemandsThirdPeriodFrame &screen() const;
    QWidget *frame() const override;
    Names names() const override;
    // The screen titles none of its views.
    bool cardOpen(const QString &title) const override;

    // The queue of the focused lot, opened with its button, and `ticks` ticks after.
    void openQueue(int numLot, int rows, int ticks = 2);
    QString statusOf(int row) const;
};

} // namespace zdtest
