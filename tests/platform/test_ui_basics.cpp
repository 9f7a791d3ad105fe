/*
 * Exercises the event-driven helpers of the UI layer: a guard that keeps a handler from
 * re-entering itself, messages sent or posted to a QObject, a timer, and the application-wide
 * terminate flag. The tests call handlers directly or run the Qt event loop for a short while,
 * then look at what was recorded. Message boxes are captured in a list instead of being shown.
 * AppState is static and shared by the whole process, so its test resets it before and after use.
 */
#include "platform/sys/Exception.h"
#include "platform/ui/AppState.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class Receiver : public QObject
{
public:
    std::vector<std::pair<int, qintptr>> seen;
    bool event(QEvent *e) override
    {
        if (const auto *m = ui::asWindowMessage(e)) {
            seen.emplace_back(m->message, m->wParam);
            return true;
        }
        return QObject::event(e);
    }
};

TEST(HandlerGuard, AHandlerReachedAgainWhileItRunsStaysOutAndTheFlagClearsOnAThrowToo)
{
    bool running = false;
    int runs = 0;
    // handler(0) raises runs to 1, its inner call returns at the guard, and then it throws. The
    // later handler(1) raises runs to 2 and does not throw, because its depth is not 0.
    std::function<void(int)> handler = [&](int depth) {
        const ui::HandlerGuard once(running);
        if (!once)
            return;
        ++runs;
        if (depth < 2)
            handler(depth + 1); // reached again from inside: stays out
        EXPECT_TRUE(running) << "an inner run that stayed out does not clear the flag";
        if (depth == 0 && runs == 1)
            throw std::runtime_error("failed");
    };
    EXPECT_THROW(handler(0), std::runtime_error);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(running) << "a failed run lets the next one in";
    handler(1);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(running);
}

TEST(WindowMessages, SentArriveAtOncePostedLater)
{
    Receiver r;
    // Posted first but received second: 1026 waits in the event queue while the sent 1025 goes
    // straight to event().
    ui::postMessage(&r, ui::WM_USER + 2);
    EXPECT_TRUE(ui::sendMessage(&r, ui::WM_USER + 1, 7));
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0], (std::pair<int, qintptr>{1025, 7}));
    QCoreApplication::sendPostedEvents(&r);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[1].first, 1026);
}

TEST(Timer, SwitchingOnARunningTimerKeepsItsScheduleAndSettingTheIntervalRestartsIt)
{
    ui::Timer t(nullptr, 5000);
    t.ensureRunning();
    zdtest::pump(150);
    t.ensureRunning();
    // After 150 ms of a 5000 ms schedule at most 4850 ms remain; a restart would have put it back
    // near 5000.
    EXPECT_LE(t.remainingTime(), 4850); // still the first schedule
    t.setInterval(5000);
    EXPECT_GT(t.remainingTime(), 4900); // started again
    t.stop();
    EXPECT_EQ(t.remainingTime(), -1);
    t.setInterval(3000); // a stopped timer stays off
    EXPECT_FALSE(t.enabled());
}

TEST(Timer, HandlerFailuresGoToTheDefaultErrorBox)
{
    // Has to exist before fire(), so that the error box is recorded.
    ui::RecordingMessageBoxes boxes;
    ui::Timer t;
    t.setHandler([] { throw zd::Exception(QStringLiteral("сбой таймера")); });
    t.fire();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("сбой таймера"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
}

TEST(AppState, TerminateBeforeTheLoopEndsTheLoopAtOnce)
{
    ui::AppState::reset();
    ui::AppState::setShowMainForm(false);
    ui::AppState::terminate();
    EXPECT_TRUE(ui::AppState::terminated());
    QElapsedTimer clock;
    clock.start();
    // Without the earlier terminate() this call would block, as nothing else here ends the loop.
    QCoreApplication::exec();
    EXPECT_LT(clock.elapsed(), 1000);
    ui::AppState::reset();
    EXPECT_TRUE(ui::AppState::showMainForm());
}

} // namespace
