// The demands screen against list answers that a broken or hostile server sends: each is refused
// with its reason in the error box and the rows shown before stay; the paging range names the
// rows actually shown, whatever total the server reports.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandScreenFixture.h"
#include "tests/demands/DemandTestSupport.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using demandtest::ListRow;

const QString kList = QStringLiteral("GetFilterDemandsNew");

// `count` list rows from lot `firstLot` on, each carrying the total `total`.
QString Page(int firstLot, int count, const QString &total)
{
    QStringList rows;
    for (int k = 0; k < count; ++k)
        rows << ListRow(7000 + firstLot + k, firstLot + k).set(27, total).text();
    return rows.join(u'\n');
}

class DemandListAnswers : public demandtest::ScreenFixture<TDemandsFrame, TDemandsDataModule>
{
protected:
    DemandListAnswers() : ScreenFixture(DemandsPeriod()) {}

    static ScreenSetup DemandsPeriod()
    {
        ScreenSetup s;
        s.periodType = 2;
        s.pageSize = 35; // until the shown list measures its own
        return s;
    }

    TDemandsDataModule &dm() override { return *frame->FDemandsDataModule; }

    // Initialises the screen and shows it, which takes the rows per page that fit its list, asks
    // for the first page, and waits until the demo's twelve lots are shown and no list request
    // is on its way.
    void Init()
    {
        host.hide();
        frame->InitialisationFrame(Context());
        host.show();
        P = global.FSessionState.DemandsPageSize;
        ASSERT_GT(P, 12);
        ASSERT_NE(P, 35) << "the page size is the screen's own measure";
        Refresh();
        ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == 12 && Quiet(); }));
    }
    // The rows per page the shown list holds.
    int P = 0;
    // The list worker has answered every request made so far.
    bool Quiet()
    {
        const std::size_t asked = server.requests(kList).size();
        if (asked == 0 || dm().FDemandList.FDemandsIsRunning != 0)
            return false;
        zdtest::pump(100);
        return server.requests(kList).size() == asked && dm().FDemandList.FDemandsIsRunning == 0;
    }
    // The next list request is answered with `response`.
    void Answer(const QString &response)
    {
        sim::Outcome o;
        o.values[QStringLiteral("Response")] = soap::Value::ofString(response);
        server.script(kList, o);
    }
    void Refresh() { ui::sendMessage(frame, WM_REFRESH_DATA); }

    std::vector<int> Lots()
    {
        std::vector<int> lots;
        for (int r = 0; r < dm().FList.recordCount(); ++r)
            lots.push_back(dm().FList.recordAt(r).asInteger(QStringLiteral("NumLot")));
        return lots;
    }
};

TEST_F(DemandListAnswers, MalformedPagesAreRefusedAndTheShownRowsStay)
{
    Init();
    const std::vector<int> shown = Lots();
    ASSERT_EQ(shown.size(), 12u);
    const struct
    {
        QString response;
        QString message;
    } cases[] = {
        {Page(1, P + 1, QString::number(P + 1)),
         QStringLiteral("строк в ответе: %1, запрошено не более %2").arg(P + 1).arg(P)},
        {Page(1, 3, QStringLiteral("-46")),
         QStringLiteral("в строке 3 общее число заявок \"-46\" не является неотрицательным целым числом")},
        {Page(1, 3, QStringLiteral("abc")),
         QStringLiteral("в строке 3 общее число заявок \"abc\" не является неотрицательным целым числом")},
        {QStringList(5, ListRow(1, 1).set(27, 5).text()).join(u'\n'),
         QStringLiteral("в строке 2 повторяется заявка 1001")},
        {ListRow(1, 1).set(12, 1).set(6, QString(100000, u'ж')).text(),
         QStringLiteral("в строке 1 слишком длинное поле (100000 символов)")},
    };
    for (const auto &c : cases) {
        const std::size_t boxesBefore = boxes.shown.size();
        Answer(c.response);
        Refresh();
        ASSERT_TRUE(zdtest::waitUntil([&] { return boxes.shown.size() == boxesBefore + 1; }))
            << c.message.toStdString();
        EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Неверный формат ответа сервера: ") + c.message);
        EXPECT_EQ(boxes.shown.back().caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(Lots(), shown) << c.message.toStdString();
        EXPECT_EQ(Control<QLabel>("pCountDemands")->text(), QStringLiteral("12"));
        EXPECT_EQ(Control<QLabel>("pCurDemands")->text(), QStringLiteral("1-12"));
    }
    // A sound page afterwards is taken as usual.
    Answer(Page(1, P, QStringLiteral("40")));
    Refresh();
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == P; }));
    EXPECT_EQ(Control<QLabel>("pCountDemands")->text(), QStringLiteral("40"));
    EXPECT_EQ(Control<QLabel>("pCurDemands")->text(), QStringLiteral("1-%1").arg(P));
}

// The server's total decides the paging buttons; the range names the rows the page holds.
TEST_F(DemandListAnswers, TheRangeNamesTheRowsShown)
{
    Init();
    Answer(Page(1, P, QStringLiteral("999999")));
    Refresh();
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == P && Quiet(); }));
    EXPECT_EQ(Control<QLabel>("pCountDemands")->text(), QStringLiteral("999999"));
    EXPECT_EQ(Control<QLabel>("pCurDemands")->text(), QStringLiteral("1-%1").arg(P));
    ASSERT_TRUE(Control<QPushButton>("btnNextLot")->isEnabled());

    // A page shorter than the rows that fit.
    Answer(Page(P + 1, P - 4, QStringLiteral("999999")));
    QTest::mouseClick(Control<QPushButton>("btnNextLot"), Qt::LeftButton);
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == P - 4 && Quiet(); }));
    EXPECT_EQ(server.requests(kList).back().param(QStringLiteral("v_Frame_Num")).i, 2);
    EXPECT_EQ(Control<QLabel>("pCurDemands")->text(), QStringLiteral("%1-%2").arg(P + 1).arg(2 * P - 4));
    EXPECT_TRUE(Control<QPushButton>("btnPreviousLot")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("btnNextLot")->isEnabled());
}

} // namespace
