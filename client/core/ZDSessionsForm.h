#pragma once

#include "client/polevod/PolevodClasses.h"
#include "platform/data/DataSet.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class TAppSettings;
namespace data {
class DataSetModel;
}
namespace ui {
class Timer;
}

// The refresh callback: fills the error text and the sessions table, returns the error code.
using TCallBackSessionFunction = std::function<std::int32_t(QString &AResponse, QString &SessionsList)>;

// The session chooser: the trading sessions of the section, refreshed every 15 s; the trader
// picks one that is active.
class TSessionsForm : public QDialog
{
public:
    // Fills the list from `sessions`; a row that cannot be read fails the creation.
    explicit TSessionsForm(const QString &sessions, QWidget *parent = nullptr);
    ~TSessionsForm() override;

    QLabel *lblSessions;
    QTableView *GridSessions;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    ui::Timer *TimerSessions;
    data::DataSet cdsSetSessions{QStringLiteral("cdsSetSessions")};

    TAppSettings *FAppSettings = nullptr;
    TSessionData *FSessionData = nullptr;
    std::int32_t FIdSession = 0;
    std::int32_t FIdSection = 0;
    std::int32_t FIsGroupAnalogues = 0;
    TCallBackSessionFunction FCallBackSessionFunction;

    void TimerSessionsTimer();
    void btnOkClick();

private:
    void FillSessions(const QString &sessions);
    void ChooseCurrent();

    data::DataSetModel *m_model = nullptr;
};

// Shows the chooser modally; true when the trader chose a session (then the session record holds
// it). The chosen identifiers are handed back in every case.
bool ChooseSession(const QString &ASessions, TAppSettings &AAppSettings, TSessionData &ASessionData,
                   TCallBackSessionFunction ACallBackSessionFunction, std::int32_t &IsGroupAnalogues,
                   std::int32_t &IdSection, std::int32_t &IdSession);
