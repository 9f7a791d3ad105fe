#pragma once

#include "components/login/LoginIntf.h"
#include "sim/SoapService.h"

#include <functional>
#include <map>
#include <set>

namespace sim {

// The login service. A password login checks the user against its accounts (the password
// arrives as the upper-case hex MD5 of its windows-1251 bytes); a signature login accepts a
// signature text ("<provider type>!!!<Base64>") of a temporary key it issued, once, when the
// Base64 carries a detached CMS signature of the key's windows-1251 bytes that OpenSSL verifies
// with the certificate inside it (for the signing service, 99999, the Base64 of the service's
// Base64 text), and logs in the signature account. A refused login is a SOAP fault, as the real service does.
//
// Demo accounts: user "demo", password "demo" (trader 101, firm 11, role 1), which is also the
// signature account; user "makler", password "demo" (trader 900, firm 1, role 3: the exchange's
// staff, who switch deposit control and write to everybody with templates).
class LoginSim : public SoapService
{
public:
    struct Account
    {
        QString login;
        QString password; // as typed
        std::int32_t trader = 0;
        std::int32_t firm = 0;
        std::int32_t role = 0;
    };

    static const QString kDemoLogin;    // "demo"
    static const QString kDemoPassword; // "demo"
    static const QString kStaffLogin;   // "makler", role 3, password "demo"
    static const QString kRefused;      // the fault text of a refused password login
    static const QString kBadSignature; // the fault text of a signature that does not verify

    LoginSim();
    ~LoginSim() override;

    void addAccount(const Account &account);
    void setSignatureAccount(const QString &login);
    // Server time as a day count; the default is UTC + 2 h.
    void setClock(std::function<double()> now);

private:
    TAuthorizedUserData authorize(const Account &a) const;

    std::map<QString, Account> m_accounts;
    QString m_signatureLogin;
    std::set<QString> m_tempKeys;
    std::function<double()> m_now;
};

} // namespace sim
