#pragma once

#include "platform/sys/Exception.h"

#include <QString>
#include <cstdint>

// Failures of the cryptographic interface as exceptions with Russian texts, and the Russian texts
// of certificate-chain status words and revocation reasons.

// A failed cryptographic call: the thread's last error, its symbolic name, and (as the message)
// its Russian text.
class ECryptoError : public zd::Exception
{
public:
    ECryptoError(const QString &message, std::uint32_t errorCode, const QString &errorMessage)
        : zd::Exception(message), ErrorCode(errorCode), ErrorMessage(errorMessage)
    {}

    std::uint32_t ErrorCode;
    QString ErrorMessage;
};

// Nothing when `result` holds (a call that returns a handle or context passes whether it is not
// null); otherwise raises ECryptoError built from the thread's last error, read once.
void CryptCheck(bool result);

// The symbolic name and the Russian text of an error code. A code outside the table gives, in
// both, "System Error.  Code: <code as a signed number>.\r\n" and the system's message for it.
QString CryptErrorName(std::uint32_t code);
QString CryptErrorText(std::uint32_t code);

// The texts of the set bits of a chain's error or information status word, in the table's
// order, each followed by CR LF; a word with no known bit gives the "unknown" text with the word
// as a signed number.
QString ChainErrorStatusText(std::uint32_t status);
QString ChainInfoStatusText(std::uint32_t status);

// Revocation reasons, in this order.
enum class CRLReason
{
    unspecified,
    keyCompromise,
    cACompromise,
    affiliationChanged,
    superseded,
    cessationOfOperation,
    certificateHold,
    removeFromCRL,
    privilegeWithdrawn,
    aACompromise
};

// "Сертификат или подпись была отозвана.\r\nПричина : " and the reason's text; empty for a value
// outside the enumeration.
QString CRLReasonText(CRLReason reason);
