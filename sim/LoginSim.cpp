/*
 * Serves the login calls from a map of accounts and a set of temporary keys. A signature login
 * takes two calls: GetTempKey issues and remembers a key, then LoginByElectronicSignature spends
 * it and verifies the signature over it. Both login kinds end in authorize(), which turns an
 * account into the user data of the answer. Handlers throw zd::Exception to refuse, and the
 * setters change the shared state through locked().
 */
#include "sim/LoginSim.h"

#include "components/login/md5.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "sim/SimCrypto.h"
#include "sim/SimTables.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

namespace sim {

const QString LoginSim::kDemoLogin = QStringLiteral("demo");
const QString LoginSim::kDemoPassword = QStringLiteral("demo");
const QString LoginSim::kStaffLogin = QStringLiteral("makler");
const QString LoginSim::kRefused = QStringLiteral("Неверное имя пользователя или пароль");
const QString LoginSim::kBadSignature = QStringLiteral("Подпись временного ключа неверна");

namespace {

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A signature text's signature part: the Base64 of a detached CMS signature of the temporary
// key's windows-1251 bytes; for the signing service (99999) the Base64 of the service's own
// Base64 text of it.
bool signatureMatches(int providerType, const QString &base64, const QString &tempKey)
{
    QByteArray cms = QByteArray::fromBase64(base64.toLatin1());
    // The signing service's text is wrapped twice: the first decode yields Base64 text, the second
    // the DER bytes.
    if (providerType == 99999)
        cms = QByteArray::fromBase64(cms);
    return verifyDetachedCms(cms, zd::toWindows1251(tempKey));
}

} // namespace

LoginSim::LoginSim()
    : SoapService(LoginService(), QStringLiteral("/soap/ILoginSRV")), m_signatureLogin(kDemoLogin),
      m_now(&exchangeNow)
{
    m_accounts[kDemoLogin] = {kDemoLogin, kDemoPassword, 101, 11, 1};
    m_accounts[kStaffLogin] = {kStaffLogin, kDemoPassword, 900, 1, 3};

    on(QStringLiteral("GetServerDateTime"), [this](Call &c) { c.result = soap::Value::ofDouble(m_now()); });

    on(QStringLiteral("LoginByPassword"), [this](Call &c) {
        TAuthorisationData in;
        TAuthorisationData::soapBinding().fromValue(c.in(QStringLiteral("AuthorisationData")), in);
        const auto it = m_accounts.find(in.Login);
        // Accounts keep the password as typed, so it is hashed here for the comparison. An unknown
        // user and a wrong password get the same text.
        if (it == m_accounts.end() || Md5PasswordHash(it->second.password) != in.Password)
            throw zd::Exception(kRefused);
        c.out(QStringLiteral("AuthorizedUserData")) =
            TAuthorizedUserData::soapBinding().toValue(authorize(it->second));
    });

    on(QStringLiteral("GetTempKey"), [this](Call &c) {
        const QString key = newKey();
        m_tempKeys.insert(key);
        c.setString(QStringLiteral("TempKey"), key);
    });

    on(QStringLiteral("LoginByElectronicSignature"), [this](Call &c) {
        TAuthorisationDataEDS in;
        TAuthorisationDataEDS::soapBinding().fromValue(c.in(QStringLiteral("AuthorisationData")), in);
        // The key is erased before the signature is looked at, so a failed attempt spends it too
        // and the client must call GetTempKey again. Erasing nothing means the key was not issued
        // or was already used.
        if (m_tempKeys.erase(in.TempKey) == 0)
            throw zd::Exception(QStringLiteral("Временный ключ недействителен"));
        // Nine digits at most keep the provider type within an int: 999999999 is below 2147483647.
        // Line breaks are allowed in the Base64 part, and the decoder skips them.
        static const QRegularExpression form(QStringLiteral("^(\\d{1,9})!!!([A-Za-z0-9+/=\\r\\n]+)$"));
        const QRegularExpressionMatch m = form.match(in.TempKeySignature);
        if (!m.hasMatch() || !signatureMatches(m.captured(1).toInt(), m.captured(2), in.TempKey))
            throw zd::Exception(kBadSignature);
        // The account comes from m_signatureLogin, not from the certificate. The name is looked up
        // at login time, so setSignatureAccount() may be called before addAccount().
        const auto it = m_accounts.find(m_signatureLogin);
        if (it == m_accounts.end())
            throw zd::Exception(QStringLiteral("Сертификат не зарегистрирован"));

        c.out(QStringLiteral("AuthorizedUserData")) =
            TAuthorizedUserData::soapBinding().toValue(authorize(it->second));
        // Apart from the provider type and the dates, the certificate data is fixed demo text and
        // is not read from the signature.
        TSignerCertificateData cert;
        cert.SerialNumber = QStringLiteral("4A1B9C00000000D2");
        cert.PublicKey = QStringLiteral("3059301306072A8648CE3D020106082A8648CE3D03010703420004");
        const double now = m_now();
        // Whole days around today, 365 in total: at 45000.6 the range is 44820 to 45185.
        cert.ValidFrom = std::floor(now) - 180;
        cert.ValidTo = std::floor(now) + 185;
        cert.ProviderType = m.captured(1).toInt();
        cert.SubjectInfo = {{QStringLiteral("CN"), QStringLiteral("Демо Трейдер")},
                            {QStringLiteral("O"), QStringLiteral("ООО «Демо-Агро»")}};
        cert.IssuerInfo = {{QStringLiteral("CN"), QStringLiteral("Демонстрационный удостоверяющий центр")}};
        c.out(QStringLiteral("SignerCertificateData")) = TSignerCertificateData::soapBinding().toValue(cert);
    });
}

void LoginSim::addAccount(const Account &account)
{
    // An account with the same login is replaced.
    locked([&] { m_accounts[account.login] = account; });
}

void LoginSim::setSignatureAccount(const QString &login)
{
    locked([&] { m_signatureLogin = login; });
}

void LoginSim::setClock(std::function<double()> now)
{
    locked([&] { m_now = std::move(now); });
}

TAuthorizedUserData LoginSim::authorize(const Account &a) const
{
    TAuthorizedUserData d;
    // A fresh key for every login. It is not stored here, so logging in again does not touch an
    // earlier session in this class.
    d.SessionKey = newKey();
    d.IDTrader = a.trader;
    d.IDFirm = a.firm;
    d.IDRole = a.role;
    d.IDLanguage = QStringLiteral("ru");
    return d;
}

// Members of this class are destroyed before its base class, so leaving the stop to the base
// destructor would come too late.
LoginSim::~LoginSim()
{
    stop(); // before the members the handlers use go
}

} // namespace sim
