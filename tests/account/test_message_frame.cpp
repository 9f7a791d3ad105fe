// The messages screen against the trading server simulator: what each role may write, sending,
// templates, names through the trader list, the count of new messages, typing at the limit,
// replies, copying, sorting and failures.
#include "client/account/ZDMessageFrame.h"
#include "client/core/ZDConst.h"
#include "platform/ui/StringGrid.h"
#include "tests/account/ScreenHost.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <ostream>
#include <thread>

namespace {

using zdtest::named;

// An arbitrary id that open() hands to the screen through context(). WhatEachRoleMayWrite expects
// the very same string back as SoftGUID in the template request.
const QString kSoftwareID = QStringLiteral("{6F1A2B3C-0000-4000-8000-00000000D00D}");

// Fixture for one screen against one simulated server. Tests prepare the server first and then
// call open(), because the screen fetches traders, templates and messages while it is being
// initialised. Later changes on the server show only after refresh(), a send or a click on the
// screen's own refresh button.
class MessageScreen : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        server.locked([&] {
            // Row numbers and counts in the tests rely on the three messages below being the only
            // ones until a test adds more.
            server.messages().setIncomingEvery(0);
            // The fields are id, sender, recipient, time and text. Negative numbers are not
            // traders: -3 is the system as sender, -1 everybody as recipient, and sends to the
            // broker use -2. The last id, 5003, is checked later as the point from which reading
            // goes on.
            server.messages().setMessages({
                {5001, -3, -1, QStringLiteral("09:30:00"), QStringLiteral("Торговая сессия открыта")},
                {5002, 205, 101, QStringLiteral("09:41:00"), QStringLiteral("Интересует ячмень по лоту 7")},
                {5003, 101, 205, QStringLiteral("09:45:00"), QStringLiteral("Поставка возможна")},
            });
        });
    }
    // The header must be filled before InitialisationFrame, since the role decides which controls
    // and requests the screen gets. The first reading is over when this returns, so tests look at
    // rows() straight away. The layout puts the frame under the host, which then owns it; the
    // fixture keeps a plain pointer.
    void open(int role, int trader = 900)
    {
        header.Role = role;
        header.ID_Trader = trader;
        frame = new TMessageFrame(&host);
        host.layout()->addWidget(frame);
        host.show();
        frame->InitialisationFrame(context(kSoftwareID));
    }
    // Sent, not posted: the tests check rows and requests right after this returns, so the whole
    // refresh has to run inside the call.
    void refresh() { ui::sendMessage(frame, WM_REFRESH_DATA); }
    // Changes the server only. The screen learns of the message at its next reading, so tests can
    // let several arrive and take them in with one refresh().
    void arrive(int from, int to, const QString &text)
    {
        server.locked([&] { server.messages().post(from, to, text); });
    }
    // Columns are 0 sender, 1 recipient, 2 time and 3 text. Rows count from 0 in display order, so
    // after a sort the same row number can mean another message.
    QString msg(int row, int col) const { return control<ui::StringGrid>("sgMessages")->cell(row, col); }
    int rows() const { return control<ui::StringGrid>("sgMessages")->rowCount(); }
    // The counts posted to the main window, in order, once `n` have come.
    std::vector<qintptr> posted(size_t n)
    {
        EXPECT_TRUE(zdtest::waitUntil([&] { return size_t(host.count(WM_NEW_MESSAGES)) >= n; }));
        std::vector<qintptr> v;
        for (const auto &m : host.got) {
            if (m.first == WM_NEW_MESSAGES)
                v.push_back(m.second);
        }
        return v;
    }
    // Looks the trader up by the number in column 1 of the list as now displayed; a trader hidden
    // by the firm filter gives -1, like an unknown one.
    int traderRow(int id) const
    {
        for (int r = 0; r < control<ui::StringGrid>("sgTraders")->rowCount(); ++r) {
            if (control<ui::StringGrid>("sgTraders")->cell(r, 1) == QString::number(id))
                return r;
        }
        return -1;
    }

    // Types into the message box as a person: a click into it, then one key per character.
    void type(const QString &text)
    {
        QTest::mouseClick(control<QPlainTextEdit>("mMessage")->viewport(), Qt::LeftButton);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, control<QPlainTextEdit>("mMessage"), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    // A real mouse event, which a disabled button ignores. The tests that click while sending is
    // barred depend on this.
    void clickSend() { QTest::mouseClick(control<QPushButton>("btnSend"), Qt::LeftButton); }

    // The screen's controls by the object names the screen gives them.
    template<class T> T *control(const char *name) const { return zdtest::named<T>(frame, name); }

    TMessageFrame *frame = nullptr;
};

// The send button's state at each change, with how many messages had been sent and read by then.
struct SendStep
{
    bool enabled;
    // Totals from the server's request log, not counts since the SendButtonLog was made. Tests
    // take the number of readings first and compare with it, as in `read` and `read + 1`.
    size_t sent, read;
    bool operator==(const SendStep &) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of steps fails:
// {false, 0, 2} prints as "off after 0 sent, 2 read".
void PrintTo(const SendStep &s, std::ostream *os)
{
    *os << (s.enabled ? "on" : "off") << " after " << s.sent << " sent, " << s.read << " read";
}
// Ties each change of a button's state to the requests logged at that moment, which proves the
// order of switching off, sending, reading and switching on. It keeps a pointer and a reference,
// so button and server must outlive it. Qt drops the filter when the log is destroyed, so a test
// can make a new one for each step.
class SendButtonLog : public QObject
{
public:
    SendButtonLog(QWidget *button, const sim::TradingServerSim &server) : m_button(button), m_server(server)
    {
        button->installEventFilter(this);
    }
    std::vector<SendStep> steps;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Qt sends EnabledChange after the state has changed, so isEnabled() is already the new
        // value. Setting the state a button already has sends no event and adds no step.
        if (watched == m_button && e->type() == QEvent::EnabledChange)
            steps.push_back({m_button->isEnabled(), m_server.requests(QStringLiteral("SendMessage")).size(),
                             m_server.requests(QStringLiteral("ReceiveMessage")).size()});
        // The event is only observed; returning true would keep it from the button.
        return false;
    }

private:
    QWidget *m_button;
    const sim::TradingServerSim &m_server;
};

TEST_F(MessageScreen, WhatEachRoleMayWrite)
{
    struct Case
    {
        int role;
        bool traders, send, templates;
    };
    // All three prepared messages are from 101, to 101 or to everybody, so each role is expected
    // to show 3 rows.
    header.ID_Trader = 101;
    // The three rights are separate columns because they do not go together: role 1 only reads,
    // roles 5 and 6 write without a trader list, and role 10 has the list but no templates.
    for (const Case c :
         {Case{1, false, false, false}, Case{5, false, true, false}, Case{6, false, true, false},
          Case{10, true, true, false}, Case{3, true, true, true}, Case{4, true, true, true}}) {
        // Empties the log so that the template requests counted below belong to this role alone.
        server.clearLog();
        header.Role = c.role;
        TMessageFrame f(&host);
        f.InitialisationFrame(context(kSoftwareID));
        EXPECT_EQ(named<QWidget>(&f, "pnlTraders")->width() > 0, c.traders) << c.role;
        // This test does not show the frame itself, so the hidden flag and the panel's width are
        // checked; neither needs a visible window.
        EXPECT_EQ(named<QCheckBox>(&f, "chbSendAll")->isHidden(), !c.traders) << c.role;
        EXPECT_EQ(named<QPlainTextEdit>(&f, "mMessage")->isEnabled(), c.send) << c.role;
        EXPECT_EQ(named<QPushButton>(&f, "btnSend")->isEnabled(), c.send) << c.role;
        EXPECT_EQ(calls("GetMessageTempl").size(), c.templates ? 1u : 0u) << c.role;
        EXPECT_EQ(named<QMenu>(&f, "pmTemplates")->isEmpty(), !c.templates) << c.role;
        // Everybody reads the messages.
        EXPECT_EQ(named<ui::StringGrid>(&f, "sgMessages")->rowCount(), 3) << c.role;
        EXPECT_EQ(named<ui::StringGrid>(&f, "sgMessages")->headerText(3), QStringLiteral("Сообщение"));
        EXPECT_EQ((std::vector<int>{named<ui::StringGrid>(&f, "sgMessages")->columnWidth(0),
                                    named<ui::StringGrid>(&f, "sgMessages")->columnWidth(1),
                                    named<ui::StringGrid>(&f, "sgMessages")->columnWidth(2)}),
                  (std::vector<int>{170, 170, 60}));
        if (c.traders) {
            EXPECT_EQ(named<ui::StringGrid>(&f, "sgTraders")->headerText(2), QStringLiteral("ФИО Трейдера"));
            EXPECT_EQ(named<ui::StringGrid>(&f, "sgTraders")->columnWidth(0), 20);
            EXPECT_EQ(named<ui::StringGrid>(&f, "sgTraders")->columnWidth(1), 40);
        }
    }
    // The log was cleared before each role, so what remains is the request of the last case, role
    // 4. A role without templates at the end of the list would leave nothing to check here.
    ASSERT_FALSE(calls("GetMessageTempl").empty());
    EXPECT_EQ(calls("GetMessageTempl")[0].param(QStringLiteral("SoftGUID")).s, kSoftwareID);
}

TEST_F(MessageScreen, TemplatesAreForEverybody)
{
    server.locked([&] {
        // Set before open(), which asks for the templates. In a menu item's text "&" marks the
        // shortcut letter, so the second template shows that the text put into the box keeps its
        // single "&".
        server.messages().setTemplates(
            {QStringLiteral("Сессия продлена на 15 минут"), QStringLiteral("Цена & объём")});
    });
    open(3);
    const QList<QAction *> items = control<QMenu>("pmTemplates")->actions();
    ASSERT_EQ(items.size(), 2);
    // They are the message box's menu.
    Q_EMIT control<QPlainTextEdit>("mMessage")->customContextMenuRequested(QPoint(5, 5));
    // The signal has returned and the menu is still open, so the screen must open it without
    // blocking. A modal exec() would hold the test at the emission until somebody closed the menu.
    EXPECT_TRUE(control<QMenu>("pmTemplates")->isVisible());
    control<QMenu>("pmTemplates")->close();
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("miTemplate0"));
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("miTemplate1"));
    items[1]->trigger();
    EXPECT_EQ(control<QPlainTextEdit>("mMessage")->toPlainText(), QStringLiteral("Цена & объём"));
    // Choosing a template also ticks the box for everybody, so the send below goes to -1 although
    // no trader was picked.
    EXPECT_TRUE(control<QCheckBox>("chbSendAll")->isChecked());
    control<QPushButton>("btnSend")->click();
    ASSERT_EQ(calls("SendMessage").size(), 1u);
    EXPECT_EQ(calls("SendMessage")[0].param(QStringLiteral("IDTo")).i, -1);
    EXPECT_EQ(calls("SendMessage")[0].param(QStringLiteral("MsgText")).s, QStringLiteral("Цена & объём"));
}

TEST_F(MessageScreen, SendingGoesOutOnceAsItsFirst400CharactersToTheChosenRecipient)
{
    open(3);
    control<ui::StringGrid>("sgTraders")->selectDataRow(traderRow(412));
    EXPECT_EQ(frame->FCurTrader, 412);
    // 250 + 1 + 250 = 501 characters. The line break sits inside the first 400, so the sent text
    // shows both the cut and what becomes of the break.
    const QString paste = QString(250, u'ж') + QStringLiteral("\n") + QString(250, u'з');
    control<QPlainTextEdit>("mMessage")->setPlainText(paste);
    EXPECT_EQ(control<QLabel>("pnMessageSize")->text(), QStringLiteral("501/400")); // a paste is not limited
    control<QPushButton>("btnSend")->click();
    auto sent = calls("SendMessage");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param(QStringLiteral("IDTo")).i, 412);
    // The break is sent as a space and still counts as one character: 250 + 1 + 149 = 400.
    EXPECT_EQ(sent[0].param(QStringLiteral("MsgText")).s, QString(250, u'ж') + u' ' + QString(149, u'з'));
    ASSERT_TRUE(sent[0].header);
    TTraderHeader h;
    TTraderHeader::soapBinding().fromValue(*sent[0].header, h);
    EXPECT_EQ(h, header) << "the trader header rides on the call";
    EXPECT_TRUE(control<QPlainTextEdit>("mMessage")->toPlainText().isEmpty());
    EXPECT_EQ(control<QLabel>("pnMessageSize")->text(), QStringLiteral("0/400"));
    // Nothing calls refresh() here: the screen reads the messages itself after a send. The three
    // prepared rows are followed by the new one, which also becomes the current row.
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(msg(3, 0), QStringLiteral("Ковалёва Наталья Сергеевна (Товарная биржа)"));
    EXPECT_EQ(msg(3, 1), QStringLiteral("Романович Елена Викторовна (ЗАО «Белагроторг»)"));
    EXPECT_EQ(control<ui::StringGrid>("sgMessages")->currentDataRow(), 3);

    // Ticked: everybody; an empty text goes out as well, and is unticked after.
    control<QCheckBox>("chbSendAll")->setChecked(true);
    control<QPushButton>("btnSend")->click();
    sent = calls("SendMessage");
    ASSERT_EQ(sent.size(), 2u);
    // The tick decides the recipient, although trader 412 was picked for the first message.
    EXPECT_EQ(sent[1].param(QStringLiteral("IDTo")).i, -1);
    EXPECT_EQ(sent[1].param(QStringLiteral("MsgText")).s, QString());
    EXPECT_FALSE(control<QCheckBox>("chbSendAll")->isChecked());
}

TEST_F(MessageScreen, TradersWithoutTheTraderPanelWriteToTheBroker)
{
    open(5, 101);
    control<QPlainTextEdit>("mMessage")->setPlainText(QStringLiteral("Прошу продлить период"));
    control<QPushButton>("btnSend")->click();
    ASSERT_EQ(calls("SendMessage").size(), 1u);
    // With no list to choose from and nobody ticked, the message goes to -2, which the grid shows
    // by a fixed name instead of a trader's.
    EXPECT_EQ(calls("SendMessage")[0].param(QStringLiteral("IDTo")).i, -2);
    EXPECT_EQ(msg(3, 1), QStringLiteral("Маклер"));
    EXPECT_EQ(msg(3, 0), QStringLiteral("Иванов Иван Иванович")) << "no firms outside roles 3 and 4";
}

TEST_F(MessageScreen, ClicksMadeWhileTheServerIsAnsweringSendNothing)
{
    open(3);
    // A widget has the focus only in an active window, so without this the hasFocus() checks below
    // would fail whatever the screen does.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::mouseClick(control<QCheckBox>("chbSendAll"), Qt::LeftButton);
    ASSERT_TRUE(control<QCheckBox>("chbSendAll")->isChecked());
    type(QStringLiteral("Лот 7 снят с торгов"));
    ASSERT_TRUE(control<QPlainTextEdit>("mMessage")->hasFocus());
    SendButtonLog log(control<QPushButton>("btnSend"), server);
    const size_t read = calls("ReceiveMessage").size();

    // The hold is in place before the thread starts, and the thread before the send, because
    // clickSend() comes back only after the answer. The two extra clicks therefore have to come
    // from outside this thread while the request is pending.
    std::thread trader = inputWhileHeld(
        "SendMessage", server.hold(QStringLiteral("SendMessage")),
        {windowClick(control<QPushButton>("btnSend")), windowClick(control<QPushButton>("btnSend"))});
    clickSend();
    trader.join();
    // Lets any click still waiting in the event queue reach the button before the requests are
    // counted; otherwise a second send could come after the check.
    zdtest::pump(200);
    EXPECT_EQ(calls("SendMessage").size(), 1u);
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(msg(3, 3), QStringLiteral("Лот 7 снят с торгов"));
    // Off while sending and reading, then back, with the box, for the next message.
    EXPECT_EQ(log.steps, (std::vector<SendStep>{{false, 0, read}, {true, 1, read + 1}}));
    EXPECT_TRUE(control<QPlainTextEdit>("mMessage")->isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>("mMessage")->toPlainText().isEmpty());
    EXPECT_TRUE(control<QPlainTextEdit>("mMessage")->hasFocus()) << "typing goes on in the box";
}

TEST_F(MessageScreen, AFailedSendKeepsTheTextAndTheMessagesAreReadBeforeTheNextSend)
{
    // The transport's own texts.
    const QString reset = QStringLiteral("The connection with the server was reset - URL:") + server.url() +
                          QStringLiteral(" - SOAPAction:urn:PolevodIntf-IPolevod#SendMessage");
    struct Case
    {
        const char *what;
        sim::Outcome outcome;
        QString box; // empty: a SOAP fault stops the main window instead
        bool kept;   // the server took the message all the same
    };
    // The order matters, as rows add up across the cases: 3 at the start, 4 after the error code,
    // still 4 after the next three, and 5 after the lost answer.
    const Case cases[] = {
        {"an error code for a message the server kept",
         sim::Outcome::error(31, QStringLiteral("Сообщение отклонено")),
         QStringLiteral("Сообщение отклонено"), true},
        {"a SOAP fault", sim::Outcome::soapFault(QStringLiteral("Сбой")), QString(), false},
        {"an HTTP failure", sim::Outcome::http(503, QByteArrayLiteral("busy")),
         QStringLiteral("Service Unavailable (503) - URL:") + server.url(), false},
        {"a connection dropped before the server took it", sim::Outcome::dropConnection(), reset, false},
        {"an answer lost after the server took the message", sim::Outcome::lostAnswer(), reset, true},
    };
    open(3);
    const QString text = QStringLiteral("Внимание участникам");
    // Typed and ticked once only. Each failure must leave both as they were, so every later case
    // sends the same text to everybody again.
    type(text);
    QTest::mouseClick(control<QCheckBox>("chbSendAll"), Qt::LeftButton);
    int shown = rows();
    size_t sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Scripts the answer to this case's send only; the reading that follows is answered
        // normally and shows what the server really holds.
        server.script(QStringLiteral("SendMessage"), c.outcome);
        const size_t read = calls("ReceiveMessage").size(), shownBoxes = boxes.shown.size();
        const int stops = host.count(WM_ERROR_STOP);
        SendButtonLog log(control<QPushButton>("btnSend"), server);
        clickSend();
        ++sent;
        EXPECT_EQ(control<QPlainTextEdit>("mMessage")->toPlainText(), text);
        EXPECT_TRUE(control<QCheckBox>("chbSendAll")->isChecked());
        // The button comes back only after the messages were read: a message the server took shows.
        EXPECT_EQ(log.steps, (std::vector<SendStep>{{false, sent - 1, read}, {true, sent, read + 1}}));
        shown += c.kept ? 1 : 0;
        ASSERT_EQ(rows(), shown);
        if (c.kept) {
            EXPECT_EQ(msg(shown - 1, 3), text);
        }
        if (c.box.isEmpty()) {
            // The stop is posted to the main window, so it arrives some time after the click. A
            // fault shows no message box, hence the unchanged count of boxes.
            EXPECT_TRUE(zdtest::waitUntil([&] { return host.count(WM_ERROR_STOP) == stops + 1; }));
            EXPECT_EQ(boxes.shown.size(), shownBoxes);
        } else {
            ASSERT_EQ(boxes.shown.size(), shownBoxes + 1);
            EXPECT_EQ(boxes.lastText(), c.box);
        }
    }
    // Five clicks, five requests: a dropped connection or a lost answer is not repeated
    // automatically, since the server may already have the message.
    EXPECT_EQ(calls("SendMessage").size(), sent) << "one request per click";
}

TEST_F(MessageScreen, NothingIsSentAgainUntilTheMessagesCouldBeRead)
{
    open(5, 101);
    const QString text = QStringLiteral("Прошу продлить период");
    type(text);
    // The server takes the message but its answer is lost, and the reading that would reveal it
    // fails too. The screen then cannot know whether the text went out, so sending stays barred
    // until a reading succeeds.
    server.script(QStringLiteral("SendMessage"), sim::Outcome::lostAnswer());
    server.script(QStringLiteral("ReceiveMessage"), sim::Outcome::http(503, QByteArrayLiteral("busy")));
    clickSend();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("The connection with the server was reset - URL:") +
                                    server.url() +
                                    QStringLiteral(" - SOAPAction:urn:PolevodIntf-IPolevod#SendMessage"))
        << "the send's failure, not the reading's";
    EXPECT_EQ(rows(), 3);
    // Only the button is off. The box stays open with its text, so the trader can go on editing
    // while sending is barred.
    EXPECT_FALSE(control<QPushButton>("btnSend")->isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>("mMessage")->isEnabled());
    EXPECT_EQ(control<QPlainTextEdit>("mMessage")->toPlainText(), text);
    clickSend();
    EXPECT_EQ(calls("SendMessage").size(), 1u);

    // A reading that faults reads nothing either.
    server.script(QStringLiteral("ReceiveMessage"), sim::Outcome::soapFault(QStringLiteral("Сбой")));
    refresh();
    EXPECT_FALSE(control<QPushButton>("btnSend")->isEnabled());
    // Nothing is scripted for this reading, so it succeeds: the message turns out to have been
    // taken, its row appears and the button comes back.
    refresh();
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(msg(3, 3), text);
    EXPECT_TRUE(control<QPushButton>("btnSend")->isEnabled());
}

TEST_F(MessageScreen, UnknownTradersAreLookedUpOnceAndThenShownByNumber)
{
    server.locked([&] {
        server.messages().setMessages({
            {6001, 205, -1, QStringLiteral("10:00:00"), QStringLiteral("первое")},
            {6002, 777, 205, QStringLiteral("10:01:00"), QStringLiteral("от неизвестного")},
            {6003, 310, -1, QStringLiteral("10:02:00"), QStringLiteral("третье")},
        });
    });
    open(3);
    // Sender 777 is not in the list fetched at start, so it is fetched once more. As 777 is still
    // missing, the number is shown and the reading goes on to 6003 instead of asking again.
    EXPECT_EQ(calls("GetAllTraders").size(), 2u) << "the list at start, then once more";
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(msg(1, 0), QStringLiteral("777"));
    EXPECT_EQ(msg(1, 1),
              QStringLiteral("Сидоренко Павел Николаевич (ОАО «Гродненский комбинат хлебопродуктов»)"));
    EXPECT_EQ(msg(2, 3), QStringLiteral("третье"));
    EXPECT_EQ(frame->FBook.FLastMessageID, 6003u);
    EXPECT_TRUE(boxes.shown.empty());

    // A trader who joins later is named after the reload.
    server.locked([&] {
        std::vector<sim::SimTrader> t = server.messages().traders();
        t.push_back({888, QStringLiteral("Гончарова Мария Ивановна"), QStringLiteral("ООО «Агролинк»")});
        server.messages().setTraders(t);
        server.messages().post(888, -1, QStringLiteral("Добрый день"));
    });
    refresh();
    // Two more requests: the refresh's own, whose list is not applied to the screen, and a second
    // one because sender 888 has no name yet. That second list is applied, so the new firm also
    // appears at the end of the combo box.
    EXPECT_EQ(calls("GetAllTraders").size(), 4u);
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(msg(3, 0), QStringLiteral("Гончарова Мария Ивановна (ООО «Агролинк»)"));
    EXPECT_EQ(control<QComboBox>("cbFirms")->findText(QStringLiteral("ООО «Агролинк»")),
              control<QComboBox>("cbFirms")->count() - 1);
}

TEST_F(MessageScreen, OnlyNewlyTakenMessagesAreCounted)
{
    open(1, 101);
    EXPECT_EQ(posted(1), (std::vector<qintptr>{3}));
    refresh();
    // A reading that finds nothing still posts its count, 0.
    EXPECT_EQ(posted(2), (std::vector<qintptr>{3, 0}));
    arrive(205, 101, QStringLiteral("одно"));
    arrive(-3, -1, QStringLiteral("другое"));
    arrive(310, 412, QStringLiteral("не для этого трейдера"));
    refresh();
    // Three arrived, but the one from 310 to 412 does not concern trader 101, so two are counted.
    EXPECT_EQ(posted(3), (std::vector<qintptr>{3, 0, 2}));
    // The request names the last message already taken, 5003, and the server answers with what
    // came after it.
    EXPECT_EQ(calls("ReceiveMessage").back().param(QStringLiteral("MsgID")).i, 5003);

    // A reading that needs the trader list again counts each message once.
    arrive(205, 101, QStringLiteral("до"));
    // The unknown sender comes second, after a message that could be shown at once. If the reading
    // started over after fetching the list, the first would count twice and give 3; the rows must
    // add up to 3 + 2 + 2 = 7.
    arrive(999, 101, QStringLiteral("от неизвестного"));
    refresh();
    EXPECT_EQ(posted(4).back(), 2);
    EXPECT_EQ(rows(), 7);
}

TEST_F(MessageScreen, EmptyMessagesNeverBreakLaterRefreshes)
{
    open(3);
    control<QCheckBox>("chbSendAll")->setChecked(true);
    control<QPushButton>("btnSend")->click(); // an empty text
    arrive(205, -1, QString());
    arrive(310, -1, QStringLiteral("после пустых"));
    refresh();
    // Now the newest message of all is an empty one, and the second refresh has to go on from it
    // without an error or a repeated row. In total 3 + 1 sent + 2 + 1 = 7 rows.
    arrive(412, -1, QString());
    refresh();
    refresh();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(rows(), 7);
    EXPECT_EQ(msg(3, 3), QString());
    EXPECT_EQ(msg(4, 3), QString());
    EXPECT_EQ(msg(5, 3), QStringLiteral("после пустых"));
    EXPECT_EQ(msg(6, 3), QString());
    EXPECT_EQ(msg(6, 0), QStringLiteral("Романович Елена Викторовна (ЗАО «Белагроторг»)"));
}

TEST_F(MessageScreen, TypingStopsAt400ButDeletingNeverDoes)
{
    open(5, 101);
    QPlainTextEdit *box = control<QPlainTextEdit>("mMessage");
    box->setFocus();
    box->setPlainText(QString(399, u'ы'));
    // setPlainText leaves the cursor at the start; without this move the typed letter would be
    // first and the endsWith() check below would fail.
    box->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("ю"), Qt::NoModifier);
    EXPECT_EQ(control<QLabel>("pnMessageSize")->text(), QStringLiteral("400/400"));
    // Three kinds of input at the full 400: a character without a key code, a Latin letter and a
    // line break. All must be refused, and the last accepted letter stays at the end.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("я"), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->toPlainText().size(), 400);
    EXPECT_TRUE(box->toPlainText().endsWith(u'ю'));

    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(control<QLabel>("pnMessageSize")->text(), QStringLiteral("399/400"));
    // Back to 400, so that Delete at the start is also tried on a full box: 400 - 1 = 399.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("я"), Qt::NoModifier);
    box->moveCursor(QTextCursor::Start);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->toPlainText().size(), 399);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(control<QLabel>("pnMessageSize")->text(), QStringLiteral("0/400"));
}

TEST_F(MessageScreen, ADoubleClickAnswersTheSenderOrTheAddressedTrader)
{
    // Posted before open(), so the first reading takes it in as row 3, after the three prepared
    // messages.
    arrive(-3, 206, QStringLiteral("Системное уведомление"));
    open(3);
    // Narrows the list to one trader, to show that answering drops the filter: index 0 is the
    // entry for all firms.
    control<QComboBox>("cbFirms")->setCurrentIndex(
        control<QComboBox>("cbFirms")->findText(QStringLiteral("ООО «Полесье-Зерно»")));
    ASSERT_EQ(control<ui::StringGrid>("sgTraders")->rowCount(), 1);

    const auto doubleClick = [&](int row) {
        control<ui::StringGrid>("sgMessages")->selectDataRow(row);
        Q_EMIT control<ui::StringGrid>("sgMessages")->cellDoubleClicked(row, 3);
    };
    doubleClick(3); // from the system to trader 206
    EXPECT_EQ(control<QComboBox>("cbFirms")->currentIndex(), 0);
    EXPECT_EQ(control<ui::StringGrid>("sgTraders")->rowCount(),
              int(server.locked([&] { return server.messages().traders().size(); })));
    EXPECT_EQ(frame->FCurTrader, 206);
    EXPECT_EQ(
        control<ui::StringGrid>("sgTraders")->cell(control<ui::StringGrid>("sgTraders")->currentDataRow(), 2),
        QStringLiteral("Жук Ольга Владимировна"));

    // Message 5002 has a trader on both sides, 205 and 101; the sender is the one answered. The
    // recipient is used only when the sender is not a trader, as in row 3.
    doubleClick(1); // from 205
    EXPECT_EQ(frame->FCurTrader, 205);
    // Neither -3 nor -1 is a trader, so the earlier choice of 205 stays.
    doubleClick(0); // from the system to everybody: nobody to answer
    EXPECT_EQ(frame->FCurTrader, 205);
}

TEST_F(MessageScreen, CopyingAndSortingByTheHeader)
{
    open(3);
    control<ui::StringGrid>("sgMessages")->selectDataRow(1);
    control<QAction>("miCopyText")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Интересует ячмень по лоту 7"));

    QHeaderView *h = control<ui::StringGrid>("sgMessages")->horizontalHeader();
    const auto clickHeader = [&](int col) {
        // The x position is taken from the section itself, 5 pixels in, so the click hits the
        // right column whatever the widths are.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, 5));
    };
    clickHeader(2);
    EXPECT_EQ(
        (QStringList{msg(0, 2), msg(1, 2), msg(2, 2)}),
        (QStringList{QStringLiteral("09:30:00"), QStringLiteral("09:41:00"), QStringLiteral("09:45:00")}));
    // The prepared rows were already in time order, so it is this second click, reversing them,
    // that shows sorting at work.
    clickHeader(2);
    EXPECT_EQ(
        (QStringList{msg(0, 2), msg(1, 2), msg(2, 2)}),
        (QStringList{QStringLiteral("09:45:00"), QStringLiteral("09:41:00"), QStringLiteral("09:30:00")}));
    // Rows move whole: the reply goes with its row.
    EXPECT_EQ(control<ui::StringGrid>("sgMessages")->rowData(1).toInt(), 205);
    // A different column starts ascending again, although the time column was last sorted
    // descending.
    clickHeader(0);
    EXPECT_EQ(msg(0, 0), QStringLiteral("Иванов Иван Иванович (ООО «Демо-Агро»)"));

    // A new message is appended below the sorted ones.
    arrive(517, -1, QStringLiteral("новое"));
    // The rows are sorted by sender at this point, yet the new one is expected at row 3: a refresh
    // does not sort again.
    refresh();
    EXPECT_EQ(msg(3, 3), QStringLiteral("новое"));
}

TEST_F(MessageScreen, TheTraderListIsAppliedAtStartOnRefreshClickAndWhenEmpty)
{
    open(3);
    const int traders = control<ui::StringGrid>("sgTraders")->rowCount();
    server.locked([&] {
        // One trader fewer on the server makes the difference visible: the grid keeps the old
        // number of rows until a fetched list is really applied.
        std::vector<sim::SimTrader> t = server.messages().traders();
        t.pop_back();
        server.messages().setTraders(t);
    });
    refresh();
    EXPECT_EQ(control<ui::StringGrid>("sgTraders")->rowCount(), traders) << "fetched, not applied";
    control<QPushButton>("btnRefresh")->click();
    EXPECT_EQ(control<ui::StringGrid>("sgTraders")->rowCount(), traders - 1);
    EXPECT_EQ(control<QComboBox>("cbFirms")->itemText(0), QStringLiteral("ВСЕ"));
    control<QComboBox>("cbFirms")->setCurrentIndex(
        control<QComboBox>("cbFirms")->findText(QStringLiteral("ЗАО «Белагроторг»")));
    // The filter leaves only this firm's traders, 412 and 413, so the rows of the grid depend on
    // the chosen firm as well as on the list.
    ASSERT_EQ(control<ui::StringGrid>("sgTraders")->rowCount(), 2);
    EXPECT_EQ(control<ui::StringGrid>("sgTraders")->cell(0, 2), QStringLiteral("Романович Елена Викторовна"));
    EXPECT_EQ(control<ui::StringGrid>("sgTraders")->cell(1, 1), QStringLiteral("413"));
}

TEST_F(MessageScreen, ATraderListFaultLetsTheRefreshGoOnAnHttpFailureEndsIt)
{
    open(3);
    arrive(205, -1, QStringLiteral("одно"));
    // A fault reported by the service stops the main window through a posted message, but the
    // refresh still goes on to the messages, so the new row appears.
    server.script(QStringLiteral("GetAllTraders"), sim::Outcome::soapFault(QStringLiteral("Сбой")));
    refresh();
    EXPECT_EQ(rows(), 4);
    ASSERT_TRUE(zdtest::waitUntil([&] { return host.count(WM_ERROR_STOP) == 1; }));
    EXPECT_TRUE(boxes.shown.empty());

    arrive(205, -1, QStringLiteral("другое"));
    const size_t reads = calls("ReceiveMessage").size();
    server.script(QStringLiteral("GetAllTraders"), sim::Outcome::http(503, QByteArrayLiteral("busy")));
    refresh();
    // No reading took place, which also shows that a refresh asks for the traders before the
    // messages. The failure is reported in a box this time.
    EXPECT_EQ(calls("ReceiveMessage").size(), reads);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(rows(), 4);
    // The message that arrived during the failed refresh was not lost: the next one takes it in,
    // giving 5 rows.
    refresh();
    EXPECT_EQ(rows(), 5);
}

} // namespace
