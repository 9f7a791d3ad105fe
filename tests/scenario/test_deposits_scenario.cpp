// The deposits screen as a trader and as the exchange's staff use it: the real main window, the
// deposits tab chosen with the mouse, paging by ">>" and "<<", a participant's name typed into the
// search and applied, a client's deposit control switched after the question.
#include "client/account/ZDDepositFrame.h"
#include "client/app/ZDMainForm.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringGrid.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ScreenScenario.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

constexpr int kFirm = 1;
constexpr int kClient = 2;
constexpr int kControl = 7;

class DepositsScenario : public ScreenScenario
{
protected:
    TDepositFrame &screen() const { return *inWindow<TDepositFrame>("DepositFrame"); }
    template<class T> T *control(const char *name) const { return named<T>(&screen(), name); }
    ui::StringGrid *grid() const { return control<ui::StringGrid>("sgFirms"); }
    QString range() const { return control<QLabel>("rpPanCurFirm")->text(); }
    QString total() const { return control<QLabel>("rpPanNumFirm")->text(); }

    std::vector<sim::SimDeposit> rows()
    {
        return server.locked([&] { return server.deposits().rows(); });
    }
    // The clients whose participant's name contains `firm`.
    int matching(const QString &firm)
    {
        int n = 0;
        for (const sim::SimDeposit &d : rows())
            n += d.firmName.contains(firm, Qt::CaseInsensitive);
        return n;
    }
    // The client a grid row shows, as the server keeps it.
    sim::SimDeposit clientOfRow(int row)
    {
        for (const sim::SimDeposit &d : rows())
            if (d.firmName == grid()->cell(row, kFirm) && d.clientName == grid()->cell(row, kClient))
                return d;
        ADD_FAILURE() << "no client in row " << row;
        return {};
    }

    void openDeposits()
    {
        ASSERT_TRUE(clickTab(tabs(), page("tsDeposit")));
        ASSERT_TRUE(
            waitFor([&] { return grid()->rowCount() == 30 && total() == QString::number(rows().size()); },
                    QStringLiteral("the first page")));
        waitTicks(2);
    }
    // A page asked for with a click: the range it shows, the rows numbered from its first, and the
    // page and size that went out.
    void turnPage(QPushButton *arrow, int first, int last, int frame)
    {
        SCOPED_TRACE(arrow->text().toStdString() + " to " + std::to_string(first));
        wire.mark();
        ASSERT_TRUE(clickButton(arrow));
        ASSERT_TRUE(waitFor([&] { return grid()->cell(0, 0) == QString::number(first); },
                            QStringLiteral("the page")));
        waitTicks(2);
        EXPECT_EQ(range(), QStringLiteral("%1-%2").arg(first).arg(last));
        EXPECT_EQ(grid()->rowCount(), last - first + 1);
        EXPECT_EQ(grid()->cell(grid()->rowCount() - 1, 0), QString::number(last));
        const std::optional<sim::LoggedCall> asked = wire.last(QStringLiteral("GetFirmDepositInfo"));
        ASSERT_TRUE(asked.has_value());
        EXPECT_EQ(asked->param(QStringLiteral("p_Frame_Num")).i, frame);
        EXPECT_EQ(asked->param(QStringLiteral("p_Size")).i, 30);
    }
    // Types a name into a search edit (cleared first by keys) and applies it.
    void applyFilter(QLineEdit *edit, const QString &name)
    {
        ASSERT_TRUE(clickInto(edit));
        pressKey(Qt::Key_End);
        while (!edit->text().isEmpty())
            pressKey(Qt::Key_Backspace);
        typeText(name);
        ASSERT_EQ(edit->text(), name);
        wire.mark();
        ASSERT_TRUE(clickButton(control<QPushButton>("btnFirmsSetFilter")));
        ASSERT_TRUE(waitFor([&] { return wire.count(QStringLiteral("GetFirmDepositInfo")) >= 1; },
                            QStringLiteral("the filtered page")));
        waitTicks(2);
        const std::optional<sim::LoggedCall> asked = wire.last(QStringLiteral("GetFirmDepositInfo"));
        EXPECT_EQ(asked
                      ->param(edit == control<QLineEdit>("edFirmName") ? QStringLiteral("AFirmNameSh")
                                                                       : QStringLiteral("AClientNameSh"))
                      .s,
                  name);
        EXPECT_EQ(asked->param(QStringLiteral("p_Frame_Num")).i, 1);
    }
};

// A trader pages through the 74 clients, then searches by participant: the filtered list starts
// again at its first page numbered from 1; a search that matches nothing reads 0 everywhere.
TEST_F(DepositsScenario, PagingAndSearchByMouseAndKeys)
{
    open({});
    ASSERT_NO_FATAL_FAILURE(openDeposits());
    const int all = int(rows().size());
    ASSERT_GT(all, 60);
    EXPECT_EQ(range(), QStringLiteral("1-30"));
    EXPECT_FALSE(control<QPushButton>("btnPreviousPage")->isVisible());
    EXPECT_FALSE(control<QWidget>("pnDepositActions")->isVisible()) << "a trader switches no deposit control";

    ASSERT_NO_FATAL_FAILURE(turnPage(control<QPushButton>("btnNextPage"), 31, 60, 2));
    EXPECT_TRUE(control<QPushButton>("btnPreviousPage")->isVisible());
    ASSERT_NO_FATAL_FAILURE(turnPage(control<QPushButton>("btnNextPage"), 61, all, 3));
    EXPECT_FALSE(control<QPushButton>("btnNextPage")->isVisible());
    ASSERT_NO_FATAL_FAILURE(turnPage(control<QPushButton>("btnPreviousPage"), 31, 60, 2));
    EXPECT_TRUE(control<QPushButton>("btnNextPage")->isVisible());

    // From the second page, a search by participant: its first page, numbered from 1.
    const QString firm = QStringLiteral("ООО");
    const int found = matching(firm);
    ASSERT_GT(found, 30);
    ASSERT_LT(found, 60);
    ASSERT_NO_FATAL_FAILURE(applyFilter(control<QLineEdit>("edFirmName"), firm));
    EXPECT_EQ(total(), QString::number(found));
    EXPECT_EQ(range(), QStringLiteral("1-30"));
    EXPECT_EQ(grid()->rowCount(), 30);
    EXPECT_EQ(grid()->cell(0, 0), QStringLiteral("1"));
    for (int r = 0; r < grid()->rowCount(); ++r)
        EXPECT_TRUE(grid()->cell(r, kFirm).contains(firm)) << grid()->cell(r, kFirm).toStdString();
    EXPECT_FALSE(control<QPushButton>("btnPreviousPage")->isVisible());
    ASSERT_NO_FATAL_FAILURE(turnPage(control<QPushButton>("btnNextPage"), 31, found, 2));
    EXPECT_EQ(wire.last(QStringLiteral("GetFirmDepositInfo"))->param(QStringLiteral("AFirmNameSh")).s, firm);
    ASSERT_NO_FATAL_FAILURE(turnPage(control<QPushButton>("btnPreviousPage"), 1, 30, 1));
    EXPECT_FALSE(control<QPushButton>("btnPreviousPage")->isVisible());

    // A client's name that nobody has.
    ASSERT_NO_FATAL_FAILURE(
        applyFilter(control<QLineEdit>("edClientName"), QStringLiteral("Нет такого клиента")));
    EXPECT_EQ(total(), QStringLiteral("0"));
    EXPECT_EQ(range(), QStringLiteral("0"));
    EXPECT_FALSE(control<QPushButton>("btnNextPage")->isVisible());
    EXPECT_FALSE(control<QPushButton>("btnPreviousPage")->isVisible());
    ASSERT_EQ(grid()->rowCount(), 1);
    for (int c = 0; c < grid()->columnCount(); ++c)
        EXPECT_TRUE(grid()->cell(0, c).isEmpty()) << "column " << c;
}

// The staff switch one client's deposit control: "No" sends nothing; "Yes" sends one switch for
// the clicked row's participant and client, and the reloaded page shows it on the same row.
TEST_F(DepositsScenario, TheStaffSwitchTheClickedClientsControl)
{
    open(Setup{}.staff());
    ASSERT_NO_FATAL_FAILURE(openDeposits());
    ASSERT_TRUE(control<QWidget>("pnDepositActions")->isVisible());
    EXPECT_EQ(control<QPushButton>("btnAllFirm")->text(), QStringLiteral("Отключить контроль всем"));

    // A controlled client below the first row.
    int row = 1;
    while (row < grid()->rowCount() && grid()->cell(row, kControl) != QStringLiteral("+"))
        ++row;
    ASSERT_LT(row, grid()->rowCount());
    ASSERT_TRUE(clickCell(grid(), row));
    waitTicks(2);
    ASSERT_EQ(grid()->currentDataRow(), row);
    ASSERT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Отключить контроль"));
    const sim::SimDeposit client = clientOfRow(row);

    wire.mark();
    boxes.answers = {ui::Answer::No};
    ASSERT_TRUE(clickButton(control<QPushButton>("btnCurFirm")));
    ASSERT_TRUE(waitFor([&] { return boxes.shown.size() == 1; }, QStringLiteral("the question")));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Отключить контроль?"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Задаток"));
    waitTicks(2);
    EXPECT_EQ(wire.count(QStringLiteral("SetExcludedDepositFirm")), 0);
    EXPECT_EQ(grid()->cell(row, kControl), QStringLiteral("+"));

    wire.mark();
    boxes.answers = {ui::Answer::Yes};
    ASSERT_TRUE(clickButton(control<QPushButton>("btnCurFirm")));
    ASSERT_TRUE(waitFor([&] { return grid()->cell(row, kControl) == QStringLiteral("-"); },
                        QStringLiteral("the switch")));
    waitTicks(2);
    ASSERT_EQ(boxes.shown.size(), 2u);
    const std::vector<sim::LoggedCall> sent = wire.since({QStringLiteral("SetExcludedDepositFirm")});
    ASSERT_EQ(sent.size(), 1u) << wire.names().toStdString();
    EXPECT_EQ(sent[0].param(QStringLiteral("ASessionID")).i, sim::DemandsWorld::kSession);
    EXPECT_EQ(sent[0].param(QStringLiteral("AFrimID")).i, client.firmId);
    EXPECT_EQ(sent[0].param(QStringLiteral("AClientID")).i, client.clientId);
    EXPECT_EQ(sent[0].param(QStringLiteral("AExcluded")).i, 1);
    const std::vector<sim::LoggedCall> after =
        wire.since({QStringLiteral("SetExcludedDepositFirm"), QStringLiteral("GetFirmDepositInfo")});
    const auto switched = std::find_if(after.begin(), after.end(), [](const sim::LoggedCall &c) {
        return c.operation == QStringLiteral("SetExcludedDepositFirm");
    });
    EXPECT_TRUE(std::any_of(switched, after.end(), [](const sim::LoggedCall &c) {
        return c.operation == QStringLiteral("GetFirmDepositInfo");
    })) << "the page reloads after the switch";
    EXPECT_EQ(grid()->currentDataRow(), row);
    EXPECT_EQ(clientOfRow(row).clientId, client.clientId);
    EXPECT_EQ(control<QPushButton>("btnCurFirm")->text(), QStringLiteral("Включить контроль"));
}

// The columns fit the grid's client width for a trader and for the staff, whose actions panel
// narrows the grid, at the usual size and at the smallest the window takes: the last column takes
// what the other seven leave less 8 pixels, no scroll bar runs sideways and the caption
// "Контроль задатка" reads whole.
class DepositColumns : public DepositsScenario, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DepositColumns, FitTheGridsClientWidth)
{
    Setup setup;
    setup.size = QSize(1280, 1024);
    if (GetParam())
        setup.staff();
    open(setup);
    ASSERT_NO_FATAL_FAILURE(openDeposits());
    EXPECT_EQ(control<QWidget>("pnDepositActions")->isVisible(), GetParam());
    for (const QSize size : {QSize(1280, 1024), form->minimumSizeHint()}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        waitTicks(1);
        int others = 0;
        for (int c = 0; c < kControl; ++c)
            others += grid()->columnWidth(c);
        const int client = grid()->viewport()->width();
        EXPECT_EQ(grid()->columnWidth(kControl), client - others - 8);
        EXPECT_FALSE(grid()->horizontalScrollBar()->isVisible());
        const QFontMetrics fm(grid()->horizontalHeader()->font());
        for (const QString &word : grid()->headerText(kControl).split(u' '))
            EXPECT_LE(fm.horizontalAdvance(word) + 4, grid()->columnWidth(kControl)) << word.toStdString();
        shot(QStringLiteral("deposits_%1_%2")
                 .arg(GetParam() ? QStringLiteral("staff") : QStringLiteral("trader"))
                 .arg(size.width()));
    }
}

INSTANTIATE_TEST_SUITE_P(BothRoles, DepositColumns, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Staff" : "Trader"; });

} // namespace
