#pragma once

#include "sim/ScriptQueue.h"
#include "sim/SimCrypto.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sim {

// One request packet as the simulated CryptoService received it.
struct CryptoRequest
{
    std::uint8_t type = 0;
    std::uint32_t declaredLength = 0;
    QByteArray packet;                // every byte of the packet, header included
    QByteArray document;              // the XML document
    QString root;                     // the document's root element
    QString operation;                // its Type attribute
    QStringList children;             // the root's child elements, in order
    QMap<QString, QString> fields;    // their texts
    QMap<QString, QString> encodings; // their Encoding attributes, where they have one
};

// What the next connection meets instead of the normal answer.
struct CryptoReply
{
    std::optional<std::uint8_t> typeByte;     // reply with this type byte (0x60, or a wrong one)
    std::optional<std::uint32_t> lengthField; // announce this document length (0, or beyond any cap)
    std::optional<QByteArray> document;       // answer this document instead of the operation's
    int pieceBytes = 0;                       // > 0: the packet goes out in pieces of this many bytes
    bool splitLength = false;    // the packet goes out in two pieces, cut inside the length field
    int pauseMs = 20;            // between the pieces
    qint64 closeAfterBytes = -1; // >= 0: the connection closes after this many bytes of the packet
    bool silent = false;         // the request is read and never answered; the connection stays open
    bool ignoreRequest = false;  // the request is never read (its sender stalls once buffers fill)

    static CryptoReply errorReport(const QString &text);
    static CryptoReply withDocument(QByteArray document);
};

// The local signing service on 127.0.0.1: one request packet and one reply packet per TCP
// connection. It lists the certificates of its data folder that are valid now and signs with
// their keys (detached CMS, SHA-256, the request's signing time in the signed attributes). A
// certificate is a pair of files <name>.pem (certificate) and <name>.key (PEM private key,
// encrypted with the password a sign request must give, or plain). Verification, enveloping and
// IAP creation answer with an error report.
//
// It runs on threads of its own (one per connection), so a blocking client on any thread can use
// it; scripts and the request log may be used from any thread.
class CryptoServiceSim
{
public:
    static constexpr quint16 kDemoPort = 49018;
    static const QByteArray kDemoPassword; // "demo"
    static const QString kWrongPassword;   // the error report of a key that does not open
    static const QString kUnknownCertificate;
    static const QString kUnsupported;

    explicit CryptoServiceSim(QString dataFolder);
    ~CryptoServiceSim();

    CryptoServiceSim(const CryptoServiceSim &) = delete;
    CryptoServiceSim &operator=(const CryptoServiceSim &) = delete;

    // 0 = ephemeral; false if it cannot listen or is already running.
    bool start(quint16 port = 0);
    void stop(); // idempotent; drops every connection
    quint16 port() const { return m_port.load(); }
    static QByteArray host() { return QByteArrayLiteral("127.0.0.1"); }
    const QString &dataFolder() const { return m_folder; }

    // Replies queue up; `times` < 0 keeps the reply until clearScripts().
    void script(CryptoReply reply, int times = 1);
    void clearScripts();

    std::vector<CryptoRequest> requests() const;
    void clearLog();

    // Writes a new certificate with its key into `folder` as <name>.pem and <name>.key; the
    // identifier a sign request names it by goes to `id`.
    static bool addCertificate(const QString &folder, const QString &name, const CertificateSpec &spec,
                               const QByteArray &password, QString *id = nullptr);
    // The demo trader's certificate.
    static CertificateSpec demoCertificate();

private:
    struct Connection;
    void acceptLoop(int listenFd);
    void serve(Connection &connection);
    std::optional<CryptoReply> takeScript();
    QByteArray answer(const CryptoRequest &request) const;

    const QString m_folder;
    mutable std::mutex m_mutex; // scripts and log
    ScriptQueue<CryptoReply> m_scripts;
    std::vector<CryptoRequest> m_log;

    std::mutex m_control; // start/stop
    std::thread m_acceptThread;
    std::vector<std::unique_ptr<Connection>> m_connections; // accept thread only, until stop joins
    int m_wakeFd = -1;
    std::atomic<quint16> m_port{0};
};

} // namespace sim
