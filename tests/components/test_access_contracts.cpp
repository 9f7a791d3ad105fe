// The discovery, update, login and notice contracts on the wire and against their simulators.
#include "components/discovery/PathLoaderIntf.h"
#include "components/login/LoginIntf.h"
#include "components/login/md5.h"
#include "components/notices/MessageBoardIntf.h"
#include "components/update/UpdateSrvIntf.h"
#include "platform/soap/HttpStatusText.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/CodePage.h"
#include "sim/DiscoverySim.h"
#include "sim/HttpServer.h"
#include "sim/LoginSim.h"
#include "sim/NoticeSim.h"
#include "sim/SimCrypto.h"
#include "sim/UpdateSim.h"
#include "tests/support/TestEnv.h"
#include "tests/support/XmlCanon.h"

#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The application identifier the tests send. A blank one is refused by the simulators, as the
// tests with an empty or one-space identifier show. The AccessGolden request checks send it too,
// so it has to agree with the recorded request files.
const QString kApp = QStringLiteral("{2F1A6C3E-7B4D-4E59-9A10-5C3D8E7F6A21}");

// Gives each test its own four simulators, with one SOAP client and one typed proxy per service.
// GoogleTest builds a new fixture object for every test, so scripted outcomes, added accounts,
// announced versions and request logs do not carry over from one test to the next.
class AccessSims : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT_TRUE leaves SetUp at the first simulator that does not start, and GoogleTest then
        // skips the test body, so no test calls a client without a url.
        for (sim::SoapService *s :
             std::initializer_list<sim::SoapService *>{&discovery, &update, &login, &notice})
            ASSERT_TRUE(s->start());
        // Discovery is addressed through its script: its address already holds
        // /scripts/PathLoaderSrv.dll and the endpoint adds /soap/IPathLoaderSrv. The other three
        // start from a plain base URL.
        discoveryClient.url = PathLoaderSrvEndpoint(discovery.address());
        updateClient.url = UpdateSrvEndpoint(update.baseUrl());
        loginClient.url = LoginEndpoint(login.baseUrl());
        noticeClient.url = ZERNOInfoEndpoint(notice.baseUrl());
    }

    sim::DiscoverySim discovery;
    sim::UpdateSim update;
    sim::LoginSim login;
    sim::NoticeSim notice;
    // The clients have to stay declared before the proxies below, because members are initialised
    // in declaration order and each proxy is constructed from its client. The urls are not set at
    // that point; SetUp assigns them later.
    soap::SoapClient discoveryClient, updateClient, loginClient, noticeClient;
    IPathLoaderSrv discoverySrv{discoveryClient};
    IUpdateSrv updateSrv{updateClient};
    ILogin loginSrv{loginClient};
    IZERNOInfo noticeSrv{noticeClient};
};

// Makes one call per operation and compares what the simulator logged: operation name, SOAPAction,
// request path and the parameter names in order.
TEST_F(AccessSims, OperationsNamesOrderActionsAndPaths)
{
    struct Case
    {
        // Serves both as the trace label and as the operation name expected in the log.
        const char *op;
        sim::SoapService *service;
        // The header value with its double quotes, which are part of what is compared.
        const char *action;
        const char *path;
        // Parameter names in the order they are sent. Out parameters are listed too, since they
        // travel in the request as well: Menu, Paths and Msg for GetDllPathAndMenu.
        QStringList names;
        std::function<void()> call;
    };
    // Targets for the out parameters, shared by the rows below. Their contents are not checked
    // here.
    QString s1, s2, s3;
    std::int32_t code = 0;
    TAuthorizedUserData user;
    TSignerCertificateData cert;
    const Case cases[] = {
        {"GetDllPathAndMenu",
         &discovery,
         "\"urn:uPathLoaderIntf-IPathLoaderSrv#GetDllPathAndMenu\"",
         "/scripts/PathLoaderSrv.dll/soap/IPathLoaderSrv",
         {QStringLiteral("SoftwareID"), QStringLiteral("MenuID"), QStringLiteral("Menu"),
          QStringLiteral("Paths"), QStringLiteral("Msg")},
         [&] { discoverySrv.GetDllPathAndMenu(kApp, QStringLiteral("ZERNO"), s1, s2, s3); }},
        {"CheckVersionNew",
         &update,
         "\"urn:UpdateSrvIntf-IUpdateSrv#CheckVersionNew\"",
         "/soap/IUpdateSrv",
         {QStringLiteral("strSoftwareID"), QStringLiteral("strVersion"), QStringLiteral("strErrMsg"),
          QStringLiteral("iErrCode")},
         [&] { updateSrv.CheckVersionNew(kApp, QStringLiteral("1.0.0.0"), s1, code); }},
        {"GetDownloadLinkNew",
         &update,
         "\"urn:UpdateSrvIntf-IUpdateSrv#GetDownloadLinkNew\"",
         "/soap/IUpdateSrv",
         {QStringLiteral("strSoftwareID"), QStringLiteral("strErrMsg"), QStringLiteral("iErrCode")},
         [&] { updateSrv.GetDownloadLinkNew(kApp, s1, code); }},
        {"GetServerDateTime",
         &login,
         "\"urn:LoginIntf-ILogin#GetServerDateTime\"",
         "/soap/ILoginSRV",
         {},
         [&] { loginSrv.GetServerDateTime(); }},
        {"LoginByPassword",
         &login,
         "\"urn:LoginIntf-ILogin#LoginByPassword\"",
         "/soap/ILoginSRV",
         {QStringLiteral("AuthorisationData"), QStringLiteral("AuthorizedUserData")},
         [&] {
             // Has to be a login the simulator accepts: a refusal arrives as a SoapFault, which
             // nothing catches in this row, so it would end the test as a failure.
             loginSrv.LoginByPassword(
                 {QStringLiteral("demo"), Md5PasswordHash(QStringLiteral("demo")), kApp, {}}, user);
         }},
        {"GetTempKey",
         &login,
         "\"urn:LoginIntf-ILogin#GetTempKey\"",
         "/soap/ILoginSRV",
         {QStringLiteral("TempKey")},
         [&] { loginSrv.GetTempKey(s1); }},
        {"LoginByElectronicSignature",
         &login,
         "\"urn:LoginIntf-ILogin#LoginByElectronicSignature\"",
         "/soap/ILoginSRV",
         {QStringLiteral("AuthorisationData"), QStringLiteral("AuthorizedUserData"),
          QStringLiteral("SignerCertificateData")},
         [&] {
             // The key was never issued, so the simulator may refuse with a fault. That is
             // swallowed, because the request has been logged by then and the request is what this
             // row is about.
             try {
                 loginSrv.LoginByElectronicSignature(
                     {QStringLiteral("unknown"), QStringLiteral("1!!!QQ=="), kApp, {}}, user, cert);
             } catch (const soap::SoapFault &) {
             }
         }},
        {"GetNotices",
         &notice,
         "\"urn:ZERNOInfoIntf-IZERNOInfo#GetNotices\"",
         "/soap/IZERNOInfo",
         {QStringLiteral("Request"), QStringLiteral("Response")},
         [&] { noticeSrv.GetNotices(kApp, s1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        // Several rows share a simulator (login serves four of them), so the log is emptied first;
        // otherwise the count of one below would fail from the second such row on.
        c.service->clearLog();
        c.call();
        const auto calls = c.service->requests();
        // Fatal on purpose: calls[0] is read right after.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].operation, QLatin1String(c.op));
        EXPECT_EQ(calls[0].soapAction, QByteArray(c.action));
        EXPECT_EQ(calls[0].path, QByteArray(c.path));
        // Compared as an ordered list, so a swapped pair of parameters fails just as a missing or
        // renamed one does.
        EXPECT_EQ(QStringList(calls[0].names.begin(), calls[0].names.end()), c.names);
    }
}

// Puts each service through the same four failures and checks which exception type comes out: a
// SOAP fault, an HTTP error status, a dropped connection, and a 200 answer that is no SOAP
// message. An exception of another type leaves the try block and fails the test.
TEST_F(AccessSims, FailureKinds)
{
    struct Service
    {
        const char *name;
        sim::SoapService *sim;
        // Outcomes are scripted by operation name, so this must be the operation that `call`
        // invokes.
        QString op;
        std::function<void()> call;
    };
    QString s1, s2, s3;
    std::int32_t code = 0;
    TAuthorizedUserData user;
    const Service services[] = {
        {"discovery", &discovery, QStringLiteral("GetDllPathAndMenu"),
         [&] { discoverySrv.GetDllPathAndMenu(kApp, QStringLiteral("ZERNO"), s1, s2, s3); }},
        {"update", &update, QStringLiteral("CheckVersionNew"),
         [&] { updateSrv.CheckVersionNew(kApp, QStringLiteral("1.0"), s1, code); }},
        {"login", &login, QStringLiteral("LoginByPassword"),
         [&] {
             // The empty digest matters little: the expected results come from the scripted
             // outcomes, not from the account check.
             loginSrv.LoginByPassword({QStringLiteral("demo"), {}, kApp, {}}, user);
         }},
        {"notice", &notice, QStringLiteral("GetNotices"), [&] { noticeSrv.GetNotices(kApp, s1); }},
    };
    for (const Service &s : services) {
        SCOPED_TRACE(s.name);

        // The service's own fault text has to reach the caller unchanged, Cyrillic included.
        s.sim->script(s.op, sim::Outcome::soapFault(QStringLiteral("Сервис временно недоступен")));
        try {
            s.call();
            // ADD_FAILURE records the missing exception without leaving the test, so the remaining
            // failure kinds and services are still tried.
            ADD_FAILURE() << "no fault";
        } catch (const soap::SoapFault &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Сервис временно недоступен"));
        }

        // An HTML error page is not a fault. It surfaces as HttpError with the status kept, and
        // HttpStatusText turns 407 into the text for the user.
        s.sim->script(s.op,
                      sim::Outcome::http(407, "<html><body>Proxy Authentication Required</body></html>"));
        try {
            s.call();
            ADD_FAILURE() << "no HTTP failure";
        } catch (const soap::HttpError &e) {
            EXPECT_EQ(e.status(), 407);
            EXPECT_EQ(HttpStatusText(e.status(), e.message()),
                      QStringLiteral("Необходима авторизация прокси"));
        }

        // With no HTTP answer at all there is no status to report, so the error carries 0, and the
        // discovery variant of the status text describes the reset connection.
        s.sim->script(s.op, sim::Outcome::dropConnection());
        try {
            s.call();
            ADD_FAILURE() << "no HTTP failure";
        } catch (const soap::HttpError &e) {
            EXPECT_EQ(e.status(), 0);
            EXPECT_EQ(HttpStatusTextDiscovery(e.status(), e.message()),
                      QStringLiteral("Соединение с сервером было сброшено"));
        }

        // The transport succeeded but the body cannot be read as a SOAP answer. The HttpError
        // handler stands first because handlers are tried in order; a more general one placed
        // before it could take the exception and hide the wrong kind.
        s.sim->script(s.op, sim::Outcome::http(200, "<html>maintenance</html>"));
        try {
            s.call();
            ADD_FAILURE() << "no failure";
        } catch (const soap::HttpError &) {
            ADD_FAILURE() << "a 2xx answer is not an HTTP-level failure";
        } catch (const zd::Exception &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

// The demo runs every service locally: discovery hands out the other simulators' base paths,
// and the calls of the start-up chain follow them.
TEST_F(AccessSims, DiscoveryLeadsToTheOtherServices)
{
    // The order is that of the dp indexes used below: trading, update, login, notices. No client
    // here is pointed at the trading address, so nothing has to listen there.
    const QStringList bases{QStringLiteral("http://127.0.0.1:1/trading"), update.baseUrl(), login.baseUrl(),
                            notice.baseUrl()};
    discovery.setBasePaths(bases);
    // The stale values show two things: that they are not sent along with the request, and that
    // the answer overwrites them.
    QString menu = QStringLiteral("stale"), paths = QStringLiteral("stale"), msg = QStringLiteral("stale");
    ASSERT_TRUE(discoverySrv.GetDllPathAndMenu(kApp, QStringLiteral("ZERNO"), menu, paths, msg));
    EXPECT_TRUE(msg.isEmpty());
    const auto sent = discovery.requests();
    EXPECT_EQ(sent[0].param(QStringLiteral("Menu")).s, QString()); // out parameters go out empty
    EXPECT_EQ(sent[0].param(QStringLiteral("SoftwareID")).s, kApp);

    const QStringList menuLines = TextToLines(menu);
    // Fatal because menuLines[0] is used next to pick the paths.
    ASSERT_EQ(menuLines, QStringList{sim::DiscoverySim::kDemoConnectionName});
    // The paths of one menu entry are picked by its index together with its menu line; here the
    // single entry, index 0.
    const QStringList found = DiscoveryPaths(paths, 0, menuLines[0]);
    EXPECT_EQ(found, bases);

    soap::SoapClient u, l, n;
    u.url = UpdateSrvEndpoint(found[dpUpdate]);
    // The blanks around the base address must be stripped by LoginEndpoint; the login further down
    // goes through this url.
    l.url = LoginEndpoint(QStringLiteral("  ") + found[dpLogin] + QStringLiteral(" "));
    n.url = ZERNOInfoEndpoint(found[dpNotice]);
    QString errMsg = QStringLiteral("stale");
    // 7 is neither the 0 expected in the request nor a result the test accepts, so both the reset
    // before sending and the value from the answer can be told apart from it.
    std::int32_t errCode = 7;
    // No newer version has been announced, so the program's own version counts as current.
    IUpdateSrv(u).CheckVersionNew(kApp, QStringLiteral(ZD_VERSION), errMsg, errCode);
    EXPECT_EQ(errCode, cvCurrent);
    EXPECT_EQ(update.requests()[0].param(QStringLiteral("iErrCode")).i, 0); // reset before sending
    EXPECT_EQ(update.requests()[0].param(QStringLiteral("strErrMsg")).s, QString());

    TAuthorizedUserData user;
    ILogin(l).LoginByPassword({sim::LoginSim::kDemoLogin, Md5PasswordHash(sim::LoginSim::kDemoPassword), kApp,
                               QStringLiteral(ZD_VERSION)},
                              user);
    EXPECT_FALSE(user.SessionKey.isEmpty());
    // The demo account's identifiers; the signature login test expects the same trader, 101.
    EXPECT_EQ(user.IDTrader, 101);
    EXPECT_EQ(user.IDFirm, 11);
    EXPECT_EQ(user.IDRole, 1);

    QString notices;
    // True says that the call succeeded; the text itself comes back through the out parameter.
    EXPECT_TRUE(IZERNOInfo(n).GetNotices(kApp, notices));
    EXPECT_EQ(notices, sim::NoticeSim::demoNotices());
    EXPECT_EQ(TextToLines(notices).size(), 3);
}

// Covers a menu with two entries, then the ways discovery says no. Those are ordinary answers,
// with a False result and the reason in Msg, and not faults.
TEST_F(AccessSims, DiscoveryMenusAndRefusals)
{
    // Each entry is a menu line with its own four paths. The paths differ between the entries, so
    // taking them from the wrong one shows up.
    discovery.setMenu(
        QStringLiteral("ZERNO"),
        {{QStringLiteral("Основной"),
          {QStringLiteral("t1"), QStringLiteral("u1"), QStringLiteral("l1"), QStringLiteral("n1")}},
         {QStringLiteral("Резервный"),
          {QStringLiteral("t2"), QStringLiteral("u2"), QStringLiteral("l2"), QStringLiteral("n2")}}});
    QString menu, paths, msg;
    ASSERT_TRUE(discoverySrv.GetDllPathAndMenu(kApp, QStringLiteral("ZERNO"), menu, paths, msg));
    EXPECT_EQ(TextToLines(menu), (QStringList{QStringLiteral("Основной"), QStringLiteral("Резервный")}));
    // Index 1 must give t2, u2, l2, n2; an offset that is off by one entry would return t1 to n1
    // or a mixture.
    EXPECT_EQ(DiscoveryPaths(paths, 1, QStringLiteral("Резервный")),
              (QStringList{QStringLiteral("t2"), QStringLiteral("u2"), QStringLiteral("l2"),
                           QStringLiteral("n2")}));

    // The variables still hold the previous successful answer, so the empty menu checked below
    // proves that a refusal clears it.
    EXPECT_FALSE(discoverySrv.GetDllPathAndMenu(kApp, QStringLiteral("OTHER"), menu, paths, msg));
    EXPECT_EQ(msg, QStringLiteral("Меню \"OTHER\" не найдено"));
    EXPECT_TRUE(menu.isEmpty());
    // An identifier of one space counts as none given.
    EXPECT_FALSE(
        discoverySrv.GetDllPathAndMenu(QStringLiteral(" "), QStringLiteral("ZERNO"), menu, paths, msg));
    EXPECT_EQ(msg, QStringLiteral("Не задан идентификатор приложения"));

    // A scripted False answer, as a service reports its own errors.
    sim::Outcome refused;
    // "return" is the name under which the function result travels; the other keys are out
    // parameter names.
    refused.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    refused.values[QStringLiteral("Msg")] = soap::Value::ofString(QStringLiteral("Доступ запрещён"));
    discovery.script(QStringLiteral("GetDllPathAndMenu"), refused);
    // The same request succeeded at the top of the test, so the refusal can come from the script
    // alone.
    EXPECT_FALSE(discoverySrv.GetDllPathAndMenu(kApp, QStringLiteral("ZERNO"), menu, paths, msg));
    EXPECT_EQ(msg, QStringLiteral("Доступ запрещён"));
}

// Follows an announcement through its life: none yet, announced, withdrawn. The steps build on
// each other, so their order matters.
TEST_F(AccessSims, UpdateAnnouncesANewerVersion)
{
    QString msg;
    std::int32_t code = -1;
    EXPECT_EQ(updateSrv.CheckVersionNew(kApp, QStringLiteral("1.0.0.0"), msg, code), cvCurrent);
    EXPECT_EQ(code, cvCurrent);
    // With nothing announced there is no link: the result is empty, the code is 1 and the message
    // gives a reason.
    EXPECT_EQ(updateSrv.GetDownloadLinkNew(kApp, msg, code), QString());
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(msg.isEmpty());

    update.announce(QStringLiteral("1.2.10.0"), QStringLiteral("http://127.0.0.1/files/ZernodeskSetup.exe"));
    const std::pair<const char *, std::int32_t> versions[] = {{"1.0.0.0", cvOutdated},
                                                              {"1.2.9.99", cvOutdated},
                                                              {"1.2.10", cvCurrent},
                                                              {"1.10.0.0", cvCurrent},
                                                              {"2", cvCurrent}};
    for (const auto &[version, expected] : versions) {
        SCOPED_TRACE(version);
        updateSrv.CheckVersionNew(kApp, QLatin1String(version), msg, code);
        EXPECT_EQ(code, expected);
        // An outdated client gets the announced version in the message. Since msg is shared by the
        // rows, the empty string expected from 1.2.10 on also shows that the text of the row
        // before is cleared.
        EXPECT_EQ(msg, expected == cvOutdated ? QStringLiteral("1.2.10.0") : QString());
    }
    EXPECT_EQ(updateSrv.GetDownloadLinkNew(kApp, msg, code),
              QStringLiteral("http://127.0.0.1/files/ZernodeskSetup.exe"));
    EXPECT_EQ(code, 0);

    // A missing identifier is reported through the error code and message of a normal answer, not
    // as an exception.
    updateSrv.CheckVersionNew(QString(), QStringLiteral("1.0"), msg, code);
    EXPECT_EQ(code, cvError);
    EXPECT_EQ(msg, QStringLiteral("Не задан идентификатор приложения"));

    update.withdraw();
    updateSrv.CheckVersionNew(kApp, QStringLiteral("1.0"), msg, code);
    EXPECT_EQ(code, cvCurrent);
}

// Checks that the password travels as its MD5 digest, that letters outside ASCII work in names and
// passwords, and that refused logins come back as faults.
TEST_F(AccessSims, PasswordLoginSendsTheDigestAndRefusalsAreFaults)
{
    TAuthorizedUserData user;
    loginSrv.LoginByPassword(
        {QStringLiteral("demo"), Md5PasswordHash(QStringLiteral("demo")), kApp, QStringLiteral("1.0.0.0")},
        user);
    const auto calls = login.requests(QStringLiteral("LoginByPassword"));
    ASSERT_EQ(calls.size(), 1u);
    TAuthorisationData sent;
    // Read back with the same binding that wrote it, so an error common to both directions would
    // go unnoticed here; AccessGolden.PasswordLoginRequest compares with a recorded message
    // instead.
    TAuthorisationData::soapBinding().fromValue(calls[0].param(QStringLiteral("AuthorisationData")), sent);
    // The digest is expected as 32 upper-case hexadecimal digits.
    EXPECT_EQ(sent,
              (TAuthorisationData{QStringLiteral("demo"), QStringLiteral("FE01CE2A7FBAC8FAFAED7C982A04E229"),
                                  kApp, QStringLiteral("1.0.0.0")}));
    const QString firstKey = user.SessionKey;
    EXPECT_FALSE(firstKey.isEmpty());
    EXPECT_EQ(user.IDLanguage, QStringLiteral("ru"));

    // With a Cyrillic name and password, the login works only if client and simulator turn the
    // password into the same bytes before hashing.
    login.addAccount({QStringLiteral("трейдер"), QStringLiteral("Пароль"), 202, 22, 3});
    loginSrv.LoginByPassword({QStringLiteral("трейдер"), Md5PasswordHash(QStringLiteral("Пароль")), kApp, {}},
                             user);
    EXPECT_EQ(user.IDTrader, 202);
    // A later login gets a session key of its own.
    EXPECT_NE(user.SessionKey, firstKey);

    // Near misses: other letter case, a trailing space, other case in Cyrillic, and an unknown
    // name. They show that the password is neither trimmed nor case-folded before hashing.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("demo"), QStringLiteral("Demo")},
        {QStringLiteral("demo"), QStringLiteral("demo ")},
        {QStringLiteral("трейдер"), QStringLiteral("пароль")},
        {QStringLiteral("nobody"), QStringLiteral("demo")},
    };
    for (const auto &[name, password] : refused) {
        SCOPED_TRACE((name + u'/' + password).toStdString());
        try {
            loginSrv.LoginByPassword({name, Md5PasswordHash(password), kApp, {}}, user);
            ADD_FAILURE() << "accepted";
        } catch (const soap::SoapFault &e) {
            // One text for all the rows, so the answer does not tell a wrong password from an
            // unknown name.
            EXPECT_EQ(e.message(), sim::LoginSim::kRefused);
        }
    }
}

// Walks through the signature login: fetch a temporary key, sign it, log in, then check that a key
// serves one attempt, whether that attempt succeeds or not.
TEST_F(AccessSims, SignatureLoginSignsAnIssuedTemporaryKeyOnce)
{
    // A day count whose fraction is the time of day: .75 is 18:00. Fixing the clock makes the
    // server time predictable.
    login.setClock([] { return 45658.75; });
    EXPECT_EQ(loginSrv.GetServerDateTime(), 45658.75);

    QString key;
    loginSrv.GetTempKey(key);
    ASSERT_FALSE(key.isEmpty());
    // The signing service's signature text: its Base64 text of a detached signature of the key's
    // windows-1251 bytes, encoded once more.
    const auto signer =
        sim::SimKey::generate({{{QStringLiteral("2.5.4.3"), QStringLiteral("Демо Трейдер")}}, {}, {}, {}});
    ASSERT_TRUE(signer);
    // Builds the text for any key, so that a later row can pair a valid signature with the wrong
    // key. The number before "!!!" is the provider type, which comes back as cert.ProviderType.
    const auto signatureText = [&](const QString &tempKey) {
        return QStringLiteral("99999!!!") +
               QString::fromLatin1(signer->signDetached(zd::toWindows1251(tempKey)).toBase64().toBase64());
    };
    // Kept in a variable because the refusals below send this signature again.
    const QString signature = signatureText(key);
    TAuthorizedUserData user;
    TSignerCertificateData cert;
    loginSrv.LoginByElectronicSignature({key, signature, kApp, QStringLiteral("1.0.0.0")}, user, cert);
    EXPECT_EQ(user.IDTrader, 101);
    EXPECT_FALSE(user.SessionKey.isEmpty());
    EXPECT_EQ(cert.ProviderType, 99999);
    // 45658 - 180 = 45478: a whole day, 180 days before the day of the fixed clock, without its
    // .75.
    EXPECT_EQ(cert.ValidFrom, 45658 - 180);
    // Fatal, since SubjectInfo[0] is read next; that entry is the name the signer was generated
    // with.
    ASSERT_EQ(cert.SubjectInfo.size(), 2u);
    EXPECT_EQ(cert.SubjectInfo[0].OIDValue, QStringLiteral("Демо Трейдер"));
    ASSERT_EQ(cert.IssuerInfo.size(), 1u);

    struct Refusal
    {
        const char *what;
        QString key;
        QString signature;
        QString text;
    };
    // Two more unused keys are needed, because a failed attempt consumes its key: `fresh` is spent
    // by the second row, while `other` must still be valid for the third.
    QString fresh;
    loginSrv.GetTempKey(fresh);
    QString other;
    loginSrv.GetTempKey(other);
    // The rows depend on their order. The first repeats the login that was accepted. The second
    // has nothing after "!!!" and spends `fresh`. The third carries a genuine signature, but of
    // the first key. The fourth sends `fresh` again and must now be told that the key is invalid,
    // not that the signature is wrong, although the signature does not match either.
    const Refusal refusals[] = {
        {"used key", key, signature, QStringLiteral("Временный ключ недействителен")},
        {"no Base64", fresh, QStringLiteral("424!!!"), QStringLiteral("Подпись временного ключа неверна")},
        {"signature of another key", other, signatureText(key),
         QStringLiteral("Подпись временного ключа неверна")},
        {"key consumed by the refusal", fresh, signature, QStringLiteral("Временный ключ недействителен")},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        try {
            loginSrv.LoginByElectronicSignature({r.key, r.signature, kApp, {}}, user, cert);
            ADD_FAILURE() << "accepted";
        } catch (const soap::SoapFault &e) {
            EXPECT_EQ(e.message(), r.text);
        }
    }
}

// Tells three answers apart: notices present, no notices (still a success, with empty text), and a
// refusal, where the result is False and the response holds the reason.
TEST_F(AccessSims, NoticesOrNone)
{
    QString response = QStringLiteral("stale");
    EXPECT_TRUE(noticeSrv.GetNotices(kApp, response));
    EXPECT_TRUE(response.contains(QStringLiteral("Уважаемые участники торгов")));
    // The stale text must not go out: the out parameter is sent empty.
    EXPECT_EQ(notice.requests()[0].param(QStringLiteral("Response")).s, QString());

    // A null string stands for an empty board.
    notice.setNotices(QString());
    EXPECT_TRUE(noticeSrv.GetNotices(kApp, response));
    EXPECT_TRUE(response.isEmpty());
    EXPECT_TRUE(NoticeBoardText(response).isEmpty());

    EXPECT_FALSE(noticeSrv.GetNotices(QString(), response));
    EXPECT_EQ(response, QStringLiteral("Не задан идентификатор приложения"));
}

// ---------------------------------------------------------------------------------------------
// Hand-written messages, so a name or namespace that our writer and reader share cannot pass.

class CannedServer
{
public:
    // The handler records the request and returns whatever answer was set last, for any path and
    // operation. The server is started in the body, when all members exist.
    CannedServer()
        : m_http([this](const sim::HttpRequest &r) {
              std::lock_guard lock(m_mutex);
              m_lastBody = r.body;
              // The header is looked up by its lower-case name.
              m_lastAction = r.headers.value("soapaction");
              return m_answer;
          })
    {
        m_http.start();
    }
    // Must be called before the client sends. Resetting the whole answer first keeps nothing of
    // the previous one besides what is set here.
    void answer(int status, QByteArray body)
    {
        std::lock_guard lock(m_mutex);
        m_answer = {};
        m_answer.status = status;
        m_answer.body = std::move(body);
    }
    // Returns a copy made under the lock, so the caller's bytes stay as they are if another
    // request comes in.
    QByteArray lastBody() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastBody;
    }
    QByteArray lastAction() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastAction;
    }
    QString baseUrl() const { return m_http.baseUrl(); }

private:
    // Shared by the handler, answer() and the accessors; mutable so that the const accessors can
    // lock it.
    mutable std::mutex m_mutex;
    sim::HttpResponse m_answer;
    QByteArray m_lastBody, m_lastAction;
    // Declared last so that it is destroyed first: its handler uses the mutex and the fields
    // above, which must outlive the server.
    sim::HttpServer m_http;
};

// Compares a discovery request with a recorded one and reads a recorded answer with two menu
// entries.
TEST(AccessGolden, DiscoveryRequestAndAnswer)
{
    CannedServer server;
    server.answer(200, zdtest::golden(QStringLiteral("ans_GetDllPathAndMenu.xml")));
    soap::SoapClient client;
    // The trailing blank in the address must not keep the request from arriving. The server here
    // answers on any path; the exact path is checked in OperationsNamesOrderActionsAndPaths.
    client.url = PathLoaderSrvEndpoint(server.baseUrl() + QStringLiteral("/scripts/PathLoaderSrv.dll "));
    QString menu, paths, msg = QStringLiteral("stale");
    EXPECT_TRUE(IPathLoaderSrv(client).GetDllPathAndMenu(kApp, QStringLiteral("ZERNO"), menu, paths, msg));
    // Both sides go through canonicalSoap, so the comparison is not one of raw bytes.
    EXPECT_EQ(zdtest::canonicalSoap(server.lastBody()),
              zdtest::canonicalSoap(zdtest::golden(QStringLiteral("req_GetDllPathAndMenu.xml"))));
    EXPECT_EQ(server.lastAction(), QByteArray("\"urn:uPathLoaderIntf-IPathLoaderSrv#GetDllPathAndMenu\""));

    EXPECT_TRUE(msg.isEmpty());
    const QStringList menuLines = TextToLines(menu);
    ASSERT_EQ(menuLines, (QStringList{QStringLiteral("Основные торги"), QStringLiteral("Резервный канал")}));
    EXPECT_EQ(DiscoveryPaths(paths, 1, menuLines[1]),
              (QStringList{QStringLiteral("http://10.8.0.4/trade"), QStringLiteral("http://10.8.0.4/upd"),
                           QStringLiteral("http://10.8.0.4/login"), QStringLiteral("http://10.8.0.4/info")}));
    // dpNotice selects the last of the four addresses, the notice service of the first entry.
    EXPECT_EQ(DiscoveryPaths(paths, 0, menuLines[0]).at(dpNotice),
              QStringLiteral("http://zerno.example/info"));
}

// Gets a recorded fault as the answer, then checks the request that led to it.
TEST(AccessGolden, PasswordLoginRequest)
{
    CannedServer server;
    // A fault that comes with status 500 must surface as SoapFault with its text, unlike the HTML
    // page with 407 above, which is an HttpError.
    server.answer(500, zdtest::golden(QStringLiteral("ans_LoginFault.xml")));
    soap::SoapClient client;
    client.url = LoginEndpoint(server.baseUrl());
    TAuthorizedUserData user;
    try {
        ILogin(client).LoginByPassword({QStringLiteral("Трейдер-7"),
                                        Md5PasswordHash(QStringLiteral("пароль")), kApp,
                                        QStringLiteral("1.0.0.0")},
                                       user);
        ADD_FAILURE() << "no fault";
    } catch (const soap::SoapFault &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Пользователь заблокирован"));
    }
    // The server stored the request before answering, so it can be compared even though the call
    // ended in an exception.
    EXPECT_EQ(zdtest::canonicalSoap(server.lastBody()),
              zdtest::canonicalSoap(zdtest::golden(QStringLiteral("req_LoginByPassword.xml"))));
    EXPECT_EQ(server.lastAction(), QByteArray("\"urn:LoginIntf-ILogin#LoginByPassword\""));
}

// Reads a recorded answer with nested records and arrays; the values sent do not matter, as the
// server returns its answer to any request.
TEST(AccessGolden, SignatureLoginAnswerWithCertificateArrays)
{
    CannedServer server;
    server.answer(200, zdtest::golden(QStringLiteral("ans_LoginByElectronicSignature.xml")));
    soap::SoapClient client;
    client.url = LoginEndpoint(server.baseUrl());
    TAuthorizedUserData user;
    TSignerCertificateData cert;
    ILogin(client).LoginByElectronicSignature({QStringLiteral("K"), QStringLiteral("1!!!QQ=="), kApp, {}},
                                              user, cert);
    EXPECT_EQ(user, (TAuthorizedUserData{QStringLiteral("A7C3-19F0-55DE"), 2045, 310, 4, 0,
                                         QStringLiteral("Срок действия сертификата истекает через 10 дней"),
                                         QStringLiteral("ru")}));
    EXPECT_EQ(cert.SerialNumber, QStringLiteral("40 1B 9C 00 00 00 12 D7"));
    EXPECT_EQ(cert.ValidFrom, 45292.5);
    // Half a day less one second, so 11:59:59. The comparison is exact: the number must be read
    // without rounding.
    EXPECT_EQ(cert.ValidTo, 45658.499988425923);
    EXPECT_EQ(cert.ProviderType, 99999);
    // Entries are identified by a dotted OID or by a short name, and both must come through as
    // written. The ampersand has to be escaped in the XML and must arrive here as a plain
    // character.
    EXPECT_EQ(cert.SubjectInfo,
              (TArrayOfCertificateOIDs{{QStringLiteral("2.5.4.3"), QStringLiteral("Иванов Иван Иванович")},
                                       {QStringLiteral("O"), QStringLiteral("ООО «Нива & К»")}}));
    // An array with a single element must still be read as an array.
    EXPECT_EQ(cert.IssuerInfo,
              (TArrayOfCertificateOIDs{{QStringLiteral("CN"), QStringLiteral("Удостоверяющий центр")}}));
}

} // namespace
