// Server discovery against the discovery simulator: the component, its connection and choice
// dialogs and its worker.
#include "components/discovery/PathLoader.h"
#include "components/discovery/PathLoaderConnectionFm.h"
#include "components/discovery/PathLoaderMenuFm.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/thread/Worker.h"
#include "platform/ui/AppState.h"
#include "platform/ui/Timer.h"
#include "sim/DiscoverySim.h"
#include "sim/HttpServer.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/RefusedPort.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrlQuery>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string_view>

namespace {

using zdtest::named;

using namespace std::chrono_literals;

// Exercises server discovery from the component down to its dialogs: a request to a list of
// addresses, the choice among the connections offered, and the error, abort, retry and proxy
// paths. The fixture replaces the browser environment and the link opener with its own and aims
// the loader at a simulator. Execute() and runDialog() block in modal dialogs, so the checks and
// clicks run inside ModalWatcher callbacks, which must also bring the dialog to an end. Afterwards
// the tests compare the returned values with the simulator's request log.
const QString kApp = QStringLiteral("{2F1A6C3E-7B4D-4E59-9A10-5C3D8E7F6A21}");
const QString kMenu = QStringLiteral("ZERNO");

QStringList basePaths(const QString &name)
{
    const QString base = QStringLiteral("http://%1.zerno.test").arg(name);
    return {base + QStringLiteral("/trade"), base + QStringLiteral("/update"),
            base + QStringLiteral("/login"), base + QStringLiteral("/notice")};
}

using zdtest::ModalWatcher;

// The defaulted comparison lets whole lists of links be compared with EXPECT_EQ, text and target
// together.
struct Anchor
{
    QString text;
    QString href;
    bool operator==(const Anchor &) const = default;
};

// Collects the links in document order. A block is a paragraph and a fragment is a run of text in
// one format, so an address linked twice within one paragraph, with plain text between, gives two
// entries.
std::vector<Anchor> anchors(const QTextDocument *doc)
{
    std::vector<Anchor> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isAnchor())
                out.push_back({f.text(), f.charFormat().anchorHref()});
        }
    }
    return out;
}

// The service's own "no": the call succeeds over HTTP, but `return` is false and `Msg` holds the
// reason. The dialog treats this differently from a transport failure, with another status text
// and error code -1.
sim::Outcome refusal(const QString &msg)
{
    sim::Outcome o;
    o.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    o.values[QStringLiteral("Msg")] = soap::Value::ofString(msg);
    return o;
}

// Looks at the first run of the paragraph. A paragraph that does not exist also gives false, so an
// expectation of "not bold" means something only once the document's text has been checked.
bool blockStartsBold(const QTextDocument *doc, int block)
{
    const QTextBlock b = doc->findBlockByNumber(block);
    return b.isValid() && b.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
}

// Installs process-wide hooks that point back into this object: the browser environment by address
// and the link opener by a captured `this`. TearDown() has to remove both before the members go.
class Discovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.setMenu(kMenu, {{QStringLiteral("Основные торги"), basePaths(QStringLiteral("main"))}});
        ASSERT_TRUE(tmp.isValid());
        // Root and HOME lie in the temporary folder, so the browser and proxy settings of the
        // machine running the tests do not influence the results.
        browser.root = tmp.path() + QStringLiteral("/root");
        browser.vars[QStringLiteral("HOME")] = tmp.path() + QStringLiteral("/home");
        browser.vars[QStringLiteral("http_proxy")] = QStringLiteral("http://sys.proxy:3128/");
        // No external tool is run; a query for settings through one gets an empty text.
        browser.runTool = [](const QString &, const QStringList &) { return QString(); };
        SetPathLoaderBrowserEnvironment(&browser);
        SetPathLoaderUrlOpener([this](const QUrl &url) { opened.append(url); });

        loader.Caption = QStringLiteral("Zernodesk 1.0.0.0");
        // Zero still leaves a short pause of 100 ms before the first request, against 3 seconds
        // with the component's default.
        loader.ConnectionDelay = 0;
        loader.SoftwareID = kApp;
        loader.MenuID = kMenu;
        // PathLoaderURL counts only with this type; with the default type the built-in addresses
        // would be asked instead of the simulator.
        loader.PathLoaderURLType = plCustom;
        loader.PathLoaderURL = QStringList{sim.address()};
    }

    void TearDown() override
    {
        // The hooks go first, so that nothing started later can reach the fixture through them;
        // then the workers get time to end while the simulator is still there.
        SetPathLoaderBrowserEnvironment(nullptr);
        SetPathLoaderUrlOpener({});
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        ui::AppState::reset();
    }

    // An address where nothing listens, held for the whole test.
    QString deadAddress() const { return refused.baseUrl() + QStringLiteral("/scripts/PathLoaderSrv.dll"); }

    // Writes a file below the fake HOME, creating its folders and replacing earlier content. The
    // file is closed when the function returns, so a dialog created afterwards reads it complete.
    // A failed open ends this helper but not the calling test.
    void writeHome(const QString &path, const QString &content)
    {
        const QString full = browser.vars[QStringLiteral("HOME")] + u'/' + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
    }

    // Two files work together: the list names browser.desktop as the handler for http, and that
    // entry's Exec line tells which browser it is. arg() fills %1 and leaves %u alone, since only
    // numbered markers are replaced.
    void defaultBrowser(const QString &exec)
    {
        writeHome(QStringLiteral(".config/mimeapps.list"),
                  QStringLiteral("[Default Applications]\nx-scheme-handler/http=browser.desktop;\n"));
        writeHome(QStringLiteral(".local/share/applications/browser.desktop"),
                  QStringLiteral("[Desktop Entry]\nName=Browser\nExec=%1 %u\nType=Application\n").arg(exec));
    }

    // Firefox's first profile with a manual proxy on `host`, port 8080; none for an empty host.
    void firefoxProxy(const QString &host)
    {
        const QString home = browser.vars[QStringLiteral("HOME")];
        if (host.isEmpty()) {
            // Remove the whole profile folder, or the proxy written for an earlier case would
            // still be found.
            QDir(home + QStringLiteral("/.mozilla")).removeRecursively();
            return;
        }
        // With IsRelative=1 the profile's path is taken from the folder of profiles.ini, which is
        // why prefs.js is written to p.default beside it.
        writeHome(QStringLiteral(".mozilla/firefox/profiles.ini"),
                  QStringLiteral("[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n"));
        writeHome(QStringLiteral(".mozilla/firefox/p.default/prefs.js"),
                  QStringLiteral(
                      "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"%1\");\n"
                      "user_pref(\"network.proxy.http_port\", 8080);\n")
                      .arg(host));
    }

    // What one run of the connection dialog handed back: its result, the transport settings as it
    // left them, and its three output texts.
    struct DialogRun
    {
        bool result = false;
        QString proxy, user, password, menu, paths, error;
    };

    // Runs the connection dialog over `list`; `inspect` gets the dialog once it is in its error
    // state (when `waitForError`) or as soon as it is up, and decides how it ends.
    DialogRun runDialog(const QString &list, bool allowSetProxy, bool waitForError,
                        const std::function<void(TfmPathLoaderConnection *)> &inspect, int delay = 0)
    {
        DialogRun r;
        // The callback runs inside the dialog's own event loop. If `inspect` neither closes the
        // dialog nor leads it to an answer, PathLoaderConnectionDialog() below does not return.
        ModalWatcher watcher([&](QWidget *w) {
            auto *fm = dynamic_cast<TfmPathLoaderConnection *>(w);
            ASSERT_NE(fm, nullptr);
            if (waitForError) {
                // EXPECT rather than ASSERT: should the error state never come, `inspect` still
                // runs and can close the dialog.
                EXPECT_TRUE(zdtest::waitUntil([fm] { return fm->ShowMode() == 2; }));
            }
            inspect(fm);
        });
        // The fields of `r` are empty here, so the dialog starts without a proxy, user or password
        // of its own.
        soap::TransportSettings transport{r.proxy, r.user, r.password};
        // Called directly rather than through the loader, so the address list, the delay and the
        // proxy permission can be varied per case.
        r.result = PathLoaderConnectionDialog(QStringLiteral("Zernodesk 1.0.0.0"), list, delay, allowSetProxy,
                                              kApp, kMenu, transport, r.menu, r.paths, r.error);
        r.proxy = transport.proxy;
        r.user = transport.userName;
        r.password = transport.password;
        return r;
    }

    sim::DiscoverySim sim;
    zdtest::RefusedPort refused;
    QTemporaryDir tmp;
    TBrowserEnvironment browser;
    QList<QUrl> opened;
    TPathLoader loader;
};

TEST(PathLoaderSettings, DefaultsAndAddressLists)
{
    TPathLoader p;
    EXPECT_EQ(p.About(), QStringLiteral("PathLoader Client Component v2.02"));
    // As with the notice board, writing the version text has no effect.
    p.setAbout(QStringLiteral("something else"));
    EXPECT_EQ(p.About(), QStringLiteral("PathLoader Client Component v2.02"));
    EXPECT_EQ(p.ConnectionDelay, 3);
    EXPECT_TRUE(p.AllowSetProxy);
    EXPECT_EQ(p.PathLoaderURLType, plDefault);
    EXPECT_EQ(p.Language, plRussian);
    EXPECT_EQ(p.PathLoaderURL, PathLoaderDefaultURLs());

    const QStringList defaults = PathLoaderDefaultURLs();
    ASSERT_EQ(defaults.size(), 2);
    // Deployment values: hosts on the reserved .example domain or the documentation network.
    for (const QString &url : defaults + QStringList{PathLoaderLocalURL()}) {
        EXPECT_TRUE(url.endsWith(QLatin1String("/scripts/PathLoaderSrv.dll"))) << url.toStdString();
        const QString host = QUrl(url).host();
        EXPECT_TRUE(host.endsWith(QLatin1String(".example")) || host.startsWith(QLatin1String("192.0.2.")))
            << url.toStdString();
    }
    EXPECT_TRUE(kPathLoaderSupportMail.endsWith(QLatin1String(".example")));
    // Each address ends with CR LF, the last one included.
    const QString defaultText = defaults[0] + QStringLiteral("\r\n") + defaults[1] + QStringLiteral("\r\n");
    // The blank second entry is kept in the joined list; skipping blank lines is left to the
    // dialog that walks through them.
    const QStringList custom{QStringLiteral("http://a/scripts/PathLoaderSrv.dll"), QStringLiteral(" ")};
    EXPECT_EQ(PathLoaderURLList(plDefault, custom), defaultText);
    EXPECT_EQ(PathLoaderURLList(plLocal, custom), PathLoaderLocalURL() + QStringLiteral("\r\n"));
    EXPECT_EQ(PathLoaderURLList(plCustom, custom),
              QStringLiteral("http://a/scripts/PathLoaderSrv.dll\r\n \r\n"));
    // An empty custom list falls back to the default addresses, so the dialog is not left without
    // any address.
    EXPECT_EQ(PathLoaderURLList(plCustom, {}), defaultText);
}

TEST_F(Discovery, OneConnectionNeedsNoChoice)
{
    loader.Transport.proxy.clear(); // the dialog shows the system proxy and hands back empty
    loader.Transport.userName = QStringLiteral("ivanov");
    loader.Transport.password = QStringLiteral("пароль 1");
    // Nothing needs to be clicked: the dialog closes by itself with the answer. The watcher is
    // here to record which windows came up.
    ModalWatcher watcher([](QWidget *) {});
    ASSERT_TRUE(loader.Execute());
    // The choice window is missing from the list, because a single connection is taken without
    // asking.
    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("fmPathLoaderConnection")});
    EXPECT_EQ(loader.MenuCaption, QStringLiteral("Основные торги"));
    EXPECT_EQ(loader.Paths, basePaths(QStringLiteral("main")));
    EXPECT_EQ(loader.BasePath, loader.Paths[0]);
    EXPECT_TRUE(loader.ErrorMessage.isEmpty());
    EXPECT_TRUE(loader.Transport.proxy.isEmpty());
    EXPECT_EQ(loader.Transport.userName, QStringLiteral("ivanov"));
    // The password has a blank and Cyrillic letters, and must come back from the dialog unchanged.
    EXPECT_EQ(loader.Transport.password, QStringLiteral("пароль 1"));

    const auto calls = sim.requests(QStringLiteral("GetDllPathAndMenu"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param(QStringLiteral("SoftwareID")).s, kApp);
    EXPECT_EQ(calls[0].param(QStringLiteral("MenuID")).s, kMenu);
}

TEST_F(Discovery, ChoiceAmongSeveralConnections)
{
    // The third name is too long for its button on purpose; the first two fit. The checks on hints
    // below depend on this order.
    const std::vector<sim::DiscoverySim::Connection> three{
        {QStringLiteral("Основные торги"), basePaths(QStringLiteral("main"))},
        {QStringLiteral("Резервный сервер"), basePaths(QStringLiteral("reserve"))},
        {QStringLiteral("Демонстрационные торги для обучения трейдеров"), basePaths(QStringLiteral("test"))}};
    struct Case
    {
        int connections;
        int click; // -1: close the window
        bool result;
    };
    // The same loader serves all the cases, and the one that closes the window comes last. It thus
    // also shows that the previous case's paths and caption are cleared rather than left in place.
    for (const Case c : {Case{2, 1, true}, Case{3, 2, true}, Case{3, 0, true}, Case{2, -1, false}}) {
        SCOPED_TRACE(testing::Message() << c.connections << " connections, click " << c.click);
        // Offer the first `connections` entries of the three.
        sim.setMenu(kMenu, std::vector(three.begin(), three.begin() + c.connections));
        ModalWatcher watcher([&](QWidget *w) {
            auto *menu = dynamic_cast<TfmPathLoaderMenu *>(w);
            if (!menu)
                return;
            EXPECT_EQ(menu->windowTitle(), loader.Caption);
            // The window is 141 high for two connections and grows by 40 for each further one:
            // three give 181.
            EXPECT_EQ(menu->height(), 141 + 40 * (c.connections - 2));
            EXPECT_EQ(menu->width(), 330);
            ASSERT_EQ(menu->ChoiceButtons.size(), c.connections);
            for (int i = 0; i < c.connections; ++i) {
                QPushButton *b = menu->ChoiceButtons[i];
                // a name too long for its button is cut with an ellipsis and reads in full in the hint
                EXPECT_EQ(b->toolTip().isEmpty() ? b->text() : b->toolTip(), three[i].name);
                // The first two names fit and have no hint; the third is shortened, so its button
                // has one.
                EXPECT_EQ(b->toolTip().isEmpty(), i < 2);
                EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width());
                // The buttons stand 40 apart starting at 24, so their tops are 24, 64 and 104,
                // whatever the length of the name.
                EXPECT_EQ(b->geometry(), QRect(16, 24 + 40 * i, 265, 25));
                EXPECT_TRUE(b->isVisible());
            }
            EXPECT_TRUE(named<QPushButton>(menu, "btnDummy1")->isHidden());
            EXPECT_TRUE(named<QPushButton>(menu, "btnDummy2")->isHidden());
            // centred in the work area (within the frame, which is known only once shown)
            const QRect work = menu->screen()->availableGeometry();
            EXPECT_NEAR(menu->frameGeometry().center().y(), work.center().y(), 3);
            EXPECT_NEAR(menu->frameGeometry().center().x(), work.center().x(), 3);
            // Either way the window ends here, which lets Execute() return.
            if (c.click >= 0)
                menu->ChoiceButtons[c.click]->click();
            else
                menu->close();
        });
        EXPECT_EQ(loader.Execute(), c.result);
        if (c.result) {
            EXPECT_EQ(loader.MenuCaption, three[c.click].name);
            EXPECT_EQ(loader.Paths, three[c.click].basePaths);
        } else {
            EXPECT_TRUE(loader.Paths.isEmpty());
            EXPECT_TRUE(loader.MenuCaption.isEmpty());
            // Closing the choice window is the trader's decision and not a failure, so there is no
            // error text.
            EXPECT_TRUE(loader.ErrorMessage.isEmpty());
        }
    }
}

// The dialog asks the addresses in turn until one answers with a connection. When none does, the
// failure of the last address actually asked is the one reported, and nothing of an earlier
// failure may mix into it.
TEST_F(Discovery, AddressLoopReportsTheFailureThatEndsTheAttempt)
{
    sim::DiscoverySim second;
    ASSERT_TRUE(second.start());
    second.setMenu(kMenu, {{QStringLiteral("Резервный сервер"), basePaths(QStringLiteral("reserve"))}});
    const QString dead = deadAddress();
    struct Case
    {
        const char *what;
        std::function<void()> script;
        QStringList list;
        QString error; // empty: the second address's answer is used
        // The HTTP status of the reported failure; 0 when it had none, as for a refused connection
        // or a SOAP fault; -1 when the service itself said no or there was no address to ask.
        int code;
    };
    // Blank addresses are passed over and do not count as an attempt: with 503 followed by a blank
    // line, the 503 stays. With a fault after 407, the code has to go back to 0 along with the new
    // text.
    const Case cases[] = {
        {"first refuses the connection, second answers", [] {}, {dead, second.address()}, {}, 0},
        {"first answers 503, second answers",
         [&] { sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(503, "busy")); },
         {sim.address(), second.address()},
         {},
         0},
        {"first fails, the last line is blank: the first failure",
         [&] { sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(503, "busy")); },
         {sim.address(), QStringLiteral("   ")},
         QStringLiteral("(503) Сервис недоступен"),
         503},
        {"both fail: only the second failure",
         [&] {
             sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(503, "busy"));
             second.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(404, "none"));
         },
         {sim.address(), second.address()},
         QStringLiteral("(404) Ресурс не найден"),
         404},
        {"407 then a fault: the fault's text without the earlier code",
         [&] {
             sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(407, "auth"));
             second.script(QStringLiteral("GetDllPathAndMenu"),
                           sim::Outcome::soapFault(QStringLiteral("Сбой службы")));
         },
         {sim.address(), second.address()},
         QStringLiteral("Сбой службы"),
         0},
        {"407 then refused",
         [&] { sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(407, "auth")); },
         {sim.address(), dead},
         QStringLiteral("Невозможно установить соединение с сервером"),
         0},
        {"a false answer then 502",
         [&] {
             sim.script(QStringLiteral("GetDllPathAndMenu"), refusal(QStringLiteral("Нет меню")));
             second.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(502, "gw"));
         },
         {sim.address(), second.address()},
         QStringLiteral("(502) Плохой шлюз"),
         502},
        {"502 then a false answer",
         [&] {
             sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::http(502, "gw"));
             second.script(QStringLiteral("GetDllPathAndMenu"), refusal(QStringLiteral("Нет меню")));
         },
         {sim.address(), second.address()},
         QStringLiteral("Нет меню"),
         -1},
        {"only blank addresses",
         [] {},
         {QString(), QStringLiteral("  "), QStringLiteral("\t")},
         QStringLiteral("Не задан адрес сервиса подключения"),
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Scripted answers would otherwise carry over to the next case, so both simulators are
        // reset before the case sets its own.
        sim.clearScripts();
        second.clearScripts();
        c.script();
        int modeTwoSeen = 0;
        int code = 0;
        // The dialog takes the addresses as one text with a line for each. It is inspected in its
        // error state only when an error is expected; in the other cases there is no such state to
        // wait for.
        const DialogRun r = runDialog(c.list.join(QStringLiteral("\r\n")), true, !c.error.isEmpty(),
                                      [&](TfmPathLoaderConnection *fm) {
                                          if (c.error.isEmpty())
                                              return; // it closes by itself with the answer
                                          ++modeTwoSeen;
                                          // The code can be read from the dialog alone, as it is
                                          // not among the values handed back, so it is taken
                                          // before closing.
                                          code = fm->ErrorCode();
                                          fm->close();
                                      });
        if (c.error.isEmpty()) {
            EXPECT_TRUE(r.result);
            // Only the second simulator offers this name, which proves that the loop moved on from
            // the first address.
            EXPECT_EQ(r.menu, QStringLiteral("Резервный сервер"));
            // The dialog returns the paths still joined by tabs; splitting them is the loader's
            // work.
            EXPECT_EQ(r.paths, basePaths(QStringLiteral("reserve")).join(u'\t'));
            EXPECT_TRUE(r.error.isEmpty());
        } else {
            EXPECT_FALSE(r.result);
            EXPECT_EQ(modeTwoSeen, 1);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(code, c.code);
        }
    }
}

// Each kind of failure has its own combination of error text, status line, advice, links and proxy
// access. A failure with a status keeps the number in front of its text, while a SOAP fault or a
// refusal shows the service's own words.
TEST_F(Discovery, FailureKindsShowTheirTextsAndAdvice)
{
    const QString first = sim.address();
    const QString support = QStringLiteral("* Свяжитесь со службой технической поддержки. (mailto:%1)")
                                .arg(kPathLoaderSupportMail);
    // The address stands in this text twice and arg() fills both places, hence the two identical
    // links expected with it.
    const QString connection =
        QStringLiteral(
            "* Проверьте Ваше соединение с Интернет\n"
            "* Если соединение с Интернет осуществляется через прокси-сервер, проверьте настройки "
            "прокси-сервера (обратитесь к Вашему техническому специалисту)\n"
            "* Проверьте из браузера доступность адреса %1\n"
            "* Если у Вас включен файрвол(брандмауэр) или установлен антивирус, проверьте, не блокируют "
            "ли они соединение данного приложения с адресом %1 (обратитесь к Вашему техническому "
            "специалисту)")
            .arg(first);
    // The visible text of a link is the same as its target, "mailto:" included.
    const Anchor mail{QStringLiteral("mailto:") + kPathLoaderSupportMail,
                      QStringLiteral("mailto:") + kPathLoaderSupportMail};
    const Anchor url{first, first};
    struct Case
    {
        const char *what;
        sim::Outcome outcome;
        bool allowSetProxy;
        QString error;
        QString status;
        QString advice;
        std::vector<Anchor> links;
        // Whether the proxy field and its import button are enabled. This is not the same as
        // `allowSetProxy`: after a false answer the fields are locked although editing is allowed.
        bool proxyEditable;
    };
    const QString connErr = QStringLiteral("Ошибка соединения");
    const sim::Outcome refused = refusal(QStringLiteral("Приложение не зарегистрировано"));
    // 407 leads to the proxy advice, 503 to trying again later, 404, 500 and a false answer to
    // support, and what has no entry of its own to the connection advice. Without proxy editing,
    // 407 gets a support line that has no mail link.
    const Case cases[] = {
        {"407",
         sim::Outcome::http(407, "auth"),
         true,
         QStringLiteral("(407) Необходима авторизация прокси"),
         connErr,
         QStringLiteral("* Проверьте настройки прокси-сервера"),
         {},
         true},
        {"503",
         sim::Outcome::http(503, "busy"),
         true,
         QStringLiteral("(503) Сервис недоступен"),
         connErr,
         QStringLiteral("* Повторите попытку через несколько минут"),
         {},
         true},
        {"404",
         sim::Outcome::http(404, "none"),
         true,
         QStringLiteral("(404) Ресурс не найден"),
         connErr,
         support,
         {mail},
         true},
        {"500 without a fault",
         sim::Outcome::http(500, "<html>oops</html>"),
         true,
         QStringLiteral("(500) Внутренняя ошибка сервера"),
         connErr,
         support,
         {mail},
         true},
        {"401 is not in the advice table",
         sim::Outcome::http(401, "who"),
         true,
         QStringLiteral("(401) Не авторизован"),
         connErr,
         connection,
         {url, url},
         true},
        {"false answer",
         refused,
         true,
         QStringLiteral("Приложение не зарегистрировано"),
         QStringLiteral("Ошибка обработки запроса на подключение"),
         support,
         {mail},
         false},
        {"SOAP fault",
         sim::Outcome::soapFault(QStringLiteral("Access violation")),
         true,
         QStringLiteral("Access violation"),
         connErr,
         connection,
         {url, url},
         true},
        {"dropped connection",
         sim::Outcome::dropConnection(),
         true,
         QStringLiteral("Соединение с сервером было сброшено"),
         connErr,
         connection,
         {url, url},
         true},
        {"407 without proxy editing",
         sim::Outcome::http(407, "auth"),
         false,
         QStringLiteral("(407) Необходима авторизация прокси"),
         connErr,
         QStringLiteral("* Свяжитесь со службой технической поддержки."),
         {},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.clearScripts();
        sim.script(QStringLiteral("GetDllPathAndMenu"), c.outcome);
        const DialogRun r = runDialog(
            first + QStringLiteral("\r\n"), c.allowSetProxy, true, [&](TfmPathLoaderConnection *fm) {
                EXPECT_EQ(fm->ErrorMessage(), c.error);
                EXPECT_EQ(fm->StatusMessage(), c.status);
                EXPECT_EQ(named<QLabel>(fm, "lblStatus")->text(), c.status);
                const QTextDocument *doc = named<QTextBrowser>(fm, "redtTips")->document();
                // Paragraphs 0 and 3 are the headings, 1 is the error, 2 is empty and 4 is where
                // the advice starts. The checks for bold text below rely on this numbering.
                EXPECT_EQ(doc->toPlainText(), QStringLiteral("Ошибка:\n") + c.error +
                                                  QStringLiteral("\n\nРекомендации по устранению:\n") +
                                                  c.advice);
                EXPECT_TRUE(blockStartsBold(doc, 0));
                EXPECT_FALSE(blockStartsBold(doc, 1));
                EXPECT_TRUE(blockStartsBold(doc, 3));
                EXPECT_FALSE(blockStartsBold(doc, 4));
                EXPECT_EQ(anchors(doc), c.links);
                EXPECT_FALSE(named<QLabel>(fm, "imgError")->isHidden());
                EXPECT_FALSE(named<QLabel>(fm, "imgError")->pixmap().isNull());
                EXPECT_TRUE(named<QWidget>(fm, "imgConnection")->isHidden());
                EXPECT_FALSE(named<QPushButton>(fm, "btnTryAgain")->isHidden());
                EXPECT_TRUE(named<QPushButton>(fm, "btnAbort")->isHidden());
                // The panel's visibility follows the permission alone; whether its fields can be
                // edited also depends on the failure.
                EXPECT_EQ(named<QWidget>(fm, "pnlProxy")->isHidden(), !c.allowSetProxy);
                EXPECT_EQ(named<QLineEdit>(fm, "edtProxyServer")->isEnabled(), c.proxyEditable);
                EXPECT_EQ(named<QToolButton>(fm, "btnImportProxy")->isEnabled(), c.proxyEditable);
                fm->close();
            });
        EXPECT_FALSE(r.result);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST_F(Discovery, AProxyThatRefusesAnHttpsAddressShows407AndTheProxyAdvice)
{
    // Every request gets 407. For an https address the client first asks the proxy to open a
    // tunnel, so the refusal comes before there is any connection to the server.
    sim::HttpServer proxy([](const sim::HttpRequest &) {
        sim::HttpResponse r;
        r.status = 407;
        r.headers.emplaceBack("Proxy-Authenticate", "Basic realm=\"proxy\"");
        return r;
    });
    ASSERT_TRUE(proxy.start());
    // The proxy is given explicitly, so the system settings play no part.
    soap::TransportSettings transport{QStringLiteral("127.0.0.1:%1").arg(proxy.port()), {}, {}};
    QString menu, paths, error;
    ModalWatcher watcher([&](QWidget *w) {
        auto *fm = dynamic_cast<TfmPathLoaderConnection *>(w);
        ASSERT_NE(fm, nullptr);
        ASSERT_TRUE(zdtest::waitUntil([fm] { return fm->ShowMode() == 2; }));
        EXPECT_EQ(fm->ErrorMessage(), QStringLiteral("(407) Необходима авторизация прокси"));
        EXPECT_TRUE(named<QTextBrowser>(fm, "redtTips")
                        ->document()
                        ->toPlainText()
                        .endsWith(QStringLiteral(
                            "Рекомендации по устранению:\n* Проверьте настройки прокси-сервера")));
        EXPECT_TRUE(named<QLineEdit>(fm, "edtProxyServer")->isEnabled());
        fm->close();
    });
    // The host does not have to exist: the proxy refuses before anything is forwarded.
    EXPECT_FALSE(
        PathLoaderConnectionDialog(QStringLiteral("Zernodesk 1.0.0.0"),
                                   QStringLiteral("https://zerno.example/scripts/PathLoaderSrv.dll\r\n"), 0,
                                   true, kApp, kMenu, transport, menu, paths, error));
    // The text shown in the dialog is also the one handed to the caller.
    EXPECT_EQ(error, QStringLiteral("(407) Необходима авторизация прокси"));
}

TEST_F(Discovery, TheSystemProxyShownIsTheProxyTheRequestUses)
{
    // The desktop's manual proxy (KDE), as the process itself finds it; the discovery address is
    // no loopback one, so only a proxy can answer it.
    std::mutex mutex;
    // Written by the proxy's handler and read by the test, hence the mutex around both.
    QList<QByteArray> targets;
    const QByteArray answer = zdtest::golden(QStringLiteral("ans_GetDllPathAndMenu.xml"));
    sim::HttpServer proxy([&](const sim::HttpRequest &r) {
        std::lock_guard lock(mutex);
        targets.append(r.path);
        sim::HttpResponse out;
        out.body = answer;
        return out;
    });
    ASSERT_TRUE(proxy.start());
    zdtest::ScopedEnv env;
    // Proxy variables of the surrounding environment are cleared first, so that the proxy can come
    // only from the desktop settings written below.
    env.clearProxies();
    const QString config = tmp.path() + QStringLiteral("/desktop");
    QDir().mkpath(config);
    QFile rc(config + QStringLiteral("/kioslaverc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    // The desktop's file separates host and port with a blank; the dialog must show them with a
    // colon.
    rc.write(QStringLiteral("[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1 %1\n")
                 .arg(proxy.port())
                 .toUtf8());
    // Close before the loader runs, so that the settings are on disk when they are read.
    rc.close();
    env.set("XDG_CURRENT_DESKTOP", "KDE");
    env.set("XDG_CONFIG_HOME", QFile::encodeName(config));
    // Takes away the fixture's fake environment: this test needs the settings as the real process
    // sees them. TearDown() makes the same call again, which does no harm.
    SetPathLoaderBrowserEnvironment(nullptr);

    loader.Transport.proxy.clear();
    loader.PathLoaderURL = QStringList{QStringLiteral("http://zerno.example/scripts/PathLoaderSrv.dll")};
    QString shown;
    // One callback picks the first connection if a choice window comes up; the other notes the
    // proxy field while the connection dialog exists.
    ModalWatcher watcher(
        [](QWidget *w) {
            if (auto *menu = dynamic_cast<TfmPathLoaderMenu *>(w))
                menu->ChoiceButtons.value(0)->click();
        },
        [&](QWidget *w) {
            if (auto *fm = dynamic_cast<TfmPathLoaderConnection *>(w))
                shown = named<QLineEdit>(fm, "edtProxyServer")->text();
        });
    ASSERT_TRUE(loader.Execute());
    EXPECT_EQ(shown, QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    EXPECT_TRUE(loader.Transport.proxy.isEmpty()) << "the system proxy goes back as empty";
    EXPECT_EQ(loader.MenuCaption, QStringLiteral("Основные торги"));
    std::lock_guard lock(mutex);
    // A plain http request sent through a proxy names the full address instead of the path alone.
    // One such entry shows that the request went through the proxy, and that it was sent once.
    EXPECT_EQ(targets,
              QList<QByteArray>{"http://zerno.example/scripts/PathLoaderSrv.dll/soap/IPathLoaderSrv"});
}

// The service said yes, but its menu and paths do not fit together. The loader reports that by
// throwing, not by returning false, and leaves its results empty.
TEST_F(Discovery, MalformedAnswersAreClearErrors)
{
    struct Case
    {
        const char *what;
        QString menu;
        QString paths;
        // The button to press in the choice window; -1 where a single connection is offered and no
        // choice window is expected.
        int click;
    };
    const QString full = basePaths(QStringLiteral("main")).join(u'\t');
    const Case cases[] = {
        {"fewer path lines than menu lines", QStringLiteral("Первое\nВторое"), full, 1},
        {"a short paths line", QStringLiteral("Первое"), QStringLiteral("http://a\thttp://b"), -1},
        {"an empty paths line", QStringLiteral("Первое\nВторое"), QStringLiteral("\n") + full, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim::Outcome answer;
        answer.values[QStringLiteral("Menu")] = soap::Value::ofString(c.menu);
        answer.values[QStringLiteral("Paths")] = soap::Value::ofString(c.paths);
        sim.script(QStringLiteral("GetDllPathAndMenu"), answer);
        ModalWatcher watcher([&](QWidget *w) {
            if (auto *menu = dynamic_cast<TfmPathLoaderMenu *>(w))
                menu->ChoiceButtons.value(c.click)->click();
        });
        try {
            loader.Execute();
            // Reached when Execute() returns normally, whatever its result.
            ADD_FAILURE() << "no failure";
        } catch (const zd::Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Некорректный ответ сервиса подключения")))
                << e.what();
        }
        // The results stay empty after the exception, so a caller that catches it does not find
        // half a connection.
        EXPECT_TRUE(loader.Paths.isEmpty());
        EXPECT_TRUE(loader.MenuCaption.isEmpty());
        EXPECT_TRUE(loader.BasePath.isEmpty());
    }
}

TEST_F(Discovery, ATrueAnswerWithoutAConnectionIsAnErrorInTheDialog)
{
    const QString full = basePaths(QStringLiteral("main")).join(u'\t');
    const QString support = QStringLiteral("* Свяжитесь со службой технической поддержки. (mailto:%1)")
                                .arg(kPathLoaderSupportMail);
    // No text at all, and lines holding nothing but blanks: neither names a connection, although
    // the paths beside them are complete.
    for (const QString &menu : {QString(), QStringLiteral("\n  \n")}) {
        SCOPED_TRACE(menu.toStdString());
        sim::Outcome empty;
        empty.values[QStringLiteral("Menu")] = soap::Value::ofString(menu);
        empty.values[QStringLiteral("Paths")] = soap::Value::ofString(full);
        sim.script(QStringLiteral("GetDllPathAndMenu"), empty);
        ModalWatcher watcher([&](QWidget *w) {
            auto *fm = dynamic_cast<TfmPathLoaderConnection *>(w);
            ASSERT_NE(fm, nullptr);
            ASSERT_TRUE(zdtest::waitUntil([fm] { return fm->ShowMode() == 2; }));
            EXPECT_EQ(fm->ErrorMessage(), kEmptyDiscoveryMenu);
            // The status is the one of a refused request and not of a connection error, since the
            // service was reached and did answer.
            EXPECT_EQ(fm->StatusMessage(), QStringLiteral("Ошибка обработки запроса на подключение"));
            EXPECT_TRUE(named<QTextBrowser>(fm, "redtTips")->document()->toPlainText().endsWith(support));
            fm->close();
        });
        EXPECT_FALSE(loader.Execute());
        EXPECT_EQ(loader.ErrorMessage, kEmptyDiscoveryMenu);
        EXPECT_TRUE(loader.Paths.isEmpty());
    }

    // Another address that offers a connection is asked next.
    sim::Outcome empty;
    empty.values[QStringLiteral("Menu")] = soap::Value::ofString(QString());
    sim.script(QStringLiteral("GetDllPathAndMenu"), empty);
    sim::DiscoverySim second;
    ASSERT_TRUE(second.start());
    second.setMenu(kMenu, {{QStringLiteral("Резерв"), basePaths(QStringLiteral("spare"))}});
    // The empty answer counts as a failed attempt, so the loop goes on to the second address.
    loader.PathLoaderURL = QStringList{sim.address(), second.address()};
    EXPECT_TRUE(loader.Execute());
    EXPECT_EQ(loader.MenuCaption, QStringLiteral("Резерв"));
}

TEST_F(Discovery, DelayBeforeTheFirstRequest)
{
    struct Case
    {
        int delay;
        bool allowSetProxy;
        int expectedMs;
    };
    // Seconds become milliseconds: 3 gives 3000. Zero and negative delays give the 100 ms minimum,
    // and so does 5 seconds when proxy editing is not allowed. 3000000 seconds would be 3000000000
    // ms, more than an int holds, so the interval stops at 2147483647.
    for (const Case c : {Case{3, true, 3000}, Case{0, true, 100}, Case{5, false, 100}, Case{-2, true, 100},
                         Case{3000000, true, 2147483647}}) {
        SCOPED_TRACE(testing::Message() << c.delay << " s, proxy editing " << c.allowSetProxy);
        // Without this the requests of earlier runs would spoil the check that none was sent.
        sim.clearLog();
        runDialog(
            sim.address(), c.allowSetProxy, false,
            [&](TfmPathLoaderConnection *fm) {
                EXPECT_EQ(fm->tmrDelay->interval(), c.expectedMs);
                EXPECT_TRUE(fm->tmrDelay->enabled());
                // While the delay runs, the dialog already looks like it is connecting, yet no
                // worker has been started.
                EXPECT_EQ(fm->ShowMode(), 0);
                EXPECT_FALSE(fm->IsInProcess());
                fm->close();
            },
            c.delay);
        EXPECT_TRUE(sim.requests().empty()); // closed before the delay was over
    }

    // The 100 ms are waited for: nothing is asked at once.
    QElapsedTimer t;
    // Stays -1 if the callback is never reached, so the check at the end fails then as well.
    qint64 firstRequestMs = -1;
    runDialog(sim.address(), true, false, [&](TfmPathLoaderConnection *fm) {
        t.start();
        // Also stops when the dialog goes away, because a quick answer can close it before the
        // request is noticed here.
        EXPECT_TRUE(zdtest::waitUntil([&] { return !sim.requests().empty() || !fm->isVisible(); }));
        firstRequestMs = t.elapsed();
    });
    // The clock starts when the watcher reaches the dialog, a little after the dialog's own timer,
    // so somewhat less than the full 100 ms is accepted.
    EXPECT_GE(firstRequestMs, 80);
}

// The dialog grows and shrinks with its mode: 113 high while connecting, 127 more for the proxy
// panel and 228 more for the tips. A change of height has to keep its vertical centre where the
// work area allows.
TEST_F(Discovery, ShowModesHeightsAndVerticalCentre)
{
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "proxy editing" : "no proxy editing");
        runDialog(sim.address(), allow, false, [&](TfmPathLoaderConnection *fm) {
            // Stop the delay so that no request starts and changes the mode during the
            // measurements.
            fm->tmrDelay->stop();
            EXPECT_EQ(fm->width(), 420);
            EXPECT_EQ(fm->height(), 64 + 49);
            EXPECT_EQ(fm->StatusMessage(), QStringLiteral("Идет соединение с ЗЕРНО"));
            EXPECT_FALSE(named<QWidget>(fm, "imgConnection")->isHidden());
            EXPECT_TRUE(named<QWidget>(fm, "pnlTips")->isHidden());
            EXPECT_TRUE(named<QWidget>(fm, "pnlProxy")->isHidden());
            EXPECT_FALSE(named<QLineEdit>(fm, "edtProxyServer")->isEnabled());

            named<QPushButton>(fm, "btnAbort")->click();
            EXPECT_EQ(fm->ShowMode(), 1);
            EXPECT_EQ(fm->StatusMessage(), QStringLiteral("Соединение прервано пользователем"));
            EXPECT_FALSE(named<QLabel>(fm, "imgAbort")->isHidden());
            EXPECT_FALSE(named<QLabel>(fm, "imgAbort")->pixmap().isNull());
            EXPECT_TRUE(named<QWidget>(fm, "imgConnection")->isHidden());
            EXPECT_FALSE(named<QPushButton>(fm, "btnTryAgain")->isHidden());
            EXPECT_TRUE(named<QPushButton>(fm, "btnAbort")->isHidden());
            // 240 with the proxy panel and still 113 without it, as the tips are not part of this
            // mode.
            EXPECT_EQ(fm->height(), 64 + 49 + (allow ? 127 : 0));
            EXPECT_EQ(named<QWidget>(fm, "pnlProxy")->isHidden(), !allow);
            EXPECT_EQ(named<QLineEdit>(fm, "edtProxyServer")->isEnabled(), allow);
            EXPECT_FALSE(fm->tmrDelay->enabled());

            // top := old top + (old height - new height) div 2, kept inside the work area
            const QRect work = fm->screen()->availableGeometry();
            struct Move
            {
                int mode;
                int fromTop;
            };
            // With proxy editing, mode 2 is 468 high: from 300 the top moves by (113 - 468) / 2 =
            // -177 to 123, if that lies inside the work area. The second move changes no height
            // and so keeps its place. The last two start close to the upper and lower edges to
            // force the limits.
            for (const Move m :
                 {Move{2, 300}, Move{0, 200}, Move{2, work.top() + 10}, Move{2, work.bottom() - 120}}) {
                // Back to the low mode first, so that each move starts from the same height.
                fm->SetShowMode(0);
                fm->move(fm->x(), m.fromTop);
                const int oldTop = fm->pos().y();
                const int oldHeight = fm->height();
                fm->SetShowMode(m.mode);
                // The limit at the lower edge uses the height with the window frame, while the
                // centring above works with the height without it.
                const int h = fm->frameGeometry().height();
                const int expected = std::clamp(oldTop + (oldHeight - fm->height()) / 2, work.top(),
                                                work.top() + work.height() - h);
                EXPECT_EQ(fm->pos().y(), expected) << "from " << m.fromTop;
            }
            // The last move ended in mode 2, so the tips are showing: 341 high, or 468 with the
            // proxy panel.
            EXPECT_EQ(fm->height(), 64 + 49 + 228 + (allow ? 127 : 0));
            EXPECT_FALSE(named<QWidget>(fm, "pnlTips")->isHidden());
            fm->close();
        });
    }
}

TEST_F(Discovery, AbortDropsTheLateAnswerAndRetryConnects)
{
    sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::delay(400));
    bool stayedAborted = false;
    ModalWatcher watcher([&](QWidget *w) {
        auto *fm = dynamic_cast<TfmPathLoaderConnection *>(w);
        ASSERT_NE(fm, nullptr);
        // Abort only once the request has arrived; before that the click would merely cancel the
        // delay.
        ASSERT_TRUE(zdtest::waitUntil([&] { return sim.requests().size() == 1; }));
        EXPECT_TRUE(fm->IsInProcess());
        named<QPushButton>(fm, "btnAbort")->click();
        // The dialog lets go of its worker at once and does not wait for the answer.
        EXPECT_FALSE(fm->IsInProcess());
        // the abandoned worker gets its answer, drops it and frees itself
        EXPECT_TRUE(zd::Worker::waitForAll(5s));
        // Handle events that the finished worker may have queued; a late answer that still got
        // through would show up in the mode checked next.
        zdtest::pump(50);
        stayedAborted = fm->isVisible() && fm->ShowMode() == 1;
        named<QPushButton>(fm, "btnTryAgain")->click(); // at once, without the delay
        EXPECT_EQ(fm->ShowMode(), 0);
        EXPECT_TRUE(fm->IsInProcess());
    });
    // Success comes from the second request, sent by the retry; the answer to the first one was
    // dropped.
    ASSERT_TRUE(loader.Execute());
    EXPECT_TRUE(stayedAborted);
    EXPECT_EQ(sim.requests().size(), 2u);
    EXPECT_EQ(loader.MenuCaption, QStringLiteral("Основные торги"));
}

TEST_F(Discovery, ClosingDuringARequestAbandonsIt)
{
    sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::delay(300));
    ModalWatcher watcher([&](QWidget *w) {
        // Makes sure that the window is closed with a request under way and not during the delay.
        ASSERT_TRUE(zdtest::waitUntil([&] { return sim.requests().size() == 1; }));
        w->close();
    });
    EXPECT_FALSE(loader.Execute());
    // Closing the dialog leaves no error text, unlike a failure that was shown before closing.
    EXPECT_TRUE(loader.ErrorMessage.isEmpty());
    // the dialog is gone; its worker's answer must reach nothing
    EXPECT_TRUE(zd::Worker::waitForAll(5s));
    // Gives a late answer the chance to be delivered before the paths are checked.
    zdtest::pump(20);
    EXPECT_TRUE(loader.Paths.isEmpty());
}

TEST_F(Discovery, ProxyImportMenuAndProxyResult)
{
    struct Case
    {
        const char *what;
        QString browserExec;
        QString firefoxProxy;
        QString systemProxy;
        std::vector<std::pair<const char *, QString>> visible; // the menu items by their object names
    };
    // The default browser gets an item of its own beside the system's, and browsers other than the
    // default stay hidden. An unknown browser leaves the system's item alone. An empty proxy is
    // shown as "без прокси".
    const Case cases[] = {
        {"Firefox",
         QStringLiteral("/usr/lib/firefox/firefox"),
         QStringLiteral("ff.proxy"),
         QStringLiteral("http://sys.proxy:3128/"),
         {{"miFirefox", QStringLiteral("ff.proxy:8080")}, {"miIE", QStringLiteral("sys.proxy:3128")}}},
        {"Chrome, no proxy anywhere",
         QStringLiteral("/opt/google/chrome/google-chrome"),
         {},
         {},
         {{"miChrome", QStringLiteral("без прокси")}, {"miIE", QStringLiteral("без прокси")}}},
        {"other browser",
         QStringLiteral("/usr/bin/epiphany"),
         {},
         QStringLiteral("10.0.0.1:8080"),
         {{"miIE", QStringLiteral("10.0.0.1:8080")}}},
    };
    const std::vector<const char *> items{"miFirefox", "miOpera", "miChrome", "miSafari", "miIE"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        defaultBrowser(c.browserExec);
        firefoxProxy(c.firefoxProxy);
        browser.vars[QStringLiteral("http_proxy")] = c.systemProxy;
        // Created after the files and variables of the case are in place, because the items are
        // checked straight away without the dialog being shown.
        TfmPathLoaderConnection fm;
        for (const char *item : items) {
            auto shown = std::find_if(c.visible.begin(), c.visible.end(),
                                      [&](const auto &v) { return std::string_view(v.first) == item; });
            QAction *action = named<QAction>(&fm, item);
            EXPECT_EQ(action->isVisible(), shown != c.visible.end()) << item;
            if (shown != c.visible.end()) {
                EXPECT_EQ(action->text(), shown->second);
            }
        }
        // The menu as it opens shows each browser with its icon.
        named<QMenu>(&fm, "pmnuProxy")->popup(QPoint(0, 0));
        for (const auto &shown : c.visible)
            EXPECT_FALSE(named<QAction>(&fm, shown.first)->icon().isNull()) << shown.first;
        named<QMenu>(&fm, "pmnuProxy")->hide();
        for (const auto &[item, text] : c.visible) {
            // A value that none of the items holds, so that an item doing nothing would be
            // noticed. The item "без прокси" has to empty the field instead of writing its own
            // text.
            named<QLineEdit>(&fm, "edtProxyServer")->setText(QStringLiteral("typed.proxy:1"));
            named<QAction>(&fm, item)->trigger();
            EXPECT_EQ(named<QLineEdit>(&fm, "edtProxyServer")->text(),
                      text == QStringLiteral("без прокси") ? QString() : text);
        }
    }

    // What comes back: the field, or empty when it equals the system proxy.
    browser.vars[QStringLiteral("http_proxy")] = QStringLiteral("sys.proxy:3128");
    defaultBrowser(QStringLiteral("/usr/lib/firefox/firefox"));
    firefoxProxy(QStringLiteral("ff.proxy"));
    struct Result
    {
        const char *what;
        QString proxyIn;
        std::function<void(TfmPathLoaderConnection *)> edit;
        QString shown;
        QString proxyOut;
    };
    // The system proxy is never handed back by name: sys.proxy:3128 in the field becomes an empty
    // text, whether it was there from the start or was imported over another proxy. Anything else
    // comes back as it stands in the field.
    const Result results[] = {
        {"system proxy left as shown", {}, {}, QStringLiteral("sys.proxy:3128"), {}},
        {"own proxy kept",
         QStringLiteral("own.proxy:8080"),
         {},
         QStringLiteral("own.proxy:8080"),
         QStringLiteral("own.proxy:8080")},
        {"Firefox's imported",
         {},
         [](TfmPathLoaderConnection *fm) { named<QAction>(fm, "miFirefox")->trigger(); },
         QStringLiteral("sys.proxy:3128"),
         QStringLiteral("ff.proxy:8080")},
        {"own proxy replaced by the system one",
         QStringLiteral("own.proxy:8080"),
         [](TfmPathLoaderConnection *fm) { named<QAction>(fm, "miIE")->trigger(); },
         QStringLiteral("own.proxy:8080"),
         {}},
    };
    for (const Result &c : results) {
        SCOPED_TRACE(c.what);
        // The delayed answer keeps the dialog open long enough to edit the field.
        sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::delay(200));
        loader.Transport.proxy = c.proxyIn;
        ModalWatcher watcher([&](QWidget *w) {
            auto *fm = dynamic_cast<TfmPathLoaderConnection *>(w);
            ASSERT_NE(fm, nullptr);
            EXPECT_EQ(named<QLineEdit>(fm, "edtProxyServer")->text(), c.shown);
            EXPECT_EQ(fm->SystemProxy(), QStringLiteral("sys.proxy:3128"));
            // edit while the request runs, so the simulator is still reached directly
            ASSERT_TRUE(zdtest::waitUntil([&] { return !sim.requests().empty(); }));
            if (c.edit)
                c.edit(fm);
        });
        // The callback waits for a request in the log; one left from the previous case would let
        // it edit too early.
        sim.clearLog();
        ASSERT_TRUE(loader.Execute());
        EXPECT_EQ(loader.Transport.proxy, c.proxyOut);
    }
}

TEST_F(Discovery, TipsLinksOpenAndTheMailCarriesTheFailure)
{
    // The mail text contains the time, so both the clock and the formats are fixed. With "H" the
    // hour has no leading zero: 9:05:07.
    zd::FakeClock clock(QDateTime(QDate(2024, 3, 12), QTime(9, 5, 7), Qt::UTC));
    zd::Formats f;
    f.dateSeparator = u'.';
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.longTimeFormat = QStringLiteral("H:mm:ss");
    const zd::Formats old = zd::setRegionalFormats(f);
    const QString dead = deadAddress();

    // A connection failure: both address links open the first address as it is.
    sim.script(QStringLiteral("GetDllPathAndMenu"), sim::Outcome::soapFault(QStringLiteral("Сбой")));
    runDialog(sim.address() + QStringLiteral("\r\n"), true, true, [&](TfmPathLoaderConnection *fm) {
        for (const Anchor &a : anchors(named<QTextBrowser>(fm, "redtTips")->document()))
            Q_EMIT named<QTextBrowser>(fm, "redtTips")->anchorClicked(QUrl(a.href));
        fm->close();
    });
    // The advice holds the address twice, so following each of its links opens it twice.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(sim.address()), QUrl(sim.address())}));

    // A failure for support: the mail link opens with the prepared message. Characters that
    // mean something in a link ("&", "#", "%") stay part of the text.
    opened.clear();
    sim.script(QStringLiteral("GetDllPathAndMenu"), refusal(QStringLiteral("Меню & права #2: 100% закрыто")));
    // The dead address comes first, so the refusal is the failure that counts while the mail still
    // has to list both addresses.
    const QString list = dead + QStringLiteral("\r\n") + sim.address() + QStringLiteral("\r\n");
    runDialog(list, true, true, [&](TfmPathLoaderConnection *fm) {
        const std::vector<Anchor> links = anchors(named<QTextBrowser>(fm, "redtTips")->document());
        ASSERT_EQ(links.size(), 1u);
        Q_EMIT named<QTextBrowser>(fm, "redtTips")->anchorClicked(QUrl(links[0].href));
        fm->close();
    });
    ASSERT_EQ(opened.size(), 1);
    const QUrl mail = opened[0];
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), kPathLoaderSupportMail);
    const QUrlQuery q(mail);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("PathLoader Error"));
    // Reading the field back through the query shows that the text was encoded: a bare "&" would
    // have ended the body after "Меню", and a bare "#" would have cut off the rest of the link.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded),
              QStringLiteral("Error message: Меню & права #2: 100% закрыто\r\n"
                             "Time = 12.03.2024 9:05:07\r\n"
                             "Application = test_pathloader\r\n"
                             "Title = Zernodesk 1.0.0.0\r\n"
                             "ID = %1 : ZERNO\r\n"
                             "URL[0] = %2\r\n"
                             "URL[1] = %3\r\n")
                  .arg(kApp, dead, sim.address()));
    // The formats are shared by the whole process, so the earlier ones are put back for the tests
    // that follow.
    zd::setRegionalFormats(old);
}

TEST_F(Discovery, WindowsHaveNoParentWhileTheMainWindowIsNotVisible)
{
    QMainWindow main;
    // Two connections, so that the choice window comes up after the connection dialog and the
    // parents of both can be checked.
    sim.setMenu(kMenu, {{QStringLiteral("Основные торги"), basePaths(QStringLiteral("main"))},
                        {QStringLiteral("Резервный сервер"), basePaths(QStringLiteral("reserve"))}});
    struct Case
    {
        const char *what;
        bool registered;
        bool shown;
    };
    for (const Case c : {Case{"no main window", false, false}, Case{"hidden main window", true, false},
                         Case{"visible main window", true, true}}) {
        SCOPED_TRACE(c.what);
        ui::AppState::setMainWindow(c.registered ? &main : nullptr);
        main.setVisible(c.shown);
        // Being registered is not enough: a hidden main window must not become the parent.
        QWidget *expected = c.shown ? &main : nullptr;
        std::vector<QWidget *> parents;
        ModalWatcher watcher([&](QWidget *w) {
            parents.push_back(w->parentWidget());
            if (auto *menu = dynamic_cast<TfmPathLoaderMenu *>(w))
                menu->ChoiceButtons[0]->click();
        });
        ASSERT_TRUE(loader.Execute());
        // One entry for the connection dialog and one for the choice window, in that order.
        EXPECT_EQ(parents, (std::vector<QWidget *>{expected, expected}));
    }
    main.hide();
}

TEST_F(Discovery, ProxyHintShowsOverItsWordOnly)
{
    TfmPathLoaderConnection fm;
    // The proxy panel is hidden in the connecting mode; this mode shows it.
    fm.SetShowMode(1);
    fm.show();
    // Positions on the screen are reliable only once the window is really shown, and the hint
    // events below need them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fm));
    const QRect word = fm.ProxyWordRect();
    ASSERT_FALSE(word.isEmpty());
    // Sends the group box a tooltip event at `p`, given in its own coordinates, and returns the
    // hint then showing, or an empty text. The event is sent directly, so no mouse has to rest
    // there.
    auto hintAt = [&](const QPoint &p) {
        // hide the last hint at once (hideText() lets it fade)
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Otherwise a hint still fading from the previous call would be taken for an answer to
            // this one.
            if (w->objectName() == QLatin1String("qtooltip_label"))
                w->hide();
        }
        QHelpEvent e(QEvent::ToolTip, p, named<QGroupBox>(&fm, "gbProxy")->mapToGlobal(p));
        QApplication::sendEvent(named<QGroupBox>(&fm, "gbProxy"), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(hintAt(word.center()).startsWith(QStringLiteral("Прокси – промежуточный компьютер")));
    // One point to the right of the word and one far below it: both lie outside the word's
    // rectangle and must give no hint, although they go to the same group box.
    EXPECT_TRUE(hintAt(QPoint(word.right() + 40, word.center().y())).isEmpty());
    EXPECT_TRUE(hintAt(QPoint(word.center().x(), named<QGroupBox>(&fm, "gbProxy")->height() - 5)).isEmpty());
    QToolTip::hideText();
}

} // namespace
