/*
 * Reads the service's reply documents into the caller's structures. A public method runs its body
 * inside runReader, which turns exceptions into false and a message; the body gets the checked
 * root from replyRoot and picks its elements with the small lookup helpers. Those helpers accept
 * null nodes and answer with null or empty, so lookups can be nested and a missing element shows
 * up as an empty value. Refusal carries a specific text for the user, while other exceptions end
 * in the reader's general message. Outputs may be partly filled when a reader returns false.
 */
#include "components/login/services/ctcResponseManager.h"

#include "components/login/services/ctcTimeManager.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QStringDecoder>
#include <algorithm>
#include <initializer_list>

namespace {

// Validity dates, the signing time and the Procuration fields use the first format; credential
// entries found by Oid use the second.
const QString kDateYmd = QStringLiteral("yyyy-mm-dd");
const QString kDateDmy = QStringLiteral("dd-mm-yyyy");

// A check of a reader failed; the reader returns false with this text.
struct Refusal
{
    // Refusal has no base class, so runReader can tell it from the exceptions of the platform code
    // and show its text unchanged.
    QString message;
};

// Because this never returns, the code after a check may rely on the checked condition without an
// else branch.
[[noreturn]] void refuse(const QString &message)
{
    throw Refusal{message};
}

// The text of a node: for an element the value of its first child node, else the node's own
// value; line feeds and tabs at either end are dropped unless nothing else is left.
QString textOf(const QDomNode &node)
{
    if (node.isNull())
        return {};
    // Only the first child counts: an element that is empty, or that starts with another element,
    // gives an empty text.
    const QString raw = node.isElement() ? node.firstChild().nodeValue() : node.nodeValue();
    // Blanks are not edges. For example, a line feed, a tab, "abc", a blank and a line feed give
    // "abc" with the blank kept: `from` stops at 2, `to` at 6, and four characters remain.
    const auto isEdge = [](QChar c) { return c == u'\n' || c == u'\t'; };
    qsizetype from = 0;
    qsizetype to = raw.size();
    while (from < to && isEdge(raw[from]))
        ++from;
    while (to > from && isEdge(raw[to - 1]))
        --to;
    // Meeting indexes mean that the text was empty or held nothing but line feeds and tabs; it is
    // then returned unchanged.
    return from == to ? raw : raw.mid(from, to - from);
}

// Used for the QByteArray fields, which hold windows-1251 text; QString fields take textOf
// directly.
QByteArray ansiTextOf(const QDomNode &node)
{
    return zd::toWindows1251(textOf(node));
}

// The first child element of that exact name; null when there is none.
QDomElement child(const QDomNode &parent, const QString &name)
{
    return parent.isNull() ? QDomElement() : parent.firstChildElement(name);
}

// The first child element whose attribute "Oid" (name in any letter case) holds exactly `oid`.
QDomElement entry(const QDomNode &parent, const QString &oid)
{
    // Looks at direct children whatever their tag name, and the first match wins. A null parent
    // has no children, so the loop is skipped and the result is null.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QDomNamedNodeMap attributes = e.attributes();
        // The attributes are walked one by one because QDom looks names up case-sensitively, while
        // "Oid", "OID" and "oid" must all be found here. The value is still compared exactly.
        for (int k = 0; k < attributes.count(); ++k) {
            const QDomNode a = attributes.item(k);
            if (a.nodeName().compare(QLatin1String("Oid"), Qt::CaseInsensitive) == 0 && a.nodeValue() == oid)
                return e;
        }
    }
    return {};
}

QByteArray ansiEntry(const QDomNode &parent, const QString &oid)
{
    return ansiTextOf(entry(parent, oid));
}

// The order of `oids` is the order of preference, and an entry that is present but empty is passed
// over like a missing one.
QByteArray firstNonEmpty(const QDomNode &parent, std::initializer_list<const char *> oids)
{
    for (const char *oid : oids) {
        QByteArray value = ansiEntry(parent, QLatin1String(oid));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

double readDate(const QString &text, const QString &format)
{
    return TTimeManager().ConvertDateTimeStringToTDateTime(text, format);
}

// A credential text: the extension's entry, else the same entry of contact-Procuration, else
// the named element of Procuration.
QByteArray credentialText(const QDomElement &extensions, const char *oid, const char *procurationField)
{
    // The first two places are searched by Oid, the third by tag name. A number missing from both
    // Oid places, for example, is taken from the ProcurationNumber element.
    QByteArray value = ansiEntry(extensions, QLatin1String(oid));
    if (value.isEmpty())
        value = ansiEntry(child(extensions, QStringLiteral("contact-Procuration")), QLatin1String(oid));
    if (value.isEmpty())
        value = ansiTextOf(
            child(child(extensions, QStringLiteral("Procuration")), QLatin1String(procurationField)));
    return value;
}

// The same for a credential date: "dd-mm-yyyy" in the entries, "yyyy-mm-dd" in Procuration.
double credentialDate(const QDomElement &extensions, const char *oid, const char *procurationField)
{
    // The value 0 stands for "no date here" and moves the search to the next place. A date that
    // makes the conversion throw does not: the exception leaves at once and the later places are
    // not tried.
    double value = readDate(textOf(entry(extensions, QLatin1String(oid))), kDateDmy);
    if (value == 0)
        value = readDate(
            textOf(entry(child(extensions, QStringLiteral("contact-Procuration")), QLatin1String(oid))),
            kDateDmy);
    if (value == 0)
        value = readDate(
            textOf(child(child(extensions, QStringLiteral("Procuration")), QLatin1String(procurationField))),
            kDateYmd);
    return value;
}

// The direct entry has priority; otherwise the form is the Description of the first kind element
// present.
QByteArray incorporationForm(const QDomElement &extensions)
{
    QByteArray value = ansiEntry(extensions, QStringLiteral("1.2.643.6.3.1.2.1"));
    if (!value.isEmpty())
        return value;
    // ExtKeyUsage is consulted only when LegalStatus is absent. A LegalStatus without any of the
    // three kinds still blocks it, and the result is then empty.
    QDomElement status = child(extensions, QStringLiteral("LegalStatus"));
    if (status.isNull())
        status = child(extensions, QStringLiteral("ExtKeyUsage"));
    for (const char *kind : {"ArtificalPerson", "PrivatePerson", "SmallUndertaker"}) {
        const QDomElement e = child(status, QLatin1String(kind));
        // Presence of the element decides, so one without a Description ends the search with an
        // empty value.
        if (!e.isNull())
            return zd::toWindows1251(e.attribute(QStringLiteral("Description")));
    }
    return {};
}

// Fills the parts of `info` whose elements the certificate element has; throws zd::Exception on
// a date that does not read.
void fillCertificate(const QDomElement &certificate, TCertificateInfo &info)
{
    // A missing block leaves its fields as they were, so a reused `info` would keep values of an
    // earlier certificate. In a block that is present, fields without an entry are overwritten
    // with empty text.
    const QDomElement validity = child(certificate, QStringLiteral("CertificateValidity"));
    if (!validity.isNull()) {
        info.ValidFrom = readDate(textOf(child(validity, QStringLiteral("NotBefore"))), kDateYmd);
        info.ValidTo = readDate(textOf(child(validity, QStringLiteral("NotAfter"))), kDateYmd);
    }

    // Subject and issuer entries by OID.
    using Field = QByteArray TCertificateInfo::*;
    // The tables pair an OID with a pointer to the member it fills, so a further QByteArray name
    // field needs just one more row. Being static, they are built once.
    static const std::pair<const char *, Field> subjectFields[] = {
        {"2.5.4.3", &TCertificateInfo::SubjectCommonName},
        {"2.5.4.10", &TCertificateInfo::SubjectOrganizationName},
        {"2.5.4.6", &TCertificateInfo::SubjectCountryName},
        {"2.5.4.8", &TCertificateInfo::SubjectRegion},
        {"1.3.6.1.4.1.12156.2.2.5", &TCertificateInfo::SubjectDistrict},
        {"2.5.4.7", &TCertificateInfo::SubjectCity},
        {"2.5.4.9", &TCertificateInfo::SubjectStreet},
        {"2.5.4.17", &TCertificateInfo::SubjectZip},
        {"2.5.4.12", &TCertificateInfo::SubjectTitle},
        {"2.5.4.11", &TCertificateInfo::SubjectOrganizationUnit},
        {"2.5.4.4", &TCertificateInfo::SubjectSurName},
        {"2.5.4.41", &TCertificateInfo::SubjectSubjectName},
        {"1.3.6.1.4.1.12156.2.2.17", &TCertificateInfo::PassportInfo},
    };
    static const std::pair<const char *, Field> issuerFields[] = {
        {"2.5.4.3", &TCertificateInfo::IssuerCommonName},
        {"2.5.4.10", &TCertificateInfo::IssuerOrganizationName},
        {"2.5.4.6", &TCertificateInfo::IssuerCountryName},
        {"2.5.4.8", &TCertificateInfo::IssuerRegion},
        {"2.5.4.7", &TCertificateInfo::IssuerCity},
        {"2.5.4.9", &TCertificateInfo::IssuerStreet},
        {"1.2.840.113549.1.9.1", &TCertificateInfo::IssuerMail},
    };
    // `fields` is taken by reference so that it remains an array with its length, which lets one
    // lambda loop over tables of different sizes.
    const auto fillNames = [&info](const QDomElement &names, const auto &fields) {
        if (names.isNull())
            return;
        for (const auto &[oid, field] : fields)
            info.*field = ansiEntry(names, QLatin1String(oid));
    };
    fillNames(child(certificate, QStringLiteral("Subject")), subjectFields);
    fillNames(child(certificate, QStringLiteral("Issuer")), issuerFields);

    const QDomElement extensions = child(certificate, QStringLiteral("Extensions"));
    if (!extensions.isNull()) {
        // The same entry also fills Keyldentifier below, there as windows-1251 bytes. This QString
        // form is the identifier that a caller passes back as AIDCertificate to sign.
        info.IDCertificate = textOf(entry(extensions, QStringLiteral("2.5.29.14")));
        info.SubjectCredentialDocum =
            credentialText(extensions, "1.3.6.1.4.1.12156.2.2.2.1", "ProcurationType");
        info.SubjectCredentialNum =
            credentialText(extensions, "1.3.6.1.4.1.12156.2.2.2.2", "ProcurationNumber");
        info.SubjectCredentialDate =
            credentialDate(extensions, "1.3.6.1.4.1.12156.2.2.2.3", "ProcurationIssueDate");
        info.SubjectCredentialDateBegin =
            credentialDate(extensions, "1.3.6.1.4.1.12156.2.2.2.4", "PrivilegesStartTime");
        info.SubjectCredentialDateEnd =
            credentialDate(extensions, "1.3.6.1.4.1.12156.2.2.2.5", "PrivilegesEndTime");
        info.IssuerKeyldentifier = ansiEntry(extensions, QStringLiteral("2.5.29.35"));
        info.SubjectType = ansiEntry(extensions, QStringLiteral("2.5.29.19"));
        info.KeyUsage = ansiEntry(extensions, QStringLiteral("2.5.29.15"));
        info.Keyldentifier = ansiEntry(extensions, QStringLiteral("2.5.29.14"));
        info.ExtendedKeyUsage = ansiEntry(extensions, QStringLiteral("2.5.29.37"));
        // Several OIDs may carry this value; the first non-empty one in the listed order is taken.
        info.UNP = firstNonEmpty(extensions, {"1.3.6.1.4.1.12156.2.2.18", "1.3.6.1.4.1.12656.104.3",
                                              "1.2.112.1.3.1.1.1.4.1", "1.2.112.1.2.1.1.1.1.2"});
        info.PassportSerial = firstNonEmpty(extensions, {"1.3.6.1.4.1.12656.5.3", "1.2.112.1.2.1.1.1.1.1"});
        info.IncorporationForm = incorporationForm(extensions);
        // The existence of the permission element is enough; its content is not examined.
        info.IsCanBeVisitor = !child(child(extensions, QStringLiteral("ZERNO-TradePermissions")),
                                     QStringLiteral("ZERNO-VisitorPermission"))
                                   .isNull();
    }

    const QDomElement publicKeyInfo = child(certificate, QStringLiteral("SubjectPublicKeyInfo"));
    if (!publicKeyInfo.isNull()) {
        info.PublicKey = ansiTextOf(child(publicKeyInfo, QStringLiteral("PublicKey")));
        // The name PublicKey is preferred, and SignPublicKey fills in when that one is missing or
        // empty. With neither, the field ends up empty.
        if (info.PublicKey.isEmpty())
            info.PublicKey = ansiTextOf(child(publicKeyInfo, QStringLiteral("SignPublicKey")));
    }
}

// The reply's bytes as a document (always read as UTF-8) and the checks every reply passes.
// A document that does not load throws zd::Exception; a failed check refuses with its text.
QDomElement replyRoot(QDomDocument &document, const ByteArray &buffer, qint64 size)
{
    // `size` comes separately from the buffer, so it is limited to what the buffer holds: 500 for
    // a buffer of 300 bytes reads 300, and a negative size reads nothing.
    const qsizetype count = qsizetype(std::clamp<qint64>(size, 0, buffer.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Naming the type QString makes the decoding happen on this line, which it must before
    // hasError is asked. As setContent then gets text instead of bytes, an encoding named in the
    // declaration has no effect.
    const QString text = decoder(QByteArrayView(buffer.constData(), count));
    if (decoder.hasError() || !document.setContent(text))
        throw zd::Exception(QStringLiteral("XML document does not load"));

    // The root is the node right after the XML declaration; anything else before it (a
    // comment, a document type) leaves the reply without one.
    const QDomNode declaration = document.firstChild();
    // Root and declaration are found by position, so the checks below must pass before the element
    // is used.
    const QDomNode rootNode = declaration.nextSibling();
    if (!declaration.isProcessingInstruction() || declaration.nodeName() != QLatin1String("xml") ||
        !rootNode.isElement() || !document.doctype().name().isEmpty())
        refuse(QStringLiteral("НЕ удалось получить корневой элемент из xml: "));
    const QDomElement root = rootNode.toElement();
    if (root.tagName() != QLatin1String("OperationResponse"))
        refuse(QStringLiteral("НЕ удалось найти тэг: OperationResponse"));
    if (!root.hasAttribute(QStringLiteral("Type")))
        refuse(QStringLiteral("НЕ удалось определить тип ответа от CryptoService"));
    // An error report becomes a refusal, so the service's own text reaches the user without
    // change. Other Type values pass, and the readers then look for the elements they need.
    if (root.attribute(QStringLiteral("Type")) == QLatin1String("errorReport")) {
        if (root.firstChild().isNull())
            refuse(QStringLiteral("НЕ удалось прочесть ошибку от CryptoService"));
        refuse(textOf(root.firstChild()));
    }
    return root;
}

// Runs one reader: a refusal gives its own text, any other failure the reader's general one.
template<class F> bool runReader(QString &AErrorMessage, const QString &generalMessage, F &&read)
{
    // Clearing first means that a successful reading ends with an empty message.
    AErrorMessage.clear();
    try {
        read();
        return true;
    } catch (const Refusal &r) {
        // The text is passed on as it is. Since exceptions are dealt with here, the callers'
        // guarded wrappers see a plain false and add no prefix.
        AErrorMessage = r.message;
    } catch (...) {
        AErrorMessage = generalMessage;
    }
    return false;
}

// Used by both the signature reader and the verification reader.
const QString kSignGeneral =
    QStringLiteral("Ошибка при получении подписи и информации о сертификате из xml-буфера");

// A reply without a certificate is refused. The data goes straight into the caller's object, so a
// refusal later in the same reader leaves it filled.
QDomElement signerCertificate(const QDomElement &root, TCertificateInfo &info)
{
    const QDomElement certificate = child(root, QStringLiteral("Certificate"));
    if (certificate.isNull())
        refuse(QStringLiteral("НЕ удалось найти тэг: Certificate"));
    fillCertificate(certificate, info);
    return certificate;
}

// "SOAP" or "IAP": Base64 content that goes into the caller's stream.
void base64Content(const QDomElement &root, const QString &name, ByteArray *stream,
                   const QString &emptyMessage)
{
    const QDomElement content = child(root, name);
    // A missing element is caught here as well: a null element has no Encoding, so the user gets
    // the message about the encoding, not `emptyMessage`.
    if (content.attribute(QStringLiteral("Encoding")) != QLatin1String("Base64"))
        refuse(QStringLiteral("НЕизвестная кодировка контента"));
    // The text is handed on still in Base64; TCryptoOperation decodes it after the reader has
    // returned.
    const QByteArray text = ansiTextOf(content);
    if (text.isEmpty())
        refuse(emptyMessage);
    if (!stream)
        refuse(QStringLiteral("Внутренняя ошибка"));
    *stream = text;
}

} // namespace

bool TResponseManager::XmlBufWithCertificatesToCertificateList(const ByteArray &xmlBufferWithCertificates,
                                                               qint64 sizeXmlBuffer,
                                                               TArrayCertificateInfo &ACetificateList,
                                                               QString &AErrorMessage) const
{
    // The list is emptied before any check, so each kind of refusal leaves it empty.
    ACetificateList.clear();
    return runReader(
        AErrorMessage, QStringLiteral("Ошибка при получении списка сертификатов из xml-буфера. "), [&] {
            QDomDocument document;
            const QDomElement root = replyRoot(document, xmlBufferWithCertificates, sizeXmlBuffer);
            // The list element is taken by position and recognized by its ValidAmount attribute;
            // its tag name is not compared.
            const QDomNode first = root.firstChild();
            if (first.isNull())
                refuse(QStringLiteral("НЕ удалось найти тэг: Certificates"));
            // toElement gives null when the first node is, for example, a comment, and the next
            // check refuses that.
            const QDomElement certificates = first.toElement();
            if (certificates.isNull() || !certificates.hasAttribute(QStringLiteral("ValidAmount")))
                refuse(QStringLiteral("НЕ удалось найти aтрибут: ValidAmountв тэге: Certificates"));
            // This conversion stands outside the inner try, so an exception from it yields the
            // general message and not the one about filling the list.
            const int validAmount = zd::StrToInt(certificates.attribute(QStringLiteral("ValidAmount")));
            try {
                // Reading stops at ValidAmount or at the last certificate, whichever comes first.
                // With three certificates, a ValidAmount of 2 gives two entries, 5 gives three,
                // and 0 or less gives none.
                for (QDomElement e = certificates.firstChildElement(QStringLiteral("Certificate"));
                     !e.isNull() && int(ACetificateList.size()) < validAmount;
                     e = e.nextSiblingElement(QStringLiteral("Certificate"))) {
                    // A fresh object per pass keeps a certificate with missing blocks from
                    // inheriting the fields of the one before.
                    TCertificateInfo info;
                    fillCertificate(e, info);
                    ACetificateList.push_back(std::move(info));
                }
            } catch (...) {
                // The list is all or nothing: one certificate that cannot be read discards those
                // already collected.
                ACetificateList.clear();
                refuse(QStringLiteral("Ошибка при заполнении списка сертификатов"));
            }
        });
}

bool TResponseManager::GetSignatureAndCertificateInfoFromXmlBuff(const ByteArray &xmlBufferWithSignature,
                                                                 qint64 sizeXmlBuffer, ByteArray &ASignature,
                                                                 TCertificateInfo &ACertificateInfo,
                                                                 QString &AErrorMessage) const
{
    return runReader(AErrorMessage, kSignGeneral, [&] {
        QDomDocument document;
        const QDomElement root = replyRoot(document, xmlBufferWithSignature, sizeXmlBuffer);
        signerCertificate(root, ACertificateInfo);
        const QByteArray signature = ansiTextOf(child(root, QStringLiteral("Signature")));
        if (signature.isEmpty())
            refuse(QStringLiteral("НЕ удалось извлечь подпись из ответа CryptoService "));
        // Stored as received, without decoding, and only after the check, so a refusal does not
        // touch ASignature.
        ASignature = signature;
    });
}

// Returns true once both verdicts and the signing time have been read, even if both verdicts are
// negative.
bool TResponseManager::GetVerifyInfoAndCertificateInfoFromXmlBuff(const ByteArray &xmlBufferWithVerifyData,
                                                                  qint64 sizeXmlBuffer,
                                                                  TVerifyInfo &AVerifyInfo,
                                                                  TCertificateInfo &ACertificateInfo,
                                                                  QString &AErrorMessage) const
{
    return runReader(AErrorMessage, kSignGeneral, [&] {
        QDomDocument document;
        const QDomElement root = replyRoot(document, xmlBufferWithVerifyData, sizeXmlBuffer);
        signerCertificate(root, ACertificateInfo);
        // Only an explicit "yes" makes a certificate or a signature valid.
        const auto verdict = [&](const char *element, const char *description, const QString &emptyMessage,
                                 bool &valid, QString &text) {
            // An absent answer is refused, not taken as "no", so the caller can tell a negative
            // verdict from an incomplete reply.
            const QString answer = textOf(child(root, QLatin1String(element)));
            if (answer.isEmpty())
                refuse(emptyMessage);
            // Letter case is ignored, so "YES" counts, but any other text, such as "true" or "1",
            // means not valid.
            valid = answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
            // The description is written for a negative verdict alone; after a positive one the
            // caller's text stays as it was.
            if (!valid)
                text = textOf(child(root, QLatin1String(description)));
        };
        verdict("CertificateValid", "CertificateValidDescription",
                QStringLiteral("НЕ удалось извлечь валидность сертификата из ответа CryptoService "),
                AVerifyInfo.CertificateValid, AVerifyInfo.CertificateValidDescription);
        verdict("SignatureValid", "SignatureValidDescription",
                QStringLiteral("НЕ удалось извлечь валидность подписи из ответа CryptoService "),
                AVerifyInfo.SignatureValid, AVerifyInfo.SignatureValidDescription);
        // The date comes last, so if it cannot be converted the reader returns false although both
        // verdicts are already stored. They must not be used without checking the result.
        AVerifyInfo.SigningDate = readDate(textOf(child(root, QStringLiteral("SigningTime"))), kDateYmd);
    });
}

bool TResponseManager::GetSoapFromXmlBuff(const ByteArray &xmlBufferWithSoap, qint64 sizeXmlBuffer,
                                          ByteArray *ASoap, QString &AErrorMessage) const
{
    return runReader(AErrorMessage, QStringLiteral("Ошибка при получении Soap из xml-буфера"), [&] {
        QDomDocument document;
        const QDomElement root = replyRoot(document, xmlBufferWithSoap, sizeXmlBuffer);
        // A null ASoap is refused inside base64Content, after the content itself has been checked.
        base64Content(root, QStringLiteral("SOAP"), ASoap,
                      QStringLiteral("НЕ удалось извлечь soap из ответа CryptoService "));
    });
}

bool TResponseManager::GetIapFromXmlBuff(const ByteArray &xmlBufferWithIap, qint64 sizeXmlBuffer,
                                         ByteArray *AIap, QByteArray &ASignPublicKey,
                                         QByteArray &ACrptPublicKey, QString &AErrorMessage) const
{
    // Both keys are emptied before reading because the branches below do not always set them.
    ASignPublicKey.clear();
    ACrptPublicKey.clear();
    return runReader(AErrorMessage, QStringLiteral("Ошибка при получении Iap из xml-буфера"), [&] {
        QDomDocument document;
        const QDomElement root = replyRoot(document, xmlBufferWithIap, sizeXmlBuffer);
        base64Content(root, QStringLiteral("IAP"), AIap,
                      QStringLiteral("НЕ удалось извлечь iap из ответа CryptoService "));
        const QByteArray publicKey = ansiTextOf(child(root, QStringLiteral("PublicKey")));
        // One common key ends the reading here: it is stored as the signing key, and
        // ACrptPublicKey stays empty.
        if (!publicKey.isEmpty()) {
            ASignPublicKey = publicKey;
            return;
        }
        const QByteArray signKey = ansiTextOf(child(root, QStringLiteral("SignPublicKey")));
        if (signKey.isEmpty())
            refuse(QStringLiteral("НЕ удалось извлечь SignPublicKey из ответа CryptoService "));
        ASignPublicKey = signKey;
        // The signing key is required but this one is not: if CrptPublicKey is missing, the reader
        // still succeeds with an empty value.
        ACrptPublicKey = ansiTextOf(child(root, QStringLiteral("CrptPublicKey")));
    });
}
