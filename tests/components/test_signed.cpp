// The signing dialog component with the real signing component over the test authority's
// containers: its two dialogs, the time spent in them, silent signing and its failures.
#include "components/login/ChooseSignerForm.h"
#include "components/login/EnterPasswordForm.h"
#include "components/login/SEDCore.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DayCount.h"
#include "platform/sys/Exception.h"
#include "tests/components/SigningFixture.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zdtest;

namespace {

// Drives the signing component with a real signer and a fake clock, then verifies the signatures
// it returns. In interactive tests a ModalWatcher callback plays the user: it receives the dialogs
// opened during SignBuffer, checks and fills them, and clicks a button. Silent tests set the
// container name and password beforehand and expect no dialog. The signing time read back from a
// signature shows whether time spent in dialogs was added to the time passed in.
const QByteArray kData = zd::toWindows1251(QStringLiteral("Заявка №7: пшеница, 120 т"));
// Serves both as the clock's start and as the time passed for signing, so a difference in the
// signature comes from time counted during the call.
const QDateTime kTime(QDate(2024, 3, 5), QTime(10, 0, 0), Qt::UTC);

// Turns the outcome of a call into text that EXPECT_EQ can compare. Abort has its own marker,
// tried ahead of the general handler, so a cancelled dialog is told apart from a failure with a
// message. Other exception types pass through to the test.
QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const zd::Abort &) {
        return QStringLiteral("<abort>");
    } catch (const zd::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

class SignED : public SigningTest
{
protected:
    void SetUp() override
    {
        SigningTest::SetUp();
        signer = component();
        // The name becomes the prefix of the component's own error text, as the missing signer
        // check expects.
        sed.Name = QStringLiteral("SignED");
        sed.SimpleSignVerify = signer.get();
    }

    // Verifies the signature over kData and returns the signing time it carries. EXPECT is used
    // because gtest's fatal assertions cannot appear in a function that returns a value; after a
    // failed check the time may be invalid.
    QDateTime signedAt(const QByteArray &certificate, const QByteArray &signature)
    {
        QDateTime at;
        EXPECT_TRUE(verifyDetachedSignature(pemOf(certificate), signature, kData, &at));
        return at;
    }

    zd::FakeClock clock{kTime};
    // Owns the signer, while sed holds a bare pointer to it. Members are destroyed in reverse
    // order, so being declared before sed keeps the signer alive for as long as sed exists.
    std::unique_ptr<TSimpleSignVerify> signer;
    TSignED sed;
};

TEST_F(SignED, TheUserChoosesTheCertificateAndTypesThePassword)
{
    // Runs while SignBuffer is waiting on the dialog, so each path has to end by clicking a button
    // or the call would not return.
    ModalWatcher watcher([&](QWidget *w) {
        if (auto *choose = dynamic_cast<TChooseSignerForm *>(w)) {
            EXPECT_EQ(choose->windowTitle(), QStringLiteral("Выберите сертификат для подписи:"));
            EXPECT_EQ(choose->size(), QSize(428, 119));
            QComboBox *list = zdtest::named<QComboBox>(choose, "edtCertName");
            EXPECT_EQ(list->count(), 6); // the containers with a certificate
            // Nothing is chosen at first; the button becomes usable only after a line is selected.
            EXPECT_FALSE(zdtest::named<QPushButton>(choose, "btnChoose")->isEnabled());
            // Lines follow the container list; several certificates of one holder read alike.
            TContainerList listed;
            signer->GetContainerList(listed, coListWithCert);
            int pin = -1;
            // The count check above only records a failure, so both lengths bound the loop to keep
            // it from reading past the shorter list.
            for (int i = 0; i < list->count() && i < int(listed.size()); ++i) {
                EXPECT_EQ(list->itemText(i), listed[size_t(i)]->CertData().CertName); // certificate names
                // Matched by container name, since the visible certificate text may be the same
                // for several lines.
                if (listed[size_t(i)]->ContainerName == QLatin1String("trader-pin"))
                    pin = i;
            }
            if (pin < 0) {
                ADD_FAILURE() << "the PIN container's certificate is not offered";
                // Closes the dialog so that the test fails instead of hanging.
                zdtest::named<QPushButton>(choose, "btnCancel")->click();
                return;
            }
            list->setCurrentIndex(pin);
            EXPECT_TRUE(zdtest::named<QPushButton>(choose, "btnChoose")->isEnabled());
            EXPECT_EQ(list->toolTip(), list->itemText(pin));
            screenshot(choose, QStringLiteral("signed-choose.png"));
            // Moved forward before the click, while the dialog is still open, so that the time
            // counts as spent in it.
            clock.advanceMs(3000);
            zdtest::named<QPushButton>(choose, "btnChoose")->click();
        } else if (auto *password = dynamic_cast<TEnterPasswordForm *>(w)) {
            EXPECT_EQ(password->windowTitle(),
                      QStringLiteral("Введите пароль для доступа к контейнеру \"trader-pin\""));
            EXPECT_EQ(zdtest::named<QLineEdit>(password, "edtPassword")->echoMode(), QLineEdit::Password);
            zdtest::named<QLineEdit>(password, "edtPassword")->setText(DemoPki::kPin);
            screenshot(password, QStringLiteral("signed-password.png"));
            clock.advanceMs(2500);
            zdtest::named<QPushButton>(password, "btnOk")->click();
        }
    });
    QByteArray signature;
    TCertInfo certificate;
    ASSERT_TRUE(sed.SignBuffer(kData, signature, zd::dayCountFromDateTime(kTime), &certificate));
    EXPECT_EQ(watcher.seen,
              (QStringList{QStringLiteral("ChooseSignerForm"), QStringLiteral("EnterPasswordForm")}));
    EXPECT_EQ(sed.ContainerNameAsContId(), QStringLiteral("trader-pin"));
    EXPECT_TRUE(sed.Password.isEmpty()); // the typed password served this signature only
    EXPECT_EQ(certificate.CertRawData(), pki().traderPin.certificate);
    // Five whole seconds in the dialogs.
    EXPECT_EQ(signedAt(pki().traderPin.certificate, signature), kTime.addSecs(5));
}

// The first round cancels the chooser. The second confirms the chooser and cancels the password
// dialog, so both ways out must raise Abort and leave the signature empty.
TEST_F(SignED, CancellingADialogAbortsSilently)
{
    for (const char *dialog : {"ChooseSignerForm", "EnterPasswordForm"}) {
        SCOPED_TRACE(dialog);
        ModalWatcher watcher([&](QWidget *w) {
            if (auto *choose = dynamic_cast<TChooseSignerForm *>(w)) {
                // A line must be selected even here, because the choose button is disabled until
                // then.
                zdtest::named<QComboBox>(choose, "edtCertName")->setCurrentIndex(0);
                (w->objectName() == QLatin1String(dialog) ? zdtest::named<QPushButton>(choose, "btnCancel")
                                                          : zdtest::named<QPushButton>(choose, "btnChoose"))
                    ->click();
            } else if (auto *password = dynamic_cast<TEnterPasswordForm *>(w)) {
                zdtest::named<QPushButton>(password, "btnCancel")->click();
            }
        });
        QByteArray signature;
        EXPECT_EQ(failureOf([&] { sed.SignBuffer(kData, signature, 0, nullptr); }),
                  QStringLiteral("<abort>"));
        EXPECT_TRUE(signature.isEmpty());
    }
}

TEST_F(SignED, OneCertificateIsTakenWithoutChoosing)
{
    // Replaces the provider list, leaving one provider with one certificate. The order below
    // matters: the container must exist before the key goes in, and the certificate is attached to
    // that key.
    ASSERT_TRUE(zd::crypto::writeProviders({{QStringLiteral("Only CSP"), 90}}));
    ASSERT_TRUE(zd::crypto::createKeyContainer(QStringLiteral("Only CSP"), QStringLiteral("single")));
    ASSERT_TRUE(zd::crypto::importKey(QStringLiteral("Only CSP"), QStringLiteral("single"),
                                      zd::crypto::AT_SIGNATURE, pki().trader.privateKey, {}));
    ASSERT_TRUE(zd::crypto::setKeyCertificate(QStringLiteral("Only CSP"), QStringLiteral("single"),
                                              zd::crypto::AT_SIGNATURE, pki().trader.certificate));
    ModalWatcher watcher([](QWidget *w) {
        if (auto *password = dynamic_cast<TEnterPasswordForm *>(w))
            zdtest::named<QPushButton>(password, "btnOk")->click(); // the container has no PIN
    });
    QByteArray signature;
    ASSERT_TRUE(sed.SignBuffer(kData, signature, 0, nullptr));
    // The watcher ignores a chooser, so this list is what proves that none was opened.
    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("EnterPasswordForm")});
    EXPECT_EQ(sed.ContainerNameAsContId(), QStringLiteral("single"));
    EXPECT_EQ(opensslVerify(signature, kData), 0);

    // Switches to a provider that offers no certificate, so the next call must fail with the
    // message instead of reusing the container signed with before.
    ASSERT_TRUE(zd::crypto::writeProviders({{DemoPki::kSystemProvider, DemoPki::kSystemProviderType}}));
    EXPECT_EQ(
        failureOf([&] { sed.SignBuffer(kData, signature, 0, nullptr); }),
        QStringLiteral("Нет ни одного подходящего сертификата.\r\nЕсли у вас есть носитель ключевой "
                       "информации, вставьте его в USB-порт компьютера.\r\nЕсли носителя нет, убедитесь, что "
                       "CryptoService запущен и повторите операцию"));
}

TEST_F(SignED, SilentSigningFindsTheNamedContainer)
{
    sed.SilentMode = true;
    // No dialog is expected, but closing one that does appear keeps the test from blocking; the
    // check on seen then reports it.
    ModalWatcher watcher([](QWidget *w) { w->close(); });
    struct Case
    {
        QString name;
        QString password;
        QByteArray certificate; // empty: the signing fails
        QString failure;
    };
    // A name made only of blanks counts as not set and gives its own message, unlike an unknown
    // name, which fails with the provider's error text.
    const Case cases[] = {
        {QStringLiteral("trader"), {}, pki().trader.certificate, {}},
        {QStringLiteral("trader-pin"), DemoPki::kPin, pki().traderPin.certificate, {}},
        {QStringLiteral("  "), {}, {}, QStringLiteral("Не задано имя контейнера.")},
        // Not listed: looked up as the container of that name with the provider type held.
        {QStringLiteral("nothing"), {}, {}, CryptErrorText(0x80090017)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        sed.SetContainerNameAsContId(k.name);
        sed.Password = k.password;
        QByteArray signature;
        if (!k.failure.isEmpty()) {
            EXPECT_EQ(failureOf([&] {
                          sed.SignBuffer(kData, signature, zd::dayCountFromDateTime(kTime), nullptr);
                      }),
                      k.failure);
            continue;
        }
        ASSERT_TRUE(sed.SignBuffer(kData, signature, zd::dayCountFromDateTime(kTime), nullptr));
        EXPECT_EQ(signedAt(k.certificate, signature), kTime); // nothing counted without dialogs
    }
    EXPECT_TRUE(watcher.seen.isEmpty());

    // The signing time 0 stays 0: the current local time is signed.
    clock.setLocalOffsetSeconds(7200);
    // Password is already empty, left so by the last case in the table, which suits this container
    // without a PIN.
    sed.SetContainerNameAsContId(QStringLiteral("trader"));
    QByteArray signature;
    ASSERT_TRUE(sed.SignBuffer(kData, signature, 0, nullptr));
    // The clock still stands at 10:00:00 UTC, so the 7200 second offset gives a signed time of
    // 12:00:00.
    EXPECT_EQ(signedAt(pki().trader.certificate, signature), kTime.addSecs(7200));
}

TEST_F(SignED, FilesAndAMissingSigningComponent)
{
    sed.SilentMode = true;
    sed.SetContainerNameAsContId(QStringLiteral("trader"));
    const QString file = scratch(QStringLiteral("demand.txt"));
    ASSERT_TRUE(writeBytes(file, kData));
    QByteArray signature;
    // The signature covers the file's bytes, so it verifies against the same kData that was
    // written.
    ASSERT_TRUE(sed.SignFile(file, signature, 0, nullptr));
    EXPECT_EQ(opensslVerify(signature, kData), 0);
    const QString missing = scratch(QStringLiteral("missing.txt"));
    // A file that does not exist is reported with the same words as one held by another process.
    EXPECT_EQ(failureOf([&] { sed.SignFile(missing, signature, 0, nullptr); }),
              QStringLiteral("Выполнение операции невозможно, т.к. файл ") + missing +
                  QStringLiteral(" используется другим процессом."));

    // Clearing the pointer does not destroy the signer, which the fixture still owns.
    sed.SimpleSignVerify = nullptr;
    EXPECT_EQ(failureOf([&] { sed.SignBuffer(kData, signature, 0, nullptr); }),
              QStringLiteral("SignED: Не заданно свойство SimpleSignVerify "));
    EXPECT_EQ(TSignED::About(), TSimpleSignVerify::About());
}

} // namespace
