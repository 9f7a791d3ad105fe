#pragma once

#include "components/login/SignerIntf.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QWidget;

// Signs a buffer or a file with the bound signing component and, unless silent, lets the user
// choose the certificate and type the container's password in two small dialogs. Every failure
// is thrown; a cancelled dialog throws zd::Abort.
class TSignED
{
public:
    TSignED();
    ~TSignED();
    TSignED(const TSignED &) = delete;
    TSignED &operator=(const TSignED &) = delete;

    // The same text as the signing component's; writing it changes nothing.
    static QString About();

    QString Name; // the component's name, in its own failure texts
    QString Password;
    bool SilentMode = false;
    ISimpleSignVerify *SimpleSignVerify = nullptr; // not owned
    QWidget *DialogOwner = nullptr;                // what the dialogs are centred on

    const QString &ContainerNameAsContId() const { return FContainerNameAsContId; }
    void SetContainerNameAsContId(const QString &name);
    // The container chosen or looked up last (null when none is held).
    const TContainerInfo *ContainerInfo() const { return FContainerInfo.get(); }

    // A detached signature of the data, signed at `dtSigningTime` plus the whole seconds the
    // dialogs took (0: signed at the current time).
    bool SignBuffer(const QByteArray &msText, QByteArray &msSignature, double dtSigningTime,
                    TCertInfo *CertificateInfo);
    bool SignFile(const QString &sFileName, QByteArray &msSignature, double dtSigningTime,
                  TCertInfo *CertificateInfo);

private:
    bool ChooseContainer();
    bool AskPassword();
    // Silent signing with a name only: the listed container of that name, if there is one.
    bool FindListedContainer();

    QString FSignerNameAsCertId;
    QString FContainerNameAsContId;
    std::unique_ptr<TContainerInfo> FContainerInfo;
};
