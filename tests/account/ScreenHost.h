#pragma once

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDScreenContext.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// The window a screen lives in, in place of the main window: it keeps the window messages that
// the screen posts to it.
class ScreenHost : public QWidget
{
public:
    ScreenHost()
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        resize(1280, 720);
    }

    std::vector<std::pair<int, qintptr>> got;

    int count(int msg) const
    {
        int n = 0;
        for (const auto &m : got)
            n += m.first == msg ? 1 : 0;
        return n;
    }

protected:
    bool event(QEvent *e) override
    {
        if (const auto *m = ui::asWindowMessage(e)) {
            got.emplace_back(m->message, m->wParam);
            return true;
        }
        return QWidget::event(e);
    }
};

// Input that reaches the main thread's queue while the thread is blocked in a request: `input`
// runs there when its loop next gets to it. Callable from any thread.
inline void queueInput(std::function<void()> input)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(input), Qt::QueuedConnection);
}

// A left click in the middle of `w` as the window system hands it to w's window. The events are
// made when it is delivered: made ahead, they would share the pointing device's point.
inline std::function<void()> windowClick(QWidget *w)
{
    return [w] {
        QWindow *window = w->window()->windowHandle();
        const QPoint local = w->mapTo(w->window(), w->rect().center());
        const QPoint global = w->mapToGlobal(w->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    };
}

// A screen of the trading server against the simulator, with a recording message box service.
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
    }

    // What the main window hands the screen.
    TScreenContext context(const QString &softwareID = QString())
    {
        TScreenContext c;
        c.AppSettings = &settings;
        c.SOAPHeader = &header;
        c.SoftwareID = softwareID;
        return c;
    }

    // The requests of an operation so far.
    std::vector<sim::LoggedCall> calls(const char *operation) const
    {
        return server.requests(QString::fromLatin1(operation));
    }

    // While the main thread is blocked in a request of `operation` whose answer `held` keeps back,
    // the trader's `input` queues up; then the answer goes. Start it before the click that sends.
    std::thread inputWhileHeld(const char *operation, std::shared_ptr<sim::HttpHold> held,
                               std::vector<std::function<void()>> input)
    {
        const size_t before = calls(operation).size();
        return std::thread([this, operation, held, input, before] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (calls(operation).size() == before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Queued before the answer goes: they wait while the main thread is blocked.
            for (const auto &i : input)
                queueInput(i);
            held->release();
        });
    }

    sim::TradingServerSim server;
    ui::RecordingMessageBoxes boxes;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header{900, 1, 0, 8812, 3, 3, QStringLiteral("ключ")};
    ScreenHost host;
};
