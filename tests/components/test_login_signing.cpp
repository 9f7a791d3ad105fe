// The three logins end to end with the real signing component: a container of the test authority,
// a certificate of the signing service and the ID card, against the login simulator, which
// checks each signature with OpenSSL. With $ZD_SCREENSHOT_DIR set, the dialog is photographed in
// each mode.
#include "components/login/CertificateListThread.h"
#include "components/login/ClientLogin.h"
#include "components/login/ClientLoginFm.h"
#include "components/login/EnterPinForm.h"
#include "components/login/LoginClasses.h"
#include "platform/sys/DayCount.h"
#include "platform/thread/Worker.h"
#include "platform/ui/MessageBox.h"
#include "sim/CryptoServiceSim.h"
#include "sim/IdCardSim.h"
#include "sim/LoginSim.h"
#include "tests/components/SigningFixture.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <chrono>
#include <mutex>

using namespace zdtest;

namespace {

const QString kApp = QStringLiteral("{2F1A6C3E-7B4D-4E59-9A10-5C3D8E7F6A21}");
const double kServerTime = 45658.75; // 2025-01-01 18:00

// Where the login's components looked for the local services, before the test pointed them at the
// simulators.
struct Seen
{
    std::mutex mutex;
    QStringList places;
};

// The real signing component, pointed at the simulators' ports after noting what it was set to.
class RedirectedSigner : public TSimpleSignVerify
{
public:
    RedirectedSigner(std::shared_ptr<Seen> seen, quint16 cryptoPort, QString cardUrl)
        : m_seen(std::move(seen)), m_port(cryptoPort), m_cardUrl(std::move(cardUrl))
    {}

    void GetContainerList(TContainerList &list, TSignContainerList filter) override
    {
        redirect();
        TSimpleSignVerify::GetContainerList(list, filter);
    }
    void SignByCont(const TContainerInfo &c, const QString &p, const QByteArray &t, QByteArray &s,
                    TCertInfo *i, double time) override
    {
        redirect();
        TSimpleSignVerify::SignByCont(c, p, t, s, i, time);
    }
    void SignByIDCard(const QByteArray &t, QString &s, std::int32_t &type, double time) override
    {
        redirect();
        TSimpleSignVerify::SignByIDCard(t, s, type, time);
    }

private:
    void redirect()
    {
        {
            std::lock_guard lock(m_seen->mutex);
            m_seen->places
                << QStringLiteral("%1:%2 %3").arg(CryptoServer).arg(CryptoPort).arg(IdCardReaderURL);
        }
        CryptoPort = m_port;
        IdCardReaderURL = m_cardUrl;
    }
    std::shared_ptr<Seen> m_seen;
    quint16 m_port;
    QString m_cardUrl;
};

class LoginSigning : public SigningTest
{
protected:
    void SetUp() override
    {
        SigningTest::SetUp();
        ASSERT_TRUE(sim::CryptoServiceSim::addCertificate(serviceFolder.path(), QStringLiteral("demo"),
                                                          sim::CryptoServiceSim::demoCertificate(),
                                                          sim::CryptoServiceSim::kDemoPassword));
        service = std::make_unique<sim::CryptoServiceSim>(serviceFolder.path());
        ASSERT_TRUE(service->start());
        ASSERT_TRUE(card.start());
        ASSERT_TRUE(login.start());
        login.setClock([] { return kServerTime; });
        SetSimpleSignVerifyFactory([seen = seen, port = service->port(), url = card.url()] {
            return std::make_unique<RedirectedSigner>(seen, port, url);
        });
        comp.Caption = QStringLiteral("Zernodesk - Демо");
        comp.SoftwareID = kApp;
        comp.LoginURL = login.baseUrl();
    }
    void TearDown() override
    {
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(20)));
        LoginCryptoTimeOuts() = {};
        zd::crypto::setPinPrompt({});
        SetSimpleSignVerifyFactory({});
        SigningTest::TearDown();
    }

    // The signature text the login service received, and the key it had issued.
    std::pair<QString, QByteArray> sent() const
    {
        const auto calls = login.requests(QStringLiteral("LoginByElectronicSignature"));
        TAuthorisationDataEDS d;
        if (!calls.empty())
            TAuthorisationDataEDS::soapBinding().fromValue(
                calls.back().param(QStringLiteral("AuthorisationData")), d);
        return {d.TempKeySignature, zd::toWindows1251(d.TempKey)};
    }

    // Runs the dialog; `step` acts on it once its certificate list is filled (or, without
    // `waitForList`, as soon as it has chosen its first way in).
    bool runDialog(const std::function<void(TfmClientLogin *)> &step, bool waitForList = true)
    {
        bool ran = false;
        // Queued before the dialog's own first activation, so that the wait below runs that
        // activation rather than interrupting it.
        QTimer::singleShot(0, qApp, [&] {
            auto *f = dynamic_cast<TfmClientLogin *>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(waitUntil([&] {
                return f->LoginMode() != lmUndefined && !(waitForList && f->IsCertificateListInProcess());
            }));
            ran = true;
            step(f);
        });
        const bool ok = comp.Execute();
        EXPECT_TRUE(ran);
        return ok;
    }

    static int indexOf(QComboBox *list, const QString &start)
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemText(i).startsWith(start))
                return i;
        }
        return -1;
    }

    // Drops the list down and picks the line, as the trader does.
    static void clickLine(TfmClientLogin *f, int index)
    {
        QComboBox *list = zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID");
        ASSERT_GE(index, 0);
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView *view = list->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        // The keys of the dropped-down list: a click right after it opens is taken for the end of
        // the click that opened it.
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
        ASSERT_EQ(list->currentIndex(), index);
    }

    static void choose(TfmClientLogin *f, int index)
    {
        ASSERT_GE(index, 0);
        zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->setCurrentIndex(index);
        Q_EMIT zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->activated(index);
    }

    QTemporaryDir serviceFolder;
    std::unique_ptr<sim::CryptoServiceSim> service;
    sim::IdCardSim card;
    sim::LoginSim login;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    TClientLogin comp;
    ui::RecordingMessageBoxes boxes;
};

TEST_F(LoginSigning, AContainerOfTheProvidersSignsTheTemporaryKey)
{
    ASSERT_TRUE(runDialog([&](TfmClientLogin *f) {
        QComboBox *list = zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID");
        // The six containers with a certificate by their names, then the service's certificate.
        ASSERT_EQ(list->count(), 7);
        EXPECT_EQ(list->itemText(0), QStringLiteral("trader"));
        EXPECT_TRUE(
            list->itemText(6).startsWith(QStringLiteral("Демо Трейдер (ООО «Демо-Агро») на период с ")));
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_TRUE(list->isEnabled());
        screenshot(f, QStringLiteral("login-signature.png"));
        list->showPopup();
        screenshot(f, QStringLiteral("login-signature-list.png"), true);
        list->hidePopup();
        choose(f, 0);
        EXPECT_TRUE(zdtest::named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden());
        ASSERT_TRUE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
        zdtest::named<QPushButton>(f, "ButtonLogin")->click();
    }));
    EXPECT_EQ(comp.TraderID, 101);
    EXPECT_FALSE(comp.SessionKey.isEmpty());
    const auto [text, key] = sent();
    ASSERT_TRUE(text.startsWith(QStringLiteral("80!!!"))) << text.toStdString();
    QDateTime signedAt;
    EXPECT_TRUE(verifyDetachedSignature(pemOf(pki().trader.certificate),
                                        QByteArray::fromBase64(text.mid(5).toLatin1()), key, &signedAt));
    EXPECT_EQ(signedAt, zd::dateTimeOfDayCount(kServerTime));
}

TEST_F(LoginSigning, TheSigningServicesCertificateWantsItsPassword)
{
    ASSERT_TRUE(runDialog([&](TfmClientLogin *f) {
        choose(f, zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->count() - 1);
        EXPECT_FALSE(zdtest::named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden());
        EXPECT_FALSE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
        // A wrong password: the service's refusal, shown as it is; the field is emptied.
        zdtest::named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral("wrong"));
        screenshot(f, QStringLiteral("login-signature-service.png"));
        zdtest::named<QPushButton>(f, "ButtonLogin")->click();
        ASSERT_TRUE(waitUntil([&] { return !boxes.shown.empty(); }, 30000));
        EXPECT_EQ(boxes.lastText(), sim::CryptoServiceSim::kWrongPassword);
        EXPECT_TRUE(zdtest::named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->text().isEmpty());
        zdtest::named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral(" demo "));
        zdtest::named<QPushButton>(f, "ButtonLogin")->click();
    }));
    EXPECT_EQ(comp.TraderID, 101);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(login.requests(QStringLiteral("LoginByElectronicSignature")).size() == 1);
    const auto [text, key] = sent();
    ASSERT_TRUE(text.startsWith(QStringLiteral("99999!!!"))) << text.toStdString();
    // The service's Base64 text of its signature, in Base64 once more.
    const QByteArray cms = QByteArray::fromBase64(QByteArray::fromBase64(text.mid(8).toLatin1()));
    EXPECT_TRUE(sim::verifyDetachedCms(cms, key));
    const auto requests = service->requests();
    EXPECT_EQ(requests.back().fields.value(QStringLiteral("Password")), QStringLiteral("demo"));
}

TEST_F(LoginSigning, ASilentSigningServiceLeavesTheDialogUsable)
{
    // The service takes every connection and never answers.
    sim::CryptoReply silent;
    silent.silent = true;
    service->script(silent, -1);
    // Longer than the test needs; the service's end lets the readers go at the end.
    LoginCryptoTimeOuts() = {1, 60};
    const QString waiting = QStringLiteral("Подождите, мы выбираем подходящие сертификаты...");

    // While the list is read, the other ways in work: the ID card can be chosen, and the trader
    // logs in by password.
    ASSERT_TRUE(runDialog(
        [&](TfmClientLogin *f) {
            QComboBox *list = zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID");
            EXPECT_EQ(list->currentText(), waiting);
            EXPECT_FALSE(list->isEnabled());
            EXPECT_FALSE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
            screenshot(f, QStringLiteral("login-waiting.png"));
            QTest::mouseClick(zdtest::named<QRadioButton>(f, "RadioButtonLoginByIDCard"), Qt::LeftButton);
            EXPECT_EQ(f->LoginMode(), lmIDCard);
            EXPECT_TRUE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
            QTest::mouseClick(zdtest::named<QRadioButton>(f, "RadioButtonLoginByPassword"), Qt::LeftButton);
            EXPECT_EQ(f->LoginMode(), lmPassword);
            QTest::keyClicks(zdtest::named<QLineEdit>(f, "EditLoginByPasswordUserName"),
                             QStringLiteral("demo"));
            QTest::keyClicks(zdtest::named<QLineEdit>(f, "EditLoginByPasswordUserPassword"),
                             QStringLiteral("demo"));
            // Still reading: the dialog did not wait for the service to get here.
            EXPECT_TRUE(f->IsCertificateListInProcess());
            EXPECT_EQ(list->currentText(), waiting);
            ASSERT_TRUE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
            QTest::mouseClick(zdtest::named<QPushButton>(f, "ButtonLogin"), Qt::LeftButton);
        },
        false));
    EXPECT_EQ(comp.TraderID, 101);
    EXPECT_EQ(login.requests(QStringLiteral("LoginByPassword")).size(), 1u);

    // "Отмена" closes the dialog at once, however long the service would keep it.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(runDialog(
        [&](TfmClientLogin *f) {
            EXPECT_TRUE(f->IsCertificateListInProcess());
            QTest::mouseClick(zdtest::named<QPushButton>(f, "ButtonCancel"), Qt::LeftButton);
        },
        false));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // Each dialog asked the service for its list (the abandoned reader still does).
    EXPECT_TRUE(waitUntil([&] { return service->requests().size() == 2; }));
    service->stop();
}

TEST_F(LoginSigning, WithoutAnAnswerOfTheSigningServiceTheListShowsTheOtherContainers)
{
    LoginCryptoTimeOuts() = {1, 1};
    sim::CryptoReply silent;
    silent.silent = true;
    sim::CryptoReply wrongType;
    wrongType.typeByte = 'z';
    const struct
    {
        const char *what;
        sim::CryptoReply reply;
    } cases[] = {
        {"silent", silent},
        {"garbage for a document", sim::CryptoReply::withDocument(QByteArray("\x01\xfe<<garbage>>", 13))},
        {"a packet of another kind", wrongType},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        service->clearLog();
        service->script(c.reply);
        EXPECT_FALSE(runDialog([&](TfmClientLogin *f) {
            QComboBox *list = zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID");
            // The six containers of the provider with a certificate; nothing of the service.
            EXPECT_EQ(list->count(), 6);
            EXPECT_EQ(indexOf(list, QStringLiteral("Демо Трейдер")), -1);
            EXPECT_TRUE(list->isEnabled());
            QTest::mouseClick(zdtest::named<QPushButton>(f, "ButtonCancel"), Qt::LeftButton);
        }));
        EXPECT_EQ(service->requests().size(), 1u);
    }
}

TEST_F(LoginSigning, AContainerWithAPinAsksForIt)
{
    InstallPinPrompt();
    const struct
    {
        const char *what;
        QString typed; // null: "Отмена"
        QString failure;
    } attempts[] = {
        {"a wrong PIN", QStringLiteral("4321"),
         QStringLiteral("Смарт-карта недоступна - указан неверный PIN-код.")},
        {"cancelled", QString(), QStringLiteral("PIN-код не был предъявлен смарт-карте.")},
        {"the right PIN", QStringLiteral("1234"), QString()},
    };
    int prompts = 0;
    ASSERT_TRUE(runDialog([&](TfmClientLogin *f) {
        clickLine(f, indexOf(zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID"),
                             QStringLiteral("trader-pin")));
        // The dialog itself asks for no PIN: the container's provider does.
        EXPECT_TRUE(zdtest::named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden());
        for (const auto &a : attempts) {
            SCOPED_TRACE(a.what);
            whenModal<TEnterPinForm>([&](TEnterPinForm *pin) {
                ++prompts;
                EXPECT_EQ(pin->windowTitle(), QStringLiteral("Введите PIN-код"));
                EXPECT_EQ(zdtest::named<QLabel>(pin, "lblPin")->text(),
                          QStringLiteral("PIN-код для доступа к контейнеру \"trader-pin\":"));
                EXPECT_EQ(zdtest::named<QLineEdit>(pin, "edtPin")->echoMode(), QLineEdit::Password);
                if (a.typed.isNull()) {
                    QTest::mouseClick(zdtest::named<QPushButton>(pin, "btnCancel"), Qt::LeftButton);
                    return;
                }
                QTest::keyClicks(zdtest::named<QLineEdit>(pin, "edtPin"), a.typed);
                if (prompts == 1) {
                    screenshot(pin, QStringLiteral("login-pin.png"));
                    screenshot(pin, QStringLiteral("login-pin-over-dialog.png"), true);
                }
                QTest::keyClick(zdtest::named<QLineEdit>(pin, "edtPin"), Qt::Key_Return);
            });
            boxes.shown.clear();
            ASSERT_TRUE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
            QTest::mouseClick(zdtest::named<QPushButton>(f, "ButtonLogin"), Qt::LeftButton);
            if (a.failure.isEmpty())
                return; // the dialog closes with the login
            ASSERT_TRUE(waitUntil([&] { return !boxes.shown.empty(); }, 30000));
            EXPECT_EQ(boxes.lastText(), a.failure);
        }
    }));
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(comp.TraderID, 101);
    const auto [text, key] = sent();
    ASSERT_TRUE(text.startsWith(QStringLiteral("80!!!"))) << text.toStdString();
    EXPECT_TRUE(verifyDetachedSignature(pemOf(pki().traderPin.certificate),
                                        QByteArray::fromBase64(text.mid(5).toLatin1()), key, nullptr));
}

TEST_F(LoginSigning, AnAttemptGivenUpAsksForNoPin)
{
    // The dialog is closed while the login service is still handing out its key; the attempt
    // goes on to its signature, where the container would ask for its PIN.
    InstallPinPrompt();
    login.script(QStringLiteral("GetTempKey"), sim::Outcome::delay(300));
    ModalWatcher watcher([](QWidget *w) {
        if (auto *pin = dynamic_cast<TEnterPinForm *>(w))
            pin->reject();
    });
    EXPECT_FALSE(runDialog([&](TfmClientLogin *f) {
        clickLine(f, indexOf(zdtest::named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID"),
                             QStringLiteral("trader-pin")));
        QTest::mouseClick(zdtest::named<QPushButton>(f, "ButtonLogin"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !login.requests(QStringLiteral("GetTempKey")).empty(); }));
        QTest::mouseClick(zdtest::named<QPushButton>(f, "ButtonCancel"), Qt::LeftButton);
    }));
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
    EXPECT_EQ(login.requests(QStringLiteral("GetServerDateTime")).size(), 1u); // it did go on
    EXPECT_FALSE(watcher.seen.contains(QStringLiteral("EnterPinForm")));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LoginSigning, TheIdCardSignsTheTemporaryKey)
{
    ASSERT_TRUE(runDialog([&](TfmClientLogin *f) {
        zdtest::named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
        screenshot(f, QStringLiteral("login-idcard.png"));
        ASSERT_TRUE(zdtest::named<QPushButton>(f, "ButtonLogin")->isEnabled());
        zdtest::named<QPushButton>(f, "ButtonLogin")->click();
    }));
    EXPECT_EQ(comp.TraderID, 101);
    const auto [text, key] = sent();
    ASSERT_TRUE(text.startsWith(QStringLiteral("424!!!"))) << text.toStdString();
    EXPECT_TRUE(verifyDetachedSignature(card.certificatePem(), QByteArray::fromBase64(text.mid(6).toLatin1()),
                                        key, nullptr));
    // The card's service was looked for where the ID-card login's form puts it.
    std::lock_guard lock(seen->mutex);
    EXPECT_EQ(seen->places.back(), QStringLiteral("127.0.0.1:49018 http://127.0.0.1:8084/sign_kta_cms"));
}

TEST_F(LoginSigning, ASignatureThatDoesNotVerifyIsRefusedAndThePasswordLoginStillWorks)
{
    // The card signs with a key whose signature the service cannot match to the data: the login
    // service refuses it; then the trader logs in by password.
    card.script(sim::IdCardSim::Outcome::raw(200, R"({"error":36864,"sig":"MAA="})"));
    ASSERT_TRUE(runDialog([&](TfmClientLogin *f) {
        zdtest::named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
        zdtest::named<QPushButton>(f, "ButtonLogin")->click();
        ASSERT_TRUE(waitUntil([&] { return !boxes.shown.empty(); }, 30000));
        EXPECT_EQ(boxes.lastText(), sim::LoginSim::kBadSignature);
        zdtest::named<QRadioButton>(f, "RadioButtonLoginByPassword")->click();
        zdtest::named<QLineEdit>(f, "EditLoginByPasswordUserName")->setText(QStringLiteral("demo"));
        zdtest::named<QLineEdit>(f, "EditLoginByPasswordUserPassword")->setText(QStringLiteral("demo"));
        screenshot(f, QStringLiteral("login-password.png"));
        zdtest::named<QPushButton>(f, "ButtonLogin")->click();
    }));
    EXPECT_EQ(comp.TraderID, 101);
}

} // namespace
