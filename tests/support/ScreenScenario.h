#pragma once

// Scenario tests of the trading screens: the real main window, opened after the real start-up
// chain against the trading server simulator over HTTP, driven only through input events (mouse
// clicks at the on-screen rectangle of a cell or a button, keys into the focused editor), with the
// screens' own timers running between the steps. Assertions read what the trader sees and what
// went on the wire.

#include "client/app/ZDMainForm.h"
#include "client/demands/GoodsAnalog.h"
#include "client/polevod/PolevodClasses.h"
#include "sim/DemandsWorld.h"
#include "sim/SoapService.h"
#include "tests/support/ClientFixture.h"
#include "tests/support/Named.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QAbstractButton;
class QComboBox;
class QTabWidget;
class QTableView;
namespace ui {
class DataGridView;
class RecordGridRow;
class RecordGridView;
} // namespace ui

namespace zdtest {

// ---- Input: each helper fails (and does nothing) when the trader could not do it ----

// A click at the centre of a button that is on screen and enabled.
::testing::AssertionResult clickButton(QAbstractButton *button);
// A click on the tab of `page`.
::testing::AssertionResult clickTab(QTabWidget *tabs, QWidget *page);
// A click (or a double click) on the cell of a grid, scrolled into view by the wheel over the
// grid's scroll bar first when needed; `column` -1 is the first visible column.
::testing::AssertionResult clickCell(QTableView *grid, int row, int column = -1);
::testing::AssertionResult doubleClickCell(QTableView *grid, int row, int column = -1);
// A click on the button drawn in a grid cell; the column by its caption or its object name.
::testing::AssertionResult clickCellButton(ui::DataGridView *grid, int row, const QString &column);
// A click on the upper (`up`) or lower arrow of the spin in the card row captioned `caption`.
::testing::AssertionResult clickSpin(ui::RecordGridView *card, const QString &caption, bool up);
// Opens the list of the card row captioned `caption` with a click and picks `entry` (or else the
// first entry that contains it) with a click.
::testing::AssertionResult pickInList(ui::RecordGridView *card, const QString &caption, const QString &entry);
// Opens the list of a combo box with a click and picks `entry` (or else the first entry that
// contains it) with a click.
::testing::AssertionResult pickInCombo(QComboBox *combo, const QString &entry);
// A click into an edit (a line or a text box) that is on screen and enabled; it takes the focus.
::testing::AssertionResult clickInto(QWidget *edit);
// Types `text` key by key into the widget that has the keyboard focus (any script).
void typeText(const QString &text);
// One notch of the mouse wheel over the value of the card row captioned `caption`.
::testing::AssertionResult turnWheelOver(ui::RecordGridView *card, const QString &caption, bool down);
// A key press into the widget that has the keyboard focus.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click at `at` of `w` (its centre when not given) as the window system hands it to w's
// window, made when it runs: queued while the main thread is blocked, it arrives afterwards.
std::function<void()> windowClick(QWidget *w, std::optional<QPoint> at = std::nullopt);

// ---- Time: the screens' timers run meanwhile ----

// Lets `n` ticks of the one-second lot countdown pass.
void waitTicks(int n);
// Processes events until `done` holds; a failure naming `what` when it does not within `ms`.
::testing::AssertionResult waitFor(const std::function<bool()> &done, const QString &what, int ms = 10000);
// The same, failing as soon as `invariant` fails at any step: what shows for a moment is caught.
::testing::AssertionResult waitWatching(const std::function<bool()> &done,
                                        const std::function<::testing::AssertionResult()> &invariant,
                                        const QString &what, int ms = 10000);
// Processes events for `ms`, failing as soon as `invariant` fails.
::testing::AssertionResult watchFor(int ms, const std::function<::testing::AssertionResult()> &invariant);

// ---- What is shown ----

// The grid column captioned `caption`, or else named so (-1 when none).
int columnOf(const ui::DataGridView *grid, const QString &caption);
// The display text of a cell, by the column's caption.
QString cellText(const ui::DataGridView *grid, int row, const QString &caption);
// The first row whose cell under `caption` reads `text`; -1 when none.
int rowWith(const ui::DataGridView *grid, const QString &caption, const QString &text);
int currentRow(const ui::DataGridView *grid);
int rowCount(const ui::DataGridView *grid);
// Rows wholly in the grid's viewport.
int rowsInView(const ui::DataGridView *grid);
// The card row captioned `caption` (nullptr when none) and its display text.
ui::RecordGridRow *cardRow(const ui::RecordGridView *card, const QString &caption);
QString cardText(const ui::RecordGridView *card, const QString &caption, int item = 0);
// An amount as the screens show it ("107 640,00") read back; nullopt when it is not a number.
std::optional<double> amountOf(const QString &text);

// ---- The wire ----

// The simulator's request log from a mark on.
class WireLog
{
public:
    explicit WireLog(sim::SoapService &server) : m_server(server) {}

    void mark() { m_mark = m_server.requests().size(); }
    // The calls since the mark (only those of `operations` when given), in order.
    std::vector<sim::LoggedCall> since(const QStringList &operations = {}) const;
    int count(const QString &operation) const { return int(since({operation}).size()); }
    // The last call of `operation` since the mark.
    std::optional<sim::LoggedCall> last(const QString &operation) const;
    // Operation names since the mark, for failure messages.
    QString names(const QStringList &operations = {}) const;

private:
    sim::SoapService &m_server;
    std::size_t m_mark = 0;
};

// What a demand, counter demand or correction carried.
struct SentDemand
{
    TDemandInfo info;
    std::vector<std::int32_t> goods;          // p_ID_GOOD of the goods rows, in order
    std::vector<std::int32_t> consigneeGoods; // p_ID_GOOD of the consignee rows, in order
};
SentDemand sentDemand(const sim::LoggedCall &call);

// The requests a card, its lot rows, its queue and its lookups make: none of them may go out
// while the trader only looks at an open card.
const QStringList &cardOperations();

// ---- The fixture ----

class ScreenScenario : public ClientFixture
{
protected:
    struct Setup
    {
        std::int32_t session = sim::DemandsWorld::kSession;
        std::int32_t periodType = 2;
        std::int32_t periodState = 3;
        // The direction the server states in the trader's header (1 buyer, 2 seller).
        std::int32_t direction = 1;
        // Who logs in: the demo trader (role 1) unless the exchange's staff (see staff()).
        std::int32_t trader = sim::DemandsWorld::kDemoTrader;
        std::int32_t firm = sim::DemandsWorld::kDemoFirm;
        std::int32_t role = 1;
        sim::DemandsWorld::World world = sim::DemandsWorld::World::Busy;
        // The window's size; an invalid size is its minimum size.
        QSize size{1200, 800};

        // The exchange's staff member of the demo (login "makler": trader 900, role 3).
        Setup &staff()
        {
            trader = 900;
            firm = 1;
            role = 3;
            return *this;
        }
    };

    void TearDown() override;

    // Shapes the simulator, runs the start-up chain (the session is chosen in the chooser by
    // mouse), opens the main window at the given size and waits until the period has arrived
    // and the screen of the period shows its first page.
    void open(const Setup &setup);

    // A control of the main window by its object name; a screen's own by the screen's.
    template<class T> T *inWindow(const char *name) const { return named<T>(form.get(), name); }
    // The window's tabs, and the page of one of them.
    QTabWidget *tabs() const;
    QWidget *page(const char *name) const;

    // The status line of the main window.
    QString status() const;
    // The window as it stands, written to $ZD_SCREENSHOT_DIR as `name`.png when that is set.
    void shot(const QString &name) const;

    // While the main thread is blocked in a request of `operation` whose answer `held` keeps
    // back, the trader's `input` queues up; then the answer goes. Start it before the click that
    // sends, join it after.
    std::thread inputWhileHeld(const QString &operation, std::shared_ptr<sim::HttpHold> held,
                               std::vector<std::function<void()>> input);

    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TForm1> analogues;
    WireLog wire{server};
};

} // namespace zdtest
