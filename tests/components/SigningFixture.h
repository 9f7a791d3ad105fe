#pragma once

// What the signing component's tests share: a crypto home with the test certification
// authority, a provider of the vendor's kind, the vendor library's stand-in with its control
// functions, and a signing service that is not there.

#include "components/login/SSVAvest.h"
#include "components/login/SSVCore.h"
#include "platform/crypto/CryptoHomeWriter.h"
#include "platform/crypto/KeyContainer.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DynamicLibrary.h"
#include "sim/pki/TestPki.h"
#include "tests/components/SigningTestSupport.h"
#include "tests/platform/CryptoFixture.h"
#include "tests/support/RefusedPort.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdint>
#include <stdexcept>

namespace zdtest {

using zd::testpki::DemoPki;

// The vendor's provider: its name marks it as the vendor's, in any letter case; its type is one
// of the vendor's.
inline const QString kVendorProvider = QStringLiteral("Avest Csp Zerno");
constexpr std::uint32_t kVendorProviderType = 421;

inline const QString kFakeAvest = QStringLiteral("libfakeavest.so");
inline const QString kFakeAvestNoImport = QStringLiteral("libfakeavest_noimport.so");
inline const QString kFakeAvestInitFails = QStringLiteral("libfakeavest_initfails.so");

inline QString qualified(const QString &provider, const QString &container)
{
    return QStringLiteral("\\\\.\\") + provider + QLatin1Char('\\') + container;
}

// The control functions of the vendor library's stand-in (the same mapping the component binds).
class FakeAvest
{
public:
    explicit FakeAvest(const QString &fileName = kFakeAvest)
    {
        if (!m_library.load(fileName))
            throw std::runtime_error("the vendor library's stand-in does not load");
        bind("FakeAvest_Reset", Reset);
        bind("FakeAvest_Script", Script);
        bind("FakeAvest_SetErrorText", SetErrorText);
        bind("FakeAvest_AddAttrCert", AddAttrCertBytes);
        bind("FakeAvest_SetCertificate", SetCertificateBytes);
        bind("FakeAvest_HoldMsgSign", HoldMsgSign);
        bind("FakeAvest_WaitHeld", WaitHeld);
        bind("FakeAvest_OpenHandles", OpenHandles);
        bind("FakeAvest_Log", LogText);
        Reset();
    }

    void (*Reset)() = nullptr;
    void (*Script)(const char *, std::uint32_t) = nullptr;
    void (*SetErrorText)(std::uint32_t, const char *) = nullptr;
    void (*AddAttrCertBytes)(const char *, std::uint32_t) = nullptr;
    void (*SetCertificateBytes)(const char *, std::uint32_t) = nullptr;
    void (*HoldMsgSign)(int) = nullptr;
    int (*WaitHeld)(int, int) = nullptr;
    int (*OpenHandles)() = nullptr;
    int (*LogText)(char *, int) = nullptr;

    // Attributes as (OID, value) pairs; values travel in windows-1251.
    void AddAttrCert(const QList<QPair<QString, QString>> &attributes, std::uint32_t status = 1) const
    {
        QByteArray lines;
        for (const auto &[oid, value] : attributes)
            lines += oid.toLatin1() + '\t' + zd::toWindows1251(value) + '\n';
        AddAttrCertBytes(lines.constData(), status);
    }
    void SetCertificate(const QByteArray &der) const
    {
        SetCertificateBytes(der.constData(), std::uint32_t(der.size()));
    }
    QStringList Log() const
    {
        QByteArray text(LogText(nullptr, 0), '\0');
        LogText(text.data(), int(text.size()));
        text.chop(1);
        QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

private:
    template<class F> void bind(const char *name, F &slot)
    {
        slot = reinterpret_cast<F>(m_library.resolve(name));
        if (!slot)
            throw std::runtime_error(name);
    }
    zd::DynamicLibrary m_library;
};

// A crypto home with the test authority's containers; components made by component() reach no
// signing service and look for the vendor library under the stand-in's name.
class SigningTest : public CryptoHomeTest
{
protected:
    void SetUp() override
    {
        CryptoHomeTest::SetUp();
        install();
        SetAvestLibraryFileName(kFakeAvest);
    }
    void TearDown() override
    {
        SetAvestLibraryFileName({});
        CryptoHomeTest::TearDown();
    }

    std::unique_ptr<TSimpleSignVerify> component() const
    {
        auto c = std::make_unique<TSimpleSignVerify>();
        c->CryptoPort = m_noService.port();
        c->CryptoSendTimeOut = 5;
        c->CryptoReciveTimeOut = 5;
        return c;
    }

    // Adds the vendor's provider (after the installed ones) with a container of the trader's key
    // and, unless told otherwise, its certificate.
    void installVendor(const QString &container = QStringLiteral("vendor"), bool withCertificate = true)
    {
        std::vector<zd::crypto::ProviderInfo> providers;
        ASSERT_TRUE(zd::crypto::readProviders(providers));
        if (std::none_of(providers.begin(), providers.end(),
                         [](const auto &p) { return p.name == kVendorProvider; })) {
            providers.push_back({kVendorProvider, kVendorProviderType});
            ASSERT_TRUE(zd::crypto::writeProviders(providers));
        }
        ASSERT_TRUE(zd::crypto::createKeyContainer(kVendorProvider, container));
        ASSERT_TRUE(zd::crypto::importKey(kVendorProvider, container, zd::crypto::AT_SIGNATURE,
                                          pki().trader.privateKey, {}));
        if (withCertificate) {
            ASSERT_TRUE(zd::crypto::setKeyCertificate(kVendorProvider, container, zd::crypto::AT_SIGNATURE,
                                                      pki().trader.certificate));
        }
    }

    // The listed container of that short name (null when it is not listed).
    static std::shared_ptr<TContainerInfo> named(const TContainerList &list, const QString &name)
    {
        for (const auto &c : list) {
            if (c->ContainerName == name)
                return c;
        }
        return nullptr;
    }

    // The signing service is not running: its port refuses.
    zdtest::RefusedPort m_noService;
};

// With $ZD_SCREENSHOT_DIR set, saves a picture of the window (or of the whole screen, for a list
// that is dropped down) under that name there.
inline void screenshot(QWidget *w, const QString &name, bool wholeScreen = false)
{
    const QByteArray dir = qgetenv("ZD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    pump(200);
    const QPixmap shot = wholeScreen ? QGuiApplication::primaryScreen()->grabWindow(0) : w->grab();
    EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(name)));
}

// The PEM of a DER certificate (for checking signatures with OpenSSL).
inline QByteArray pemOf(const QByteArray &der)
{
    const QByteArray base64 = der.toBase64();
    QByteArray pem = "-----BEGIN CERTIFICATE-----\n";
    for (qsizetype i = 0; i < base64.size(); i += 64)
        pem += base64.mid(i, 64) + '\n';
    return pem + "-----END CERTIFICATE-----\n";
}

} // namespace zdtest
