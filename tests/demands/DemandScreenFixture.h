#pragma once

// The ground the demands and the corrections screens' widget tests share: the screen in a window
// of its own on the demand tests' ground, and a record of the window messages the screen posts.

#include "client/core/ZDScreenContext.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/WindowMessages.h"
#include "tests/demands/DemandGround.h"
#include "tests/support/Named.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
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
        return int(
            std::count_if(posted.begin(), posted.end(), [msg](const Message &m) { return m.msg == msg; }));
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

// A screen `Frame` with its data module `Module` in the host, on the ground.
template<class Frame, class Module> class ScreenFixture : public DemandGround
{
protected:
    struct ScreenSetup : Setup
    {
        QSize size{1200, 760};
        // Fills the global reference lists before the screen exists.
        std::function<void(TGlobalDataModule &)> references;
    };

    explicit ScreenFixture(const ScreenSetup &s) : DemandGround(s)
    {
        if (s.references)
            s.references(global);
        frame = new Frame(&host);
        auto *l = new QVBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(frame);
        host.resize(s.size);
        host.show();
    }
    ~ScreenFixture() override { delete frame; }

    // With the shared reference data, the main window's connection-error handler (the errors are
    // kept) and its clock.
    TScreenContext Context()
    {
        TScreenContext c = DemandGround::Context();
        c.Shared = &global.FSharedData;
        c.Error = [this](const std::exception &e) {
            connectionErrors.push_back(QString::fromUtf8(e.what()));
        };
        c.GetExchangeTime = [](QString &t) { t = QStringLiteral("12:34:56"); };
        return c;
    }

    virtual Module &dm() = 0;

    // The screen's controls by the object names the screen gives them.
    template<class T> T *Control(const char *name) const { return zdtest::named<T>(frame, name); }
    QPushButton *Button(const char *name) const { return Control<QPushButton>(name); }
    QLabel *Label(const char *name) const { return Control<QLabel>(name); }
    QComboBox *Combo(const char *name) const { return Control<QComboBox>(name); }
    ui::DataGridView *Grid(const char *name) const { return Control<ui::DataGridView>(name); }
    ui::RecordGridView *Card(const char *name) const { return Control<ui::RecordGridView>(name); }

    // None of the screen's workers is busy.
    bool Idle()
    {
        const Module &m = dm();
        return m.FDemandList.FDemandsIsRunning == 0 && m.FCardFetch.FDemandInfoIsRunning == 0 &&
               m.FCardFetch.FAlterDemansIsRunning == 0 && m.FCardFetch.FAlterDemandInfoIsRunning == 0;
    }

    // One row of a reference list.
    static void Add(data::DataSet &ds, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        ds.append();
        for (const auto &[f, v] : values)
            ds.fieldByName(QLatin1String(f)).setValue(v);
        ds.post();
    }

    Host host;
    Frame *frame = nullptr;
    std::vector<QString> connectionErrors;
};

} // namespace demandtest
