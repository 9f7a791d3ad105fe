// The login component, its dialog and its three workers against the login simulator; the
// signing step through a fake signing component.
#include "components/login/CertificateListThread.h"
#include "components/login/ClientLogin.h"
#include "components/login/ClientLoginFm.h"
#include "components/login/ClientLoginThreadIDCard.h"
#include "components/login/SignerIntf.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exception.h"
#include "platform/thread/Worker.h"
#include "platform/ui/MessageBox.h"
#include "sim/LoginSim.h"
#include "sim/SimCrypto.h"
#include "tests/components/SigningTestSupport.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using zdtest::named;

// Set as comp.SoftwareID. The tests expect it back unchanged in the data of both the password
// login and the signature login.
const QString kApp = QStringLiteral("{2F1A6C3E-7B4D-4E59-9A10-5C3D8E7F6A21}");
// Expected both as the title of the dialog and as the caption of its message boxes.
const QString kCaption = QStringLiteral("Zernodesk 1.0.0.0 - Основной сервер");

// What the fake signing component lists, does and saw. Shared with the workers' threads.
struct SignerScript
{
    // Guards the fields that signing calls touch on a worker's thread. Tests fill the script
    // before Execute starts the workers, and take the lock once a worker may be running.
    std::mutex m;
    std::condition_variable cv;
    TContainerList containers;
    QString listFailure;  // GetContainerList throws this when set
    QString signFailure;  // the signing calls throw this when set
    bool gateOpen = true; // the signing calls wait for it
    // Polled by tests to learn that an attempt has got as far as signing. It goes back to false
    // when the call passes the gate, so it can be seen reliably only while the gate is closed.
    bool signing = false; // a signing call waits at the gate
    // Signs as the real media do: a detached CMS signature of the data (the signing service and the
    // card hand it back as Base64 text), which the login simulator checks.
    std::shared_ptr<sim::SimKey> key =
        sim::SimKey::generate({{{QStringLiteral("2.5.4.3"), QStringLiteral("Тест")}}, {}, {}, {}});
    // With this set the signature itself is well formed but covers the data plus one "!", so it
    // does not match the temporary key sent beside it.
    bool tamper = false; // sign other data than given
    // seen
    int signCalls = 0;
    QString container, password, idCardURL;
    // One entry for each list request and each signing, added before any scripted failure is
    // thrown, so failed calls count too.
    std::vector<std::pair<std::int32_t, std::int32_t>> timeOuts; // send, receive: of each list and signing
    QByteArray signedText;
    double signingTime = 0;

    // Lets waiting and future signing calls through; nothing here closes the gate again. Calling
    // it when the gate is already open does no harm, which TearDown relies on.
    void open()
    {
        std::lock_guard lock(m);
        gateOpen = true;
        cv.notify_all();
    }
};

// Keeps no state of its own beyond the shared script. The factory makes a new instance per
// request, so what a call saw has to outlive the instance, and the shared pointer keeps the script
// alive for a worker that is still signing.
class FakeSigner : public ISimpleSignVerify
{
public:
    explicit FakeSigner(std::shared_ptr<SignerScript> s) : m_s(std::move(s)) {}

    // Answers from the script. A scripted failure is thrown before the caller's list is cleared,
    // so that list keeps its content in that case.
    void GetContainerList(TContainerList &list, TSignContainerList signCont) override
    {
        EXPECT_EQ(signCont, coListWithCert);
        std::lock_guard lock(m_s->m);
        m_s->timeOuts.emplace_back(CryptoSendTimeOut, CryptoReciveTimeOut);
        if (!m_s->listFailure.isEmpty())
            throw zd::Exception(m_s->listFailure);
        list.clear();
        for (const auto &c : m_s->containers)
            list.push_back(std::make_shared<TContainerInfo>(*c)); // the list owns fresh entries
    }
    void GetContainerInfo(const QString &, TContainerInfo &, std::uint32_t) override
    {
        ADD_FAILURE() << "the login looks up no container";
    }
    // Waits at the gate, records the call, then signs. The result is raw CMS bytes for an ordinary
    // provider and Base64 text for the signing service, so the login has to cope with both forms.
    void SignByCont(const TContainerInfo &c, const QString &password, const QByteArray &text,
                    QByteArray &signature, TCertInfo *certificate, double time) override
    {
        EXPECT_NE(certificate, nullptr); // asked for, though never read
        // Comes before the lock because wait() takes the same mutex, which is not recursive; the
        // other order would deadlock.
        wait();
        std::lock_guard lock(m_s->m);
        // Throws when a failure is scripted, in which case container, password and signature stay
        // as they were.
        record(text, time);
        m_s->container = c.FQCN;
        m_s->password = password;
        signature = sign(text);
        if (c.ProviderType == std::uint32_t(kCryptoServiceProviderType))
            signature = signature.toBase64();
    }
    // The card's counterpart of SignByCont: no container and no password, the signature comes back
    // as Base64 text, and the provider type is reported to the caller instead of being chosen by
    // it.
    void SignByIDCard(const QByteArray &text, QString &encoded, std::int32_t &providerType,
                      double time) override
    {
        wait();
        std::lock_guard lock(m_s->m);
        record(text, time);
        encoded = QString::fromLatin1(sign(text).toBase64());
        providerType = kIdCardProviderType;
    }

private:
    // The caller must hold the script's lock, since tamper and the key are read here. With tamper
    // set, "abc" is signed as "abc!".
    QByteArray sign(const QByteArray &text) const
    {
        return m_s->key->signDetached(m_s->tamper ? text + "!" : text);
    }
    // Must be called without the lock held. While it waits, the condition variable releases the
    // mutex, so a test can read `signing` or call open() in the meantime.
    void wait()
    {
        std::unique_lock lock(m_s->m);
        m_s->signing = true;
        // The result is ignored on purpose of the flow: after ten seconds the call goes on as if
        // the gate were open, so a test that fails before open() does not hang its worker for
        // good.
        m_s->cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_s->gateOpen; });
        m_s->signing = false;
    }
    // Needs the lock held. The failure is thrown last, after the count, time-outs, text and time
    // are stored, so a refused signing can still be inspected.
    void record(const QByteArray &text, double time)
    {
        ++m_s->signCalls;
        m_s->timeOuts.emplace_back(CryptoSendTimeOut, CryptoReciveTimeOut);
        m_s->signedText = text;
        m_s->signingTime = time;
        m_s->idCardURL = IdCardReaderURL;
        if (!m_s->signFailure.isEmpty())
            throw zd::Exception(m_s->signFailure);
    }
    std::shared_ptr<SignerScript> m_s;
};

// Builds a list entry whose full name is a fixed prefix plus the short one: "A" becomes
// \\.\Store\A. IsPasswordSet is true for all entries, so whether the dialog asks for a key
// password in these tests follows from the provider type and not from this flag.
std::shared_ptr<TContainerInfo> container(const QString &name, std::uint32_t providerType)
{
    auto c = std::make_shared<TContainerInfo>();
    c->ContainerName = name;
    c->FQCN = QStringLiteral("\\\\.\\Store\\") + name;
    c->ProviderType = providerType;
    c->IsPasswordSet = true;
    return c;
}

// Runs `f` on the login dialog once it is up, has chosen its first way in and has its list of
// certificates.
void whenModal(std::function<void(TfmClientLogin *)> f)
{
    // Has to be arranged before Execute, which blocks until the dialog closes; `f` then runs
    // inside that call. It is captured by copy because this function has returned by then. Locals
    // that a test's own lambda captures by reference stay valid, since the test is still inside
    // Execute.
    zdtest::whenModal<TfmClientLogin>([f](TfmClientLogin *form) {
        // If the dialog does not get ready in time, the assertion leaves the lambda and `f` does
        // not run. Tests that would pass without it keep a flag or a counter to notice that.
        ASSERT_TRUE(zdtest::waitUntil(
            [&] { return form->LoginMode() != lmUndefined && !form->IsCertificateListInProcess(); }));
        f(form);
    });
}

// Ties the real component to a simulated login service, recorded message boxes and a scripted
// signer. A test arranges its dialog actions with whenModal, calls comp.Execute and then compares
// the component's results with the requests the simulator logged. No signing component is
// installed until installSigner is called.
class ClientLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends the set-up, and the test framework then skips the test body.
        ASSERT_TRUE(login.start());
        comp.Caption = kCaption;
        comp.SoftwareID = kApp;
        // The blanks around the address are deliberate: tests that log in with this value also
        // show that a padded address still reaches the service.
        comp.LoginURL = QStringLiteral("  ") + login.baseUrl() + QStringLiteral(" ");
        // A fixed server time lets tests compare the signing time exactly; the fraction .75 has an
        // exact binary form, so comparing the doubles with EXPECT_EQ is sound.
        login.setClock([] { return 45658.75; });
    }
    void TearDown() override
    {
        // The order matters. The gate opens first, or a worker stopped in wait() could use up the
        // time allowed below; the factory is removed last, when no worker should need it, so the
        // next test starts without a signing component.
        signer->open();
        EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
        SetSimpleSignVerifyFactory({});
    }

    void installSigner()
    {
        // The factory holds its own reference to the script. All instances it makes share that
        // script, so settings changed later by the test reach them as well.
        SetSimpleSignVerifyFactory([s = signer] { return std::make_unique<FakeSigner>(s); });
    }

    // Types into the password panel and presses the login button; waits for the dialog's answer.
    static void passwordLogin(TfmClientLogin *f, const QString &user, const QString &password)
    {
        // The mode comes first: the fields are disabled in the other modes and are emptied when
        // the mode changes to this one. If the password mode is already chosen, the click has no
        // effect, so the helper can be called repeatedly in one dialog.
        named<QRadioButton>(f, "RadioButtonLoginByPassword")->click();
        named<QLineEdit>(f, "EditLoginByPasswordUserName")->setText(user);
        named<QLineEdit>(f, "EditLoginByPasswordUserPassword")->setText(password);
        // A failure here leaves this helper but not the calling lambda, which carries on with its
        // own checks.
        ASSERT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        // The click starts the attempt and returns while it is in process. Callers that need the
        // outcome poll for a message box or a logged request, or let Execute return.
        named<QPushButton>(f, "ButtonLogin")->click();
    }

    // Decodes the i-th logged password login. With fewer requests than that it returns default
    // data, so the caller's comparison fails instead of reading past the end.
    TAuthorisationData sentPassword(size_t i = 0) const
    {
        const auto calls = login.requests(QStringLiteral("LoginByPassword"));
        TAuthorisationData d;
        if (i < calls.size())
            TAuthorisationData::soapBinding().fromValue(calls[i].param(QStringLiteral("AuthorisationData")),
                                                        d);
        return d;
    }

    sim::LoginSim login;
    TClientLogin comp;
    // Collects the boxes the code under test would show, so tests can check text, caption, icon
    // and buttons with nobody there to press OK.
    ui::RecordingMessageBoxes boxes;
    std::shared_ptr<SignerScript> signer = std::make_shared<SignerScript>();
};

// The handler checks the state just after the click and returns without closing the dialog; a
// successful login closes it and makes Execute return true.
TEST_F(ClientLogin, PasswordLoginEndToEnd)
{
    whenModal([](TfmClientLogin *f) {
        EXPECT_EQ(f->windowTitle(), kCaption);
        EXPECT_EQ(f->parentWidget(), nullptr); // no main window yet: a taskbar entry of its own
        passwordLogin(f, QStringLiteral("  demo "), QStringLiteral(" demo  "));
        // Holds right after the click because the attempt runs on a worker, whose result cannot
        // reach the dialog before this handler gives control back.
        EXPECT_TRUE(f->IsLoginInProcess());
        EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        EXPECT_FALSE(named<QFrame>(f, "PanelLoginByPassword")->isEnabled());
    });
    ASSERT_TRUE(comp.Execute());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(comp.SessionKey.isEmpty());
    EXPECT_EQ(comp.TraderID, 101);
    EXPECT_EQ(comp.FirmID, 11);
    EXPECT_EQ(comp.Role, 1);

    const auto calls = login.requests();
    // A password login takes a single request, while a signature login needs three.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, QByteArray("/soap/ILoginSRV"));
    // The blanks typed around both inputs are gone: "  demo " is sent as "demo", and the password
    // travels as a digest of its trimmed text.
    EXPECT_EQ(sentPassword(),
              (TAuthorisationData{QStringLiteral("demo"), QStringLiteral("FE01CE2A7FBAC8FAFAED7C982A04E229"),
                                  kApp, QStringLiteral(ZD_VERSION)}));
}

TEST_F(ClientLogin, CyrillicPasswordTravelsAsTheDigestOfItsWindows1251Bytes)
{
    // The values 202 and 3 differ from those of the demo account, so the results below show that
    // this account was the one matched.
    login.addAccount({QStringLiteral("трейдер"), QStringLiteral("Пароль"), 202, 22, 3});
    whenModal([](TfmClientLogin *f) {
        named<QRadioButton>(f, "RadioButtonLoginByPassword")->click();
        // Sends each letter as a key event that carries its text, since Cyrillic letters have no
        // matching key code here. The line edit inserts the text, as it would with real typing.
        for (const QChar ch : QStringView(u"трейдер"))
            QTest::sendKeyEvent(QTest::Click, named<QLineEdit>(f, "EditLoginByPasswordUserName"),
                                Qt::Key_unknown, QString(ch), Qt::NoModifier);
        for (const QChar ch : QStringView(u"Пароль"))
            QTest::sendKeyEvent(QTest::Click, named<QLineEdit>(f, "EditLoginByPasswordUserPassword"),
                                Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(named<QLineEdit>(f, "EditLoginByPasswordUserPassword"),
                        Qt::Key_Return); // the default button
    });
    ASSERT_TRUE(comp.Execute());
    EXPECT_EQ(comp.TraderID, 202);
    EXPECT_EQ(comp.Role, 3);
    EXPECT_EQ(sentPassword().Login, QStringLiteral("трейдер"));
    // The digest depends on the encoding. The six letters of the password are 6 bytes in
    // Windows-1251 but 12 in UTF-8, so hashing the wrong form would give another value and the
    // login would be refused.
    EXPECT_EQ(sentPassword().Password, QStringLiteral("083C5AA6A2EAAD053541EE9D418377AC"));
}

// Runs all failures in one open dialog, which also shows that an attempt can follow a failed one
// without reopening it.
TEST_F(ClientLogin, FailedPasswordLoginsStayInTheDialog)
{
    struct Case
    {
        const char *what;
        // Arranges the failure just before the click; an empty function means the ordinary service
        // answer is wanted.
        std::function<void(TfmClientLogin *)> prepare;
        QString password;
        QString text;
    };
    // A reply that succeeds as a call but carries an empty session key. Its code 5 must turn up in
    // the message, as in "(код ошибки 5)".
    sim::Outcome noKey;
    noKey.values[QStringLiteral("AuthorizedUserData")] = TAuthorizedUserData::soapBinding().toValue(
        TAuthorizedUserData{QString(), 101, 11, 1, 5, QString(), QStringLiteral("ru")});
    const QString op = QStringLiteral("LoginByPassword");
    const Case cases[] = {
        {"wrong password", {}, QStringLiteral("Demo"), sim::LoginSim::kRefused},
        {"service unavailable", [&](TfmClientLogin *) { login.script(op, sim::Outcome::http(503, "busy")); },
         QStringLiteral("demo"), QStringLiteral("(503) Сервис недоступен")},
        {"proxy authentication",
         [&](TfmClientLogin *) { login.script(op, sim::Outcome::http(407, "proxy")); },
         QStringLiteral("demo"), QStringLiteral("(407) Необходима авторизация прокси")},
        {"unreachable", [](TfmClientLogin *f) { f->FLoginURL = QStringLiteral("http://127.0.0.1:1"); },
         QStringLiteral("demo"), QStringLiteral("Невозможно установить соединение с сервером")},
        {"no session key", [&](TfmClientLogin *) { login.script(op, noKey); }, QStringLiteral("demo"),
         QStringLiteral("Сервер входа не выдал ключ сессии (код ошибки 5)")},
    };
    // Execute also returns false when the dialog is closed for another reason, so this flag proves
    // that the loop reached its end.
    bool ran = false;
    whenModal([&](TfmClientLogin *f) {
        // Kept because the unreachable case overwrites the dialog's address; it is put back at the
        // start of each pass.
        const QString url = f->FLoginURL;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            f->FLoginURL = url;
            if (c.prepare)
                c.prepare(f);
            // Without this the wait below would be satisfied at once by the box of the previous
            // case.
            boxes.shown.clear();
            passwordLogin(f, QStringLiteral("demo"), c.password);
            ASSERT_TRUE(zdtest::waitUntil([&] { return !boxes.shown.empty(); }));
            EXPECT_EQ(boxes.lastText(), c.text);
            EXPECT_EQ(boxes.shown[0].caption, kCaption);
            EXPECT_EQ(boxes.shown[0].icon, ui::Icon::None);
            EXPECT_TRUE(f->isVisible());
            EXPECT_FALSE(f->IsLoginInProcess());
            // The password has to be typed again after a failure while the user name stays, and an
            // empty password is what keeps the login button disabled.
            EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByPasswordUserPassword")->text().isEmpty());
            EXPECT_EQ(named<QLineEdit>(f, "EditLoginByPasswordUserName")->text(), QStringLiteral("demo"));
            EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled()); // waits for a new password
            EXPECT_TRUE(named<QFrame>(f, "PanelLoginByPassword")->isEnabled());
            EXPECT_TRUE(f->SessionKey().isEmpty());
        }
        ran = true;
        // A failed login leaves the dialog open, so the test has to close it for Execute to
        // return.
        named<QPushButton>(f, "ButtonCancel")->click();
    });
    EXPECT_FALSE(comp.Execute());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(comp.SessionKey.isEmpty());
    EXPECT_EQ(comp.TraderID, 0);
}

// Calls Execute with no handler arranged, because the checks must end it before a dialog opens.
TEST_F(ClientLogin, MissingAddressOrIdentifierEndsWithoutDialog)
{
    struct Case
    {
        QString url, id, text;
    };
    // The first case lacks both values and expects the address message, which fixes the order of
    // the checks: address first, then identifier.
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("Не задан путь подключения")},
        {QString(), kApp, QStringLiteral("Не задан путь подключения")},
        {login.baseUrl(), QString(), QStringLiteral("Не задан идентификатор приложения")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        boxes.shown.clear();
        comp.LoginURL = c.url;
        comp.SoftwareID = c.id;
        // Leftovers of an earlier login. They must be reset even on this early exit, or a caller
        // could take the old session for a new one.
        comp.SessionKey = QStringLiteral("stale");
        comp.TraderID = 7;
        EXPECT_FALSE(comp.Execute());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, kCaption);
        EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons::Ok);
        EXPECT_TRUE(comp.SessionKey.isEmpty());
        EXPECT_EQ(comp.TraderID, 0);
    }
}

// Walks one dialog through its three modes. The blocks build on each other: the texts typed in one
// are what the next expects to find kept or cleared, so their order matters.
TEST_F(ClientLogin, ModeRules)
{
    bool ran = false;
    whenModal([&](TfmClientLogin *f) {
        // First the signature; with no signing component nothing can be chosen.
        EXPECT_EQ(f->LoginMode(), lmEDS);
        EXPECT_TRUE(named<QRadioButton>(f, "RadioButtonLoginByEDS")->isChecked());
        EXPECT_EQ(
            named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->currentText(),
            QStringLiteral("Запустите криптосервис или вставьте НКИ в USB-порт компьютера --> Обновить "));
        // The hint is shown as the text of the list itself, so the list is disabled to keep it
        // from being chosen as a certificate. Refreshing stays possible.
        EXPECT_FALSE(named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->isEnabled());
        EXPECT_TRUE(named<QToolButton>(f, "ButtonRefreshCertificateList")->isEnabled());
        EXPECT_FALSE(named<QLineEdit>(f, "EditLoginByPasswordUserName")->isEnabled());
        EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        // isHidden reports the widget's own state, regardless of whether its parents are on
        // screen, unlike isVisible.
        EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden());
        EXPECT_FALSE(named<QLabel>(f, "ImageCardReaderDisabled")->isHidden());
        EXPECT_TRUE(named<QLabel>(f, "ImageCardReader")->isHidden());

        // Password: both trimmed texts are needed.
        named<QRadioButton>(f, "RadioButtonLoginByPassword")->click();
        EXPECT_EQ(f->LoginMode(), lmPassword);
        EXPECT_FALSE(named<QRadioButton>(f, "RadioButtonLoginByEDS")->isChecked());
        EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByPasswordUserName")->isEnabled());
        EXPECT_FALSE(named<QToolButton>(f, "ButtonRefreshCertificateList")->isEnabled());
        EXPECT_FALSE(named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->isEnabled());
        // The inputs of the chosen mode take the dialog's own background colour, and those of the
        // other modes turn grey (192, 192, 192).
        EXPECT_EQ(named<QLineEdit>(f, "EditLoginByPasswordUserName")->palette().color(QPalette::Base),
                  f->palette().color(QPalette::Base));
        EXPECT_EQ(named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID")->palette().color(QPalette::Base),
                  QColor(192, 192, 192));
        // In each pair one side is empty once trimmed: "demo" with three blanks counts as no
        // password, so the button stays disabled.
        const std::pair<const char *, const char *> inputs[] = {
            {"demo", ""}, {"", "demo"}, {"demo", "   "}, {"  ", "demo"}};
        for (const auto &[user, password] : inputs) {
            named<QLineEdit>(f, "EditLoginByPasswordUserName")->setText(QString::fromUtf8(user));
            named<QLineEdit>(f, "EditLoginByPasswordUserPassword")->setText(QString::fromUtf8(password));
            EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled()) << user << "/" << password;
        }
        // " x " trims to "x", which is enough. The name is set last here, so the button has to be
        // updated by a change of either field.
        named<QLineEdit>(f, "EditLoginByPasswordUserPassword")->setText(QStringLiteral(" x "));
        named<QLineEdit>(f, "EditLoginByPasswordUserName")->setText(QStringLiteral("demo"));
        EXPECT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());

        // Clicking the chosen way again changes nothing.
        named<QRadioButton>(f, "RadioButtonLoginByPassword")->click();
        EXPECT_EQ(named<QLineEdit>(f, "EditLoginByPasswordUserName")->text(), QStringLiteral("demo"));

        // Away and back: the inputs start empty.
        named<QRadioButton>(f, "RadioButtonLoginByEDS")->click();
        EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        EXPECT_EQ(named<QLineEdit>(f, "EditLoginByPasswordUserName")->palette().color(QPalette::Base),
                  QColor(192, 192, 192));
        named<QRadioButton>(f, "RadioButtonLoginByPassword")->click();
        EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByPasswordUserName")->text().isEmpty());
        EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByPasswordUserPassword")->text().isEmpty());
        EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());

        // ID card: nothing to fill in.
        named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
        EXPECT_EQ(f->LoginMode(), lmIDCard);
        EXPECT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        EXPECT_FALSE(named<QLabel>(f, "ImageCardReader")->isHidden());
        EXPECT_TRUE(named<QLabel>(f, "ImageCardReaderDisabled")->isHidden());
        EXPECT_EQ(named<QLabel>(f, "LabelLoginByIDCardUL1")->palette().color(QPalette::WindowText),
                  f->palette().color(QPalette::WindowText));
        EXPECT_FALSE(named<QLineEdit>(f, "EditLoginByPasswordUserName")->isEnabled());
        ran = true;
        // Escape counts as cancelling, so Execute returns false.
        QTest::keyClick(f, Qt::Key_Escape);
    });
    EXPECT_FALSE(comp.Execute());
    EXPECT_TRUE(ran);
    // Moving between the modes contacts the service in no way; requests start with the login
    // button.
    EXPECT_TRUE(login.requests().empty());
}

// Opens a new dialog for each case, since the list is loaded as the dialog comes up.
TEST_F(ClientLogin, CertificateListRules)
{
    installSigner();
    struct Case
    {
        const char *what;
        TContainerList containers;
        QString listFailure;
        // An index of 0 with no containers is the entry that holds the hint or error text. A
        // single certificate is preselected, while two give -1 so that the user has to choose.
        int selected;       // -1 none
        bool passwordShown; // the key password is asked for
        // True for a single certificate that needs no key password. The signing service's one
        // stays blocked until a password is typed, and with two nothing is selected yet.
        bool enabledAtOnce; // the login button
    };
    const Case cases[] = {
        {"none", {}, {}, 0, false, false},
        {"one of a provider",
         {container(QStringLiteral("Иванов И. И. (ООО «Нива»)"), 75)},
         {},
         0,
         false,
         true},
        {"one of the signing service",
         {container(QStringLiteral("Петров П. П."), 99999)},
         {},
         0,
         true,
         false},
        {"two",
         {container(QStringLiteral("A"), 75), container(QStringLiteral("B"), 99999)},
         {},
         -1,
         false,
         false},
        {"search fails", {}, QStringLiteral("Служба недоступна"), 0, false, false},
    };
    int done = 0;
    for (const Case &c : cases) {
        {
            // The lists are read on a worker's thread under the same lock, so the change of case
            // is made under it too.
            std::lock_guard lock(signer->m);
            signer->containers = c.containers;
            signer->listFailure = c.listFailure;
        }
        whenModal([&](TfmClientLogin *f) {
            SCOPED_TRACE(c.what);
            QComboBox *list = named<QComboBox>(f, "ComboBoxLoginByEDSCertificateID");
            EXPECT_EQ(list->currentIndex(), c.selected);
            EXPECT_EQ(list->isEnabled(), !c.containers.empty());
            EXPECT_EQ(named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden(), !c.passwordShown);
            EXPECT_EQ(named<QLabel>(f, "LabelLoginByEDSCertificatePassword")->isHidden(), !c.passwordShown);
            EXPECT_EQ(named<QPushButton>(f, "ButtonLogin")->isEnabled(), c.enabledAtOnce);
            if (!c.listFailure.isEmpty())
                EXPECT_EQ(list->currentText(), QStringLiteral("При поиске сертификатов возникла ошибка :("));
            else if (c.containers.empty())
                EXPECT_EQ(list->currentText(),
                          QStringLiteral(
                              "Запустите криптосервис или вставьте НКИ в USB-порт компьютера --> Обновить "));
            else
                EXPECT_EQ(list->count(), int(c.containers.size()));
            if (c.passwordShown) {
                // Blanks trim to nothing, so they do not count as a key password.
                named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral("   "));
                EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
                named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral("1234"));
                EXPECT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
            }
            if (c.containers.size() == 2) {
                // Choosing the service's certificate asks for its password; the other one does not.
                list->setCurrentIndex(1);
                // Qt emits activated when the user picks an entry, not for setCurrentIndex, so the
                // signal is sent by hand to imitate the choice.
                Q_EMIT list->activated(1);
                EXPECT_FALSE(named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden());
                EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
                named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral("1234"));
                list->setCurrentIndex(0);
                Q_EMIT list->activated(0);
                // Going back to the other certificate hides the field and also drops the "1234"
                // typed for the first one, so it cannot be carried over to a different key.
                EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->isHidden());
                EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->text().isEmpty());
                EXPECT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
                // A mode switch and back unselects it.
                named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
                named<QRadioButton>(f, "RadioButtonLoginByEDS")->click();
                EXPECT_EQ(list->currentIndex(), -1);
                EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
            }
            // Counted at the end of the handler; the comparison after the loop then proves that
            // all five dialogs were checked.
            ++done;
            named<QPushButton>(f, "ButtonCancel")->click();
        });
        EXPECT_FALSE(comp.Execute());
    }
    EXPECT_EQ(done, int(std::size(cases)));
}

// Follows the whole signature path: fetch a temporary key, fetch the server's time, sign the key
// with the chosen container, then send key and signature together.
TEST_F(ClientLogin, SignatureLoginSignsTheTemporaryKey)
{
    installSigner();
    signer->containers = {container(QStringLiteral("Петров П. П."), 99999)};
    whenModal([](TfmClientLogin *f) {
        named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral("  секрет "));
        named<QPushButton>(f, "ButtonLogin")->click();
        EXPECT_TRUE(f->IsLoginInProcess());
        EXPECT_FALSE(named<QFrame>(f, "PanelLoginByEDS")->isEnabled());
    });
    ASSERT_TRUE(comp.Execute());
    EXPECT_EQ(comp.TraderID, 101);
    EXPECT_FALSE(comp.SessionKey.isEmpty());

    const auto calls = login.requests();
    // The order is fixed too: the key and the time must be there before signing, and the login can
    // follow only after it.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation, QStringLiteral("GetTempKey"));
    EXPECT_EQ(calls[1].operation, QStringLiteral("GetServerDateTime"));
    EXPECT_EQ(calls[2].operation, QStringLiteral("LoginByElectronicSignature"));
    TAuthorisationDataEDS sent;
    TAuthorisationDataEDS::soapBinding().fromValue(calls[2].param(QStringLiteral("AuthorisationData")), sent);
    // The service's own Base64 text of its signature, in Base64 once more.
    ASSERT_TRUE(sent.TempKeySignature.startsWith(QStringLiteral("99999!!!")));
    // mid(8) skips the five digits and three exclamation marks of the prefix. Decoding twice gives
    // the raw CMS bytes, which must verify against the Windows-1251 bytes of the key that was
    // sent.
    EXPECT_TRUE(zdtest::verifyDetachedSignature(
        signer->key->certificatePem(),
        QByteArray::fromBase64(QByteArray::fromBase64(sent.TempKeySignature.mid(8).toLatin1())),
        zd::toWindows1251(sent.TempKey), nullptr));
    EXPECT_EQ(sent.IDApplication, kApp);
    EXPECT_EQ(sent.ApplicationVersion, QStringLiteral(ZD_VERSION));
    std::lock_guard lock(signer->m);
    EXPECT_EQ(signer->signedText, zd::toWindows1251(sent.TempKey));
    EXPECT_FALSE(sent.TempKey.isEmpty());
    // The signing time is the simulator's clock, obtained through GetServerDateTime, not the time
    // of the local machine.
    EXPECT_EQ(signer->signingTime, 45658.75);
    // The key password is trimmed like the other inputs before it reaches the signer.
    EXPECT_EQ(signer->password, QStringLiteral("секрет"));
    // The signer gets the full container name, not the short one.
    EXPECT_EQ(signer->container, QStringLiteral("\\\\.\\Store\\Петров П. П."));
}

TEST_F(ClientLogin, IdCardLoginRunsOnceAtATime)
{
    installSigner();
    // Holds the signing call at the gate, so the checks below run while the attempt is certainly
    // in progress.
    signer->gateOpen = false;
    whenModal([&](TfmClientLogin *f) {
        named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
        ASSERT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        named<QPushButton>(f, "ButtonLogin")->click();
        ASSERT_TRUE(zdtest::waitUntil([&] {
            std::lock_guard lock(signer->m);
            return signer->signing;
        }));
        // While the card signs, neither the button, Enter nor a second click of the card's way
        // in can start another attempt.
        EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        EXPECT_FALSE(named<QRadioButton>(f, "RadioButtonLoginByIDCard")->isEnabled());
        // Unlike the panels of the other two modes, this one stays enabled during the attempt, so
        // the button and the radio button have to be blocked individually.
        EXPECT_TRUE(named<QFrame>(f, "PanelLoginByIDCard")->isEnabled());
        named<QPushButton>(f, "ButtonLogin")->click();
        QTest::keyClick(f, Qt::Key_Return);
        named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
        EXPECT_FALSE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
        // Gives a wrongly started second attempt time to send its request; checking at once could
        // miss it.
        zdtest::pump(50);
        EXPECT_EQ(login.requests(QStringLiteral("GetTempKey")).size(), 1u);
        // Comes after the checks, because the released signing lets the login succeed and the
        // dialog close.
        signer->open();
    });
    ASSERT_TRUE(comp.Execute());
    EXPECT_EQ(comp.TraderID, 101);
    EXPECT_EQ(login.requests(QStringLiteral("GetTempKey")).size(), 1u);
    const auto calls = login.requests(QStringLiteral("LoginByElectronicSignature"));
    ASSERT_EQ(calls.size(), 1u);
    TAuthorisationDataEDS sent;
    TAuthorisationDataEDS::soapBinding().fromValue(calls[0].param(QStringLiteral("AuthorisationData")), sent);
    ASSERT_TRUE(sent.TempKeySignature.startsWith(QStringLiteral("424!!!")));
    // mid(6) skips three digits and three exclamation marks. One decoding is enough here: the
    // card's Base64 text is sent as it is, whereas the signing service's text is encoded again.
    EXPECT_TRUE(zdtest::verifyDetachedSignature(
        signer->key->certificatePem(), QByteArray::fromBase64(sent.TempKeySignature.mid(6).toLatin1()),
        zd::toWindows1251(sent.TempKey), nullptr));
    std::lock_guard lock(signer->m);
    EXPECT_EQ(signer->idCardURL, QStringLiteral("http://127.0.0.1:8084/sign_kta_cms"));
    EXPECT_EQ(signer->signingTime, 45658.75);
}

TEST_F(ClientLogin, TheSigningServiceCostsTheLoginAtMostFifteenSeconds)
{
    // Connecting and sending within the first, the whole reply within the second.
    EXPECT_EQ(LoginCryptoTimeOuts().Send, 5);
    EXPECT_EQ(LoginCryptoTimeOuts().Recive, 10);
    // The two limits add up: 5 + 10 = 15 seconds at worst for one call.
    EXPECT_LE(LoginCryptoTimeOuts().Send + LoginCryptoTimeOuts().Recive, 15);

    // The certificate list, the signature login and the ID-card login all get them.
    installSigner();
    // This certificate asks for no key password, so the login button is enabled as soon as the
    // dialog is ready in either mode.
    signer->containers = {container(QStringLiteral("A"), 75)};
    for (const TLoginMode mode : {lmEDS, lmIDCard}) {
        whenModal([mode](TfmClientLogin *f) {
            if (mode == lmIDCard)
                QTest::mouseClick(named<QRadioButton>(f, "RadioButtonLoginByIDCard"), Qt::LeftButton);
            ASSERT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
            QTest::mouseClick(named<QPushButton>(f, "ButtonLogin"), Qt::LeftButton);
        });
        ASSERT_TRUE(comp.Execute());
    }
    std::lock_guard lock(signer->m);
    // The dialog starts in signature mode and loads the list even when the card is used
    // afterwards, so two dialogs give 2 × (1 list + 1 signing) = 4 entries.
    ASSERT_EQ(signer->timeOuts.size(), 4u); // two lists, two signatures
    for (const auto &[send, receive] : signer->timeOuts) {
        EXPECT_EQ(send, 5);
        EXPECT_EQ(receive, 10);
    }
}

// Checks the moment between the click and the result: the worker already has the password, and the
// field must no longer show it.
TEST_F(ClientLogin, APasswordLeavesItsFieldOnceTheAttemptTookIt)
{
    installSigner();
    signer->containers = {container(QStringLiteral("Петров П. П."), 99999)};
    signer->gateOpen = false;
    // Not used by the first pass, which logs in by signature; it keeps the second pass's attempt
    // running long enough to look at the field.
    login.script(QStringLiteral("LoginByPassword"), sim::Outcome::delay(300));
    for (const TLoginMode mode : {lmEDS, lmPassword}) {
        SCOPED_TRACE(mode == lmEDS ? "key password" : "login password");
        whenModal([&](TfmClientLogin *f) {
            QLineEdit *field = named<QLineEdit>(f, "EditLoginByEDSCertificatePassword");
            if (mode == lmPassword) {
                QTest::mouseClick(named<QRadioButton>(f, "RadioButtonLoginByPassword"), Qt::LeftButton);
                QTest::keyClicks(named<QLineEdit>(f, "EditLoginByPasswordUserName"), QStringLiteral("demo"));
                field = named<QLineEdit>(f, "EditLoginByPasswordUserPassword");
            }
            QTest::keyClicks(field, QStringLiteral("demo"));
            QTest::mouseClick(named<QPushButton>(f, "ButtonLogin"), Qt::LeftButton);
            // While the attempt runs (the signing waits, the service is slow), the field is empty.
            ASSERT_TRUE(zdtest::waitUntil([&] {
                std::lock_guard lock(signer->m);
                return signer->signing || !login.requests(QStringLiteral("LoginByPassword")).empty();
            }));
            EXPECT_TRUE(f->IsLoginInProcess());
            EXPECT_TRUE(field->text().isEmpty());
            if (mode == lmPassword) {
                EXPECT_EQ(named<QLineEdit>(f, "EditLoginByPasswordUserName")->text(), QStringLiteral("demo"));
            }
            signer->open();
        });
        ASSERT_TRUE(comp.Execute());
    }
    std::lock_guard lock(signer->m);
    // Emptying the field must not affect the attempt: the signer still received what was typed.
    EXPECT_EQ(signer->password, QStringLiteral("demo"));
}

// Checks that a failure between fetching the key and the login request stops the attempt and is
// shown in the dialog.
TEST_F(ClientLogin, SigningFailuresSendNothingToTheService)
{
    struct Case
    {
        const char *what;
        bool withSigner;
        TLoginMode mode;
        // Serves twice: as the failure the fake signer throws and as the text expected in the box.
        // With no signing component the fake is not reached, so the message must come from the
        // login code.
        QString text;
    };
    const Case cases[] = {
        {"container refuses", true, lmEDS, QStringLiteral("Неверный пароль контейнера")},
        {"card refuses", true, lmIDCard, QStringLiteral("Неверный пароль контейнера")},
        {"no signing component", false, lmIDCard, QStringLiteral("Средства электронной подписи недоступны")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated in each pass so that a case does not depend on what the previous one left
        // installed.
        installSigner();
        signer->containers = {container(QStringLiteral("Петров П. П."), 99999)};
        signer->signFailure = c.text;
        if (!c.withSigner)
            SetSimpleSignVerifyFactory({});
        // Makes the request counts at the end of the loop apply to this case alone.
        login.clearLog();
        boxes.shown.clear();
        whenModal([&](TfmClientLogin *f) {
            if (c.mode == lmIDCard)
                named<QRadioButton>(f, "RadioButtonLoginByIDCard")->click();
            else
                named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->setText(QStringLiteral("1234"));
            named<QPushButton>(f, "ButtonLogin")->click();
            ASSERT_TRUE(zdtest::waitUntil([&] { return !boxes.shown.empty(); }));
            EXPECT_EQ(boxes.lastText(), c.text);
            EXPECT_FALSE(f->IsLoginInProcess());
            // After a failure the key password is cleared and has to be typed again, while the
            // card mode has no input and can be tried again at once.
            if (c.mode == lmEDS)
                EXPECT_TRUE(named<QLineEdit>(f, "EditLoginByEDSCertificatePassword")->text().isEmpty());
            else
                EXPECT_TRUE(named<QPushButton>(f, "ButtonLogin")->isEnabled());
            named<QPushButton>(f, "ButtonCancel")->click();
        });
        EXPECT_FALSE(comp.Execute());
        EXPECT_TRUE(login.requests(QStringLiteral("LoginByElectronicSignature")).empty());
        // The temporary key is requested before signing, so one such request is logged even when
        // no signing component exists.
        EXPECT_EQ(login.requests(QStringLiteral("GetTempKey")).size(), 1u);
    }
}

// Signing succeeds here, so unlike the signing failures the login request does go out; it is the
// simulator that rejects it, and its text is shown unchanged.
TEST_F(ClientLogin, ASignatureOfOtherDataIsRefusedByTheService)
{
    installSigner();
    signer->containers = {container(QStringLiteral("A"), 75)};
    signer->tamper = true;
    whenModal([&](TfmClientLogin *f) {
        named<QPushButton>(f, "ButtonLogin")->click();
        ASSERT_TRUE(zdtest::waitUntil([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.lastText(), sim::LoginSim::kBadSignature);
        named<QPushButton>(f, "ButtonCancel")->click();
    });
    EXPECT_FALSE(comp.Execute());
    EXPECT_EQ(login.requests(QStringLiteral("LoginByElectronicSignature")).size(), 1u);
}

// Closes the dialog at two points of an attempt: while waiting for the service's answer and while
// signing. In both cases Execute must return without a session, and the abandoned worker must end
// quietly.
TEST_F(ClientLogin, CancelAbandonsTheRunningAttempt)
{
    // A password login whose answer comes after the dialog is gone.
    login.script(QStringLiteral("LoginByPassword"), sim::Outcome::delay(300));
    whenModal([&](TfmClientLogin *f) {
        passwordLogin(f, QStringLiteral("demo"), QStringLiteral("demo"));
        // Cancelling before the request is out would not test an abandoned answer, so the test
        // waits for it to arrive; the scripted 300 ms leave time to cancel.
        ASSERT_TRUE(zdtest::waitUntil([&] { return !login.requests().empty(); }));
        named<QPushButton>(f, "ButtonCancel")->click();
    });
    EXPECT_FALSE(comp.Execute());
    EXPECT_TRUE(comp.SessionKey.isEmpty());

    // A signature login whose container is still in use after the dialog and its list are gone.
    installSigner();
    signer->containers = {container(QStringLiteral("A"), 75)};
    signer->gateOpen = false;
    whenModal([&](TfmClientLogin *f) {
        named<QPushButton>(f, "ButtonLogin")->click();
        ASSERT_TRUE(zdtest::waitUntil([&] {
            std::lock_guard lock(signer->m);
            return signer->signing;
        }));
        // Closing the window has to act like the cancel button used above.
        f->close();
    });
    EXPECT_FALSE(comp.Execute());
    // Opened after Execute has returned, so the worker finishes signing with no dialog left to
    // report to.
    signer->open();
    // Needed before the checks below: a late box or request would otherwise come after they had
    // passed.
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(login.requests(QStringLiteral("LoginByPassword")).size(), 1u);
    EXPECT_EQ(login.requests(QStringLiteral("LoginByElectronicSignature")).size(), 1u); // finished, unheard
    std::lock_guard lock(signer->m);
    // The worker could still read the container's full name although the dialog's list, which
    // supplied the entry, was already gone.
    EXPECT_EQ(signer->container, QStringLiteral("\\\\.\\Store\\A"));
}

} // namespace
