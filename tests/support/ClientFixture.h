#pragma once

// The client's global data module against the trading server simulator, with scripted access
// components and recording message boxes: the ground the client's tests stand on.

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDDataModule.h"
#include "platform/sys/Formats.h"
#include "platform/thread/Worker.h"
#include "platform/ui/AppState.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"
#include "tests/support/FakeComponents.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace zdtest {

class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::AppState::reset();
        zd::setRegionalFormats(zd::Formats::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
        ASSERT_TRUE(server.start());
        TAccessComponents c;
        auto d = std::make_unique<FakePathLoader>();
        d->paths = {server.baseUrl(), QStringLiteral("http://update"), QStringLiteral("http://login"),
                    QStringLiteral("http://notice")};
        discovery = d.get();
        auto u = std::make_unique<FakeUpdate>();
        update = u.get();
        auto l = std::make_unique<FakeLogin>();
        login = l.get();
        auto b = std::make_unique<FakeBoard>();
        board = b.get();
        c.PathLoaderAgri = std::move(d);
        c.CUpdateComp = std::move(u);
        c.ClientLoginAgri = std::move(l);
        c.MessageBoardAgri = std::move(b);
        dm = std::make_unique<TGlobalDataModule>(QCoreApplication::applicationFilePath(), std::move(c));
    }
    void TearDown() override
    {
        dm.reset();
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
        ui::AppState::reset();
        QCoreApplication::removePostedEvents(QCoreApplication::instance());
    }

    // What the start-up chain would have set up before a step run on its own: the main client
    // on the simulator and the window caption.
    void connectDirectly()
    {
        dm->HTTPRIOMAIN.url = server.url();
        dm->FAppSettings->FAppCaption = QStringLiteral("Zernodesk 1.0.0.0 - Основной сервер");
    }
    // The operations the simulator received so far, in order.
    QStringList operations() const
    {
        QStringList ops;
        for (const auto &c : server.requests())
            ops << c.operation;
        return ops;
    }

    sim::TradingServerSim server;
    ui::RecordingMessageBoxes boxes;
    FakePathLoader *discovery = nullptr;
    FakeUpdate *update = nullptr;
    FakeLogin *login = nullptr;
    FakeBoard *board = nullptr;
    std::unique_ptr<TGlobalDataModule> dm;
};

} // namespace zdtest
