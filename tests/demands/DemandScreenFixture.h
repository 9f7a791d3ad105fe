#pragma once

// The ground the demands and the corrections screens' widget tests share: the screen in a window
// of its own against the simulator, the global data module's datasets, the session's
// process-wide values, and a record of the window messages the screen posts.

#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDScreenContext.h"
#include "platform/data/DataSet.h"
#include "platform/thread/Worker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "sim/DemandsWorld.h"
#include "sim/TradingServerSim.h"
#include "tests/demands/DemandTestSupport.h"

#include <QCoreApplication>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace demandtest {

// The main window as far as the screen sees it: it keeps the messages the screen posts.
class Host : public QWidget
{
public:
    struct Message
    {
        int msg;
        qintptr wParam;
    };
    std::vector<Message> posted;
    int count(int msg) const
    {
        return int(std::count_if(posted.begin(), posted.end(), [msg](const Message &m) { return m.msg == msg; }));
    }
    int count(int msg, qintptr wParam) const
    {
        return int(std::count_if(posted.begin(), posted.end(),
                                 [=](const Message &m) { return m.msg == msg && m.wParam == wParam; }));
    }

protected:
    bool event(QEvent *e) override
    {
        if (const auto *m = ui::asWindowMessage(e)) {
            posted.push_back({m->message, m->wParam});
            return true;
        }
        return QWidget::event(e);
    }
};

// A screen `Frame` with its data module `Module` in the host, the demo trader logged in.
template <class Frame, class Module>
class ScreenFixture : public ::testing::Test
{
protected:
    // What differs between the screens' tests; the defaults are the grain session's buyer.
    struct Setup
    {
        std::int32_t session = sim::DemandsWorld::kSession;
        std::int32_t sessionType = 0;
        std::int32_t periodType = 2;
        double soundTimeBegin = 300.0 / 86400.0;
        // The effective direction: 1 buyer, 2 seller.
        int direction = 1;
        int groupAnalogues = 0;
        int pageSize = 20;
        QSize size{1200, 760};
        // Fills the global reference lists before the screen exists.
        std::function<void(TGlobalDataModule &)> references;
    };

    explicit ScreenFixture(const Setup &s)
    {
        EXPECT_TRUE(server.start());
        global.FAppSettings->FAppCaption = QStringLiteral("Zernodesk 1.0.0.0 - Демо");
        global.FAppSettings->FServerURL = server.url();
        global.FAppSettings->FFormatSettings = ServerFormats();
        global.HTTPRIOMAIN.url = server.url();
        global.FSOAPHeader = TTraderHeader{101, 11, 1, s.session, 3, 1, QStringLiteral("ключ")};
        global.FSessionData.s_ID_Session_Type = s.sessionType;
        global.FPeriodData.per_ID_Type_Period = s.periodType;
        global.FPeriodData.per_ID_State = 3;
        global.FPeriodData.per_Sound_Time_Begin = s.soundTimeBegin;
        DemandsPageSize = s.pageSize;
        SessionType = s.sessionType;
        TraderDirection = s.direction;
        IsGroupAnalogues = s.groupAnalogues;
        OutputCurrencyCode = QStringLiteral("000");
        PendingDemandFilterIndex = 0;
        PendingDemandFilterThirdIndex = 0;
        if (s.references)
            s.references(global);
        frame = new Frame(&host);
        auto *l = new QVBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(frame);
        host.resize(s.size);
        host.show();
    }
    ~ScreenFixture() override
    {
        delete frame;
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
        QCoreApplication::removePostedEvents(nullptr);
        // The process-wide values, as at the program's start.
        DemandsPageSize = 1;
        SessionType = 0;
        TraderDirection = 0;
        IsGroupAnalogues = 0;
        OutputCurrencyCode.clear();
        AnalogMode = 0;
        PressedButtonID = 0;
        CargoCount = 0;
        IsFixedDelivCondition = 0;
        PendingDemandFilterIndex = 0;
        PendingDemandFilterThirdIndex = 0;
    }

    // What the main window hands the screen; connection errors are kept, the clock is fixed.
    TScreenContext Context()
    {
        TScreenContext c;
        c.AppSettings = global.FAppSettings.get();
        c.SOAPHeader = &global.FSOAPHeader;
        c.PeriodData = &global.FPeriodData;
        c.Shared = &global.FSharedData;
        c.HTTPRIO = &global.HTTPRIOMAIN;
        c.SendSOAPHeader = [this] { global.SendSOAPHeader(); };
        c.Error = [this](const std::exception &e) { connectionErrors.push_back(QString::fromUtf8(e.what())); };
        c.GetExchangeTime = [](QString &t) { t = QStringLiteral("12:34:56"); };
        return c;
    }

    virtual Module &dm() = 0;

    // None of the screen's workers is busy.
    bool Idle()
    {
        const Module &m = dm();
        return m.FDemandsIsRunning == 0 && m.FDemandInfoIsRunning == 0 && m.FAlterDemansIsRunning == 0 &&
               m.FAlterDemandInfoIsRunning == 0;
    }

    // One row of a reference list.
    static void Add(data::DataSet &ds, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        ds.append();
        for (const auto &[f, v] : values)
            ds.fieldByName(QLatin1String(f)).setValue(v);
        ds.post();
    }

    MoneyEnvironment env;
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    TGlobalDataModule global{QCoreApplication::applicationFilePath(), TAccessComponents{}};
    Host host;
    Frame *frame = nullptr;
    std::vector<QString> connectionErrors;
};

} // namespace demandtest
