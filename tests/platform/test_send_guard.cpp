// The guard held around a synchronous send: input queued while the main thread is blocked does
// nothing, everything else still arrives, and input outside a send is never touched.
#include "platform/thread/MainThread.h"
#include "platform/ui/SendGuard.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QEvent::Type kPing = static_cast<QEvent::Type>(QEvent::registerEventType());

class Pinged : public QObject
{
public:
    int pings = 0;
    bool event(QEvent *e) override
    {
        if (e->type() != kPing)
            return QObject::event(e);
        ++pings;
        return true;
    }
};

// Input that waits in the main thread's queue: the window system's events for the window,
// delivered when the loop gets to them.
using Input = std::function<void()>;

class SendGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *l = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Отправить"), &window);
        edit = new QLineEdit(&window);
        slider = new QSlider(Qt::Horizontal, &window);
        l->addWidget(button);
        l->addWidget(edit);
        l->addWidget(slider);
        // Like the screens' panel buttons: a click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
    }

    QPoint at(QWidget *w) const { return w->mapTo(&window, w->rect().center()); }
    // Each event is made right before it is delivered: events made ahead share the pointing
    // device's point and would all end up where the last one was made.
    std::vector<Input> click(QWidget *w, bool twice = false) const
    {
        QWindow *win = window.windowHandle();
        const QPoint p = at(w), global = w->mapToGlobal(w->rect().center());
        const auto mouse = [win, p, global](QEvent::Type t, Qt::MouseButtons held) -> Input {
            return [=] {
                QMouseEvent e(t, p, p, global, Qt::LeftButton, held, Qt::NoModifier);
                QCoreApplication::sendEvent(win, &e);
            };
        };
        std::vector<Input> v = {mouse(QEvent::MouseButtonPress, Qt::LeftButton),
                                mouse(QEvent::MouseButtonRelease, Qt::NoButton)};
        // A double click comes as a second press followed by the double click.
        if (twice) {
            v.push_back(mouse(QEvent::MouseButtonPress, Qt::LeftButton));
            v.push_back(mouse(QEvent::MouseButtonDblClick, Qt::LeftButton));
            v.push_back(mouse(QEvent::MouseButtonRelease, Qt::NoButton));
        }
        return v;
    }
    std::vector<Input> key(Qt::Key k, const QString &text) const
    {
        QWindow *win = window.windowHandle();
        const auto one = [win, k, text](QEvent::Type t) -> Input {
            return [=] {
                QKeyEvent e(t, k, Qt::NoModifier, text);
                QCoreApplication::sendEvent(win, &e);
            };
        };
        return {one(QEvent::KeyPress), one(QEvent::KeyRelease)};
    }
    std::vector<Input> wheel(QWidget *w) const
    {
        QWindow *win = window.windowHandle();
        const QPoint p = at(w), global = w->mapToGlobal(w->rect().center());
        return {[win, p, global] {
            QWheelEvent e(p, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(win, &e);
        }};
    }
    std::vector<Input> everyKindOfInput() const
    {
        std::vector<Input> all;
        for (const auto &part : {click(button), click(button, true), key(Qt::Key_A, QStringLiteral("a")),
                                 key(Qt::Key_Space, QStringLiteral(" ")), wheel(slider)})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // Blocks this thread, as a request on it does, while another thread queues `input`; then
    // `whileBlocked` runs on that thread (it may wait for this one).
    void blockWhileQueued(std::vector<Input> input, std::function<void()> whileBlocked = {})
    {
        auto queued = std::make_shared<std::promise<void>>();
        std::future<void> done = queued->get_future();
        pending = std::thread([queued, input, whileBlocked] {
            for (const Input &i : input)
                QMetaObject::invokeMethod(QCoreApplication::instance(), i, Qt::QueuedConnection);
            queued->set_value();
            if (whileBlocked)
                whileBlocked();
        });
        done.wait();
        std::this_thread::sleep_for(30ms);
    }
    void TearDown() override
    {
        if (pending.joinable()) {
            EXPECT_TRUE(zdtest::waitUntil([&] { return workerDone.load(); }));
            pending.join();
        }
    }

    QWidget window;
    QPushButton *button = nullptr;
    QLineEdit *edit = nullptr;
    QSlider *slider = nullptr;
    int clicks = 0;
    std::thread pending;
    std::atomic<bool> workerDone{true};
};

TEST_F(SendGuardTest, TheSameQueuedInputActsWithoutAGuard)
{
    // The input the other tests queue reaches the controls when nothing holds it off.
    blockWhileQueued(everyKindOfInput());
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(edit->text(), QStringLiteral("a "));
    EXPECT_GT(slider->value(), 0);
}

TEST_F(SendGuardTest, InputQueuedDuringASendIsSwallowedAndNothingElseIs)
{
    Pinged pinged;
    bool timerFired = false;
    bool workerRan = false;
    workerDone = false;
    QTimer::singleShot(1, qApp, [&] { timerFired = true; });
    {
        ui::SendGuard guard;
        EXPECT_TRUE(ui::SendGuard::held());
        blockWhileQueued(everyKindOfInput(), [&] {
            QCoreApplication::postEvent(&pinged, new QEvent(kPing));
            // A worker that synchronizes with the main thread meanwhile.
            zd::runOnMainThread([&] { workerRan = true; });
            workerDone = true;
        });
    }
    EXPECT_FALSE(ui::SendGuard::held());
    EXPECT_FALSE(timerFired) << "due timers fire in the caller's loop, not inside the send";
    zdtest::pump(50);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(zdtest::waitUntil([&] { return timerFired && pinged.pings == 1 && workerRan; }));

    // Input after the send is the trader's own.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_B);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
}

TEST_F(SendGuardTest, NestedGuardsAndAFailedSendLetGoOnlyAtTheOutermost)
{
    {
        ui::SendGuard outer;
        try {
            ui::SendGuard inner;
            blockWhileQueued(click(button));
            throw std::runtime_error("The connection with the server was reset");
        } catch (const std::runtime_error &) {
        }
        EXPECT_TRUE(ui::SendGuard::held());
        // Still inside the outer send: what arrives now is swallowed too.
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, 0);
    }
    EXPECT_FALSE(ui::SendGuard::held());
    zdtest::pump(20);
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SendGuardTest, ABoxThatTheSendAsksIsAnswerable)
{
    ui::SendGuard guard;
    QDialog box(&window);
    box.setModal(true);
    auto *yes = new QPushButton(QStringLiteral("Да"), &box);
    QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
    QTimer::singleShot(0, &box, [&] { QTest::mouseClick(yes, Qt::LeftButton); });
    // A swallowed answer would leave the box open until this.
    QTimer::singleShot(3000, &box, [&] { box.done(2); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    // Back in the send: the window behind the box still takes nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
}

} // namespace
