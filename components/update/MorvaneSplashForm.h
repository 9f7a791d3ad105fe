#pragma once

#include "platform/soap/SoapTransport.h"
#include "platform/thread/Worker.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;

// The small waiting window of the version check. It starts the check's worker when shown and
// closes only when the worker answers (OK) or fails (Cancel); the trader cannot close it.
class TFormSplashMorvane : public QDialog
{
public:
    explicit TFormSplashMorvane(QWidget *parent = nullptr);
    ~TFormSplashMorvane() override;

    QLabel *lbBackgroundMessage;

    QString FSoftwareID;
    QString FVersion;
    QString FURL;
    soap::TransportSettings FTransport;
    QString FErrMsg;
    std::int32_t FErrCode = 0;
    bool InProcess = false;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void GetDataFromThread(QString &SoftwareID, QString &Version, QString &URL,
                           soap::TransportSettings &Transport);
    void SendDataFromThread(const QString &ErrMsg, std::int32_t ErrCode);
    void SendErrorFromThread(const std::exception &ErrorObject);

    zd::WorkerHandle FUpdateThread;
    bool FClosing = false; // set by the worker's callbacks: only they may close the window
};

// Shows the waiting window while the worker asks the service; returns the service's code and
// text, or code 1 with the failure's text.
void CheckVersionDialog(const QString &SoftwareID, const QString &Version, const QString &URL,
                        const soap::TransportSettings &Transport, std::int32_t &ErrCode, QString &ErrMsg);
