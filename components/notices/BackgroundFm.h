#pragma once

#include "platform/soap/SoapTransport.h"
#include "platform/thread/Worker.h"

#include <QDialog>
#include <QString>

class QLabel;

// The borderless wait window of the notice board: fetches the notices through a worker while
// it is shown and closes with OK when they arrived, with Cancel after a failure (shown in a box).
class TfmBackground : public QDialog
{
public:
    explicit TfmBackground(QWidget *parent = nullptr);
    ~TfmBackground() override;

    QLabel *lbBackgroundMessage;

    QString FCaption;
    QString FSoftwareID;
    QString FURL;
    soap::TransportSettings FTransport;
    QString FResponse;
    bool InProcess = false;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void GetData(QString &SoftwareID, QString &URL, soap::TransportSettings &Transport);
    void ReceiveData(const QString &Response);
    void ReceiveError(const std::exception &ErrorObject, int ErrorCode);

    bool m_started = false;
    zd::WorkerHandle m_worker;
};
