// The notice board against the notice simulator: wait window, notice window, failures.
#include "components/notices/BackgroundFm.h"
#include "components/notices/MessageBoard.h"
#include "components/notices/MessageBoardFm.h"
#include "components/notices/MessageBoardIntf.h"
#include "platform/thread/Worker.h"
#include "platform/ui/AppState.h"
#include "platform/ui/MessageBox.h"
#include "sim/NoticeSim.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using zdtest::named;

using namespace std::chrono_literals;

// Runs the notice-board component against a scripted notice service and checks what the trader
// would see. The fixture points the component at the simulator; its execute() runs the blocking
// Execute() while a ModalWatcher reacts to the windows that come up and copies their contents into
// fixture fields. A test scripts an answer, calls execute(), then compares those fields, the
// recorded message boxes and the simulator's request log.
const QString kApp = QStringLiteral("{2F1A6C3E-7B4D-4E59-9A10-5C3D8E7F6A21}");

using zdtest::ModalWatcher;

// execute() replaces `seen` on each call, but the window texts keep their old values when the
// window in question does not come up. After a second run within one test, go by `seen` to tell
// which windows appeared: `notices` may still hold an earlier text.
class NoticeBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        board.Caption = QStringLiteral("Доска объявленийZernodesk 1.0.0.0 - Основные торги");
        board.SoftwareID = kApp;
        // The blanks around the address are part of the test: requests have to reach the simulator
        // in spite of them.
        board.URL = QStringLiteral("  ") + sim.baseUrl() + QStringLiteral(" ");
    }
    void TearDown() override
    {
        // Wait for the workers while the simulator still exists and before the application state
        // is reset.
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        ui::AppState::reset();
    }

    // Runs Execute; closes the notice window, if one comes, after noting its text.
    void execute()
    {
        // Execute() does not return while the notice window is open, so its contents are read
        // first and the click that closes it comes last.
        ModalWatcher watcher(
            [this](QWidget *w) {
                if (auto *fm = dynamic_cast<TfmMessageBoard *>(w)) {
                    notices = named<QPlainTextEdit>(fm, "memNotices")->toPlainText();
                    noticeCaption = fm->windowTitle();
                    EXPECT_TRUE(named<QPlainTextEdit>(fm, "memNotices")->isReadOnly());
                    EXPECT_EQ(fm->size(), QSize(480, 360));
                    EXPECT_EQ(fm->parentWidget(), nullptr);
                    named<QPushButton>(fm, "btnClose")->click();
                }
            },
            [this](QWidget *w) {
                if (auto *wait = dynamic_cast<TfmBackground *>(w)) {
                    waitText = named<QLabel>(wait, "lbBackgroundMessage")->text();
                    waitSize = wait->size();
                    waitFrameless = wait->windowFlags().testFlag(Qt::FramelessWindowHint);
                }
            });
        // False even when notices were shown: the result does not tell success from failure, so
        // the tests go by windows and boxes.
        EXPECT_FALSE(board.Execute());
        seen = watcher.seen;
    }

    sim::NoticeSim sim;
    TMessageBoard board;
    ui::RecordingMessageBoxes boxes;
    QStringList seen;
    QString waitText, notices, noticeCaption;
    QSize waitSize;
    bool waitFrameless = false;
};

TEST(MessageBoardSettings, AboutAndMissingInputs)
{
    TMessageBoard b;
    EXPECT_EQ(b.About(), QStringLiteral("ZERNO MessageBoard v1.01"));
    // A written value is dropped; the version text stays what the component reports.
    b.setAbout(QStringLiteral("other"));
    EXPECT_EQ(b.About(), QStringLiteral("ZERNO MessageBoard v1.01"));
    EXPECT_EQ(b.Caption, QStringLiteral("Доска объявлений"));

    struct Case
    {
        QString url, software, error;
    };
    // The address is checked before the application identifier: in the second case both are empty
    // and the error names the address.
    for (const Case &c : {Case{{}, kApp, QStringLiteral("Не задан путь подключения")},
                          Case{{}, {}, QStringLiteral("Не задан путь подключения")},
                          Case{QStringLiteral("http://127.0.0.1:1"),
                               {},
                               QStringLiteral("Не задан идентификатор приложения")}}) {
        b.URL = c.url;
        b.SoftwareID = c.software;
        EXPECT_FALSE(b.Execute());
        EXPECT_EQ(b.ErrorMessage, c.error);
        // Missing inputs are refused before a worker is started.
        EXPECT_EQ(zd::Worker::liveCount(), 0);
    }
}

TEST_F(NoticeBoard, NoticesAreShownEachFollowedByAnEmptyLine)
{
    // Characters outside the 8-bit code page survive: notices stay Unicode.
    sim.setNotices(QStringLiteral("Торги 12.03 переносятся.\nПольским партнёрам: Łódź, € и ✓"));
    execute();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("fmBackground"), QStringLiteral("fmMessageBoard")}));
    EXPECT_EQ(waitText, QStringLiteral("Ожидайте, идет получение данных..."));
    EXPECT_EQ(waitSize, QSize(413, 98));
    EXPECT_TRUE(waitFrameless);
    // One line break in the answer becomes two, so "A\nB" is shown as "A\n\nB", with nothing added
    // after the last notice.
    EXPECT_EQ(notices, QStringLiteral("Торги 12.03 переносятся.\n\nПольским партнёрам: Łódź, € и ✓"));
    EXPECT_EQ(noticeCaption, board.Caption);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(board.ErrorMessage.isEmpty());

    const auto calls = sim.requests(QStringLiteral("GetNotices"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param(QStringLiteral("Request")).s, kApp);
    EXPECT_EQ(calls[0].path, QByteArray("/soap/IZERNOInfo"));
}

TEST_F(NoticeBoard, NoNoticesShowNothing)
{
    // A null text and a text of nothing but blanks and line breaks both count as no notices:
    // neither a notice window nor a box follows the wait window.
    for (const QString &none : {QString(), QStringLiteral("  \n \r\n\t")}) {
        sim.setNotices(none);
        execute();
        EXPECT_EQ(seen, QStringList{QStringLiteral("fmBackground")});
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(NoticeBoard, FailuresAreShownInABoxAndNothingElse)
{
    // A refusal is an ordinary SOAP answer whose `return` is false and whose reason stands in
    // `Response`.
    sim::Outcome refused;
    refused.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    refused.values[QStringLiteral("Response")] =
        soap::Value::ofString(QStringLiteral("Доска объявлений закрыта"));
    struct Case
    {
        const char *what;
        sim::Outcome outcome;
        QString text;
    };
    const Case cases[] = {
        {"service answers false", refused, QStringLiteral("Доска объявлений закрыта")},
        {"503", sim::Outcome::http(503, "busy"), QStringLiteral("(503) Сервис недоступен")},
        {"400 in the common wording", sim::Outcome::http(400, "bad"), QStringLiteral("(400) Плохой запрос")},
        {"407", sim::Outcome::http(407, "auth"), QStringLiteral("(407) Необходима авторизация прокси")},
        {"SOAP fault", sim::Outcome::soapFault(QStringLiteral("Ошибка базы данных")),
         QStringLiteral("Ошибка базы данных")},
        // the notice board has no Russian text for a reset connection
        {"dropped connection", sim::Outcome::dropConnection(),
         QStringLiteral("The connection with the server was reset - URL:%1 - SOAPAction:%2#GetNotices")
             .arg(ZERNOInfoEndpoint(sim.baseUrl()), kZERNOInfoNs)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Recorded boxes pile up across cases; without this the expected count of one would fail
        // from the second case on.
        boxes.shown.clear();
        sim.script(QStringLiteral("GetNotices"), c.outcome);
        execute();
        EXPECT_EQ(seen, QStringList{QStringLiteral("fmBackground")});
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, board.Caption);
        EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(boxes.shown[0].icon, ui::Icon::None);
        // A failed request is reported in the box alone. ErrorMessage is what missing inputs set.
        EXPECT_TRUE(board.ErrorMessage.isEmpty());
    }

    // nobody listening
    boxes.shown.clear();
    // Comes last because the cases above need the simulator running.
    sim.stop();
    execute();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Невозможно установить соединение с сервером"));
}

TEST_F(NoticeBoard, TheWaitWindowStaysUntilTheAnswer)
{
    // The late answer keeps the wait window up long enough to try closing it.
    sim.script(QStringLiteral("GetNotices"), sim::Outcome::delay(300));
    QMainWindow main;
    // Registered and shown, so that the wait window takes it as its parent.
    ui::AppState::setMainWindow(&main);
    main.show();
    bool stayed = false;
    QWidget *parent = nullptr;
    ModalWatcher watcher([&](QWidget *w) {
        auto *wait = dynamic_cast<TfmBackground *>(w);
        if (!wait) {
            // The notice window that follows has to be closed too, or Execute() would not return.
            // The widget can be null here.
            if (w)
                w->close();
            return;
        }
        parent = wait->parentWidget();
        EXPECT_TRUE(wait->InProcess);
        // Escape and close() are both tried while the request is running; the window must stay
        // visible after the two of them.
        QTest::keyClick(wait, Qt::Key_Escape);
        wait->close();
        stayed = wait->isVisible();
    });
    board.Execute();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(parent, &main);
    EXPECT_EQ(watcher.seen, (QStringList{QStringLiteral("fmBackground"), QStringLiteral("fmMessageBoard")}));
    main.hide();
}

} // namespace
