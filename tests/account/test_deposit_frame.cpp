// The deposits screen against the trading server simulator: role layouts, paging, filters, the
// selection across reloads, deposit control for a client and for the session, failures.
#include "client/account/ZDDepositFrame.h"
#include "client/core/ZDConst.h"
#include "platform/ui/StringGrid.h"
#include "tests/account/ScreenHost.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <thread>

namespace {

using zdtest::named;

// `n` clients of participants "Участник 01".. (three clients each), none excluded.
std::vector<sim::SimDeposit> clients(int n)
{
    std::vector<sim::SimDeposit> rows;
    for (int k = 0; k < n; ++k) {
        // Integer division groups three rows to a participant. For k = 4 the firm is 4 / 3 + 1 =
        // 2, the client id 2 * 100 + 1 = 201 and the names "Участник 02" and "Клиент 2". Ids
        // differ between firms, but the client names repeat in each firm.
        const int firm = k / 3 + 1;
        rows.push_back({firm, QStringLiteral("Участник %1").arg(firm, 2, 10, QLatin1Char('0')),
                        firm * 100 + k % 3, QStringLiteral("Клиент %1").arg(k % 3 + 1), QStringLiteral("BYN"),
                        QStringLiteral("1000,00"), QStringLiteral("900,00"), QStringLiteral("100,00"), 0});
    }
    return rows;
}

// Tests call open() first, which fills the server and builds the frame, then refresh() to load the
// page. After that they read the grid, labels and buttons by object name, and the server's log of
// calls to see what was asked.
class DepositScreen : public ScreenTest
{
protected:
    void open(int role, std::vector<sim::SimDeposit> rows = clients(70))
    {
        // The rows are handed over under the server's lock and before the frame exists, so the
        // first page asked for already comes from them.
        server.locked([&] { server.deposits().setRows(std::move(rows)); });
        // The role has to be in the header before InitialisationFrame runs, because the layout,
        // such as whether the deposit control panel is hidden, is settled there.
        header.Role = role;
        frame = new TDepositFrame(&host);
        // Adding the frame to the host's layout keeps the host as its parent, so Qt deletes the
        // frame with the host and the fixture never does.
        host.layout()->addWidget(frame);
        host.show();
        frame->InitialisationFrame(context());
    }
    // The flag is the session's deposit control state: 0 for off, 1 for on. The tests read the
    // grid straight after this call without waiting, so they rely on the message being handled and
    // the page loaded before it returns.
    void refresh(int flag = 1) { ui::sendMessage(frame, WM_REFRESH_DATA, flag); }
    QString cell(int row, int col) const { return control<ui::StringGrid>("sgFirms")->cell(row, col); }
    QString paging() const
    {
        // Joins the range label with the arrows of the buttons that are not hidden, so one string
        // checks all three: "<< 31-60 >>" is a middle page, "1-30 >>" the first. isHidden() reads
        // the button's own state and does not depend on its parents being visible.
        return (control<QPushButton>("btnPreviousPage")->isHidden() ? QString() : QStringLiteral("<< ")) +
               control<QLabel>("rpPanCurFirm")->text() +
               (control<QPushButton>("btnNextPage")->isHidden() ? QString() : QStringLiteral(" >>"));
    }
    // The row of a client on the page, or -1.
    int rowOf(const QString &client, const QString &firm) const
    {
        // Both names are compared because "Клиент 1" alone occurs under every participant made by
        // clients().
        for (int r = 0; r < control<ui::StringGrid>("sgFirms")->rowCount(); ++r) {
            if (cell(r, 1) == firm && cell(r, 2) == client)
                return r;
        }
        return -1;
    }
    void setExcluded(int firm, int client, int state)
    {
        // Reading, changing and writing back happen under one lock, so no request is answered from
        // a half-made change. The screen learns nothing of it until its next reload. State 1 takes
        // the client out of deposit control, 0 puts it back.
        server.locked([&] {
            std::vector<sim::SimDeposit> rows = server.deposits().rows();
            for (sim::SimDeposit &d : rows) {
                if (d.firmId == firm && d.clientId == client)
                    d.excluded = state;
            }
            server.deposits().setRows(std::move(rows));
        });
    }

    // A click on a data row of the grid, as a person selects a client.
    void clickRow(int row)
    {
        // visualRect() gives viewport coordinates, so the click must go to the viewport and not to
        // the grid itself. The row has to be scrolled into view, or its centre lies outside.
        ui::StringGrid *g = control<ui::StringGrid>("sgFirms");
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(row, 1)).center());
    }

    // The screen's controls by the object names the screen gives them.
    template<class T> T *control(const char *name) const { return zdtest::named<T>(frame, name); }

    // Null until open() is called. control() searches under this pointer, so it cannot be used
    // earlier.
    TDepositFrame *frame = nullptr;
};

TEST_F(DepositScreen, OnlyRoles3And4SwitchDepositControl)
{
    for (int role : {1, 3, 4, 5, 10}) {
        header.Role = role;
        // A separate frame for each role, destroyed at the end of the pass, so no layout carries
        // over to the next role. The fixture's own frame is still null here, hence named() with
        // the local one.
        TDepositFrame f(&host);
        f.InitialisationFrame(context());
        EXPECT_EQ(named<QWidget>(&f, "pnDepositActions")->isHidden(), role != 3 && role != 4) << role;
        EXPECT_EQ(named<ui::StringGrid>(&f, "sgFirms")->headerText(0), QStringLiteral("№ п\\п"));
        EXPECT_EQ(named<ui::StringGrid>(&f, "sgFirms")->headerText(7), QStringLiteral("Контроль задатка"));
    }
    open(1);
    // The flag is 1, which for roles 3 and 4 would enable the button of the selected client and
    // turn the other caption into "Отключить контроль всем". For role 1 neither happens.
    refresh();
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->rowCount(), 30);
    EXPECT_FALSE(control<QPushButton>("btnCurFirm")->isEnabled())
        << "the hidden panel's buttons stay as they were";
    EXPECT_EQ(control<QPushButton>("btnAllFirm")->text(), QStringLiteral("Включить контроль всем"));
}

TEST_F(DepositScreen, ColumnsAndSearchEditsFollowTheGridsWidth)
{
    // Three clients fit without a vertical scroll bar, and the layout is what is measured here,
    // not the data.
    open(3, clients(3));
    refresh();
    ui::StringGrid *grid = control<ui::StringGrid>("sgFirms");
    const auto columnsWidth = [grid] {
        int sum = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            sum += grid->columnWidth(c);
        return sum;
    };
    // A caption shows its words whole: a wrapped one breaks only between words, another fits on
    // its line (the header draws its text 2 pixels in from each side).
    const auto captionWhole = [grid](int c) {
        const QFontMetrics fm = grid->horizontalHeader()->fontMetrics();
        // Two pixels on each side leave the column's width less 4 for the text: a 100 pixel column
        // has room for 96.
        const int room = grid->columnWidth(c) - 4;
        const QString caption = grid->headerText(c);
        if (!grid->headerLook(c).wrap)
            return fm.horizontalAdvance(caption) <= room;
        // For a wrapping caption it is enough that its longest word fits, since lines break
        // between words. The whole caption may be wider than the column.
        const QStringList words = caption.split(u' ');
        return std::all_of(words.begin(), words.end(),
                           [&](const QString &w) { return fm.horizontalAdvance(w) <= room; });
    };
    // At the usual width and at the main window's narrowest.
    for (const int width : {1400, 1000}) {
        SCOPED_TRACE(width);
        host.resize(width, 720);
        // The new size comes through the window system: the columns, laid out for it, fill the view
        // but for 8 pixels.
        ASSERT_TRUE(zdtest::waitUntil(
            [&] { return frame->width() == width && columnsWidth() == grid->viewport()->width() - 8; }));
        for (int c = 0; c < grid->columnCount(); ++c)
            EXPECT_TRUE(captionWhole(c))
                << grid->headerText(c).toStdString() << " in " << grid->columnWidth(c);
        // The name edits stand over their columns, the buttons follow them.
        const QRect firm = control<QLineEdit>("edFirmName")->geometry(),
                    client = control<QLineEdit>("edClientName")->geometry();
        // QRect::right() is x + width - 1, so 1 is added to reach the first pixel past the label,
        // then a gap of 5. A label at x = 10 and 40 wide has right() = 49, and the edit starts at
        // 55.
        EXPECT_EQ(firm.x(), control<QLabel>("lblFilter")->geometry().right() + 1 + 5);
        EXPECT_EQ(firm.width(), grid->columnWidth(1) - control<QLabel>("lblFilter")->width() + 30);
        // The client edit starts on the last pixel of the firm edit, so the two borders overlap by
        // one pixel instead of standing side by side.
        EXPECT_EQ(client.x(), firm.x() + firm.width() - 1);
        EXPECT_EQ(client.width(), grid->columnWidth(2));
        EXPECT_EQ(control<QPushButton>("btnFirmsSetFilter")->x(), client.x() + client.width() + 4);
        EXPECT_EQ(control<QPushButton>("btnFirmsClearFilter")->x(),
                  control<QPushButton>("btnFirmsSetFilter")->geometry().right() + 1 + 4);
    }

    // The panels light with the keyboard focus too, and take it by the tab key.
    QApplication::setActiveWindow(&host);
    // A widget gets the keyboard focus only in the active window, which is why the host is
    // activated first. Activation may arrive later through the event loop, so the focus is waited
    // for below.
    EXPECT_EQ(control<QPushButton>("btnFirmsSetFilter")->focusPolicy(), Qt::StrongFocus);
    control<QPushButton>("btnFirmsSetFilter")->setFocus();
    ASSERT_TRUE(
        zdtest::waitUntil([&] { return control<QPushButton>("btnFirmsSetFilter")->hasFocus(); }, 2000));
    EXPECT_EQ(control<QPushButton>("btnFirmsSetFilter")->palette().color(QPalette::Button),
              data::colorFromTColor(7592185));
    // The neighbouring button has no focus and keeps another colour, which shows that the light
    // follows the focus and is not on both.
    EXPECT_EQ(control<QPushButton>("btnFirmsClearFilter")->palette().color(QPalette::Button),
              data::colorFromTColor(9474192));
}

// Seventy clients at 30 a page make pages of 30, 30 and 10. The test walks to the end and back,
// then checks that a filter, clearing it and a new page size each return to page one.
TEST_F(DepositScreen, PagesThroughSeventyClientsAndFiltersFromTheFirstPage)
{
    open(3);
    // The range and the forward arrow already stand here from initialisation, with no total known
    // yet.
    EXPECT_EQ(paging(), QStringLiteral("1-30 >>")); // before the first page arrives
    refresh();
    EXPECT_EQ(paging(), QStringLiteral("1-30 >>"));
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("70"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Участник 01"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("1000,00"));
    EXPECT_EQ(cell(0, 6), QStringLiteral("BYN"));

    control<QPushButton>("btnNextPage")->click();
    EXPECT_EQ(paging(), QStringLiteral("<< 31-60 >>"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("31"));
    control<QPushButton>("btnNextPage")->click();
    EXPECT_EQ(paging(), QStringLiteral("<< 61-70"));
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->rowCount(), 10);
    EXPECT_EQ(cell(9, 0), QStringLiteral("70"));
    // back() is the latest request, the one for the third page. Pages are numbered from 1 in the
    // request, so page 3 of size 30 starts at client (3 - 1) * 30 + 1 = 61.
    const sim::LoggedCall last = calls("GetFirmDepositInfo").back();
    EXPECT_EQ(last.param(QStringLiteral("ASessionID")).i, 8812);
    EXPECT_EQ(last.param(QStringLiteral("p_Frame_Num")).i, 3);
    EXPECT_EQ(last.param(QStringLiteral("p_Size")).i, 30);
    control<QPushButton>("btnPreviousPage")->click();
    EXPECT_EQ(paging(), QStringLiteral("<< 31-60 >>"));
    control<QPushButton>("btnPreviousPage")->click();
    EXPECT_EQ(paging(), QStringLiteral("1-30 >>"));
    EXPECT_EQ(calls("GetFirmDepositInfo").back().param(QStringLiteral("p_Frame_Num")).i, 1);

    // "Применить" on the third page: the filtered first page, numbered from 1.
    control<QPushButton>("btnNextPage")->click();
    control<QPushButton>("btnNextPage")->click();
    // The lower case letter shows that the match ignores case. "участник 0" fits participants 01
    // to 09, and each has one "Клиент 2", which makes the 9 rows expected below.
    control<QLineEdit>("edFirmName")->setText(QStringLiteral("участник 0"));
    control<QLineEdit>("edClientName")->setText(QStringLiteral("Клиент 2"));
    control<QPushButton>("btnFirmsSetFilter")->click();
    const sim::LoggedCall filtered = calls("GetFirmDepositInfo").back();
    EXPECT_EQ(filtered.param(QStringLiteral("AFirmNameSh")).s, QStringLiteral("участник 0"));
    EXPECT_EQ(filtered.param(QStringLiteral("AClientNameSh")).s, QStringLiteral("Клиент 2"));
    EXPECT_EQ(filtered.param(QStringLiteral("p_Frame_Num")).i, 1);
    EXPECT_EQ(paging(), QStringLiteral("1-9")); // the range clipped to the total
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("9"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));

    // Clearing empties both edits and reloads at once; "Применить" is not pressed again.
    control<QPushButton>("btnFirmsClearFilter")->click();
    EXPECT_TRUE(control<QLineEdit>("edFirmName")->text().isEmpty());
    EXPECT_TRUE(control<QLineEdit>("edClientName")->text().isEmpty());
    EXPECT_EQ(paging(), QStringLiteral("1-30 >>"));

    // Another page size: back to the first page with it.
    control<QPushButton>("btnNextPage")->click();
    // Choosing the size reloads by itself. The screen was on page two, and without the return to
    // page one it would ask for clients 51 to 100.
    control<QComboBox>("cbFirmsCount")->setCurrentIndex(2);
    EXPECT_EQ(paging(), QStringLiteral("1-50 >>"));
    EXPECT_EQ(calls("GetFirmDepositInfo").back().param(QStringLiteral("p_Size")).i, 50);
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->rowCount(), 50);
    control<QPushButton>("btnNextPage")->click();
    // 70 clients at 50 a page leave 20 on the second page, so the forward arrow is gone.
    EXPECT_EQ(paging(), QStringLiteral("<< 51-70"));
}

TEST_F(DepositScreen, AnEmptyPageHasNoTotalAndStillLeadsBack)
{
    open(3);
    refresh();
    control<QPushButton>("btnNextPage")->click();
    control<QPushButton>("btnNextPage")->click();
    // The last clients leave before the next reload.
    server.locked([&] { server.deposits().setRows(clients(45)); });
    // The screen still asks for page three, which starts at client 61, while only 45 are left, so
    // the answer has no rows.
    refresh();
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("0"));
    // An empty page keeps one blank row in the grid, so a row count of 1 does not mean one client;
    // the cells have to be looked at too.
    ASSERT_EQ(control<ui::StringGrid>("sgFirms")->rowCount(), 1);
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE(cell(0, c).isEmpty());
    // With a total of 0 there is nothing to clip the range to, so it stays the full 61-90. The
    // back arrow remains, as otherwise the user would be stuck on the empty page.
    EXPECT_EQ(paging(), QStringLiteral("<< 61-90"));
    EXPECT_FALSE(control<QPushButton>("btnCurFirm")->isEnabled());
    control<QPushButton>("btnPreviousPage")->click();
    // Page two exists again and brings the real total: 31-60 is clipped to 45.
    EXPECT_EQ(paging(), QStringLiteral("<< 31-45"));
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("45"));
}

// Unlike an empty later page, an empty first page has nowhere to go back to: the range is a plain
// "0" with no arrows.
TEST_F(DepositScreen, AFilterThatMatchesNothingShowsAnEmptyRange)
{
    open(3);
    refresh();
    QTest::mouseClick(control<QLineEdit>("edFirmName"), Qt::LeftButton);
    // The letters are sent as key events one by one. Cyrillic letters get no key code here; the
    // line edit inserts the text the event carries, so Key_unknown is enough.
    for (const QChar ch : QStringView(u"Нет такого"))
        QTest::sendKeyEvent(QTest::Click, control<QLineEdit>("edFirmName"), Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
    QTest::mouseClick(control<QPushButton>("btnFirmsSetFilter"), Qt::LeftButton);
    EXPECT_EQ(calls("GetFirmDepositInfo").back().param(QStringLiteral("AFirmNameSh")).s,
              QStringLiteral("Нет такого"));
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("0"));
    EXPECT_EQ(paging(), QStringLiteral("0"));
    ASSERT_EQ(control<ui::StringGrid>("sgFirms")->rowCount(), 1);
    EXPECT_TRUE(cell(0, 1).isEmpty());

    // Cleared, the whole list pages again from its first page.
    QTest::mouseClick(control<QPushButton>("btnFirmsClearFilter"), Qt::LeftButton);
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("70"));
    EXPECT_EQ(paging(), QStringLiteral("1-30 >>"));
}

TEST_F(DepositScreen, ControlMarksAndButtonsFollowTheSessionFlag)
{
    std::vector<sim::SimDeposit> rows = clients(6);
    // One client is excluded so that the same rows can be seen under both session flags: the flag
    // decides first, the client's own state only when the flag is 1.
    rows[1].excluded = 1;
    open(4, rows);
    refresh(0);
    // With control off for the session every client shows "-", whether excluded or not, and
    // switching a single client is disabled. Only the button for all stays usable.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(cell(r, 7), QStringLiteral("-")) << r;
    EXPECT_FALSE(control<QPushButton>("btnCurFirm")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("btnAllFirm")->isEnabled());
    EXPECT_EQ(control<QPushButton>("btnAllFirm")->text(), QStringLiteral("Включить контроль всем"));

    refresh(1);
    EXPECT_EQ(cell(0, 7), QStringLiteral("+"));
    EXPECT_EQ(cell(1, 7), QStringLiteral("-"));
    EXPECT_EQ(control<QPushButton>("btnAllFirm")->text(), QStringLiteral("Отключить контроль всем"));
    control<ui::StringGrid>("sgFirms")->selectDataRow(1);
    EXPECT_TRUE(control<QPushButton>("btnCurFirm")->isEnabled());
    // The caption names what a click will do, not the present state: an excluded client offers
    // "Включить". It follows the selection alone, with no refresh between the two rows.
    EXPECT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Включить контроль"));
    control<ui::StringGrid>("sgFirms")->selectDataRow(2);
    EXPECT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Отключить контроль"));
}

TEST_F(DepositScreen, TheSelectionStaysOnTheSameClientAcrossReloads)
{
    open(3, clients(12));
    refresh();
    // Row 7 is k = 7 in clients(): participant 03, "Клиент 2". The twelve clients fit on one page,
    // so grid rows and server rows have the same index.
    control<ui::StringGrid>("sgFirms")->selectDataRow(7);
    const QString firm = cell(7, 1), client = cell(7, 2);
    // A client above it leaves: the same client is selected one row higher.
    server.locked([&] {
        std::vector<sim::SimDeposit> rows = server.deposits().rows();
        // Removing row 2 moves the selected client from row 7 to row 6. A selection kept by number
        // would now stand on the client after it.
        rows.erase(rows.begin() + 2);
        server.deposits().setRows(std::move(rows));
    });
    refresh();
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->currentDataRow(), 6);
    EXPECT_EQ(rowOf(client, firm), 6);
    // It leaves too: the selection keeps its row number.
    server.locked([&] {
        std::vector<sim::SimDeposit> rows = server.deposits().rows();
        rows.erase(rows.begin() + 6);
        server.deposits().setRows(std::move(rows));
    });
    refresh();
    // The selected client itself is gone, so there is nothing to find by name. Row 6 now holds the
    // client that followed it.
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->currentDataRow(), 6);
}

TEST_F(DepositScreen, SwitchingOneClientAsksAndSendsWhatWasAsked)
{
    open(3, clients(6));
    refresh();
    control<ui::StringGrid>("sgFirms")->selectDataRow(4);
    ASSERT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Отключить контроль"));
    // Row 4 of clients(): 4 / 3 + 1 = 2 and 2 * 100 + 4 % 3 = 201.
    const int firm = 2, client = 201;

    boxes.answers = {ui::Answer::No};
    control<QPushButton>("btnCurFirm")->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    const ui::MessageRequest &q = boxes.shown[0];
    EXPECT_EQ(q.text, QStringLiteral("Отключить контроль?"));
    EXPECT_EQ(q.caption, QStringLiteral("Задаток"));
    EXPECT_EQ(q.icon, ui::Icon::Information);
    EXPECT_EQ(q.buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(q.systemModal);
    // Answering No leaves the server alone.
    EXPECT_TRUE(calls("SetExcludedDepositFirm").empty());

    // Yes, while another broker takes the client back into control and a refresh comes in:
    // what was asked is sent, once.
    boxes.answers = {ui::Answer::Yes};
    // The hook runs while the question is open, so the client is already excluded when Yes is
    // taken. Working out the new state after the box would send 0, the opposite of the "Отключить"
    // that was confirmed.
    boxes.onShow = [&](const ui::MessageRequest &) {
        setExcluded(firm, client, 1);
        refresh();
    };
    const size_t pages = calls("GetFirmDepositInfo").size();
    control<QPushButton>("btnCurFirm")->click();
    // Left in place, the hook would interfere with the next question as well.
    boxes.onShow = nullptr;
    const auto sent = calls("SetExcludedDepositFirm");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param(QStringLiteral("ASessionID")).i, 8812);
    EXPECT_EQ(sent[0].param(QStringLiteral("AFrimID")).i, firm);
    EXPECT_EQ(sent[0].param(QStringLiteral("AClientID")).i, client);
    EXPECT_EQ(sent[0].param(QStringLiteral("AExcluded")).i, 1);
    // The refresh that came in during the question makes no request of its own: it and the switch
    // together cost one page.
    EXPECT_EQ(calls("GetFirmDepositInfo").size(), pages + 1) << "one reload after the switch";
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->currentDataRow(), 4);
    EXPECT_EQ(cell(4, 7), QStringLiteral("-"));
    EXPECT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Включить контроль"));

    boxes.answers = {ui::Answer::Yes};
    control<QPushButton>("btnCurFirm")->click();
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Включить контроль?"));
    // AExcluded is the reverse of control: switching control on sends 0, switching it off sends 1.
    EXPECT_EQ(calls("SetExcludedDepositFirm").back().param(QStringLiteral("AExcluded")).i, 0);
    EXPECT_EQ(cell(4, 7), QStringLiteral("+"));
}

TEST_F(DepositScreen, AStateOtherThan0Or1IsSwitchedTheWayTheCaptionSays)
{
    std::vector<sim::SimDeposit> rows = clients(3);
    // Only 1 counts as excluded, so 2 shows "+" and offers "Отключить". The request must then
    // carry 1; a plain logical negation of 2 would give 0 and contradict the caption.
    rows[0].excluded = 2;
    open(3, rows);
    refresh();
    control<ui::StringGrid>("sgFirms")->selectDataRow(0);
    EXPECT_EQ(cell(0, 7), QStringLiteral("+"));
    ASSERT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Отключить контроль"));
    boxes.answers = {ui::Answer::Yes};
    control<QPushButton>("btnCurFirm")->click();
    ASSERT_EQ(calls("SetExcludedDepositFirm").size(), 1u);
    EXPECT_EQ(calls("SetExcludedDepositFirm")[0].param(QStringLiteral("AExcluded")).i, 1);
}

TEST_F(DepositScreen, SwitchingTheSessionTakesTheServersAnswer)
{
    open(3, clients(6));
    refresh(1);
    boxes.answers = {ui::Answer::Yes};
    control<QPushButton>("btnAllFirm")->click();
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Отключить контроль всем?"));
    ASSERT_EQ(calls("SetControlDeposit").size(), 1u);
    EXPECT_EQ(calls("SetControlDeposit")[0].param(QStringLiteral("ASessionID")).i, 8812);
    EXPECT_EQ(calls("SetControlDeposit")[0].param(QStringLiteral("AControlDeposit")).i, 0);
    // The screen's flag and the server's state for the session are checked separately, so a screen
    // that only changed its own copy would fail.
    EXPECT_EQ(frame->FIsNeedControlDeposit, 0);
    EXPECT_EQ(server.locked([&] { return server.deposits().control(8812); }), 0);
    EXPECT_EQ(cell(0, 7), QStringLiteral("-"));
    EXPECT_FALSE(control<QPushButton>("btnCurFirm")->isEnabled());
    EXPECT_EQ(control<QPushButton>("btnAllFirm")->text(), QStringLiteral("Включить контроль всем"));

    // Refused (false): the flag stays, the page is reloaded all the same.
    sim::Outcome refused;
    // The call succeeds here but returns false, which is a refusal and not an error.
    refused.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    server.script(QStringLiteral("SetControlDeposit"), refused);
    const size_t pages = calls("GetFirmDepositInfo").size();
    boxes.answers = {ui::Answer::Yes};
    control<QPushButton>("btnAllFirm")->click();
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Включить контроль всем?"));
    EXPECT_EQ(frame->FIsNeedControlDeposit, 0);
    EXPECT_EQ(calls("GetFirmDepositInfo").size(), pages + 1);

    // An error code is shown; nothing is sent again.
    server.script(QStringLiteral("SetControlDeposit"),
                  sim::Outcome::error(77, QStringLiteral("Сессия закрыта")));
    boxes.answers = {ui::Answer::Yes};
    control<QPushButton>("btnAllFirm")->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Сессия закрыта"));
    EXPECT_EQ(frame->FIsNeedControlDeposit, 0);
    // One call for each of the three clicks: accepted, refused, failed. A repeat after the failure
    // would make it 4.
    EXPECT_EQ(calls("SetControlDeposit").size(), 3u);
    // An error code in the answer is shown in a box and, unlike a SOAP fault, does not send the
    // stop message.
    EXPECT_EQ(host.count(WM_ERROR_STOP), 0);
}

TEST_F(DepositScreen, SoapFaultsStopTheMainWindowOtherFailuresAreShown)
{
    open(3, clients(6));
    refresh();
    server.script(QStringLiteral("GetFirmDepositInfo"),
                  sim::Outcome::soapFault(QStringLiteral("Сбой сервера")));
    refresh();
    // A fault shows no box; the host is told by a message that may come later, hence the wait. The
    // page is emptied to one blank row and a total of 0.
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_ERROR_STOP) == 1; }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->rowCount(), 1);
    EXPECT_EQ(control<QLabel>("rpPanNumFirm")->text(), QStringLiteral("0"));

    server.script(QStringLiteral("GetFirmDepositInfo"),
                  sim::Outcome::error(12, QStringLiteral("Нет данных")));
    refresh();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Нет данных"));
    server.script(QStringLiteral("GetFirmDepositInfo"), sim::Outcome::http(503, QByteArrayLiteral("busy")));
    refresh();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(zdtest::waitUntil([&] { return host.count(WM_ERROR_STOP) >= 1; }));
    // The wait above is already met by the first fault, so it proves nothing about the later
    // failures. Handling events a little longer gives a late stop message time to arrive before
    // the count is checked.
    zdtest::pump(20);
    EXPECT_EQ(host.count(WM_ERROR_STOP), 1) << "the failures that are no faults stop nothing";

    // A fault in a switch stops the main window too; the switch is not sent again.
    refresh();
    control<ui::StringGrid>("sgFirms")->selectDataRow(0);
    server.script(QStringLiteral("SetExcludedDepositFirm"), sim::Outcome::soapFault(QStringLiteral("Сбой")));
    boxes.answers = {ui::Answer::Yes};
    control<QPushButton>("btnCurFirm")->click();
    // The count goes on from the first fault: 1 from the page, 1 from the switch.
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_ERROR_STOP) == 2; }));
    EXPECT_EQ(calls("SetExcludedDepositFirm").size(), 1u);
}

TEST_F(DepositScreen, ClicksMadeWhileASwitchIsInFlightSwitchNothing)
{
    open(3, clients(6));
    refresh();
    clickRow(4);
    ASSERT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Отключить контроль"));
    // Three answers for three clicks: if a later click got through, it would be confirmed and
    // sent, and the count of calls below would show it.
    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes, ui::Answer::Yes};
    // The helper thread has to be running before the first click, because that click does not
    // return until the held answer is let go. The thread clicks twice more in the meantime.
    std::thread trader = inputWhileHeld(
        "SetExcludedDepositFirm", server.hold(QStringLiteral("SetExcludedDepositFirm")),
        {windowClick(control<QPushButton>("btnCurFirm")), windowClick(control<QPushButton>("btnCurFirm"))});
    QTest::mouseClick(control<QPushButton>("btnCurFirm"), Qt::LeftButton);
    // A std::thread destroyed while joinable ends the program, so no ASSERT that could return
    // early belongs between its start and this line.
    trader.join();
    // Clicks still waiting in the event queue are delivered now, so they have had their chance
    // before the counts are checked.
    zdtest::pump(200);
    EXPECT_EQ(calls("SetExcludedDepositFirm").size(), 1u);
    EXPECT_EQ(boxes.shown.size(), 1u) << "not even asked again";
    EXPECT_EQ(cell(4, 7), QStringLiteral("-"));
    EXPECT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Включить контроль"));
}

TEST_F(DepositScreen, AfterASwitchWhoseAnswerWasLostThePageShowsWhatTheServerDid)
{
    open(3, clients(6));
    refresh();
    clickRow(4);
    // The server carries out the switch but its answer never arrives, so the screen cannot tell
    // from the call whether it worked.
    server.script(QStringLiteral("SetExcludedDepositFirm"), sim::Outcome::lostAnswer());
    const size_t pages = calls("GetFirmDepositInfo").size();
    boxes.answers = {ui::Answer::Yes};
    QTest::mouseClick(control<QPushButton>("btnCurFirm"), Qt::LeftButton);
    // Two boxes: the question and then the failure.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.lastText(),
              QStringLiteral("The connection with the server was reset - URL:") + server.url() +
                  QStringLiteral(" - SOAPAction:urn:PolevodIntf-IPolevod#SetExcludedDepositFirm"));
    // The page is reloaded after a failed switch too. Without that the row would still show "+"
    // and the next click would send the same switch again instead of undoing it.
    EXPECT_EQ(calls("GetFirmDepositInfo").size(), pages + 1);
    EXPECT_EQ(control<ui::StringGrid>("sgFirms")->currentDataRow(), 4);
    EXPECT_EQ(cell(4, 7), QStringLiteral("-"));
    EXPECT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Включить контроль"))
        << "the next click switches back";
}

} // namespace
