#pragma once

#include "platform/crypto/Certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace zd::crypto {

// What a detached signature is made with.
struct SignMessagePara
{
    // The signer's certificate; its key-provider property names the key container, and a PIN set
    // on an open context of that container opens the key.
    Certificate signingCertificate;
    // The hash algorithm, e.g. the one findOidInfo gives for the certificate's signature
    // algorithm.
    QString hashAlgorithmOid;
    // Signed as it is: its date and time fields, no time-zone conversion (encodeSigningTime).
    QDateTime signingTime;
};

// A DER-encoded CMS (PKCS #7) signed-data message without the content: one signer identified by
// issuer and serial number, the signer's certificate, and exactly the signed attributes
// contentType, messageDigest and signingTime. False with CRYPT_E_NO_KEY_PROPERTY (the certificate
// has no key-provider property), the errors of opening the container (see ProviderContext),
// NTE_NO_KEY, NTE_KEYSET_ENTRY_BAD (damaged key file), SCARD_W_CARD_NOT_AUTHENTICATED (the key
// has a PIN and none is set), SCARD_W_WRONG_CHV (the PIN does not open it), NTE_BAD_ALGID
// (unknown hash, one the key cannot sign with, or a key file under an unknown cipher),
// NTE_BAD_PUBLIC_KEY (the key is not the certificate's) or ERROR_INVALID_PARAMETER.
bool signMessageDetached(const SignMessagePara &para, QByteArrayView content, QByteArray &signature);

// The number of signers of a signed message; -1 with CRYPT_E_BAD_MSG when the bytes are not one.
int getMessageSignerCount(QByteArrayView signature);

struct Attribute
{
    QString oid;
    std::vector<QByteArray> values; // each value's DER
};

// The signed attributes of one signer, in their encoded order. False with CRYPT_E_BAD_MSG or
// CRYPT_E_INVALID_INDEX.
bool getSignerAttributes(QByteArrayView signature, int signerIndex, std::vector<Attribute> &attributes);

// Checks one signer's signature over `content`, with its certificate from the message; no chain
// and no revocation are checked. `signer` receives the signer's certificate whenever the message
// holds it, also when the signature is wrong. False with CRYPT_E_BAD_MSG,
// CRYPT_E_INVALID_INDEX, CRYPT_E_SIGNER_NOT_FOUND (its certificate is not in the message),
// NTE_BAD_SIGNATURE (the signature does not match) or CRYPT_E_HASH_VALUE (the content does not
// match the signed digest).
bool verifyDetachedMessageSignature(QByteArrayView signature, int signerIndex, QByteArrayView content,
                                    Certificate *signer);

} // namespace zd::crypto
