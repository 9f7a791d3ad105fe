// The SOAP transport on loopback: which schemes it speaks, what a refusing proxy reports and
// which proxy an empty setting means.
#include "platform/soap/SoapErrors.h"
#include "platform/soap/SoapTransport.h"
#include "sim/HttpServer.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using zdtest::ScopedEnv;

// A proxy that records what it is asked and answers with `status` (a SOAP-less 200 or a 407).
class RecordingProxy
{
public:
    // The handler captures `this` and takes the lock before it touches the list, because requests
    // may arrive on a thread other than the test's.
    explicit RecordingProxy(int status)
        : m_server([this, status](const sim::HttpRequest &r) {
              std::lock_guard lock(m_mutex);
              m_seen.push_back(r);
              sim::HttpResponse out;
              out.status = status;
              out.body = "proxied";
              // A 407 has to name an authentication scheme. The Basic challenge tells the client
              // that a user name and password would be accepted, yet this proxy answers 407 even
              // when they come.
              if (status == 407)
                  out.headers.emplaceBack("Proxy-Authenticate", "Basic realm=\"test\"");
              return out;
          })
    {
        // ASSERT_TRUE contains a plain return and cannot be used in a constructor, so a failed
        // start is recorded and the test carries on.
        EXPECT_TRUE(m_server.start());
    }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(m_server.port()); }
    // Returns a copy made under the lock, so a test can read it while the handler may still be
    // appending. A later call gives a new snapshot.
    std::vector<sim::HttpRequest> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    // The order of these three members matters. The server comes last, so it is built after the
    // mutex and the list its handler uses, and destroyed before them.
    mutable std::mutex m_mutex;
    std::vector<sim::HttpRequest> m_seen;
    sim::HttpServer m_server;
};

const QByteArray kBody = "<x/>";

TEST(Transport, OnlyHttpAndHttpsAreSpokenAndOthersFailBeforeAnyIo)
{
    // A real listening port makes a wrong connection visible: a client that tried gopher or telnet
    // would reach it.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString port = QString::number(listener.serverPort());
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    {
        // The inner scope closes the file, so its content is on disk before the first request
        // refers to it.
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not for the server");
    }
    // The upper-case FILE entry checks that the scheme is compared without regard to case. Five of
    // the entries carry the listener's port, so trying any of those would show up as a connection.
    const QString addresses[] = {
        QStringLiteral("file://") + secret,
        QStringLiteral("FILE://") + secret,
        QStringLiteral("gopher://127.0.0.1:%1/x").arg(port),
        QStringLiteral("dict://127.0.0.1:%1/d:word").arg(port),
        QStringLiteral("ftp://127.0.0.1:%1/x").arg(port),
        QStringLiteral("telnet://127.0.0.1:%1").arg(port),
        QStringLiteral("ftp.localhost:%1/x").arg(port), // a scheme libcurl would guess as ftp
        QStringLiteral("::not a url"),
    };
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        try {
            soap::httpPost({}, address, "a#b", kBody);
            ADD_FAILURE() << "no failure";
        } catch (const soap::HttpError &e) {
            // Caught ahead of zd::Exception, so that an HTTP-level failure counts as a wrong
            // outcome and cannot pass for the protocol error wanted below.
            ADD_FAILURE() << "an HTTP-level failure: " << e.message().toStdString();
        } catch (const zd::Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The URL does not use a recognized protocol")))
                << e.message().toStdString();
        }
        // A connection made during httpPost would be waiting in the listener's queue and be found
        // here. False means that 50 ms passed with none.
        EXPECT_FALSE(listener.waitForNewConnection(50)) << "nothing connects";
    }
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not for the server"));

    // The check on its own, as other clients use it.
    EXPECT_NO_THROW(soap::checkHttpScheme(QStringLiteral("HTTPS://zerno.example/x")));
    EXPECT_NO_THROW(soap::checkHttpScheme(QStringLiteral("zerno.example/x"))); // guessed as http
}

// httpPost hands the 302 back as an ordinary answer with its own body and does not throw. Had the
// redirect been followed, status and body would come from somewhere else.
TEST(Transport, ARedirectToAnotherSchemeIsNotFollowed)
{
    sim::HttpServer server([](const sim::HttpRequest &) {
        sim::HttpResponse r;
        r.status = 302;
        r.body = "moved";
        r.headers.emplaceBack("Location", "file:///etc/passwd");
        return r;
    });
    ASSERT_TRUE(server.start());
    const soap::HttpAnswer answer =
        soap::httpPost({}, server.baseUrl() + QStringLiteral("/soap/X"), "a#b", kBody);
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.body, QByteArray("moved"));
}

// An https request through a proxy begins with CONNECT. When that is refused there is no answer
// from the target to return, so the proxy's status can reach the caller only through the
// exception.
TEST(Transport, AProxyThatRefusesTheHttpsTunnelReportsItsStatus)
{
    ScopedEnv env;
    env.clearProxies();
    RecordingProxy proxy(407);
    // One round without a user name and one with, since offering credentials must not change how
    // the refusal is reported.
    for (const QString &user : {QString(), QStringLiteral("trader")}) {
        SCOPED_TRACE(user.toStdString());
        const soap::TransportSettings settings{QString::fromLatin1(proxy.address()), user,
                                               QStringLiteral("pw")};
        try {
            soap::httpPost(settings, QStringLiteral("https://zerno.example/soap/IPolevod"), "a#b", kBody);
            ADD_FAILURE() << "no failure";
        } catch (const soap::HttpError &e) {
            EXPECT_EQ(e.status(), 407) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("407"))) << e.message().toStdString();
        }
    }
    ASSERT_FALSE(proxy.seen().empty());
    EXPECT_EQ(proxy.seen().front().method, QByteArray("CONNECT"));
    // The tunnel request names host and port, and 443 comes from the https scheme because the
    // address gives no port.
    EXPECT_EQ(proxy.seen().front().path, QByteArray("zerno.example:443"));

    // Over http the same proxy's answer is the answer.
    const soap::TransportSettings settings{QString::fromLatin1(proxy.address()), {}, {}};
    // Plain http needs no tunnel: the proxy receives the request itself, so its 407 is returned as
    // a status instead of being thrown.
    EXPECT_EQ(
        soap::httpPost(settings, QStringLiteral("http://zerno.example/soap/IPolevod"), "a#b", kBody).status,
        407);
}

// The steps build on each other. One proxy counts requests through the whole test, so its list
// grows from 0 to 3 as the desktop setting and then the environment variable are added.
TEST(Transport, AnEmptyProxyIsTheSystemProxy)
{
    ScopedEnv env;
    env.clearProxies();
    // An inherited exclusion list could match the target or the loopback address and bypass the
    // proxy.
    env.unset("NO_PROXY");
    env.unset("no_proxy");
    RecordingProxy proxy(200);
    QTemporaryDir config;
    // Names under .example are reserved and lead to no real host, so a 200 for this address can
    // come only from the proxy.
    const QString target = QStringLiteral("http://zerno.example/soap/IPolevod");

    // Nothing set anywhere: a direct connection.
    sim::HttpServer direct([](const sim::HttpRequest &) { return sim::HttpResponse{}; });
    ASSERT_TRUE(direct.start());
    EXPECT_EQ(soap::httpPost({}, direct.baseUrl() + QStringLiteral("/soap/X"), "a#b", kBody).status, 200);
    EXPECT_TRUE(proxy.seen().empty());

    // The desktop's manual proxy (KDE), which libcurl alone would not see.
    {
        QFile rc(config.filePath(QStringLiteral("kioslaverc")));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        rc.write("[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 " +
                 proxy.address().mid(proxy.address().indexOf(':') + 1) + "\n");
    }
    env.set("XDG_CURRENT_DESKTOP", "KDE");
    // Points the lookup at the temporary directory, so the settings of the user running the tests
    // play no part.
    env.set("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(soap::httpPost({}, target, "a#b", kBody).status, 200);
    ASSERT_EQ(proxy.seen().size(), 1u);
    // The path is the full address, which is how a client asks a proxy; a request sent straight to
    // a server would carry "/soap/IPolevod".
    EXPECT_EQ(proxy.seen()[0].path, target.toUtf8());

    // The environment's proxy with its credentials, also for an https address although only
    // http_proxy is set: the proxy the discovery dialog shows is the one used.
    env.set("http_proxy", "http://env%20user:pw@" + proxy.address());
    // The desktop file still names the same proxy, so the credentials in the header are what shows
    // that the environment's setting was taken. "env%20user" is decoded to "env user" before it is
    // encoded for Basic.
    EXPECT_EQ(soap::httpPost({}, target, "a#b", kBody).status, 200);
    ASSERT_EQ(proxy.seen().size(), 2u);
    EXPECT_EQ(proxy.seen()[1].headers.value("proxy-authorization"),
              "Basic " + QByteArray("env user:pw").toBase64());
    // The proxy grants the tunnel with 200 but speaks no TLS, so the request has to fail. What
    // counts is the third recorded request, a CONNECT.
    EXPECT_THROW(soap::httpPost({}, QStringLiteral("https://zerno.example/soap/IPolevod"), "a#b", kBody),
                 soap::HttpError);
    ASSERT_EQ(proxy.seen().size(), 3u);
    EXPECT_EQ(proxy.seen()[2].method, QByteArray("CONNECT"));
}

} // namespace
