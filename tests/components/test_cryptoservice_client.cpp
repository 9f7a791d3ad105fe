// The CryptoService client against the simulated service: listing, a real signature that
// OpenSSL verifies, and every way the exchange can fail.
#include "components/login/services/ctcCryptoIMPL.h"
#include "components/login/services/ctcWinsockNetworkManager.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DayCount.h"
#include "sim/CryptoServiceSim.h"
#include "tests/components/SigningTestSupport.h"
#include "tests/support/DayCountAt.h"

#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The tests compare these texts character for character, spelling included. They tell apart the
// stages of an exchange: no connection, request not sent, and no acceptable reply, which covers
// bad frames as well as time-outs.
const QString kNoConnection = QStringLiteral("Winsock НЕ удалось установить связь с CryptoServise");
const QString kNotSent = QStringLiteral("НЕ удалось передать пакет CryptoServise");
const QString kNotReceived = QStringLiteral("НЕ удалось получить пакет от CryptoServise");

using testsupport::at;

// Each test gets a fresh folder with three certificates and its own running service. Of these,
// trader signs, second is merely valid and expired must be left out of listings. Tests that need a
// misbehaving service script its reply before they call the client.
class CryptoServiceClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        sim::CertificateSpec trader = sim::CryptoServiceSim::demoCertificate();
        // Fixed dates, because the listing test compares both days exactly; the 10:00 is there to
        // show that the time of day is dropped.
        trader.notBefore = QDateTime(QDate(2024, 1, 15), QTime(10, 0), Qt::UTC);
        trader.notAfter = QDateTime(QDate(2039, 1, 14), QTime(10, 0), Qt::UTC);
        // The simulated service receives the password as UTF-8, while sign() hands the client the
        // same password in windows-1251. Signing works only if the client converts between the
        // two. The identifier stored in m_traderId is what sign() later asks for.
        ASSERT_TRUE(sim::CryptoServiceSim::addCertificate(m_folder.path(), QStringLiteral("trader"), trader,
                                                          QStringLiteral("пароль 1").toUtf8(), &m_traderId));
        sim::CertificateSpec expired;
        expired.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("Просрочен")}};
        // Counted from the present, so the certificate has been out of date for a year whenever
        // the tests run.
        expired.notBefore = QDateTime::currentDateTimeUtc().addYears(-3);
        expired.notAfter = QDateTime::currentDateTimeUtc().addYears(-1);
        ASSERT_TRUE(
            sim::CryptoServiceSim::addCertificate(m_folder.path(), QStringLiteral("expired"), expired, {}));
        // Keeps the default validity of the specification. It is added last, yet the listing test
        // expects it first.
        sim::CertificateSpec second;
        second.subject = {{QStringLiteral("2.5.4.3"), QStringLiteral("Второй")}};
        ASSERT_TRUE(
            sim::CryptoServiceSim::addCertificate(m_folder.path(), QStringLiteral("second"), second, {}));
        ASSERT_TRUE(m_sim.start());
    }

    // Only the receive time-out varies between tests; the send time-out stays at 10 seconds. Tests
    // of silent or slow replies pass 1 to finish soon.
    bool list(TArrayCertificateInfo &certificates, QString &error, int receiveTimeout = 10)
    {
        return CryptoServiceGetCertificateList(certificates, error, sim::CryptoServiceSim::host(),
                                               m_sim.port(), 10, receiveTimeout);
    }

    // Signs as trader with the right password and a fixed signing time, so the request and the
    // signature can be compared with known values. Tests of a wrong password or identifier call
    // the entry function directly.
    bool sign(const QByteArray &content, QByteArray &signature, TCertificateInfo &certificate, QString &error,
              int sendTimeout = 10, int receiveTimeout = 10)
    {
        return CryptoServiceSignStream(m_traderId, zd::toWindows1251(u"пароль 1"), at(2024, 3, 5, 9, 7, 2),
                                       content, signature, certificate, error, sim::CryptoServiceSim::host(),
                                       m_sim.port(), sendTimeout, receiveTimeout);
    }

    // The folder must be declared before m_sim, whose initializer reads its path. Members are
    // destroyed in reverse order, so the folder also outlives the service that uses it.
    QTemporaryDir m_folder;
    sim::CryptoServiceSim m_sim{m_folder.path()};
    QString m_traderId;
};

TEST_F(CryptoServiceClient, ListsTheServicesValidCertificates)
{
    TArrayCertificateInfo certificates;
    QString error;
    ASSERT_TRUE(list(certificates, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // An assertion rather than an expectation, because the two elements are indexed right below.
    ASSERT_EQ(certificates.size(), 2u);               // the expired one is not offered
    const TCertificateInfo &second = certificates[0]; // the folder's order
    const TCertificateInfo &trader = certificates[1];
    // The names in TCertificateInfo are windows-1251 bytes, so the expected texts are converted
    // first.
    EXPECT_EQ(second.SubjectCommonName, zd::toWindows1251(u"Второй"));
    EXPECT_EQ(trader.IDCertificate, m_traderId);
    EXPECT_EQ(trader.SubjectCommonName, zd::toWindows1251(u"Демо Трейдер"));
    EXPECT_EQ(trader.SubjectOrganizationName, zd::toWindows1251(u"ООО «Демо-Агро»"));
    // The demo certificate is its own issuer, so both names must agree.
    EXPECT_EQ(trader.IssuerCommonName, trader.SubjectCommonName);
    EXPECT_EQ(trader.UNP, "190000001");
    EXPECT_FALSE(trader.PublicKey.isEmpty());
    EXPECT_EQ(trader.ValidFrom, at(2024, 1, 15)); // the service tells dates only
    EXPECT_EQ(trader.ValidTo, at(2039, 1, 14));

    const auto requests = m_sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, 'a');
    // The length sent ahead of the document must count its encoded bytes, not its characters.
    EXPECT_EQ(requests[0].declaredLength, std::uint32_t(requests[0].document.size()));
    EXPECT_EQ(requests[0].operation, QStringLiteral("privateKeysEnumeration"));
    EXPECT_EQ(requests[0].fields.value(QStringLiteral("KeyUsageMask")), QStringLiteral("0x80"));
}

TEST_F(CryptoServiceClient, SignatureVerifiesWithOpenSsl)
{
    const QByteArray content = zd::toWindows1251(u"Временный ключ 5F1C-22");
    // Filled beforehand to show that the call replaces the contents: text left in front of the new
    // signature would spoil the Base64 decoding or the verification below.
    QByteArray signature("stale");
    TCertificateInfo certificate;
    QString error;
    ASSERT_TRUE(sign(content, signature, certificate, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(certificate.IDCertificate, m_traderId);
    EXPECT_EQ(certificate.SubjectCommonName, zd::toWindows1251(u"Демо Трейдер"));

    // The signature stream holds the service's text; it is the Base64 of a detached CMS
    // signature of the content that carries the signing time we asked for.
    const auto der = QByteArray::fromBase64Encoding(signature, QByteArray::AbortOnBase64DecodingErrors);
    // With AbortOnBase64DecodingErrors a foreign character makes the result false instead of being
    // skipped, so the assertion also checks that the text is clean Base64.
    ASSERT_TRUE(der);
    // The PEM file the service wrote for the name trader supplies the certificate, so verification
    // does not depend on anything the client returned.
    QFile file(m_folder.path() + QStringLiteral("/trader.pem"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pem = file.readAll();
    QDateTime signedAt;
    EXPECT_TRUE(zdtest::verifyDetachedSignature(pem, *der, content, &signedAt));
    EXPECT_EQ(signedAt, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2), Qt::UTC));
    // One extra byte of content must break the signature; without this, a check that accepts
    // everything would pass too.
    EXPECT_FALSE(zdtest::verifyDetachedSignature(pem, *der, content + "x", nullptr));

    const auto requests = m_sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, 'b');
    EXPECT_EQ(requests[0].fields.value(QStringLiteral("Password")), QStringLiteral("пароль 1"));
    // Month, day and time go out without leading zeros: 5 March, 09:07:02 becomes 2024-3-5T9:7:2Z.
    EXPECT_EQ(requests[0].fields.value(QStringLiteral("SigningTime")), QStringLiteral("2024-3-5T9:7:2Z"));
    // The content travels as Base64 of its windows-1251 bytes, unchanged, so the service signs
    // exactly what the caller passed.
    EXPECT_EQ(requests[0].fields.value(QStringLiteral("Content")), QString::fromLatin1(content.toBase64()));
}

TEST_F(CryptoServiceClient, ServiceErrorsComeBackAsTheirText)
{
    QByteArray signature;
    TCertificateInfo certificate;
    QString error;
    // The service answers properly here, but with an error report; its text must reach the caller
    // unaltered and no signature may be left behind.
    EXPECT_FALSE(CryptoServiceSignStream(m_traderId, "wrong", at(2024, 3, 5), "data", signature, certificate,
                                         error, sim::CryptoServiceSim::host(), m_sim.port(), 10, 10));
    EXPECT_EQ(error, sim::CryptoServiceSim::kWrongPassword);
    EXPECT_TRUE(signature.isEmpty());

    EXPECT_FALSE(CryptoServiceSignStream(QStringLiteral("00"), "", at(2024, 3, 5), "data", signature,
                                         certificate, error, sim::CryptoServiceSim::host(), m_sim.port(), 10,
                                         10));
    EXPECT_EQ(error, sim::CryptoServiceSim::kUnknownCertificate);

    // The simulated service does not carry out verification by itself, so an unscripted verify
    // request ends in its error text. The last test scripts a reply to get past this.
    TVerifyInfo verify;
    EXPECT_FALSE(CryptoServiceVerifySignature("data", "c2ln", verify, certificate, error,
                                              sim::CryptoServiceSim::host(), m_sim.port(), 10, 10));
    EXPECT_EQ(error, sim::CryptoServiceSim::kUnsupported);
}

TEST_F(CryptoServiceClient, EmptyContentFailsBeforeAnyConnection)
{
    QByteArray signature;
    TCertificateInfo certificate;
    QString error;
    // Empty content is refused locally with a text about reading the stream. Creating an IAP from
    // an empty request follows the same rule, and the empty request log at the end proves that
    // neither call reached the service.
    EXPECT_FALSE(sign(QByteArray(), signature, certificate, error));
    EXPECT_EQ(error, QStringLiteral("Ошибка при считывании потока"));
    ByteArray iap;
    QByteArray signKey, cryptKey;
    EXPECT_FALSE(CryptoServiceCreateIAP(QByteArray(), iap, signKey, cryptKey, error,
                                        sim::CryptoServiceSim::host(), m_sim.port(), 10, 10));
    EXPECT_EQ(error, QStringLiteral("Ошибка при считывании потока"));
    EXPECT_TRUE(m_sim.requests().empty());
}

TEST_F(CryptoServiceClient, NoServiceNoConnection)
{
    const quint16 port = m_sim.port();
    // The host with a NUL gives its length explicitly: 9 characters, the NUL and 4 more make 14.
    // Without the length the array would end at the NUL and be a valid address. The service really
    // listens on the port used, so only the host or port check can stop these calls.
    const struct
    {
        const char *what;
        QByteArray host;
        std::int32_t port;
    } cases[] = {
        {"a host name is not looked up", "localhost", port},
        {"not an address", "127.0.0.1x", port},
        {"an address with a NUL inside", QByteArray("127.0.0.1\0junk", 14), port},
        {"port 0", "127.0.0.1", 0},
        {"negative port", "127.0.0.1", -1},
        // cut to 16 bits this would reach the running service
        {"port beyond 65535", "127.0.0.1", std::int32_t(port) + 65536},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with one element, so that the check for an empty list below shows a failed call
        // clearing what the caller had.
        TArrayCertificateInfo certificates(1);
        QString error;
        EXPECT_FALSE(CryptoServiceGetCertificateList(certificates, error, c.host, c.port, 10, 10));
        EXPECT_EQ(error, kNoConnection);
        EXPECT_TRUE(certificates.empty());
    }
    // A call that slipped through to the running service would have left an entry here.
    EXPECT_TRUE(m_sim.requests().empty());

    // With nothing listening, a well-formed address must fail with the same text as a malformed
    // one.
    m_sim.stop();
    TArrayCertificateInfo certificates;
    QString error;
    EXPECT_FALSE(list(certificates, error));
    EXPECT_EQ(error, kNoConnection);
}

// A reply is a type byte, a 32-bit length and the document. Each case disturbs one part: faults in
// the frame give kNotReceived, whereas a complete frame with an unusable document gives a parser
// text naming what was not found.
TEST_F(CryptoServiceClient, ReplyFramesAndTheirFaults)
{
    using Reply = sim::CryptoReply;
    const auto withType = [](std::uint8_t type) {
        Reply r;
        r.typeByte = type;
        return r;
    };
    // Sends the reply in pieces with a pause of 1 ms between them, so the client has to go on
    // reading until it has the full count. The default argument is the normal reply.
    const auto inPieces = [](int bytes, Reply r = {}) {
        r.pieceBytes = bytes;
        r.pauseMs = 1;
        return r;
    };
    Reply split;
    split.splitLength = true;
    split.pauseMs = 100;
    // Overrides only the announced length. The cap plus one is the smallest value above the limit,
    // and 0x80000001 would turn negative in a signed 32-bit integer and slip under a signed
    // comparison.
    const auto withLength = [](std::uint32_t length) {
        Reply r;
        r.lengthField = length;
        return r;
    };
    // Counts from the start of the frame: 0 cuts before the type byte, 3 leaves that byte and two
    // bytes of the length, and 40 ends within the document.
    const auto closedAfter = [](qint64 bytes) {
        Reply r;
        r.closeAfterBytes = bytes;
        return r;
    };
    const struct
    {
        const char *what;
        Reply reply;
        QString error; // empty: the list arrives
    } cases[] = {
        {"normal", Reply{}, {}},
        {"type byte 0x60", withType(0x60), {}},
        {"type byte of another operation", withType('b'), kNotReceived},
        {"in pieces of 7 bytes", inPieces(7), {}},
        {"a byte at a time", inPieces(1, Reply::errorReport(QStringLiteral("Ключ занят"))),
         QStringLiteral("Ключ занят")},
        {"length field split", split, {}},
        {"length 0", withLength(0), kNotReceived},
        {"length above the cap", withLength(cryptoservice::kMaxReplyDocument + 1), kNotReceived},
        {"length with the top bit set", withLength(0x80000001u), kNotReceived},
        {"length longer than the document", withLength(1 << 20), kNotReceived},
        {"closed before the type byte", closedAfter(0), kNotReceived},
        {"closed inside the length", closedAfter(3), kNotReceived},
        {"closed inside the document", closedAfter(40), kNotReceived},
        {"error report with type byte 0x60",
         [] {
             Reply r = Reply::errorReport(QStringLiteral("Служба занята"));
             r.typeByte = 0x60;
             return r;
         }(),
         QStringLiteral("Служба занята")},
        {"not a document", Reply::withDocument("<<<"),
         QStringLiteral("Ошибка при получении списка сертификатов из xml-буфера. ")},
        {"no declaration", Reply::withDocument("<OperationResponse Type=\"x\"/>"),
         QStringLiteral("НЕ удалось получить корневой элемент из xml: ")},
        {"another root", Reply::withDocument("<?xml version=\"1.0\"?><Answer/>"),
         QStringLiteral("НЕ удалось найти тэг: OperationResponse")},
        {"no certificates", Reply::withDocument("<?xml version=\"1.0\"?><OperationResponse Type=\"x\"/>"),
         QStringLiteral("НЕ удалось найти тэг: Certificates")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_sim.script(c.reply);
        TArrayCertificateInfo certificates;
        QString error;
        // An empty expected error stands for success, so the return value, the text and the number
        // of certificates must all agree with it. A failed call must return no certificates, not a
        // partial list.
        EXPECT_EQ(list(certificates, error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(certificates.size(), c.error.isEmpty() ? 2u : 0u);
    }

    // A sign request answered with the type byte of a verify reply is refused.
    Reply verifyType = withType('c');
    m_sim.script(verifyType);
    QByteArray signature;
    TCertificateInfo certificate;
    QString error;
    // The accepted type byte depends on the request: 'c' belongs to a verify reply, so it does not
    // do for a signature even though the frame is otherwise sound.
    EXPECT_FALSE(sign("data", signature, certificate, error));
    EXPECT_EQ(error, kNotReceived);
}

TEST_F(CryptoServiceClient, TimeOutsEndSilentExchanges)
{
    // A service that takes the request and never answers: the receive time-out ends the wait.
    sim::CryptoReply silent;
    silent.silent = true;
    m_sim.script(silent);
    TArrayCertificateInfo certificates;
    QString error;
    // The connection and the request succeed here, so the one-second receive time-out is what ends
    // the call.
    EXPECT_FALSE(list(certificates, error, 1));
    EXPECT_EQ(error, kNotReceived);

    // A service that does not read: a packet larger than the socket buffers cannot go out.
    sim::CryptoReply deaf;
    deaf.ignoreRequest = true;
    m_sim.script(deaf);
    QByteArray signature;
    TCertificateInfo certificate;
    // Base64 turns these 12 MiB into 16 MiB, too much for the kernel to buffer while the other
    // side reads nothing, so sending stalls. The variable error still holds the text of the
    // previous call, which this one must replace.
    EXPECT_FALSE(sign(QByteArray(12 * 1024 * 1024, 'z'), signature, certificate, error, 1, 1));
    EXPECT_EQ(error, kNotSent);

    // Seconds become milliseconds on the socket.
    const TWinsockNetworkManager defaults("127.0.0.1", 49018, 300, 600);
    EXPECT_EQ(defaults.SendTimeoutMs(), 300000u);
    EXPECT_EQ(defaults.ReciveTimeoutMs(), 600000u);
    // Zero and negative seconds both become 0. Multiplied and stored unsigned in 32 bits, -5 would
    // instead be 4294962296 ms, a wait of weeks.
    const TWinsockNetworkManager none("127.0.0.1", 49018, 0, -5);
    EXPECT_EQ(none.SendTimeoutMs(), 0u); // no limit
    EXPECT_EQ(none.ReciveTimeoutMs(), 0u);
}

// A listening socket whose queue of connections is full: a further connection never completes.
class FullQueue
{
public:
    // Any failure leaves the port at 0, which the test checks before use, as a constructor cannot
    // return an error.
    FullQueue()
    {
        // The zeroed address leaves the port at 0, which lets the system choose a free one;
        // getsockname then writes it back into the same structure for the connection below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Linux keeps one finished connection even with a backlog of 0, so a single filler is
        // enough to fill the queue.
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The one connection the queue holds, never accepted.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes this connection without an accept. From then on further attempts
        // get no answer and no refusal, which is what makes the client wait.
        if (::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            m_port = 0;
    }
    // Both sockets stay open until here, because closing either one earlier would end the state
    // the test relies on.
    ~FullQueue()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

TEST_F(CryptoServiceClient, TimeOutsBoundTheWholeExchange)
{
    using Clock = std::chrono::steady_clock;
    TArrayCertificateInfo certificates;
    QString error;

    // The connection itself does not come about: the send time-out ends the wait for it.
    const FullQueue full;
    // Without a full queue the call below would fail for another reason, so the test stops here if
    // the setup did not work.
    ASSERT_NE(full.port(), 0);
    // A steady clock is not moved by changes to the system time, so the measured span is real.
    auto started = Clock::now();
    EXPECT_FALSE(CryptoServiceGetCertificateList(certificates, error, "127.0.0.1", full.port(), 1, 1));
    EXPECT_EQ(error, kNoConnection);
    // Four seconds leave a slow machine room above the one-second limit, yet are far below the
    // time the system itself would keep trying to connect.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));

    // A reply that trickles in a byte every 50 ms (about six seconds in all) is cut off after the
    // receive time-out, not when its last byte arrives.
    sim::CryptoReply trickle = sim::CryptoReply::errorReport(QStringLiteral("Служба занята"));
    // A byte every 50 ms never leaves a gap near one second, so a time-out restarted by each read
    // would not fire. Only a limit on the whole reply can end this call.
    trickle.pieceBytes = 1;
    trickle.pauseMs = 50;
    m_sim.script(trickle);
    started = Clock::now();
    EXPECT_FALSE(list(certificates, error, 1));
    EXPECT_EQ(error, kNotReceived);
    // The bound has to stay under the six seconds of the full reply, or waiting for its end would
    // pass as well.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
}

// Replies are scripted because the parsing is under test, not the service: the values are chosen
// to show how each element ends up in the results.
TEST_F(CryptoServiceClient, VerifyAndIapRepliesThroughTheEntryFunctions)
{
    m_sim.script(sim::CryptoReply::withDocument(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><OperationResponse "
        "Type=\"verify\"><Certificate><Extensions>"
        "<E Oid=\"2.5.29.14\">AA</E></Extensions></Certificate><CertificateValid>YES</CertificateValid>"
        "<SignatureValid>no</SignatureValid><SignatureValidDescription>Подпись не соответствует данным"
        "</SignatureValidDescription><SigningTime>2024-03-05T09:07:02Z</SigningTime></OperationResponse>"));
    TVerifyInfo verify;
    TCertificateInfo certificate;
    QString error;
    // The explicit length matters because the third byte is zero; without it only two bytes would
    // be kept.
    const QByteArray binarySignature("\x30\x82\x00\x01\x02", 5);
    // True means that the exchange worked and the reply was read. The verdict on the signature is
    // in verify, and here it is negative although the call succeeds, so callers must look at both.
    ASSERT_TRUE(CryptoServiceVerifySignature("data", binarySignature, verify, certificate, error,
                                             sim::CryptoServiceSim::host(), m_sim.port(), 10, 10))
        << error.toStdString();
    // YES and no in the reply differ in letter case, and both must be understood.
    EXPECT_TRUE(verify.CertificateValid);
    EXPECT_FALSE(verify.SignatureValid);
    EXPECT_EQ(verify.SignatureValidDescription, QStringLiteral("Подпись не соответствует данным"));
    EXPECT_EQ(verify.SigningDate, at(2024, 3, 5, 9, 7, 2));
    EXPECT_EQ(certificate.IDCertificate, QStringLiteral("AA"));
    const auto request = m_sim.requests().back();
    EXPECT_EQ(request.type, 'c');
    // The caller passes a binary signature and the client encodes it, zero byte included.
    EXPECT_EQ(request.fields.value(QStringLiteral("Signature")),
              QString::fromLatin1(binarySignature.toBase64()));

    m_sim.script(sim::CryptoReply::withDocument(
        "<?xml version=\"1.0\"?><OperationResponse Type=\"createIAP\"><IAP Encoding=\"Base64\">aWFw</IAP>"
        "<SignPublicKey>0401</SignPublicKey><CrptPublicKey>0402</CrptPublicKey></OperationResponse>"));
    ByteArray iap;
    QByteArray signKey, cryptKey;
    ASSERT_TRUE(CryptoServiceCreateIAP("<soap/>", iap, signKey, cryptKey, error,
                                       sim::CryptoServiceSim::host(), m_sim.port(), 10, 10))
        << error.toStdString();
    EXPECT_EQ(iap, "iap"); // decoded from Base64
    // Unlike the IAP, the keys are handed over as the text in the reply, not turned into bytes.
    EXPECT_EQ(signKey, "0401");
    EXPECT_EQ(cryptKey, "0402");
    EXPECT_EQ(m_sim.requests().back().type, 'e');
    // The request marks its SOAP part as Base64, so the service knows to decode it.
    EXPECT_EQ(m_sim.requests().back().encodings.value(QStringLiteral("SOAP")), QStringLiteral("Base64"));
}

} // namespace
