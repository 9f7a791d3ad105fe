#pragma once

#include "components/discovery/PathLoaderCommon.h"
#include "platform/soap/SoapTransport.h"
#include "platform/thread/Worker.h"

#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QUrl;
namespace ui {
class Timer;
}

// The operator's support address behind the dialog's mail link (deployment value).
inline const QString kPathLoaderSupportMail = QStringLiteral("support@zerno.example");

// The connection dialog of server discovery: asks the discovery service through a worker,
// shows the connection state, the failure with its advice, and the proxy settings.
class TfmPathLoaderConnection : public QDialog
{
public:
    explicit TfmPathLoaderConnection(QWidget *parent = nullptr);
    ~TfmPathLoaderConnection() override;

    QWidget *pnlInfo;
    QWidget *pnlStatus;
    QWidget *imgConnection;
    QLabel *imgAbort;
    QLabel *imgError;
    QLabel *lblStatus;
    QWidget *pnlTips;
    QTextBrowser *redtTips;
    QWidget *pnlAction;
    QPushButton *btnAbort;
    QPushButton *btnTryAgain;
    QWidget *pnlProxy;
    QGroupBox *gbProxy;
    QLabel *lblProxyServer;
    QLabel *lblProxyUser;
    QLabel *lblProxyPassword;
    QLineEdit *edtProxyServer;
    QLineEdit *edtProxyUser;
    QLineEdit *edtProxyPassword;
    QToolButton *btnImportProxy;
    ui::Timer *tmrDelay;
    QMenu *pmnuProxy;
    QAction *miFirefox;
    QAction *miOpera;
    QAction *miChrome;
    QAction *miSafari;
    QAction *miIE;

    // 0 connecting, 1 aborted by the trader, 2 error.
    void SetShowMode(int mode);
    int ShowMode() const { return FShowMode; }
    QString StatusMessage() const { return FStatusMessage; }
    void SetStatusMessage(const QString &text);
    bool IsInProcess() const { return InProcess; }
    int ErrorCode() const { return FErrorCode; }
    QString ErrorMessage() const { return FErrorMessage; }
    QString SystemProxy() const { return FSystemProxy; }
    QString DefaultProxy() const { return FDefaultProxy; }

    // A click on a link of the tips: the mail link opens with the prepared message, any other
    // link as it is. Failures are swallowed.
    void TipsURLClick(const QString &URL);
    // The mail link with the prepared message about the current failure.
    QString MailLink(const QString &URL) const;
    // Where the caption's word for the proxy is, in the group box: its hint shows only there.
    QRect ProxyWordRect() const;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend bool PathLoaderConnectionDialog(const QString &, const QString &, int, bool, const QString &,
                                           const QString &, soap::TransportSettings &, QString &, QString &,
                                           QString &);

    void ClearResults();
    void ShowErrorTips();
    void StartRequest();
    void AbortRequest();
    void btnAbortClick();
    void btnTryAgainClick();
    void btnImportProxyClick();
    void miBrowserClick(int tag);
    void GetConnectionData(QString &APathLoaderURL, soap::TransportSettings &ATransport, QString &SoftwareID,
                           QString &MenuID);
    void ReceiveConnectionData(const QString &MenuList, const QString &PathList);
    void ReceiveConnectionError(const std::exception &ErrorObject, int ErrorCode);
    // The proxy the request uses: the edits, with an empty proxy where the system's is shown.
    soap::TransportSettings TransportForRequest() const;

    bool InProcess = false;
    int FAlwaysVisiblePartHeight = 0;
    int FTipsHeight = 0;
    int FProxyHeight = 0;
    quint8 FShowMode = 0;
    QString FStatusMessage;
    int FErrorCode = 0;
    QString FSystemProxy;
    QString FDefaultProxy;
    bool FAllowSetProxy = true;
    QString FPathLoaderURL; // one address a line
    QString FSoftwareID;
    QString FMenuID;
    QString FMenuList;
    QString FPathList;
    QString FErrorMessage;
    zd::WorkerHandle FWorker;
};

// Runs the connection dialog. True: Menu and Paths hold the service's answer and Transport the
// proxy the trader confirmed (an empty proxy when it equals the system proxy). False: closed by the
// trader; ErrorMessage holds the error shown when it was closed in its error state.
bool PathLoaderConnectionDialog(const QString &Caption, const QString &PathLoaderURL, int ConnectionDelay,
                                bool AllowSetProxy, const QString &SoftwareID, const QString &MenuID,
                                soap::TransportSettings &Transport, QString &Menu, QString &Paths,
                                QString &ErrorMessage);

// For tests: where the dialog reads the browsers' settings (nullptr: the real environment), and
// what opens a clicked link (empty: the desktop's handler).
void SetPathLoaderBrowserEnvironment(const TBrowserEnvironment *env);
void SetPathLoaderUrlOpener(std::function<void(const QUrl &)> opener);
