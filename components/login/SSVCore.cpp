/*
 * Signs data, verifies signatures and lists key containers and certificates through several back
 * ends: the signing service, the Avest library, the platform's crypto API and an ID card reader.
 * SignByCont, SignStringArrayByCont and Verify pick the back end from the provider type or name
 * and from FAvestDLLHandle. That handle and the flags about Avest providers are set by
 * GetCryptoProvidersType, so these methods run it once before they branch. Handles from the Avest
 * library live in guards that close them in reverse order of opening. Certificates are described
 * by FillCertInfo, and the service's answers by FillCertInfoFromCryptoService.
 */
#include "components/login/SSVCore.h"

#include "components/login/services/ctcCryptoIMPL.h"
#include "components/login/services/uIdCardStringSignIMPL.h"
#include "platform/crypto/CertStore.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Chain.h"
#include "platform/crypto/CryptoHome.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/crypto/Message.h"
#include "platform/crypto/Objects.h"
#include "platform/sys/Clock.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/SystemError.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <utility>

using namespace zd::crypto;

namespace {

// Also the answer for an empty item in a batch and for a batch item whose Base64 does not decode
// or decodes to nothing.
const QString kEmptyContent = QStringLiteral("Нельзя подписывать пустые файлы");
const QString kNoBatch = QStringLiteral("Не передан объект для подписания");
const QString kBatchMedia = QStringLiteral(
    "Пакетное подписание доступно только для криптографического ПО ЗАО \"НТЦ Контакт\" и ЗАО \"Авест\"");
const QString kNoSigner = QStringLiteral("Нет ни одного подписчика");
const QString kNoAvestForImport = QStringLiteral("Для импорта атрибутного сертификата необходимо установить "
                                                 "криптопровайдер Avest CSP соответствующей версии.");
// Verify puts this text into a valid result of the signing service or the Avest library. The
// crypto API path keeps the text of its own chain check.
const QString kPreferredIssuer =
    QStringLiteral("Сертификат или цепочка сертификатов имеет предпочитаемого издателя");
// Joins the items of a batch on the way in and the signatures on the way out, so they correspond
// by position. It is not escaped: an item must not contain it.
const QString kBatchSeparator = QStringLiteral("@!@!@!");
const QString kContact = QStringLiteral("Contact");
const QString kSigningTimeOid = QStringLiteral("1.2.840.113549.1.9.5");
// The hash algorithm SignByCert signs with. The batch methods do not use it.
const QString kBatchHashOid = QStringLiteral("1.3.6.1.4.1.12656.1.42");

// Closes a vendor handle on every way out of a scope.
class AvestHandle
{
public:
    // `session` decides how the handle is given back: by logging out for a login session, by
    // closing for anything else. The table of entry points is held by reference and must outlive
    // the guard.
    AvestHandle(const TAvestEntryPoints &avest, bool session = false) : m_avest(avest), m_session(session) {}
    ~AvestHandle()
    {
        // A handle whose opening call failed is not closed. That is why opened() is called after
        // AvestCheck has passed and not before.
        if (!m_opened)
            return;
        if (m_session)
            m_avest.AvCmLogout(m_handle, 0);
        else
            m_avest.AvCmCloseHandle(m_handle, 0);
    }
    // A copy would close the same handle a second time.
    AvestHandle(const AvestHandle &) = delete;
    AvestHandle &operator=(const AvestHandle &) = delete;

    TAvCmHandle *out() { return &m_handle; }
    // The call that was to open it succeeded: it is closed from now on.
    void opened() { m_opened = true; }
    TAvCmHandle get() const { return m_handle; }

private:
    const TAvestEntryPoints &m_avest;
    bool m_session;
    TAvCmHandle m_handle = 0;
    bool m_opened = false;
};

// A buffer filled by a vendor call that is asked for the size first.
QByteArray avestBytes(const TAvestEntryPoints &avest, TAvCmHandle session, const QString &label1,
                      const QString &label2, const std::function<TAvCmResult(void *, std::uint32_t *)> &call)
{
    // The first call, with a null buffer, yields the size, the second the data. If the first says
    // 4096 and the second delivers 3900, the result has 3900 bytes. No terminating zero is cut off
    // here, unlike in attributeText, as the contents are binary.
    std::uint32_t size = 0;
    AvestCheck(avest, call(nullptr, &size), label1, session);
    QByteArray bytes(qsizetype(size), '\0');
    std::uint32_t got = size;
    AvestCheck(avest, call(bytes.data(), &got), label2, session);
    bytes.truncate(qsizetype(std::min(got, size)));
    return bytes;
}

// Each attribute certificate of the session, in the library's order; each is closed after `each`.
// A session without any is no error.
void forEachAttributeCertificate(const TAvestEntryPoints &avest, TAvCmHandle session, std::uint32_t enumFlags,
                                 const std::function<void(TAvCmHandle)> &each)
{
    const std::uint32_t params[kAvCmEnumParamWords] = {kAvCmAttrCertificate};
    AvestHandle enumeration(avest);
    const TAvCmResult opened = avest.AvCmOpenCertEnum(session, 1, params, enumeration.out(), enumFlags);
    // Tested before AvestCheck, which would report this result as an error. The guard is not
    // marked as opened on this way out.
    if (opened == kAvCmNoAttrCerts)
        return;
    AvestCheck(avest, opened, QStringLiteral("AvCmOpenCertEnumAttr"), session);
    enumeration.opened();
    std::uint32_t flags = kAvCmEnumFirst;
    for (;;) {
        // A fresh guard for each round, so a certificate is closed before the next one is fetched,
        // also when `each` throws. The callback must not keep the handle.
        AvestHandle attrCert(avest);
        const TAvCmResult got = avest.AvCmEnumGet(enumeration.get(), attrCert.out(), flags);
        // The first call asks for the first certificate and the later ones for the next. Without
        // the change the loop would keep asking for the first.
        flags = kAvCmEnumNext;
        if (got == kAvCmEnumEnd)
            break;
        AvestCheck(avest, got, QStringLiteral("AvCmEnumGetAttr"), session);
        attrCert.opened();
        each(attrCert.get());
    }
}

QStringList batchItems(const QString &list)
{
    if (list.isEmpty())
        throw zd::Exception(kNoBatch);
    // "a", the separator and "b" give two items. A separator at the end gives an empty third one,
    // and the whole list is refused before anything is signed.
    const QStringList items = list.split(kBatchSeparator);
    for (const QString &item : items) {
        if (item.isEmpty())
            throw zd::Exception(kEmptyContent);
    }
    return items;
}

QByteArray batchContent(const QString &item, bool isBase64)
{
    // Plain text is signed as its windows-1251 bytes, Base64 as the bytes it decodes to. The same
    // text passed the wrong way would give a signature over other content.
    if (!isBase64)
        return zd::toWindows1251(item);
    QByteArray content;
    if (!DecodeMIME(item, content) || content.isEmpty())
        throw zd::Exception(kEmptyContent);
    return content;
}

} // namespace

// --- free routines ---

QByteArray SignMessageDetached(const Certificate &certificate, const QByteArray &text, double signingTime)
{
    // The hash is derived from the certificate: its signature algorithm's OID leads to an
    // algorithm number, and that number to the hash's own OID. A certificate signed with SHA-256
    // and RSA thus has the message hashed with SHA-256. An algorithm not found in either group
    // stops the signing.
    const std::optional<OidInfo> signature =
        findOidInfo(certificate.signatureAlgorithmOid(), CRYPT_SIGN_ALG_OID_GROUP_ID);
    CryptCheck(signature.has_value());
    const std::optional<OidInfo> hash = findOidInfoByAlgId(signature->algId, CRYPT_HASH_ALG_OID_GROUP_ID);
    CryptCheck(hash.has_value());
    SignMessagePara para;
    para.signingCertificate = certificate;
    para.hashAlgorithmOid = hash->oid;
    para.signingTime = DateTimeToFileTime(signingTime);
    QByteArray detached;
    CryptCheck(signMessageDetached(para, text, detached));
    return detached;
}

bool DecodeMIME(const QString &Str64, QByteArray &OutStream)
{
    // Characters outside Latin-1 become "?", which no Base64 text holds.
    auto decoded = QByteArray::fromBase64Encoding(Str64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // OutStream keeps its former bytes when the text does not decode, so the result must be tested
    // before the stream is used.
    if (!decoded)
        return false;
    OutStream = *decoded;
    return true;
}

void AnsiStringToMemoryStream(const QByteArray &InStr, QByteArray &OutStream)
{
    OutStream = InStr;
}

QByteArray TextToCodePage(const QString &text)
{
    return zd::toWindows1251(text);
}

QDateTime DateTimeToFileTime(double dateTime)
{
    // Zero stands for the present moment. The local clock's date and time are taken as they are
    // and labelled UTC, without conversion: 15:00 at UTC+3 becomes 15:00 UTC.
    if (dateTime == 0) {
        const QDateTime local = zd::Clock::instance().currentLocal();
        return QDateTime(local.date(), local.time(), Qt::UTC);
    }
    return zd::dateTimeOfDayCount(dateTime);
}

double FileTimeToDateTime(const QDateTime &fileTime)
{
    return zd::dayCountFromDateTime(fileTime);
}

QString FileInUseText(const QString &FileName)
{
    return QStringLiteral("Выполнение операции невозможно, т.к. файл %1 используется другим процессом.")
        .arg(FileName);
}

void LoadMemoryStreamFromFile(QByteArray &PMStream, const QString &FileName)
{
    // A second try, as a file that another program holds may be free a moment later.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile file(FileName);
        if (file.open(QIODevice::ReadOnly)) {
            // An error while reading counts like a failed opening and leads to the second try.
            // PMStream is already assigned by then, so after an exception it may hold part of the
            // file.
            PMStream = file.readAll();
            if (file.error() == QFileDevice::NoError)
                return;
        }
        if (attempt == 1)
            throw EFOpenError(
                QStringLiteral("Не удается открыть файл \"%1\". %2").arg(FileName, file.errorString()));
    }
}

// --- the component ---

TSimpleSignVerify::TSimpleSignVerify() = default;

TSimpleSignVerify::~TSimpleSignVerify()
{
    // Acquire and Release go in pairs. A component that found no Avest provider has no handle and
    // must not release the library on behalf of others.
    if (FAvestDLLHandle) {
        FAvestDLLHandle = nullptr;
        TAvestLibrary::Release();
    }
}

QString TSimpleSignVerify::About()
{
    return QStringLiteral("TSimpleSignVerify " ZD_VERSION);
}

QByteArray TSimpleSignVerify::CryptoHost() const
{
    // Converted anew at each call, so a change of CryptoServer takes effect with the next request.
    return zd::toWindows1251(CryptoServer);
}

bool TSimpleSignVerify::IsAvestContainer(const TContainerInfo &container) const
{
    // Goes by the provider's name, with the same test that GetCryptoProvidersType uses to set
    // FIsAvestExists. The two must stay in step.
    return container.ProviderName.contains(QLatin1String("AVEST CSP"), Qt::CaseInsensitive);
}

// Enumerates by index until the platform has no more providers. Besides the list it returns, it
// leaves the Avest flags and the library handle behind for the other methods.
ArrayofProvidersType TSimpleSignVerify::GetCryptoProvidersType()
{
    ArrayofProvidersType types;
    ProviderInfo provider;
    for (std::uint32_t index = 0; enumProviders(index, provider); ++index) {
        // Providers up to this type are passed over altogether, so they take no part in the search
        // for Avest either.
        if (provider.type <= kLastSystemProviderType)
            continue;
        types.push_back(provider.type);
        if (!FIsAvestExists && provider.name.contains(QLatin1String("AVEST CSP"), Qt::CaseInsensitive))
            FIsAvestExists = true;
        if (provider.type == kAvestBelProProviderType)
            FIsAvestBelProExists = true;
    }
    // Set whatever was found, so that a computer without Avest is not searched again before each
    // operation.
    FIsAvestChecked = true;
    // The library is acquired once for the component, and only when a provider of that name
    // exists. Other methods also test the handle itself, since the flag says nothing about the
    // library.
    if (FIsAvestExists && !FAvestDLLHandle)
        FAvestDLLHandle = TAvestLibrary::Acquire();
    return types;
}

// Builds the list in four steps: the containers of each provider, certificates from the store
// attached to them, the filter by signCont, and last the certificates of the signing service.
// Moving the service's step before the filter would expose its entries to tests on certificate
// data that is not set for them.
void TSimpleSignVerify::GetContainerList(TContainerList &slContainerList, TSignContainerList signCont)
{
    slContainerList.clear();
    // The call comes before the first pass of the loop, so FIsAvestBelProExists is up to date when
    // the body tests it.
    for (const std::uint32_t type : GetCryptoProvidersType()) {
        if (type == kAvestSkippedProviderType && FIsAvestBelProExists)
            continue;
        // A context without a container name and without access to private keys, which is enough
        // to enumerate the names.
        const ProviderContext provider = ProviderContext::acquire({}, {}, type, CRYPT_VERIFYCONTEXT);
        CryptCheck(!provider.isNull());
        QStringList names;
        if (!provider.enumContainers(names, true))
            continue;
        for (const QString &name : names) {
            auto info = std::make_shared<TContainerInfo>();
            try {
                GetContainerInfo(name, *info, type);
            } catch (const zd::Exception &) {
                break; // the first failure ends this provider's containers
            }
            slContainerList.push_back(std::move(info));
        }
    }

    // The store's certificates complete containers already found and add no new entries. For
    // coListOnlyContainerCert the step is left out, so that the filter below sees just the
    // certificates held in the containers.
    if (!slContainerList.empty() && signCont != coListOnlyContainerCert) {
        const CertStore store = CertStore::openSystemStore(QStringLiteral("MY"));
        CryptCheck(!store.isNull());
        for (const Certificate &certificate : store.certificates()) {
            try {
                KeyProvInfo key;
                if (!certificate.keyProvInfo(key))
                    continue;
                // Opened merely to learn whether the key container can be reached at present, for
                // instance with its token plugged in. CRYPT_SILENT keeps the provider from showing
                // a dialog for each certificate.
                if (ProviderContext::acquire(key.containerName, key.providerName, key.providerType,
                                             CRYPT_SILENT)
                        .isNull())
                    continue;
                const auto entry =
                    std::find_if(slContainerList.begin(), slContainerList.end(), [&](const auto &c) {
                        return c->FQCN.compare(key.containerName, Qt::CaseInsensitive) == 0;
                    });
                // The search goes by name alone, so the provider type is compared afterwards: a
                // container of the same name at another provider must not receive this
                // certificate.
                if (entry == slContainerList.end() || (*entry)->ProviderType != key.providerType)
                    continue;
                // Described before the entry is changed, so a certificate that can't be read
                // leaves the entry as it was.
                TCertInfo info;
                FillCertInfo(certificate, info);
                (*entry)->LoadCertAsCertStor(certificate.encoded());
                (*entry)->CertStorName = info.CertName;
            } catch (const zd::Exception &) {
                // this certificate only
            }
        }
    }

    // The lambda returns true for entries to drop. coListWithoutCert looks at the container
    // itself, so a container whose certificate is known from the store alone stays in the list.
    std::erase_if(slContainerList, [signCont](const std::shared_ptr<TContainerInfo> &c) {
        switch (signCont) {
        case coListWithCert:
        case coListOnlyContainerCert:
            return !c->CertData().IsAvailable;
        case coListWithoutCert:
            return c->IsCertInCont();
        case coListAll:
            break;
        }
        return false;
    });

    TArrayCertificateInfo certificates;
    QString error;
    // The service may be absent: a failed call leaves the list without its entries, and the error
    // text is not passed on.
    if (CryptoServiceGetCertificateList(certificates, error, CryptoHost(), CryptoPort, CryptoSendTimeOut,
                                        CryptoReciveTimeOut)) {
        for (const TCertificateInfo &certificate : certificates) {
            auto info = std::make_shared<TContainerInfo>();
            info->ContainerName = certificate.CertSubjectName();
            info->ProviderType = std::uint32_t(kCryptoServiceProviderType);
            info->ProviderName = kContact;
            info->IsPasswordSet = true;
            // Holds the certificate's identifier here, not a container name. SignByCryptoService
            // hands it back to the service to choose the key.
            info->FQCN = certificate.IDCertificate;
            slContainerList.push_back(std::move(info));
        }
    }
}

void TSimpleSignVerify::GetContainerInfo(const QString &sContainerNameUnique, TContainerInfo &ContainerInfo,
                                         std::uint32_t iProviderType)
{
    // Name and type are stored before anything can fail; the rest is filled step by step. A
    // container that can't be opened ends in an exception, which GetContainerList takes as the end
    // of this provider's containers.
    ContainerInfo.FQCN = sContainerNameUnique;
    ContainerInfo.ProviderType = iProviderType;
    // Looks among the computer's key containers, not the user's, and without dialogs, since this
    // runs for a whole list of containers.
    const ProviderContext context = ProviderContext::acquire(sContainerNameUnique, {}, iProviderType,
                                                             CRYPT_MACHINE_KEYSET | CRYPT_SILENT);
    CryptCheck(!context.isNull());
    ContainerInfo.ContainerName = context.containerName();
    ContainerInfo.ProviderName = context.providerName();
    ContainerInfo.IsPasswordSet = true;

    // The signature key is preferred and the exchange key is the fallback. The choice is kept in
    // KeySpecification, which SignByCryptoAPI later needs to link the certificate to its key.
    KeyHandle key = context.userKey(AT_SIGNATURE);
    if (!key.isNull()) {
        ContainerInfo.KeySpecification = AT_SIGNATURE;
    } else {
        ContainerInfo.KeySpecification = AT_KEYEXCHANGE;
        key = context.userKey(AT_KEYEXCHANGE);
        if (key.isNull())
            return; // no key: no certificate either
    }
    // An exception let out from here would end the loop over this provider in GetContainerList and
    // lose the containers that follow.
    try {
        QByteArray der;
        if (key.certificate(der) && !der.isEmpty()) {
            const Certificate certificate = Certificate::fromDer(der);
            CryptCheck(!certificate.isNull());
            // The description comes first and the container is changed after it, so a failure in
            // FillCertInfo does not leave a certificate without a name.
            TCertInfo info;
            FillCertInfo(certificate, info);
            ContainerInfo.LoadCertAsCertCont(der);
            ContainerInfo.CertContName = info.CertName;
        }
    } catch (const zd::Exception &) {
        // an unreadable certificate leaves the container without one
    }
}

void TSimpleSignVerify::SignByCont(const TContainerInfo &AContainerInfo, const QString &APassword,
                                   const QByteArray &ATextStream, QByteArray &ASignatureStream,
                                   TCertInfo *ACertificateInfo, double ASigningTime)
{
    if (ATextStream.isEmpty())
        throw zd::Exception(kEmptyContent);
    // Must precede the choice below: until the providers have been enumerated FAvestDLLHandle is
    // null, and an Avest container would go to the crypto API.
    if (!FIsAvestChecked)
        GetCryptoProvidersType();
    // The service is recognised by its type, Avest by name together with a loaded library. An
    // Avest container without the library is signed through the crypto API like any other
    // provider.
    if (AContainerInfo.ProviderType == std::uint32_t(kCryptoServiceProviderType))
        SignByCryptoService(AContainerInfo, APassword, ATextStream, ASignatureStream, ACertificateInfo,
                            ASigningTime);
    else if (IsAvestContainer(AContainerInfo) && FAvestDLLHandle)
        SignByAvest(AContainerInfo, ATextStream, ASignatureStream, ACertificateInfo);
    else
        SignByCryptoAPI(AContainerInfo, APassword, ATextStream, ASignatureStream, ACertificateInfo,
                        ASigningTime);
}

void TSimpleSignVerify::SignByCryptoService(const TContainerInfo &container, const QString &password,
                                            const QByteArray &text, QByteArray &signature,
                                            TCertInfo *certificateInfo, double signingTime)
{
    TCertificateInfo certificate;
    QString error;
    if (!CryptoServiceSignStream(container.FQCN, zd::toWindows1251(password), signingTime, text, signature,
                                 certificate, error, CryptoHost(), CryptoPort, CryptoSendTimeOut,
                                 CryptoReciveTimeOut))
        throw zd::Exception(error);
    // Filled after success alone. No verification result exists when signing, so the null pointer
    // leaves SigningTime as it was.
    if (certificateInfo)
        FillCertInfoFromCryptoService(*certificateInfo, certificate, nullptr);
}

void TSimpleSignVerify::SignByAvest(const TContainerInfo &container, const QByteArray &text,
                                    QByteArray &signature, TCertInfo *certificateInfo)
{
    // A container without any certificate fails here, as on the other paths, before the library
    // is asked for anything.
    const Certificate certificate = Certificate::fromDer(container.CertData().CertEncodedData);
    CryptCheck(!certificate.isNull());
    // Has to happen before the signing: AvestSignMessage merges the attribute certificates into
    // this subject, and filling it later would overwrite them.
    if (certificateInfo) {
        FillCertInfo(certificate, *certificateInfo);
        certificateInfo->ProviderType = container.ProviderType;
    }
    const TAvestEntryPoints &avest = *FAvestDLLHandle;
    AvestHandle session(avest, true);
    // The last argument is 0 because no session exists yet that the check could refer to. The same
    // pattern is used at the other logins.
    AvestCheck(avest, avest.AvCmLogin(0, 0, session.out(), kAvCmLoginSign), QStringLiteral("AvCmLogin"), 0);
    session.opened();
    AvestSignMessage(session.get(), text, signature, certificateInfo, true);
}

// Needs a session logged in for signing. A batch calls it repeatedly within one session, so it
// opens and closes its own message but leaves the session alone.
void TSimpleSignVerify::AvestSignMessage(TAvCmHandle session, const QByteArray &text, QByteArray &signature,
                                         TCertInfo *certificateInfo, bool withAttributes)
{
    const TAvestEntryPoints &avest = *FAvestDLLHandle;
    AvestHandle message(avest);
    AvestCheck(avest,
               avest.AvCmOpenMsg(session, text.constData(), std::uint32_t(text.size()), message.out(),
                                 kAvCmMsgContent),
               QStringLiteral("AvCmOpenMsg"), session);
    message.opened();

    if (withAttributes) {
        // The attribute certificates are attached before AvCmMsgSign, so that they are part of the
        // message when it is signed. The same walk updates the caller's subject text.
        forEachAttributeCertificate(avest, session, kAvCmEnumForSigning, [&](TAvCmHandle handle) {
            AvestCheck(avest,
                       avest.AvCmMsgSetAttribute(message.get(), kAvCmAttrCertificate, &handle, 0, 0, 0),
                       QStringLiteral("AvCmMsgSetAttribute"), session);
            if (certificateInfo)
                ApplyAvestAttributes(avest, session, handle, *certificateInfo);
        });
    }

    AvestCheck(avest, avest.AvCmMsgSign(message.get(), kAvCmSign), QStringLiteral("AvCmMsgSign"), session);
    // Emptied first, so that a failure while fetching the result does not leave an older signature
    // in the caller's buffer.
    signature.clear();
    signature = avestBytes(avest, session, QStringLiteral("AvCmGetMsg1"), QStringLiteral("AvCmGetMsg2"),
                           [&](void *buffer, std::uint32_t *size) {
                               return avest.AvCmGetMsg(message.get(), buffer, size, kAvCmGetMsgSigned);
                           });
}

void TSimpleSignVerify::SignByCryptoAPI(const TContainerInfo &container, const QString &password,
                                        const QByteArray &text, QByteArray &signature,
                                        TCertInfo *certificateInfo, double signingTime)
{
    if (certificateInfo)
        certificateInfo->ProviderType = container.ProviderType;
    ProviderContext context =
        ProviderContext::acquire(container.FQCN, {}, container.ProviderType, CRYPT_SILENT);
    CryptCheck(!context.isNull());
    // The PIN is given to the context in advance. With CRYPT_SILENT the provider can't ask for it,
    // so the context has to stay alive until the signing is done.
    CryptCheck(context.setSignaturePin(password));
    Certificate certificate = Certificate::fromDer(container.CertData().CertEncodedData);
    CryptCheck(!certificate.isNull());
    // A certificate parsed from bytes knows nothing of its private key. This ties it to the
    // container, and KeySpecification says which of the container's keys to use.
    CryptCheck(certificate.setKeyProvInfo(
        {container.FQCN, container.ProviderName, container.ProviderType, 0, container.KeySpecification}));
    signature = SignMessageDetached(certificate, text, signingTime);
    if (certificateInfo)
        FillCertInfo(certificate, *certificateInfo);
}

void TSimpleSignVerify::SignByIDCard(const QByteArray &ATextStream, QString &AEncodedSignature,
                                     std::int32_t &AProviderType, double)
{
    // Emptied before the test for content, so that after the exception the caller does not hold an
    // earlier signature.
    AEncodedSignature.clear();
    if (ATextStream.isEmpty())
        throw zd::Exception(kEmptyContent);
    AProviderType = kIdCardProviderType;
    QString text;
    // The card routine takes text, so the content travels as Base64. SignStringArrayByIDCRD does
    // the same with its plain items.
    EncodeMIME(ATextStream, text);
    SignStringByIDCard(text, AEncodedSignature, IdCardReaderURL);
}

void TSimpleSignVerify::SignStringArrayByCont(const TContainerInfo &AContainerInfo, const QString &APassword,
                                              const QString &AEncodedFilesList,
                                              QString &AEncodedSignaturesList, TCertInfo *ACertificateInfo,
                                              double ASigningTime, bool ISStringInBASE64)
{
    // The whole list is split, checked and decoded before the first signature is made. One bad
    // item therefore refuses the batch before the user's key is used.
    const QStringList items = batchItems(AEncodedFilesList);
    std::vector<QByteArray> contents;
    for (const QString &item : items)
        contents.push_back(batchContent(item, ISStringInBASE64));
    if (!FIsAvestChecked)
        GetCryptoProvidersType();

    // Sized in advance so that signature i belongs to content i in both branches.
    std::vector<QByteArray> signatures(contents.size());
    if (AContainerInfo.ProviderType == std::uint32_t(kCryptoServiceProviderType)) {
        for (size_t i = 0; i < contents.size(); ++i) {
            TCertificateInfo certificate;
            QString error;
            if (!CryptoServiceSignStream(AContainerInfo.FQCN, zd::toWindows1251(APassword), ASigningTime,
                                         contents[i], signatures[i], certificate, error, CryptoHost(),
                                         CryptoPort, CryptoSendTimeOut, CryptoReciveTimeOut))
                throw zd::Exception(error);
            // One container signs the whole batch, so the first answer is enough to describe the
            // certificate.
            if (i == 0 && ACertificateInfo)
                FillCertInfoFromCryptoService(*ACertificateInfo, certificate, nullptr);
        }
    } else if (IsAvestContainer(AContainerInfo) && FAvestDLLHandle) {
        const Certificate certificate = Certificate::fromDer(AContainerInfo.CertData().CertEncodedData);
        CryptCheck(!certificate.isNull());
        if (ACertificateInfo) {
            FillCertInfo(certificate, *ACertificateInfo);
            ACertificateInfo->ProviderType = AContainerInfo.ProviderType;
        }
        const TAvestEntryPoints &avest = *FAvestDLLHandle;
        // One login serves the whole batch, and the guard logs out after the last item or on an
        // exception.
        AvestHandle session(avest, true);
        AvestCheck(avest, avest.AvCmLogin(0, 0, session.out(), kAvCmLoginSign), QStringLiteral("AvCmLogin"),
                   0);
        session.opened();
        // Only the first item carries the attribute certificates and updates the certificate
        // information. The later ones are signed without them.
        for (size_t i = 0; i < contents.size(); ++i)
            AvestSignMessage(session.get(), contents[i], signatures[i], i == 0 ? ACertificateInfo : nullptr,
                             i == 0);
    } else {
        throw zd::Exception(kBatchMedia);
    }

    // Collected in a local list and assigned at the end, so a failure part way does not change
    // AEncodedSignaturesList. Each signature becomes Base64 with the provider type put before it.
    QStringList texts;
    for (const QByteArray &signature : signatures) {
        QString text;
        EncodeMIME(signature, text);
        AddProviderTypePrefix(text, std::int32_t(AContainerInfo.ProviderType));
        texts << text;
    }
    AEncodedSignaturesList = texts.join(kBatchSeparator);
}

void TSimpleSignVerify::SignStringArrayByIDCRD(const QString &aEncodedFilesList,
                                               QString &aEncodedSignaturesList, bool ISStringInBASE64)
{
    QStringList texts;
    for (const QString &item : batchItems(aEncodedFilesList)) {
        QString data = item;
        // Base64 items go to the card as they are, without being decoded or checked here; plain
        // text is first turned into windows-1251 bytes and then encoded.
        if (!ISStringInBASE64)
            EncodeMIME(zd::toWindows1251(item), data);
        QString signature;
        SignStringByIDCard(data, signature, IdCardReaderURL);
        // The provider type is carried in the text, since this method has no parameter for it as
        // SignByIDCard has.
        AddProviderTypePrefix(signature, kIdCardProviderType);
        texts << signature;
    }
    aEncodedSignaturesList = texts.join(kBatchSeparator);
}

void TSimpleSignVerify::SignByCert(const QString &sSignerNameAsCertId, const QString &sPassword,
                                   const QByteArray &msText, QByteArray &msSignature,
                                   TCertInfo *CertificateInfo)
{
    const CertStore store = CertStore::openSystemStore(QStringLiteral("MY"));
    CryptCheck(!store.isNull());
    // The certificate comes from the personal store by a text in its subject. It brings its key
    // link along, so that link is read here instead of being set as in SignByCryptoAPI.
    const Certificate certificate = store.findBySubjectText(sSignerNameAsCertId);
    CryptCheck(!certificate.isNull());
    KeyProvInfo key;
    CryptCheck(certificate.keyProvInfo(key));
    ProviderContext context =
        ProviderContext::acquire(key.containerName, key.providerName, key.providerType, CRYPT_SILENT);
    CryptCheck(!context.isNull());
    CryptCheck(context.setSignaturePin(sPassword));
    // The parameters are built here and not in SignMessageDetached: the hash is fixed instead of
    // derived from the certificate, and the signing time is the present, which is what 0 stands
    // for.
    SignMessagePara para;
    para.signingCertificate = certificate;
    para.hashAlgorithmOid = kBatchHashOid;
    para.signingTime = DateTimeToFileTime(0);
    CryptCheck(signMessageDetached(para, msText, msSignature));
    if (CertificateInfo)
        FillCertInfo(certificate, *CertificateInfo);
}

void TSimpleSignVerify::Verify(const QByteArray &msText, const QByteArray &msSignature, TEDInfo &EDInfo,
                               TCertInfo *CertificateInfo, double RevocationCheckingTime)
{
    // Uses fixed settings: provider type 421 and a service on this computer with its own port and
    // timeouts. The component's CryptoServer, CryptoPort and timeout properties have no effect on
    // this overload.
    Verify(msText, msSignature, EDInfo, CertificateInfo, 421, QByteArrayLiteral("127.0.0.1"), 49018, 300, 600,
           RevocationCheckingTime);
}

void TSimpleSignVerify::Verify(const QByteArray &msText, const QByteArray &msSignature, TEDInfo &EDInfo,
                               TCertInfo *CertificateInfo, std::uint32_t iProviderType,
                               double RevocationCheckingTime)
{
    // Same check, but with the connection settings of the component.
    Verify(msText, msSignature, EDInfo, CertificateInfo, iProviderType, CryptoHost(), CryptoPort,
           CryptoSendTimeOut, CryptoReciveTimeOut, RevocationCheckingTime);
}

void TSimpleSignVerify::Verify(const QByteArray &msText, const QByteArray &msSignature, TEDInfo &EDInfo,
                               TCertInfo *CertificateInfo, std::uint32_t iProviderType,
                               const QByteArray &ipAddressCS, std::int32_t portCS, std::int32_t sendTimeoutCS,
                               std::int32_t reciveTimeoutCS, double RevocationCheckingTime)
{
    // Starts from a blank result. This matters because VerifyByCryptoAPI and the folder check
    // append to the info text, which would otherwise grow from one call to the next.
    EDInfo = TEDInfo();
    if (CertificateInfo)
        CertificateInfo->ProviderType = iProviderType;
    if (!FIsAvestChecked)
        GetCryptoProvidersType();

    if (iProviderType == std::uint32_t(kCryptoServiceProviderType)) {
        TVerifyInfo verify;
        TCertificateInfo certificate;
        QString error;
        const bool ok = CryptoServiceVerifySignature(msText, msSignature, verify, certificate, error,
                                                     ipAddressCS, portCS, sendTimeoutCS, reciveTimeoutCS);
        if (ok && CertificateInfo)
            FillCertInfoFromCryptoService(*CertificateInfo, certificate, &verify);
        // Thrown before the verdicts are copied, so that EDInfo keeps its blank state when the
        // service reports an error.
        if (!error.isEmpty())
            throw zd::Exception(error);
        EDInfo.SignValid = verify.SignatureValid;
        EDInfo.CertValid = verify.CertificateValid;
        if (!verify.SignatureValid)
            EDInfo.CertTrustStatusErrorDescription = verify.SignatureValidDescription;
        // If both signature and certificate are invalid, the certificate's text replaces the
        // signature's.
        if (!verify.CertificateValid)
            EDInfo.CertTrustStatusErrorDescription = verify.CertificateValidDescription;
    } else if (iProviderType >= kAvestFirstProviderType && iProviderType <= kAvestLastProviderType &&
               FAvestDLLHandle) {
        VerifyByAvest(msText, msSignature, EDInfo, CertificateInfo, RevocationCheckingTime);
    } else {
        VerifyByCryptoAPI(msText, msSignature, EDInfo, CertificateInfo, iProviderType);
        // Returns here because the crypto API path has written its own info text, with any
        // revocation details, and the common ending would replace it.
        EDInfo.Valid = EDInfo.SignValid && EDInfo.CertValid;
        return;
    }
    EDInfo.Valid = EDInfo.SignValid && EDInfo.CertValid;
    if (EDInfo.Valid)
        EDInfo.CertTrustStatusInfoDescription = kPreferredIssuer;
}

void TSimpleSignVerify::VerifyByAvest(const QByteArray &text, const QByteArray &signature, TEDInfo &EDInfo,
                                      TCertInfo *CertificateInfo, double RevocationCheckingTime)
{
    const TAvestEntryPoints &avest = *FAvestDLLHandle;
    AvestHandle session(avest, true);
    AvestCheck(avest, avest.AvCmLogin(0, 0, session.out(), kAvCmLoginVerify), QStringLiteral("AvCmLogin"), 0);
    session.opened();
    const TAvCmHandle s = session.get();
    AvestHandle message(avest);
    // The signature is detached: the message is opened from the signature bytes, and the signed
    // content is supplied separately before anything can be verified.
    AvestCheck(avest,
               avest.AvCmOpenMsg(s, signature.constData(), std::uint32_t(signature.size()), message.out(),
                                 kAvCmMsgSignature),
               QStringLiteral("AvCmOpenMsg"), s);
    message.opened();
    AvestCheck(avest, avest.AvCmSetMsgContent(message.get(), text.constData(), std::uint32_t(text.size())),
               QStringLiteral("AvCmSetMsgContent"), s);
    AvestHandle sign(avest);
    // Index 0, the first signature of the message. The signer's certificate is then looked up from
    // that signature, and the verification needs both the message and this certificate.
    AvestCheck(avest, avest.AvCmGetMsgSign(message.get(), 0, sign.out(), 0), QStringLiteral("AvCmGetMsgSign"),
               s);
    sign.opened();
    AvestHandle signer(avest);
    AvestCheck(avest, avest.AvCmFindCertBySign(sign.get(), signer.out(), 0),
               QStringLiteral("AvCmFindCertBySign"), s);
    signer.opened();
    AvestCheck(avest,
               avest.AvCmMsgVerifySign(message.get(), signer.get(),
                                       RevocationCheckingTime > 0 ? kAvCmVerifyAtTime : 0),
               QStringLiteral("AvCmMsgVerifySign"), s);
    const QByteArray value =
        avestBytes(avest, s, QStringLiteral("AvCmGetSignAttr1"), QStringLiteral("AvCmGetSignAttr2"),
                   [&](void *buffer, std::uint32_t *size) {
                       return avest.AvCmGetSignAttr(sign.get(), kAvCmSignAttrValue, 0, buffer, size, 0);
                   });
    // The bare signature value in Base64, not the whole signed message.
    EDInfo.SignatureValue = QString::fromLatin1(value.toBase64());
    if (CertificateInfo) {
        // The signer comes as a library handle, so its encoded form is fetched and parsed for
        // FillCertInfo to read. This must come before the attribute certificates below, which edit
        // the subject it writes.
        const QByteArray der = avestBytes(
            avest, s, QStringLiteral("AvCmGetCertAttr1"), QStringLiteral("AvCmGetCertAttr2"),
            [&](void *buffer, std::uint32_t *size) {
                return avest.AvCmGetCertAttr(signer.get(), kAvCmAttrEncodedCert, nullptr, buffer, size, 0);
            });
        const Certificate certificate = Certificate::fromDer(der);
        CryptCheck(!certificate.isNull());
        FillCertInfo(certificate, *CertificateInfo);
        if (RevocationCheckingTime > 0)
            CertificateInfo->SigningTime = RevocationCheckingTime;
    }
    if (FIsAvestBelProExists) {
        forEachAttributeCertificate(avest, s, 0, [&](TAvCmHandle attrCert) {
            std::uint32_t status = 0;
            std::uint32_t second = 0;
            AvestCheck(avest, avest.AvCmVerifyCertStatus(attrCert, 1, kAvCmStatusParams, &status, &second, 0),
                       QStringLiteral("AvCmVerifyCertStatus"), s);
            // An attribute certificate contributes to the subject only if the library gave it a
            // nonzero status. One with status 0 is skipped without failing the verification.
            if (status != 0 && CertificateInfo)
                ApplyAvestAttributes(avest, s, attrCert, *CertificateInfo);
        });
    }
    // Reached only after AvestCheck has accepted the result of AvCmMsgVerifySign. A refused
    // signature leaves by an exception and not with a false here.
    EDInfo.SignValid = true;
    EDInfo.CertValid = true;
}

void TSimpleSignVerify::CheckDirectoryCRL() const
{
    // Called at the start of VerifyByCryptoAPI, so a missing folder setting shows up before any
    // work and not as a revocation check that found nothing.
    if (SiteCRL == scFile && DirectoryCRL.isEmpty())
        throw zd::Exception(Name + QStringLiteral(": Не задано свойство DirectoryCRL "));
}

void TSimpleSignVerify::VerifyByCryptoAPI(const QByteArray &text, const QByteArray &signature,
                                          TEDInfo &EDInfo, TCertInfo *CertificateInfo,
                                          std::uint32_t providerType)
{
    CheckDirectoryCRL();
    // The result -1 means that the message could not be read, and 0 that it has no signer; the two
    // give different errors. Further signers are not looked at: the code below works with index 0.
    const int signers = getMessageSignerCount(signature);
    CryptCheck(signers != -1);
    if (signers == 0)
        throw zd::Exception(kNoSigner);

    std::vector<Attribute> attributes;
    CryptCheck(getSignerAttributes(signature, 0, attributes));
    // Stays 0 when the signature has no signing time attribute, and is then stored as such in the
    // certificate information.
    double signingTime = 0;
    for (const Attribute &attribute : attributes) {
        if (attribute.oid.compare(kSigningTimeOid, Qt::CaseInsensitive) == 0 && !attribute.values.empty()) {
            QDateTime time;
            CryptCheck(decodeSigningTime(attribute.values.front(), time));
            signingTime = FileTimeToDateTime(time);
        }
    }

    // Not passed to the calls below. It stops the verification with an error when no provider of
    // the requested type is available.
    const ProviderContext verification = ProviderContext::acquire({}, {}, providerType, CRYPT_VERIFYCONTEXT);
    CryptCheck(!verification.isNull());
    Certificate signer;
    // A wrong signature is recorded and not thrown, so the certificate is still described and
    // checked and the caller gets both verdicts.
    EDInfo.SignValid = verifyDetachedMessageSignature(signature, 0, text, &signer);
    CryptCheck(!signer.isNull()); // no certificate: nothing to go on with
    if (CertificateInfo) {
        FillCertInfo(signer, *CertificateInfo);
        CertificateInfo->SigningTime = signingTime;
    }

    // The chain is judged as of the signing time if there is one: a certificate that expired last
    // month passes for a signature made while it was valid. Without a signing time the present
    // counts.
    const QDateTime at =
        signingTime != 0 ? zd::dateTimeOfDayCount(signingTime) : zd::Clock::instance().currentUtc();
    // Lists are taken from the cache and not fetched from the network. With scStore the whole
    // chain is checked for revocation. Otherwise no such check is requested from the chain, and
    // for scFile the folder check below takes its place.
    const std::uint32_t flags =
        SiteCRL == scStore ? CERT_CHAIN_REVOCATION_CHECK_CHAIN | CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY
                           : CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY;
    ChainContext chain;
    CryptCheck(getCertificateChain(signer, at, flags, chain));
    // A chain error settles the matter: the folder of lists is not searched, and the error text is
    // the explanation.
    if (chain.errorStatus != 0) {
        EDInfo.CertValid = false;
        EDInfo.CertTrustStatusErrorDescription = ChainErrorStatusText(chain.errorStatus);
        return;
    }
    // Set before the folder check, which can only withdraw it. In the other order a revoked
    // certificate would come out valid.
    EDInfo.CertValid = true;
    EDInfo.CertTrustStatusInfoDescription += QStringLiteral("\r\n") + ChainInfoStatusText(chain.infoStatus);
    if (SiteCRL == scFile)
        CheckRevocationInCRLFolder(signer, DirectoryCRL, EDInfo);
}

void TSimpleSignVerify::GenerateContactKeys(const QByteArray &ASubscriberInfo,
                                            QByteArray &ACertificateRequest, QByteArray &ASignPublicKey,
                                            QByteArray &ACrptPublicKey)
{
    QString error;
    // One request brings back the certificate request and both public keys. If it fails, the
    // service's error text becomes the exception.
    if (!CryptoServiceCreateIAP(ASubscriberInfo, ACertificateRequest, ASignPublicKey, ACrptPublicKey, error,
                                CryptoHost(), CryptoPort, CryptoSendTimeOut, CryptoReciveTimeOut))
        throw zd::Exception(error);
}

void TSimpleSignVerify::ImportAvestAttrCertifite(const QByteArray &ACertificate)
{
    if (!FIsAvestChecked)
        GetCryptoProvidersType();
    // Both are needed: the provider must be installed and its library loaded, because the import
    // below goes through the library's entry points.
    if (!FIsAvestExists || !FAvestDLLHandle)
        throw zd::Exception(kNoAvestForImport);
    const TAvestEntryPoints &avest = *FAvestDLLHandle;
    AvestHandle session(avest, true);
    // The import uses the login mode that verification uses, not the one for signing.
    AvestCheck(avest, avest.AvCmLogin(0, 0, session.out(), kAvCmLoginVerify), QStringLiteral("AvCmLogin"), 0);
    session.opened();
    AvestCheck(avest,
               avest.AvCmImport(session.get(), kAvCmImportAttrCert, ACertificate.constData(),
                                std::uint32_t(ACertificate.size()), 0, 0, 0),
               QStringLiteral("AvCmImport"), session.get());
}

void TSimpleSignVerify::CheckIsCryptoServiceLive(bool &AIsCryptoSErviceLive, QString &ACheckMessage)
{
    TArrayCertificateInfo certificates;
    // The service counts as live if it can answer a request for its certificates. The list itself
    // is dropped, and ACheckMessage is handed over for the error text. A silent server can hold
    // the caller up for as long as the timeouts allow.
    AIsCryptoSErviceLive = CryptoServiceGetCertificateList(
        certificates, ACheckMessage, CryptoHost(), CryptoPort, CryptoSendTimeOut, CryptoReciveTimeOut);
}

void TSimpleSignVerify::GetCertificateInfoFromStream(const QByteArray &msCertificate,
                                                     TCertInfo &CertificateInfo)
{
    const Certificate certificate = Certificate::fromDer(msCertificate);
    // Bytes that are not a certificate have to be stopped here, since FillCertInfo just asserts
    // that it gets one.
    CryptCheck(!certificate.isNull());
    FillCertInfo(certificate, CertificateInfo);
}

void TSimpleSignVerify::GetCertificateInfoFromFile(const QString &sCertFileName, TCertInfo &CertificateInfo)
{
    QByteArray bytes;
    try {
        LoadMemoryStreamFromFile(bytes, sCertFileName);
    } catch (const EFOpenError &) {
        // Replaces the detailed text once both tries of LoadMemoryStreamFromFile have failed. The
        // parsing is outside the try block, so a file that opens but holds no certificate keeps
        // its own error.
        throw zd::Exception(FileInUseText(sCertFileName));
    }
    GetCertificateInfoFromStream(bytes, CertificateInfo);
}

void TSimpleSignVerify::GetCertificateList(QStringList &slCertificateList)
{
    slCertificateList.clear();
    const CertStore store = CertStore::openSystemStore(QStringLiteral("MY"));
    CryptCheck(!store.isNull());
    for (const Certificate &certificate : store.certificates()) {
        QString subject;
        // The simple form has the values of the name without their OIDs. The list follows the
        // order of the store, and a name that can't be converted ends it with an exception,
        // leaving the names gathered so far.
        CryptCheck(nameToString(certificate.subjectName(), CERT_SIMPLE_NAME_STR, subject));
        slCertificateList << subject;
    }
}
