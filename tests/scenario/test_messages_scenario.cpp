// The messages screen as the exchange's staff use it: the real main window, a trader chosen by
// clicking his row, a text typed by keys and sent with "Отправить"; another participant's message
// arriving while another tab is active is counted on the messages tab until it is opened.
#include "client/account/ZDMessageFrame.h"
#include "client/app/ZDMainForm.h"
#include "platform/ui/StringGrid.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ScreenScenario.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using namespace zdtest;

// Column numbers in the sgMessages grid, as passed to cell(): the sender, the recipient and the
// text.
constexpr int kFrom = 0;
constexpr int kTo = 1;
constexpr int kText = 3;

class MessagesScenario : public ScreenScenario
{
protected:
    // The frame and its controls are looked up by name at each call, so no widget pointer is kept
    // from one step to the next.
    TMessageFrame &screen() const { return *inWindow<TMessageFrame>("MessageFrame"); }
    template<class T> T *control(const char *name) const { return named<T>(&screen(), name); }
    ui::StringGrid *messages() const { return control<ui::StringGrid>("sgMessages"); }
    ui::StringGrid *traders() const { return control<ui::StringGrid>("sgTraders"); }
    QString tabText() const { return tabs()->tabText(tabs()->indexOf(page("tsMain4"))); }
    QColor tabColour() const
    {
        // The cast is to a reference, so a tab bar of another class throws std::bad_cast here
        // instead of yielding a null pointer.
        return dynamic_cast<TColorTabBar &>(*tabs()->tabBar())
            .tabBackground(tabs()->indexOf(page("tsMain4")));
    }
    // Gives -1 when the grid has no rows.
    int lastRow() const { return messages()->rowCount() - 1; }

    // An unknown id marks the test as failed but does not stop it: the caller goes on with a
    // default trader.
    sim::SimTrader trader(std::int32_t id)
    {
        for (const sim::SimTrader &t : server.locked([&] { return server.messages().traders(); }))
            if (t.id == id)
                return t;
        ADD_FAILURE() << "no trader " << id;
        return {};
    }
    // The row is found by the exact name in column 2; of two traders with the same name the first
    // wins. A trader who is not listed gives -1, so the test checks both rows before it clicks
    // them.
    int rowOfTrader(const sim::SimTrader &t) const
    {
        for (int r = 0; r < traders()->rowCount(); ++r)
            if (traders()->cell(r, 2) == t.name)
                return r;
        return -1;
    }
    int messagesOnServer()
    {
        return server.locked([&] { return int(server.messages().messages().size()); });
    }
};

TEST_F(MessagesScenario, AMessageToTheClickedTraderAndOneCountedWhileAwayFromTheTab)
{
    open(Setup{}.staff());
    // The tab, opened by mouse, shows the messages of the session.
    ASSERT_TRUE(clickTab(tabs(), page("tsMain4")));
    // The server's count is read again at each poll, so the wait ends only when the grid has as
    // many rows as the server has messages.
    ASSERT_TRUE(waitFor([&] { return messages()->rowCount() == messagesOnServer(); },
                        QStringLiteral("the messages")));
    waitTicks(2);
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения"));

    // One trader clicked, then another: the message goes to the second.
    const sim::SimTrader first = trader(205);
    const sim::SimTrader second = trader(412);
    ASSERT_GE(rowOfTrader(first), 0);
    ASSERT_GE(rowOfTrader(second), 0);
    ASSERT_TRUE(clickCell(traders(), rowOfTrader(first), 2));
    waitTicks(1);
    ASSERT_TRUE(clickCell(traders(), rowOfTrader(second), 2));
    waitTicks(2);
    EXPECT_EQ(traders()->currentDataRow(), rowOfTrader(second));

    const QString text = QStringLiteral("Добрый день! Уточните, пожалуйста, условия поставки по лоту 14.");
    ASSERT_TRUE(clickInto(control<QPlainTextEdit>("mMessage")));
    typeText(text);
    ASSERT_EQ(control<QPlainTextEdit>("mMessage")->toPlainText(), text);
    // The label counts characters, not bytes: this text has 63, so it must read "63/400", though
    // the Cyrillic letters take two bytes each in UTF-8.
    EXPECT_EQ(control<QLabel>("pnMessageSize")->text(), QStringLiteral("%1/400").arg(text.size()));
    wire.mark();
    // Taken before the click; read afterwards it could already include the new row, and the wait
    // for one more would then run out.
    const int before = messages()->rowCount();
    ASSERT_TRUE(clickButton(control<QPushButton>("btnSend")));
    ASSERT_TRUE(waitFor([&] { return messages()->rowCount() == before + 1; },
                        QStringLiteral("the message in the grid")));
    waitTicks(2);
    const std::vector<sim::LoggedCall> sent = wire.since({QStringLiteral("SendMessage")});
    // Fatal, because sent[0] is read next and an empty list has no such element.
    ASSERT_EQ(sent.size(), 1u) << wire.names().toStdString();
    EXPECT_EQ(sent[0].param(QStringLiteral("IDTo")).i, second.id);
    EXPECT_EQ(sent[0].param(QStringLiteral("MsgText")).s, text);
    EXPECT_TRUE(control<QPlainTextEdit>("mMessage")->toPlainText().isEmpty());
    // Looks again after the extra ticks: a second copy of the message added late would pass the
    // wait above but fail here.
    EXPECT_EQ(messages()->rowCount(), before + 1);
    EXPECT_EQ(messages()->cell(lastRow(), kText), text);
    // 900 is the id the staff session sends under. Only the start of the cell is compared, so text
    // after the name is allowed.
    EXPECT_TRUE(messages()->cell(lastRow(), kFrom).startsWith(trader(900).name))
        << messages()->cell(lastRow(), kFrom).toStdString();
    EXPECT_TRUE(messages()->cell(lastRow(), kTo).startsWith(second.name))
        << messages()->cell(lastRow(), kTo).toStdString();
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения")) << "the own message counted as new";

    // Away on the deposits tab, another participant writes to everybody; the next refresh (a
    // change of tab) brings it and the messages tab counts it.
    ASSERT_TRUE(clickTab(tabs(), page("tsDeposit")));
    waitTicks(2);
    // The tab's colour with nothing waiting to be read, kept to compare with the red below and
    // with the colour after the reset.
    const QColor quiet = tabColour();
    const QString arrived = QStringLiteral("Продаём ячмень пивоваренный, 300 т, склад в г. Лида.");
    // Put straight into the simulator's messages under its lock, from trader 310; the recipient -1
    // is what the grid shows as "Всем" at the end.
    server.locked([&] { server.messages().post(310, -1, arrived); });
    // A tab other than the messages one, since opening that would reset the count before it could
    // be read.
    ASSERT_TRUE(clickTab(tabs(), page("tsMain3")));
    ASSERT_TRUE(waitFor([&] { return tabText() == QStringLiteral("Сообщения (1)"); },
                        QStringLiteral("the count on the tab")));
    waitTicks(2);
    EXPECT_EQ(tabText(), QStringLiteral("Сообщения (1)"));
    EXPECT_EQ(tabColour(), QColor(Qt::red));
    EXPECT_NE(tabColour(), quiet);

    ASSERT_TRUE(clickTab(tabs(), page("tsMain4")));
    ASSERT_TRUE(
        waitFor([&] { return tabText() == QStringLiteral("Сообщения"); }, QStringLiteral("the count reset")));
    waitTicks(2);
    EXPECT_EQ(tabColour(), quiet);
    // Opening the tab clears the count but must leave the message itself as the last row.
    EXPECT_EQ(messages()->cell(lastRow(), kText), arrived);
    EXPECT_TRUE(messages()->cell(lastRow(), kFrom).startsWith(trader(310).name));
    EXPECT_EQ(messages()->cell(lastRow(), kTo), QStringLiteral("Всем"));
}

} // namespace
