#pragma once

#include "components/login/SignerIntf.h"
#include "platform/soap/SoapTransport.h"
#include "platform/thread/Worker.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

enum TLoginMode
{
    lmUndefined,
    lmPassword,
    lmEDS,
    lmIDCard
};

// The login dialog: an electronic signature with a container from the list, an ID card, or user
// name and password. Each attempt runs in a worker of its own; the dialog gathers the inputs,
// starts the worker and takes its result (closing with OK) or its failure (staying open).
class TfmClientLogin : public QDialog
{
public:
    explicit TfmClientLogin(QWidget *parent = nullptr);
    ~TfmClientLogin() override;

    QFrame *PanelLoginByEDS;
    QRadioButton *RadioButtonLoginByEDS;
    QLabel *LabelLoginByEDSCertificateID;
    QComboBox *ComboBoxLoginByEDSCertificateID;
    QToolButton *ButtonRefreshCertificateList;
    QLabel *LabelLoginByEDSCertificatePassword;
    QLineEdit *EditLoginByEDSCertificatePassword;

    QFrame *PanelLoginByIDCard;
    QRadioButton *RadioButtonLoginByIDCard;
    QLabel *ImageCardReader;
    QLabel *ImageCardReaderDisabled;
    QLabel *LabelLoginByIDCardHeader;
    QLabel *LabelLoginByIDCardUL1;
    QLabel *LabelLoginByIDCardUL2;
    QLabel *LabelLoginByIDCardUL2Desc;

    QFrame *PanelLoginByPassword;
    QRadioButton *RadioButtonLoginByPassword;
    QLabel *LabelLoginByPasswordUserName;
    QLineEdit *EditLoginByPasswordUserName;
    QLabel *LabelLoginByPasswordUserPassword;
    QLineEdit *EditLoginByPasswordUserPassword;

    QFrame *PanelDecision;
    QPushButton *ButtonLogin;
    QPushButton *ButtonCancel;

    // Inputs of the attempts.
    QString FSoftwareID;
    QString FVersion;
    QString FLoginURL;
    soap::TransportSettings FTransport;

    // The result of the attempt that succeeded.
    const QString &SessionKey() const { return FSessionKey; }
    std::int32_t TraderID() const { return FTraderID; }
    std::int32_t FirmID() const { return FFirmID; }
    std::int32_t Role() const { return FRole; }

    TLoginMode LoginMode() const { return FLoginMode; }
    bool IsLoginInProcess() const { return FIsLoginInProcess; }
    // The certificate list is being read (its waiting line shows).
    bool IsCertificateListInProcess() const { return FCertificateListThread.valid(); }

    // Cancel, Esc and closing the window: a running attempt is abandoned.
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void BuildForm();
    void FormActivate();
    void RadioButtonLoginByEDSClick();
    void RadioButtonLoginByIDCardClick();
    void RadioButtonLoginByPasswordClick();
    void SetLoginMode(TLoginMode mode);
    void CorrectInterface();
    void CheckIsEnoughDataToLogin();
    void RefreshCertificatesList();
    void ClearCertificatesList();
    // Callbacks of the worker that reads the list (main thread).
    void SendCertificateList(TContainerList &CertificatesList);
    void SendCertificateListError(const std::exception &ErrorObject);
    void ComboBoxLoginByEDSCertificateIDChange();
    std::shared_ptr<const TContainerInfo> SelectedContainer() const;
    void ButtonLoginClick();
    void SetLoginInProcess(bool running);

    // Worker callbacks (main thread).
    void GetPasswordLoginData(QString &Login, QString &Password, QString &SoftwareID, QString &Version,
                              QString &LoginURL, soap::TransportSettings &Transport);
    void GetDSLoginData(std::shared_ptr<const TContainerInfo> &ContainerInfo, QString &Password,
                        QString &SoftwareID, QString &Version, QString &LoginURL,
                        soap::TransportSettings &Transport);
    void GetIDCardLoginData(QString &SoftwareID, QString &Version, QString &LoginURL,
                            soap::TransportSettings &Transport);
    void SendLoginData(const QString &SessionKey, std::int32_t TraderID, std::int32_t FirmID,
                       std::int32_t Role);
    void SendLoginError(const std::exception &ErrorObject, int ErrorCode);

    TLoginMode FLoginMode = lmUndefined;
    bool FIsInEditMode = false; // while set, input changes do not update the login button
    TContainerList FCertificatesList;
    QString FSessionKey;
    std::int32_t FTraderID = 0;
    std::int32_t FFirmID = 0;
    std::int32_t FRole = 0;
    bool FIsLoginInProcess = false;
    bool FActivated = false;
    zd::WorkerHandle FLoginThread;
    zd::WorkerHandle FCertificateListThread; // while the list is read
};

// Shows the login dialog. False (with an empty key and zero identifiers) when the login URL or
// the application identifier is missing (after a box saying which) or the trader cancels.
bool ClientLoginDialog(const QString &Caption, const QString &SoftwareID, const QString &LoginURL,
                       const soap::TransportSettings &Transport, QString &SessionKey, std::int32_t &TraderID,
                       std::int32_t &FirmID, std::int32_t &Role);

// The running program's file version, sent to the login service.
QString ReadOwnFileVersion();
