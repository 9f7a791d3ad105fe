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
    DemandListAnswers() : ScreenFixture(PagesOf35()) {}

    static ScreenSetup PagesOf35()
    {
        ScreenSetup s;
        s.periodType = 2;
        s.pageSize = 35;
        return s;
    }

    TDemandsDataModule &dm() override { return *frame->FDemandsDataModule; }

    // Initialises the screen, lays out its period (which asks for the first page once more) and
    // waits until the demo's twelve lots are shown and no list request is on its way.
    void Init()
    {
        frame->InitialisationFrame(Context());
        Refresh();
        ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == 12 && Quiet(); }));
    }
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
        {Page(1, 36, QStringLiteral("36")), QStringLiteral("строк в ответе: 36, запрошено не более 35")},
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
        EXPECT_EQ(frame->pCountDemands->text(), QStringLiteral("12"));
        EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("1-12"));
    }
    // A sound page afterwards is taken as usual.
    Answer(Page(1, 35, QStringLiteral("40")));
    Refresh();
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == 35; }));
    EXPECT_EQ(frame->pCountDemands->text(), QStringLiteral("40"));
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("1-35"));
}

// The server's total decides the paging buttons; the range names the rows the page holds.
TEST_F(DemandListAnswers, TheRangeNamesTheRowsShown)
{
    Init();
    Answer(Page(1, 35, QStringLiteral("999999")));
    Refresh();
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == 35 && Quiet(); }));
    EXPECT_EQ(frame->pCountDemands->text(), QStringLiteral("999999"));
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("1-35"));
    ASSERT_TRUE(frame->btnNextLot->isEnabled());

    Answer(Page(36, 25, QStringLiteral("999999")));
    QTest::mouseClick(frame->btnNextLot, Qt::LeftButton);
    ASSERT_TRUE(zdtest::waitUntil([&] { return dm().FDemandList.FGetDemandsCount == 25 && Quiet(); }));
    EXPECT_EQ(server.requests(kList).back().param(QStringLiteral("v_Frame_Num")).i, 2);
    EXPECT_EQ(frame->pCurDemands->text(), QStringLiteral("36-60"));
    EXPECT_TRUE(frame->btnPreviousLot->isEnabled());
    EXPECT_TRUE(frame->btnNextLot->isEnabled());
}

} // namespace
