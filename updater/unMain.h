#pragma once

#include "platform/sys/Formats.h"
#include "updater/unConstants.h"
#include "updater/unThreadDownload.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// One line of update.log without its line end: the short date and the long time of `formats`
// (the time left out at exactly midnight), three blanks and the text.
QString formatLogLine(const QDateTime &at, const zd::Formats &formats, const QString &text);

// The updater's window. It takes the ten command-line values and runs the update when the
// trader asks for it: write test, download on a worker, silent installation, restart of the
// client.
class TfmMain : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ParamCount = 10;

    // `params`: exactly the ten command-line values, in order.
    explicit TfmMain(const QStringList &params, QWidget *parent = nullptr);
    ~TfmMain() override;

    // Whether a module name (parameter 1) can name the installer and the client: not empty, and
    // neither "/" nor ".." in it. The program refuses any other like a bad command line.
    static bool ModuleNameIsUsable(const QString &name);

    QLabel *lblCurVersion = nullptr;
    QLabel *lblCurVersionValue = nullptr;
    QLabel *lblActVersion = nullptr;
    QLabel *lblActVersionValue = nullptr;
    QLabel *imLogo = nullptr;
    QProgressBar *prbDownload = nullptr;
    QStatusBar *stbState = nullptr;
    QPushButton *btUpdate = nullptr;
    QPushButton *btExit = nullptr;

    // The one text panel of stbState.
    QString statusText() const;

    QString ModuleName() const { return FModuleName; }
    QString CurVersion() const { return FCurVersion; }
    QString ActVersion() const { return FActVersion; }
    QString ProxyServer() const { return FProxyServer; }
    int ProxyPort() const { return FProxyPort; }
    QString ProxyUser() const { return FProxyUser; }
    QString ProxyPass() const { return FProxyPass; }
    QString InitialDir() const { return FInitialDir; }
    QString DownloadURL() const { return FDownloadURL; }
    QString Language() const { return FLanguage; }
    QString Text(int id) const { return QString::fromUtf8((*FTexts)[size_t(id)]); }

    QString GetMyDocumentsDir() const;
    QString InstallerPath() const; // the downloaded installer
    QString ClientPath() const;    // the client program to start again
    QString LogPath() const;
    // A download runs and the window waits for it.
    bool DownloadRunning() const { return FDownload.valid() && !FDownload.terminated(); }

    // Test hook: the download time-outs.
    void setDownloadTimeouts(int connectMs, int readMs);

Q_SIGNALS:
    void closed(); // the window was closed: the program ends

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void ReadParams(const QStringList &params);
    void LoadStrings();
    void ApplyCaptions();
    void BuildWindow();

    void btUpdateClick();
    void btExitClick();
    bool CheckLogAccess();
    void WriteLog(const QString &text);
    void CloseLog();
    void WMDownloadProgress(const ui::WindowMessageEvent &m);
    void DownloadFinished(bool succeeded);
    void AbortDownload();
    void RunInstallation();
    void InstallationFailed();
    void DeleteWorkFiles();
    void SetStatus(const QString &text);

    QString FModuleName, FCurVersion, FActVersion, FProxyServer;
    int FProxyPort = 0;
    QString FProxyUser, FProxyPass, FInitialDir, FDownloadURL, FLanguage;
    const unConstants::TTexts *FTexts = &unConstants::EnTexts;

    QLabel *FStatusPanel = nullptr;
    std::unique_ptr<QFile> FLog;                  // open while an update runs
    zd::WorkerHandle FDownload;                   // the download the window waits for, if any
    quint64 FDownloadSerial = 0;                  // its number; every download gets a new one
    std::vector<std::shared_future<void>> FEnded; // ends of the downloads started, in order
    bool FLastDownloadOk = false;
    bool FShownOnce = false;
    int FConnectTimeoutMs = 10000;
    int FReadTimeoutMs = 15000;
};
