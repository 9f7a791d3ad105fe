#pragma once

#include "platform/crypto/Certificate.h"

#include <QString>
#include <vector>

namespace zd::crypto {

// A certificate store of the crypto home, read when it is opened: "MY" (personal, with each
// certificate's key-provider property), "ROOT" (trusted roots), "CA" (intermediates).
class CertStore
{
public:
    CertStore() = default;

    // A store that does not exist yet is empty. A null store with ERROR_INVALID_PARAMETER for a
    // name that is not a plain folder name, NTE_PERM when the store lies out of bounds. Files that
    // are not certificates are not part of the store.
    static CertStore openSystemStore(const QString &name);

    bool isNull() const { return !m_open; }
    const std::vector<Certificate> &certificates() const { return m_certificates; }

    // The first certificate whose subject in the simple form (nameToString with
    // CERT_SIMPLE_NAME_STR) contains `text`, without regard to case; a null one with
    // CRYPT_E_NOT_FOUND when none does.
    Certificate findBySubjectText(const QString &text) const;

private:
    bool m_open = false;
    std::vector<Certificate> m_certificates;
};

} // namespace zd::crypto
