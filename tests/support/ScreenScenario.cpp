/*
 * Lets a test work the client's main window as a trader does, with mouse, wheel and keys, then
 * read what is shown and what went over the wire. The fixture's open step prepares the simulator,
 * runs the start-up chain, picks a session in the modal chooser and waits until the first page of
 * data is there. Input helpers first check that their target is visible and enabled, and return an
 * assertion result that names the obstacle. Waiting keeps the event loop running, since answers
 * and repaints arrive through it. Tear-down undoes this in reverse and clears the process-wide
 * lists.
 */
#include "tests/support/ScreenScenario.h"

#include "client/app/ZDMainForm.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDSessionsForm.h"
#include "client/demands/GoodsAnalog.h"
#include "client/misc/ZDMisc.h"
#include "platform/data/DataSetRecordModel.h"
#include "platform/ui/AppState.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/EditRepository.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/Timer.h"
#include "sim/SimTables.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>

namespace zdtest {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

// Accepts null, so failure messages can name a widget that was not found.
QString nameOf(const QObject *o)
{
    return o ? o->objectName() : QStringLiteral("(none)");
}

// Whether the whole of `rect` (in `w`'s coordinates) is on screen inside its window.
bool onScreen(const QWidget *w, const QRect &rect)
{
    return w->isVisible() && w->visibleRegion().contains(rect.center()) &&
           w->window()->rect().contains(QRect(w->mapTo(w->window(), rect.topLeft()), rect.size()).center());
}

// One notch of the wheel at `pos` of `w`, as the mouse sends it.
void wheelAt(QWidget *w, const QPointF &pos, bool down)
{
    // One notch is 120 units of angle delta, and a negative value turns the wheel towards the
    // user, which scrolls down.
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

void wheel(QScrollBar *bar, bool down)
{
    wheelAt(bar, QRectF(bar->rect()).center(), down);
}

// Scrolls until the cell can be clicked. A negative column means the first one not hidden, and the
// choice is written back through the reference so that the caller clicks the same cell.
AssertionResult cellInView(QTableView *grid, int row, int &column)
{
    if (!grid || !grid->isVisible())
        return AssertionFailure() << "grid " << str(nameOf(grid)) << " is not on screen";
    if (row < 0 || row >= grid->model()->rowCount())
        return AssertionFailure() << "grid " << str(nameOf(grid)) << " has no row " << row;
    if (column < 0) {
        for (int c = 0; c < grid->model()->columnCount() && column < 0; ++c)
            if (!grid->isColumnHidden(c))
                column = c;
    }
    const QModelIndex index = grid->model()->index(row, column);
    // Scroll with the wheel over the scroll bar until the row is wholly in view.
    QScrollBar *bar = grid->verticalScrollBar();
    // The cap ends the loop for a row that can never fit, such as one taller than the viewport.
    // Whether the cell is usable is then decided by the check after the loop.
    for (int k = 0; k < 200; ++k) {
        const QRect r = grid->visualRect(index);
        // Positions are relative to the viewport: a negative top lies above it. The bottom is the
        // row's last pixel, so in a viewport 100 high it may be 99 at most.
        if (r.top() >= 0 && r.bottom() < grid->viewport()->height())
            break;
        if (!bar->isVisible()) {
            // The view shows its scroll bar in a later layout pass than the rows that need it.
            const bool ready = waitUntil(
                [&] {
                    const QRect q = grid->visualRect(index);
                    return bar->isVisible() || (q.top() >= 0 && q.bottom() < grid->viewport()->height());
                },
                2000);
            if (!ready)
                return AssertionFailure()
                       << "row " << row << " of " << str(nameOf(grid)) << " is out of view";
            continue;
        }
        // A row that is not wholly in view but has a top of 0 or more must stick out below, so the
        // wheel turns down; a negative top turns it up.
        wheel(bar, r.top() >= 0);
    }
    // A grid that has just changed its height shows the new rows once its panel is laid out.
    const bool shown = waitUntil(
        [&] {
            // A hidden column has an empty rectangle, so asking for one ends in the failure below
            // after the timeout.
            const QRect r = grid->visualRect(index);
            return !r.isEmpty() && onScreen(grid->viewport(), r);
        },
        2000);
    if (!shown)
        return AssertionFailure() << "cell " << row << "," << column << " of " << str(nameOf(grid))
                                  << " is not on screen";
    return AssertionSuccess();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Input

AssertionResult clickButton(QAbstractButton *button)
{
    if (!button)
        return AssertionFailure() << "no button";
    if (!button->isVisible() || !onScreen(button, button->rect()))
        return AssertionFailure() << "button " << str(nameOf(button)) << " \"" << str(button->text())
                                  << "\" is not on screen";
    // A disabled button swallows mouse events, so without this check the click would be lost and
    // still be reported as done.
    if (!button->isEnabled())
        return AssertionFailure() << "button " << str(nameOf(button)) << " \"" << str(button->text())
                                  << "\" is disabled";
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return AssertionSuccess();
}

// Switches pages through the tab bar instead of setting the current page, so a hidden or disabled
// tab stops the test as it would stop a trader.
AssertionResult clickTab(QTabWidget *tabs, QWidget *page)
{
    QTabBar *bar = tabs->tabBar();
    const int i = tabs->indexOf(page);
    if (i < 0)
        return AssertionFailure() << "no tab of " << str(nameOf(page));
    if (!bar->isVisible() || !bar->isTabVisible(i) || !bar->isTabEnabled(i))
        return AssertionFailure() << "tab \"" << str(bar->tabText(i)) << "\" is hidden or disabled";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
    return AssertionSuccess();
}

AssertionResult clickCell(QTableView *grid, int row, int column)
{
    if (AssertionResult ok = cellInView(grid, row, column); !ok)
        return ok;
    // The column may have been filled in by the check above, so it is valid here even when the
    // caller passed a negative one.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(row, column)).center());
    return AssertionSuccess();
}

AssertionResult doubleClickCell(QTableView *grid, int row, int column)
{
    if (AssertionResult ok = cellInView(grid, row, column); !ok)
        return ok;
    // The point is taken once, before the first click, so both clicks land on the same spot even
    // if the first one changes the layout.
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return AssertionSuccess();
}

AssertionResult clickCellButton(ui::DataGridView *grid, int row, const QString &columnCaption)
{
    int column = columnOf(grid, columnCaption);
    const ui::EditorItem *item = column < 0 ? nullptr : grid->column(column)->editorAt(row);
    // A missing grid also gives column -1, and the test of the column comes first so that the grid
    // is not touched in that case.
    if (column < 0 || grid->isColumnHidden(column))
        return AssertionFailure() << "column \"" << str(columnCaption) << "\" of " << str(nameOf(grid))
                                  << " is not shown";
    if (AssertionResult ok = cellInView(grid, row, column); !ok)
        return ok;
    // Asked for only after the cell is in view, because scrolling moves the button's rectangle.
    const QRect r = grid->buttonRect(row, column);
    if (r.isEmpty() || !item)
        return AssertionFailure() << "cell " << row << " \"" << str(columnCaption) << "\" shows no button";
    if (!item->isEnabled())
        return AssertionFailure() << "the button \"" << str(item->caption()) << "\" of row " << row
                                  << " is disabled";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    return AssertionSuccess();
}

namespace {

// Picks `entry` in the dropped-down list of `list` (`caption` names it in a failure).
AssertionResult pickInOpenList(QComboBox *list, const QString &caption, const QString &entry)
{
    // An exact text wins over one that merely contains it. With the entries "110" and "10", asking
    // for "10" takes the second, though the first contains it too; the loop below runs only when
    // no exact entry exists.
    int at = list->findText(entry);
    for (int i = 0; i < list->count() && at < 0; ++i)
        if (list->itemText(i).contains(entry) && list->findText(entry, Qt::MatchContains) == i)
            at = i;
    if (at < 0) {
        // The failure lists what was offered, so a renamed or missing entry can be told apart from
        // a list that never filled.
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        return AssertionFailure() << "the list of \"" << str(caption) << "\" has no \"" << str(entry)
                                  << "\" but " << str(entries.join(QStringLiteral(" | ")));
    }
    QAbstractItemView *view = list->view();
    const QModelIndex index = view->model()->index(at, list->modelColumn());
    // Must come before the rectangle is measured: an entry scrolled out of view would give a point
    // outside the viewport.
    view->scrollTo(index);
    // The pointer comes over the entry first: the list takes the entry under it.
    const QPoint point = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), point);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    return AssertionSuccess();
}

// Finds the row by caption, checks that it can be edited and scrolls its value cell into view. The
// row is handed back even on some failures, so callers use it only after success.
AssertionResult editableRowInView(ui::RecordGridView *card, const QString &caption, ui::RecordGridRow *&row)
{
    // The lookup accepts a missing card and gives null, which is why the card can be checked
    // afterwards.
    row = cardRow(card, caption);
    if (!card || !card->isVisible() || !card->isEnabled())
        return AssertionFailure() << "card " << str(nameOf(card)) << " is not on screen or is locked";
    if (!row || !row->isVisible())
        return AssertionFailure() << "card row \"" << str(caption) << "\" is not shown";
    if (!row->isEditable())
        return AssertionFailure() << "card row \"" << str(caption) << "\" is read only";
    // A long card is scrolled with the wheel over its scroll bar, as a trader would.
    const QModelIndex index = card->model()->index(row->index(), 1);
    for (int k = 0; k < 100; ++k) {
        const QRect r = card->visualRect(index);
        if ((r.top() >= 0 && r.bottom() < card->viewport()->height()) ||
            !card->verticalScrollBar()->isVisible())
            break;
        wheel(card->verticalScrollBar(), r.top() >= 0);
    }
    // Scrolling aims for the whole cell, but this check asks only that its centre be visible. A
    // cell too tall for the viewport can thus still be clicked.
    const QRect cell = card->visualRect(index);
    if (cell.isEmpty() || !onScreen(card->viewport(), cell))
        return AssertionFailure() << "card row \"" << str(caption) << "\" is out of view";
    return AssertionSuccess();
}

} // namespace

AssertionResult clickSpin(ui::RecordGridView *card, const QString &caption, bool up)
{
    ui::RecordGridRow *row = nullptr;
    if (AssertionResult ok = editableRowInView(card, caption, row); !ok)
        return ok;
    // Of the two buttons in the row, index 0 is the upper arrow and index 1 the lower one.
    const QRect r = card->buttonRect(row->objectName(), 0, up ? 0 : 1);
    if (r.isEmpty())
        return AssertionFailure() << "card row \"" << str(caption) << "\" shows no spin";
    // The pointer comes to the arrow first, as a hand brings it.
    QTest::mouseMove(card->viewport(), r.center());
    // Lets the card handle the pointer's arrival before the press comes.
    QApplication::processEvents();
    QTest::mouseClick(card->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    return AssertionSuccess();
}

// Opens the list by clicking the value cell of the row, waits for it to drop down and then picks
// the entry. The row must be editable, or nothing is clicked.
AssertionResult pickInList(ui::RecordGridView *card, const QString &caption, const QString &entry)
{
    ui::RecordGridRow *row = nullptr;
    if (AssertionResult ok = editableRowInView(card, caption, row); !ok)
        return ok;
    QTest::mouseClick(card->viewport(), Qt::LeftButton, Qt::NoModifier,
                      card->visualRect(card->model()->index(row->index(), 1)).center());
    QComboBox *list = nullptr;
    const bool open = waitUntil(
        [&] {
            // The search is repeated on each poll because the editor may appear only after the
            // click. Of several combo boxes in the card, the one whose list is visible is taken.
            for (QComboBox *c : card->findChildren<QComboBox *>())
                if (c->view()->isVisible())
                    list = c;
            return list != nullptr;
        },
        3000);
    if (!open)
        return AssertionFailure() << "the list of \"" << str(caption) << "\" did not drop down";
    return pickInOpenList(list, caption, entry);
}

AssertionResult pickInCombo(QComboBox *combo, const QString &entry)
{
    if (!combo || !combo->isVisible() || !onScreen(combo, combo->rect()))
        return AssertionFailure() << "combo " << str(nameOf(combo)) << " is not on screen";
    if (!combo->isEnabled())
        return AssertionFailure() << "combo " << str(nameOf(combo)) << " is disabled";
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
    // The list's view can be measured only once it is on screen, so the pick waits for up to three
    // seconds and then fails by name.
    if (!waitUntil([&] { return combo->view()->isVisible(); }, 3000))
        return AssertionFailure() << "the list of " << str(nameOf(combo)) << " did not drop down";
    // A second click as quick as a double click would be taken for the end of the first.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    return pickInOpenList(combo, combo->objectName(), entry);
}

AssertionResult clickInto(QWidget *edit)
{
    // A text box takes clicks on its viewport.
    auto *area = qobject_cast<QAbstractScrollArea *>(edit);
    QWidget *target = area ? area->viewport() : edit;
    // A missing edit leaves the target null as well; the first condition catches that before
    // either is used.
    if (!edit || !edit->isVisible() || !onScreen(target, target->rect()))
        return AssertionFailure() << "edit " << str(nameOf(edit)) << " is not on screen";
    if (!edit->isEnabled())
        return AssertionFailure() << "edit " << str(nameOf(edit)) << " is disabled";
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    // Typing goes to whichever widget has the focus, so this wait has to succeed before typeText
    // or pressKey is called.
    if (!waitUntil([&] { return edit->hasFocus(); }, 3000))
        return AssertionFailure() << "edit " << str(nameOf(edit)) << " did not take the focus";
    return AssertionSuccess();
}

void typeText(const QString &text)
{
    // The receiver is fixed once for the whole text: if a character moves the focus, the rest
    // still goes to the first widget.
    QWidget *focus = QApplication::focusWidget();
    // A fatal assertion returns from this function only; the calling test goes on unless it checks
    // for the failure.
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    for (const QChar c : text) {
        // Letters carry their upper-case code as the key, as a keyboard sends them.
        const auto key = c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode());
        // No Shift is sent with capitals, since the text of the event carries the case.
        QTest::sendKeyEvent(QTest::Click, focus, key, QString(c), Qt::NoModifier);
    }
}

// Turns the wheel over the value cell and not over the scroll bar, so a test can see whether the
// card scrolls or the value changes. It neither scrolls the row into view nor requires it to be
// editable.
AssertionResult turnWheelOver(ui::RecordGridView *card, const QString &caption, bool down)
{
    const ui::RecordGridRow *row = cardRow(card, caption);
    if (!row || !row->isVisible())
        return AssertionFailure() << "card row \"" << str(caption) << "\" is not shown";
    const QRect cell = card->visualRect(card->model()->index(row->index(), 1));
    if (cell.isEmpty() || !onScreen(card->viewport(), cell))
        return AssertionFailure() << "card row \"" << str(caption) << "\" is out of view";
    QTest::mouseMove(card->viewport(), cell.center());
    wheelAt(card->viewport(), QPointF(cell.center()), down);
    return AssertionSuccess();
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, key, modifiers);
}

// Gives back an action to run later, for example as queued input. The events go to the native
// window, so Qt itself decides which widget gets them. The widget must still exist when the action
// runs, and its window must have been created.
std::function<void()> windowClick(QWidget *w, std::optional<QPoint> at)
{
    return [w, at] {
        // Positions are worked out when the action runs, so they follow any move or resize since
        // it was made. Without a given point the centre is used.
        const QPoint point = at.value_or(w->rect().center());
        QWindow *window = w->window()->windowHandle();
        const QPoint local = w->mapTo(w->window(), point);
        const QPoint global = w->mapToGlobal(point);
        // The second button argument is the state after the event: the left button is held after
        // the press and none is after the release.
        QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    };
}

// ---------------------------------------------------------------------------------------------
// Time

void waitTicks(int n)
{
    // The extra 150 ms lets the last one-second tick arrive and be handled: one tick waits 1150
    // ms, three wait 3150. The event loop runs meanwhile, so timers fire.
    QTest::qWait(n * 1000 + 150);
}

AssertionResult waitFor(const std::function<bool()> &done, const QString &what, int ms)
{
    if (waitUntil(done, ms))
        return AssertionSuccess();
    return AssertionFailure() << "waited " << ms << " ms in vain for " << str(what);
}

// Waits for a state while a condition must hold all along. The condition is tested on each poll,
// so a breach that comes and goes between two polls is not seen.
AssertionResult waitWatching(const std::function<bool()> &done,
                             const std::function<AssertionResult()> &invariant, const QString &what, int ms)
{
    AssertionResult broken = AssertionSuccess();
    const bool reached = waitUntil(
        [&] {
            broken = invariant();
            // The invariant is evaluated first and ends the wait at once, so a breach is reported
            // even if the goal is reached in the same poll.
            return !broken || done();
        },
        ms);
    if (!broken)
        return broken << " (while waiting for " << str(what) << ")";
    if (!reached)
        return AssertionFailure() << "waited " << ms << " ms in vain for " << str(what);
    return AssertionSuccess();
}

AssertionResult watchFor(int ms, const std::function<AssertionResult()> &invariant)
{
    AssertionResult broken = AssertionSuccess();
    // The result is ignored because running out of time is the good case here: it means the
    // invariant held on each poll.
    waitUntil(
        [&] {
            broken = invariant();
            return !broken;
        },
        ms);
    return broken;
}

// ---------------------------------------------------------------------------------------------
// What is shown

int columnOf(const ui::DataGridView *grid, const QString &caption)
{
    for (int c = 0; grid && c < grid->columnCount(); ++c)
        if (grid->column(c)->caption() == caption)
            return c;
    // Object names are tried only after all captions have failed, so a caption wins even when an
    // earlier column has that object name.
    for (int c = 0; grid && c < grid->columnCount(); ++c)
        if (grid->column(c)->objectName() == caption)
            return c;
    return -1;
}

QString cellText(const ui::DataGridView *grid, int row, const QString &caption)
{
    const int c = columnOf(grid, caption);
    // An unknown column or row gives the same empty string as an empty cell, so a test that
    // expects emptiness should make sure the cell exists.
    return c < 0 || row < 0 || row >= rowCount(grid) ? QString() : grid->column(c)->text(row);
}

int rowWith(const ui::DataGridView *grid, const QString &caption, const QString &text)
{
    for (int r = 0; r < rowCount(grid); ++r)
        if (cellText(grid, r, caption) == text)
            return r;
    return -1;
}

int currentRow(const ui::DataGridView *grid)
{
    return grid ? grid->currentRow() : -1;
}

int rowCount(const ui::DataGridView *grid)
{
    return grid ? grid->model()->rowCount() : 0;
}

// Counts only rows wholly inside the viewport. With a height of 100 and rows of 30, the tops 0, 30
// and 60 count, while the row at 90 would end at 120 and does not, giving 3.
int rowsInView(const ui::DataGridView *grid)
{
    int n = 0;
    for (int r = 0; r < rowCount(grid); ++r) {
        const int top = grid->rowViewportPosition(r);
        if (top >= 0 && top + grid->rowHeight(r) <= grid->viewport()->height())
            ++n;
    }
    return n;
}

// The first row with the caption wins. A missing card or caption gives null, which callers have to
// check.
ui::RecordGridRow *cardRow(const ui::RecordGridView *card, const QString &caption)
{
    for (int r = 0; card && r < card->rowCount(); ++r)
        if (card->row(r)->caption() == caption)
            return card->row(r);
    return nullptr;
}

QString cardText(const ui::RecordGridView *card, const QString &caption, int item)
{
    const ui::RecordGridRow *row = cardRow(card, caption);
    return row ? row->text(item) : QString();
}

// Reads an amount as shown on screen: spaces are dropped and a comma becomes the decimal point, so
// "1 234,50" gives 1234.5. Empty text, or text with two separators such as "1,234.50", gives no
// value.
std::optional<double> amountOf(const QString &text)
{
    QString t;
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar(0x202F))
            t += c == u',' ? QChar(u'.') : c;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The wire

std::vector<sim::LoggedCall> WireLog::since(const QStringList &operations) const
{
    std::vector<sim::LoggedCall> all = m_server.requests();
    std::vector<sim::LoggedCall> out;
    // The mark is a position in the log: with a mark of 5 and seven calls, entries 5 and 6 are
    // looked at. Taking the smaller of mark and size keeps the start inside the log. An empty
    // operation list lets each call through.
    for (std::size_t k = std::min(m_mark, all.size()); k < all.size(); ++k)
        if (operations.isEmpty() || operations.contains(all[k].operation))
            out.push_back(std::move(all[k]));
    return out;
}

std::optional<sim::LoggedCall> WireLog::last(const QString &operation) const
{
    std::vector<sim::LoggedCall> calls = since({operation});
    if (calls.empty())
        return std::nullopt;
    // The emptiness check above is needed, as an empty vector has no last element.
    return std::move(calls.back());
}

QString WireLog::names(const QStringList &operations) const
{
    QStringList ops;
    for (const sim::LoggedCall &c : since(operations))
        ops << c.operation;
    return ops.join(QStringLiteral(", "));
}

SentDemand sentDemand(const sim::LoggedCall &call)
{
    SentDemand s;
    // Decodes the logged parameter with the client's own binding for the type. The two lists
    // filled below keep the order of the sent arrays, including repeats.
    TDemandInfo::soapBinding().fromValue(call.param(QStringLiteral("v_DemandInfo")), s.info);
    for (const TGoodInfo &g : s.info.p_Arr_TGoodInfo)
        s.goods.push_back(g.p_ID_GOOD);
    for (const TFirmCargo &c : s.info.p_Arr_TFirmCargo)
        s.consigneeGoods.push_back(c.p_ID_GOOD);
    return s;
}

const QStringList &cardOperations()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QStringList ops{
        QStringLiteral("GetDemandInfo"),
        QStringLiteral("GetDemandInfoAnalog"),
        QStringLiteral("GetCombDemandInfo"),
        QStringLiteral("GetCombDemandInfoAnalog"),
        QStringLiteral("GetVal"),
        QStringLiteral("GetBuyerFund"),
        QStringLiteral("GetBuyerDemands"),
        QStringLiteral("GetIncotermDeliveryLink"),
        QStringLiteral("GetIncDelivCondLink"),
        QStringLiteral("GetFirmsCargo"),
        QStringLiteral("GetAnalogFieldsList"),
        QStringLiteral("GetGoodsAnalogList"),
        QStringLiteral("GetAnalogFieldsListOriginal"),
    };
    return ops;
}

// ---------------------------------------------------------------------------------------------
// The fixture

namespace {

QString periodName(std::int32_t type)
{
    switch (type) {
    case 1:
        return QStringLiteral("Предторговый период");
    case 2:
        return QStringLiteral("Закрытый период торгов");
    case 3:
        return QStringLiteral("Период корректировки заявок");
    case 4:
        return QStringLiteral("Период торгов и подведения итогов");
    default:
        return QStringLiteral("Адресные заявки");
    }
}

} // namespace

// Brings the client to a ready main window. The order matters: the simulator and the login are
// prepared first, because the start-up chain reads them, and the chooser's answer is scheduled
// before that chain opens the chooser.
void ScreenScenario::open(const Setup &setup)
{
    server.locked([&] {
        server.demands().reset(setup.world);
        server.messages().setIncomingEvery(0);
    });
    server.setTraderDirection(setup.direction);
    login->trader = setup.trader;
    login->firm = setup.firm;
    login->role = setup.role;
    // The period lasts the whole test; it started a moment ago.
    server.setCycle({sim::SimPeriod{setup.periodType, setup.periodState, 3600, periodName(setup.periodType)}},
                    sim::exchangeNow() - 1.0 / 86400.0);
    QString sessionName;
    for (const sim::SimSession &s : sim::TradingServerSim::demoSessions())
        if (s.id == setup.session)
            sessionName = s.name;
    // The chooser is searched by the name it displays, so an unknown session id is caught here
    // before any window opens.
    ASSERT_FALSE(sessionName.isEmpty()) << "no session " << setup.session;

    // The trader picks the session in the chooser with the mouse.
    bool chosen = false;
    // Only scheduled here. It runs from a timer inside the chooser's own event loop, while
    // DataModuleCreate below is still waiting, so the locals it captures by reference are alive.
    whenModal<TSessionsForm>([&](TSessionsForm *f) {
        QTableView *grid = named<QTableView>(f, "GridSessions");
        for (int r = 0; grid && r < grid->model()->rowCount() && !chosen; ++r) {
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                // A hidden column may hold the name too, but it has no rectangle to click.
                if (grid->isColumnHidden(c) || index.data().toString() != sessionName)
                    continue;
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  grid->visualRect(index).center());
                // Stays false when the button is missing or disabled, so the loop goes on and the
                // chooser is rejected in the end.
                chosen = bool(clickButton(named<QPushButton>(f, "btnOk")));
                break;
            }
        }
        // Without this the modal loop would go on and the start-up call below would not return.
        if (!chosen)
            f->reject();
    });
    dm->DataModuleCreate();
    ASSERT_TRUE(chosen) << "the chooser did not offer " << str(sessionName);
    ASSERT_TRUE(ui::AppState::showMainForm()) << boxes.lastText().toStdString();

    // As the program does after its start-up chain.
    form = std::make_unique<TMainForm>(*dm);
    // The global pointer and the application's main window are set before FormCreate runs, and
    // tear-down clears the pointer again.
    MainForm = form.get();
    ui::AppState::setMainWindow(form.get());
    form->FormCreate();
    form->show();
    analogues = TForm1::CreateForm(dm->cdsGoodAnalog, dm->cdsCountry, form.get());
    form->showNormal();
    form->resize(setup.size.isValid() ? setup.size : form->minimumSizeHint());

    // The period-state worker's first answer brings the period; the screen of the period asks
    // for its first page, and the reference lists arrive beside.
    const int index = setup.periodType == 3 ? 1 : 0;
    // Period type 3 has its screen on tab 1; the other types use tab 0.
    ASSERT_TRUE(waitFor([&] { return form->GlobalTimer->enabled() && tabs()->currentIndex() == index; },
                        QStringLiteral("the period")));
    ASSERT_TRUE(
        waitFor([&] { return dm->cdsAct.recordCount() > 0 && dm->cdsTraderClients.recordCount() > 0; },
                QStringLiteral("the reference lists")));
    auto *list =
        named<ui::DataGridView>(tabs()->widget(index), index == 0 ? "GridDemands" : "GridDemandsThird");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(
        waitFor([&] { return rowCount(list) > 0 && list->isVisible(); }, QStringLiteral("the first page")));
    // A page asked for before the window had its size may still be followed by its refresh.
    waitTicks(1);
    // Checked again because a refresh during the last wait may have replaced the rows.
    ASSERT_GT(rowCount(list), 0);
}

QTabWidget *ScreenScenario::tabs() const
{
    return inWindow<QTabWidget>("pcMain");
}

QWidget *ScreenScenario::page(const char *name) const
{
    return named<QWidget>(tabs(), name);
}

QString ScreenScenario::status() const
{
    return form ? inWindow<QLabel>("lblCurrentState")->text() : QString();
}

// Does nothing unless the environment variable names a folder. The folder must exist, since saving
// does not create it, and a failed save marks the test as failed without stopping it.
void ScreenScenario::shot(const QString &name) const
{
    const QString dir = qEnvironmentVariable("ZD_SCREENSHOT_DIR");
    if (dir.isEmpty() || !form)
        return;
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().toImage().save(QDir(dir).filePath(name + QStringLiteral(".png"))))
        << name.toStdString();
}

// Feeds input to the main thread while it is blocked on a held answer. Call it before the
// operation is triggered, and join the returned thread before the fixture goes, since it uses the
// simulator.
std::thread ScreenScenario::inputWhileHeld(const QString &operation, std::shared_ptr<sim::HttpHold> held,
                                           std::vector<std::function<void()>> input)
{
    // Counted on the calling thread, so a request made right after this call is seen as new even
    // if the thread starts late.
    const std::size_t before = server.requests(operation).size();
    return std::thread([this, operation, held, input, before] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.requests(operation).size() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Queued before the answer goes: they wait while the main thread is blocked.
        for (const auto &i : input)
            QMetaObject::invokeMethod(QCoreApplication::instance(), i, Qt::QueuedConnection);
        // Released even when no request came within ten seconds, so the main thread cannot hang on
        // the held answer.
        held->release();
    });
}

void ScreenScenario::TearDown()
{
    if (form) {
        form->ErrorStop = true; // closes without the question
        form->close();
    }
    // Goes before the main form it was created with. Both go before the base tear-down, which
    // destroys the data module whose data sets they use.
    analogues.reset();
    form.reset();
    MainForm = nullptr;
    ClientFixture::TearDown();
    // The base removed only the events posted to the application object; null drops those for all
    // receivers, so none reaches the next test.
    QCoreApplication::removePostedEvents(nullptr);
    // The process-wide values of the run, as at the program's start.
    for (QStringList *l : {&CurrencyList, &VolumesList, &PaymentMomentsList, &PaymentConditionsList,
                           &DeliveryMethodsList, &DeliveryTermsList})
        l->clear();
}

} // namespace zdtest
