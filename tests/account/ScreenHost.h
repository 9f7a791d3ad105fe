#pragma once

#include "client/polevod/PolevodIntf.h"
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDScreenContext.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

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

    sim::TradingServerSim server;
    ui::RecordingMessageBoxes boxes;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header{900, 1, 0, 8812, 3, 3, QStringLiteral("ключ")};
    ScreenHost host;
};
