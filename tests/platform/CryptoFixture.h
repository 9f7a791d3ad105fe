#pragma once

#include "platform/crypto/Certificate.h"
#include "platform/crypto/CryptoHome.h"
#include "sim/pki/TestPki.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zdtest {

// Each test gets an empty crypto home inside the (temporary) user home; the demo certificates
// are made once per process, since key generation is the slow part.
class CryptoHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/crypto-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid());
        m_home = m_dir->path() + QStringLiteral("/home");
        zd::crypto::setCryptoHome(m_home);
    }
    void TearDown() override { zd::crypto::setCryptoHome({}); }

    static const zd::testpki::DemoPki &pki()
    {
        static const zd::testpki::DemoPki made = zd::testpki::makeDemoPki();
        return made;
    }
    void install() { zd::testpki::installDemoPki(pki()); }

    const QString &home() const { return m_home; }
    QString scratch(const QString &name) const { return m_dir->filePath(name); }
    QString containerPath(const QString &container) const
    {
        return m_home + QStringLiteral("/keys/") + zd::testpki::DemoPki::kProvider + QLatin1Char('/') +
               container;
    }

    static zd::crypto::Certificate certificate(const QByteArray &der)
    {
        return zd::crypto::Certificate::fromDer(der);
    }

    // `openssl cms -verify` of a detached signature without checking the signer's chain: its exit
    // code.
    int opensslVerify(const QByteArray &signature, const QByteArray &content) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
};

struct ToolResult
{
    int exitCode = -1;
    QByteArray output;
};

// Runs the openssl command-line tool: an independent judge of what this layer writes.
inline ToolResult openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline int CryptoHomeTest::opensslVerify(const QByteArray &signature, const QByteArray &content) const
{
    const QString sig = scratch(QStringLiteral("sig.der"));
    const QString data = scratch(QStringLiteral("data.bin"));
    EXPECT_TRUE(writeBytes(sig, signature));
    EXPECT_TRUE(writeBytes(data, content));
    return openssl({QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-binary"),
                    QStringLiteral("-noverify"), QStringLiteral("-inform"), QStringLiteral("DER"),
                    QStringLiteral("-in"), sig, QStringLiteral("-content"), data, QStringLiteral("-out"),
                    QStringLiteral("/dev/null")})
        .exitCode;
}

} // namespace zdtest
