/*
 * Signs data with a key container, after settling which container and which password to use.
 * Interactive signing picks the container from the list of those with certificates and asks for a
 * password if the container has one; silent signing relies on the name and password set
 * beforehand. SignFile only loads the file and goes on to SignBuffer, where both ways meet. The
 * container's name and its held description are kept between calls, so a later silent signature
 * can reuse them.
 */
#include "components/login/SEDCore.h"

#include "components/login/ChooseSignerForm.h"
#include "components/login/EnterPasswordForm.h"
#include "components/login/SSVCore.h"
#include "components/login/SecretText.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kNoCertificate =
    QStringLiteral("Нет ни одного подходящего сертификата.\r\n"
                   "Если у вас есть носитель ключевой информации, вставьте его в USB-порт компьютера.\r\n"
                   "Если носителя нет, убедитесь, что CryptoService запущен и повторите операцию");

// Such containers are shown by their own name in the list, not by a certificate name, and are
// signed with no further lookup.
bool isCryptoService(const TContainerInfo &info)
{
    return info.ProviderType == std::uint32_t(kCryptoServiceProviderType);
}

} // namespace

TSignED::TSignED() : FContainerInfo(std::make_unique<TContainerInfo>()) {}

TSignED::~TSignED() = default;

QString TSignED::About()
{
    return TSimpleSignVerify::About();
}

void TSignED::SetContainerNameAsContId(const QString &name)
{
    if (FContainerInfo && FContainerNameAsContId != FContainerInfo->ContainerName)
        FContainerInfo.reset();
    FContainerNameAsContId = name;
}

bool TSignED::SignBuffer(const QByteArray &msText, QByteArray &msSignature, double dtSigningTime,
                         TCertInfo *CertificateInfo)
{
    if (!SimpleSignVerify)
        throw zd::Exception(Name + QStringLiteral(": Не заданно свойство SimpleSignVerify "));
    // The time the user spends in the dialogs is added to the signing time, in whole seconds.
    const qint64 started = zd::Clock::instance().monotonicMs();

    if (!SilentMode) {
        if (!ChooseContainer())
            throw zd::Abort();
        // ChooseContainer has just filled FContainerInfo, so it is not null here.
        if (FContainerInfo->IsPasswordSet && !AskPassword())
            throw zd::Abort();
    }
    // A password typed into the dialog serves this signature only; a silent caller's stays his.
    const TWipeOnExit wipeTyped(Password, !SilentMode);
    // A name of white space only counts as missing. In practice this concerns silent callers, as
    // the dialog takes the name from the list.
    if (FContainerNameAsContId.trimmed().isEmpty())
        throw zd::Exception(QStringLiteral("Не задано имя контейнера."));

    // SetContainerNameAsContId may have dropped the description, and the code below dereferences
    // it.
    if (!FContainerInfo)
        FContainerInfo = std::make_unique<TContainerInfo>();
    // A lookup is needed only if the held description belongs to another container. After
    // ChooseContainer the name and the description come from the same list entry, so an
    // interactive signature skips this.
    if (!isCryptoService(*FContainerInfo) && FContainerInfo->ContainerName != FContainerNameAsContId) {
        // The list is tried first because its entries are complete descriptions. If the name is
        // not listed, the component is asked for it directly, with the provider type held so far.
        if (!SilentMode || !FindListedContainer())
            SimpleSignVerify->GetContainerInfo(FContainerNameAsContId, *FContainerInfo,
                                               FContainerInfo->ProviderType);
    }

    // Stays 0 when the caller gave no time, and the current time is then used.
    double signingTime = 0;
    if (dtSigningTime != 0) {
        // The monotonic clock is not moved by changes to the system time. The span also takes in
        // the container lookup above. For example, 90999 ms count as 90 seconds, which adds 90 /
        // 86400, about 0.00104 of a day.
        const qint64 seconds = (zd::Clock::instance().monotonicMs() - started) / 1000;
        signingTime = dtSigningTime + double(seconds) / 86400.0;
    }
    SimpleSignVerify->SignByCont(*FContainerInfo, Password, msText, msSignature, CertificateInfo,
                                 signingTime);
    return true;
}

bool TSignED::SignFile(const QString &sFileName, QByteArray &msSignature, double dtSigningTime,
                       TCertInfo *CertificateInfo)
{
    QByteArray text;
    try {
        LoadMemoryStreamFromFile(text, sFileName);
    } catch (const EFOpenError &) {
        // Replaces the open failure with a text that names the file; other exceptions pass through
        // unchanged.
        throw zd::Exception(FileInUseText(sFileName));
    }
    return SignBuffer(text, msSignature, dtSigningTime, CertificateInfo);
}

bool TSignED::ChooseContainer()
{
    TContainerList list;
    SimpleSignVerify->GetContainerList(list, coListWithCert);
    if (list.empty())
        throw zd::Exception(kNoCertificate);
    // A single certificate is taken without asking.
    int chosen = 0;
    if (list.size() > 1) {
        TChooseSignerForm form(DialogOwner);
        for (const std::shared_ptr<TContainerInfo> &entry : list)
            form.edtCertName->addItem(isCryptoService(*entry) ? entry->ContainerName
                                                              : entry->CertData().CertName);
        // Nothing is preselected, so the user has to choose knowingly; accepting without a choice
        // counts as a cancel.
        form.edtCertName->setCurrentIndex(-1);
        if (form.exec() != QDialog::Accepted || form.edtCertName->currentIndex() < 0)
            return false;
        chosen = form.edtCertName->currentIndex();
    }
    FContainerNameAsContId = list[size_t(chosen)]->ContainerName;
    // The entries belong to the local list, so a copy is kept that outlives it.
    FContainerInfo = std::make_unique<TContainerInfo>(*list[size_t(chosen)]);
    return true;
}

bool TSignED::AskPassword()
{
    TEnterPasswordForm form(DialogOwner);
    form.setWindowTitle(
        QStringLiteral("Введите пароль для доступа к контейнеру \"%1\"").arg(FContainerInfo->ContainerName));
    if (form.exec() != QDialog::Accepted)
        return false;
    Password = form.edtPassword->text();
    WipeEdit(form.edtPassword);
    return true;
}

bool TSignED::FindListedContainer()
{
    TContainerList list;
    SimpleSignVerify->GetContainerList(list, coListWithCert);
    for (const std::shared_ptr<TContainerInfo> &entry : list) {
        // The comparison is exact and the first match wins. Without a match the held description
        // is left as it was.
        if (entry->ContainerName == FContainerNameAsContId) {
            FContainerInfo = std::make_unique<TContainerInfo>(*entry);
            return true;
        }
    }
    return false;
}
