// The start-up chain against the trading server simulator, with scripted access components and
// the recording message boxes.
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDDataModule.h"
#include "client/core/ZDGetIncotermsDataModuleThread.h"
#include "client/core/ZDGetIncotermsThread.h"
#include "client/core/ZDSessionsForm.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Formats.h"
#include "platform/ui/AppState.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ClientFixture.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/Named.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Acts on the session chooser once it is up: picks the session `id` (or cancels with 0).
void onChooser(std::function<void(TSessionsForm *)> act)
{
    // Must be called before the step that opens the chooser: the modal form holds that step up
    // until act has closed it.
    zdtest::whenModal<TSessionsForm>(std::move(act));
}

// A failed ASSERT leaves only this function, before the click; the calling test goes on and the
// chooser stays open.
void choose(TSessionsForm *f, int id)
{
    ASSERT_TRUE(f->cdsSetSessions.locate(QStringLiteral("IdSession"), {id}));
    zdtest::named<QPushButton>(f, "btnOk")->click();
}

// The tests here use the simulator, the data module, the scripted components and the recording
// boxes of ClientFixture, and add clean global lists to them.
class StartupChain : public zdtest::ClientFixture
{
protected:
    void SetUp() override
    {
        zdtest::ClientFixture::SetUp();
        // These lists are globals that outlive a test. Entries left by an earlier one would
        // satisfy the waits for a filled DeliveryTermsList at once, before this test's data has
        // arrived.
        CurrencyList.clear();
        for (QStringList *l2 : {&VolumesList, &PaymentMomentsList, &PaymentConditionsList,
                                &DeliveryMethodsList, &DeliveryTermsList})
            l2->clear();
    }

    // The answer of GetFirmsCargo. The handler reads it when a request comes in, so a test can
    // change it between two calls.
    QString m_cargo;
};

TEST_F(StartupChain, RunsItsStepsInOrderAndLoadsTheDictionaries)
{
    // Direction 2 together with a session of type 4 makes the swap visible: the header keeps 2
    // while FSessionState gets 1.
    server.setTraderDirection(2);
    onChooser([](TSessionsForm *f) { choose(f, 8815); }); // session type 4
    dm->DataModuleCreate();
    EXPECT_TRUE(ui::AppState::showMainForm());
    EXPECT_FALSE(ui::AppState::terminated());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    EXPECT_EQ(board->executed, 1);
    EXPECT_EQ(board->URL, QStringLiteral("http://notice"));
    EXPECT_EQ(login->LoginURL, QStringLiteral("http://login"));
    EXPECT_EQ(update->ServerPath, QStringLiteral("http://update"));
    EXPECT_EQ(dm->FAppSettings->FServerURL, server.url());
    EXPECT_TRUE(dm->FAppSettings->FAppCaption.endsWith(QStringLiteral(" - Основной сервер")));

    // Only the first four operations are compared; the requests for the reference lists follow
    // from a worker.
    EXPECT_EQ(operations().mid(0, 4),
              (QStringList{QStringLiteral("Get_Sessions"), QStringLiteral("Check_Current_Log"),
                           QStringLiteral("GetSalerBuyerState"), QStringLiteral("GetCurrencyListFiltr")}));
    // From GetSalerBuyerState on, the server's header rides on every call.
    EXPECT_EQ(dm->FSOAPHeader, (TTraderHeader{101, 11, 2, 8815, 3, 1, QStringLiteral("ключ-сессии")}));
    // The log check goes out before the server has given its header, so it already carries the
    // chosen session but still has 0 as the direction.
    const auto check = server.requests(QStringLiteral("Check_Current_Log"));
    ASSERT_EQ(check.size(), 1u);
    TTraderHeader sent;
    TTraderHeader::soapBinding().fromValue(*check[0].header, sent);
    EXPECT_EQ(sent.ID_Naprav, 0);
    EXPECT_EQ(sent.Session_ID, 8815);
    EXPECT_EQ(dm->FSessionState.SessionID, 8815);
    EXPECT_EQ(dm->FSessionState.SessionType, 4);
    EXPECT_EQ(dm->FSessionState.TraderDirection, 1); // swapped in session type 4
    // The list is flat, four strings to a currency. Entries 0 to 3 are the "000" row, whose name
    // is filled in as "Валюта сделки", and 4 to 7 are BYN.
    EXPECT_EQ(CurrencyList.mid(0, 8),
              (QStringList{QStringLiteral("000"), QStringLiteral("Валюта сделки"), QStringLiteral("2"),
                           QStringLiteral("0"), QStringLiteral("933"), QStringLiteral("BYN"),
                           QStringLiteral("2"), QStringLiteral("1")}));

    // The reference lists arrive after DataModuleCreate has returned. A filled DeliveryTermsList
    // is taken as the sign that they are in, and the checks below rely on the other lists being
    // there by then.
    ASSERT_TRUE(zdtest::waitUntil([&] { return !DeliveryTermsList.isEmpty(); }));
    EXPECT_EQ(dm->cdsFunds.recordCount(), 2);
    EXPECT_EQ(dm->cdsValuta.recordCount(), 5);
    EXPECT_EQ(VolumesList.mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("Весь объём")}));
    // Term code, method code, name, end-date flag: fields 1, 0, 2, 3 of the server's rows.
    EXPECT_EQ(DeliveryTermsList.mid(4, 4),
              (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("в течение 30 дней"),
                           QStringLiteral("0")}));
    const auto funds = server.requests(QStringLiteral("GetFunds"));
    ASSERT_EQ(funds.size(), 1u);
    EXPECT_EQ(funds[0].param(QStringLiteral("p_ID_session")).i, 8815);
    ASSERT_TRUE(funds[0].header.has_value());
}

// The proxy travels as one value: from the settings to discovery, and what the trader confirmed
// there back into the settings and on to the main client, the version check, the login and the
// notice board.
TEST_F(StartupChain, TheConfirmedProxyTravelsToEveryClientAndComponent)
{
    // The two values differ in every field, so a field that was not carried over shows up in the
    // comparisons. The confirmed one also has Cyrillic letters and a space.
    const soap::TransportSettings initial{QStringLiteral("old.proxy.example:8080"), QStringLiteral("u"),
                                          QStringLiteral("p")};
    const soap::TransportSettings confirmed{QStringLiteral("proxy.example:3128"), QStringLiteral("трейдер"),
                                            QStringLiteral("се крет")};
    dm->FAppSettings->SetTransport(initial);
    soap::TransportSettings shown;
    // Plays the trader at the discovery step: notes the proxy that was offered, then replaces it
    // with the confirmed one.
    discovery->onExecute = [&] {
        shown = discovery->Transport;
        discovery->Transport = confirmed;
    };
    onChooser([](TSessionsForm *f) { choose(f, 8812); });
    dm->DataModuleCreate();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    EXPECT_EQ(shown, initial);
    EXPECT_EQ(dm->FAppSettings->FProxyServer, confirmed.proxy);
    EXPECT_EQ(dm->FAppSettings->FProxyUser, confirmed.userName);
    EXPECT_EQ(dm->FAppSettings->FProxyPassword, confirmed.password);
    EXPECT_EQ(dm->HTTPRIOMAIN.transport, confirmed);
    EXPECT_EQ(update->Transport, confirmed);
    EXPECT_EQ(login->Transport, confirmed);
    EXPECT_EQ(board->Transport, confirmed);
    // The chain has also started loading the reference lists; the test waits for them before the
    // fixture is taken down.
    ASSERT_TRUE(zdtest::waitUntil([&] { return !DeliveryTermsList.isEmpty(); }));
}

TEST_F(StartupChain, EndsBeforeTheMainWindowWhenAComponentSaysSo)
{
    // Results of the three components in the order they run. Each case stops the chain at one of
    // them: discovery refuses, the version check returns 1 or 2, or the login refuses.
    struct Case
    {
        bool discovery;
        int update;
        bool login;
    };
    for (const Case c :
         {Case{false, 0, true}, Case{true, 1, true}, Case{true, 2, true}, Case{true, 0, false}}) {
        // The terminated state of the case before would otherwise still stand and make this one
        // pass by itself.
        ui::AppState::reset();
        discovery->result = c.discovery;
        update->result = c.update;
        login->result = c.login;
        dm->DataModuleCreate();
        EXPECT_FALSE(ui::AppState::showMainForm());
        EXPECT_TRUE(ui::AppState::terminated());
        // The log is not cleared between cases, so an empty one shows that no case so far has
        // reached the trading server.
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(StartupChain, AnEscapingFailureIsShownAndTheChainStartsAgain)
{
    int failures = 1;
    update->onExecute = [&] {
        // The first call finds 1, throws and leaves 0; the second finds 0 and passes.
        if (failures-- > 0)
            throw zd::Exception(QStringLiteral("сбой проверки версии"));
    };
    update->result = 2; // the second pass ends the chain
    dm->DataModuleCreate();
    // Two runs of discovery show that the chain begins again from its first step, not from the
    // version check that failed.
    EXPECT_EQ(discovery->executed, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("сбой проверки версии"));
}

TEST_F(StartupChain, RefusedThenCancelledSessionResetsTheConnection)
{
    // Runs inside DataModuleCreate while the chooser is open. Both refusals leave the same form
    // up, so it can choose again and must finish with a cancel to let the chain go on.
    onChooser([this](TSessionsForm *f) {
        choose(f, 8813); // stage 14: refused, the form stays open
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(boxes.lastText(),
                  QStringLiteral("Сессия сформирована, но не активна. Попробуйте подключиться позже."));
        choose(f, 8790); // stage 20
        EXPECT_EQ(boxes.lastText(), QStringLiteral("Сессия завершина."));
        EXPECT_EQ(boxes.shown.back().caption, QStringLiteral("Сессии"));
        zdtest::named<QPushButton>(f, "btnCancel")->click();
    });
    dm->DataModuleCreate();
    EXPECT_FALSE(ui::AppState::showMainForm());
    EXPECT_EQ(dm->FSessionData.s_ID_Stage_Session, 20); // the refused values stay
    // One reset for two refusals and a cancel: refusing a session does not reset the connection,
    // giving up the choice does.
    EXPECT_EQ(server.requests(QStringLiteral("ResetConnsection")).size(), 1u);
    EXPECT_TRUE(server.requests(QStringLiteral("Check_Current_Log")).empty());
}

TEST_F(StartupChain, SessionStepFailuresAreShownByKind)
{
    // The session step is called on its own here, without the chain before it.
    connectDirectly();
    server.script(QStringLiteral("Get_Sessions"), sim::Outcome::http(503, "down"));
    EXPECT_FALSE(dm->ConnectToSession());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // An HTTP failure is shown with a fixed text, not with the server's "down", and is not
    // followed by a reset of the connection.
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Сервис недоступен"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
    EXPECT_EQ(boxes.shown[0].caption, dm->FAppSettings->FAppCaption);
    EXPECT_TRUE(server.requests(QStringLiteral("ResetConnsection")).empty());

    boxes.shown.clear();
    // An error the server itself reports is shown in its own words and does lead to a reset. That
    // reset is made to fail too, and its error gets a second box.
    server.script(QStringLiteral("Get_Sessions"),
                  sim::Outcome::error(12, QStringLiteral("Нет доступа к секции")));
    server.script(QStringLiteral("ResetConnsection"),
                  sim::Outcome::error(3, QStringLiteral("Соединение не найдено")));
    EXPECT_FALSE(dm->ConnectToSession());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Нет доступа к секции"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Соединение не найдено"));
    // The request log still covers the first half of the test, which sent no reset, so the one
    // counted belongs to the second failure.
    EXPECT_EQ(server.requests(QStringLiteral("ResetConnsection")).size(), 1u);
}

TEST_F(StartupChain, CurrencyListSkipsRepeatsAndAFailureEndsAfterTheMainWindow)
{
    connectDirectly();
    // A repeat is judged by its code against the neighbouring row. Of the two adjacent 643 rows
    // one is dropped, while the last 643 stays because 978 stands between. That leaves four rows
    // of four strings, 16 in all, with the last 643 at index 12.
    server.setTable(
        QStringLiteral("GetCurrencyListFiltr"),
        QStringLiteral("000\t\t2\t0\n643\trub\t2\t0\n643\tRUR\t2\t0\n978\teur\t2\t1\n643\trub\t2\t0"));
    EXPECT_TRUE(dm->LoadCurrencyList());
    EXPECT_EQ(CurrencyList.size(), 16);
    EXPECT_EQ(CurrencyList[12], QStringLiteral("643"));
    // The default is the currency whose last column is 1, here 978, and its name comes back in
    // capitals.
    EXPECT_EQ(GetDefaultCurrency(), QStringLiteral("EUR"));

    server.script(QStringLiteral("GetCurrencyListFiltr"),
                  sim::Outcome::soapFault(QStringLiteral("Нет валют")));
    EXPECT_FALSE(dm->LoadCurrencyList());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Нет валют"));
}

TEST_F(StartupChain, AReferenceListThatCannotBeReadEndsTheClient)
{
    // Serves only as a source of empty datasets for the arguments this test is not about.
    TGetIncotermsDataModuleThread m;
    // The second row of volumes lacks its name and cannot be read; moments is a good row.
    const QString volumes = QStringLiteral("1\tВесь объём\n2"), moments = QStringLiteral("1\tx\t1"), none;
    dm->ReceiveReferenceData({m.cdsTraderClientsThread, m.cdsClientBranchesThread, m.cdsUslPostThread,
                              m.cdsFundsThread, m.cdsActThread, m.cdsPriceStepThread, m.cdsLocationThread,
                              volumes, moments, none, none, none, m.cdsValutaThread, m.cdsCountryThread});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral(
                  "Возникла ошибка при получении объёмов поставки. Пожалуйста, перезапустите программу."));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Zernodesk"));
    EXPECT_TRUE(boxes.shown[0].systemModal);
    EXPECT_TRUE(ui::AppState::terminated());
    EXPECT_EQ(VolumesList,
              (QStringList{QStringLiteral("1"), QStringLiteral("Весь объём")})); // rows before stay
    // Reading stops at the first bad list, so even the readable moments that come after the
    // volumes are not taken.
    EXPECT_TRUE(PaymentMomentsList.isEmpty());
}

TEST_F(StartupChain, ConsigneesKeepOnlyCompleteRows)
{
    connectDirectly();
    // Both rows have eighteen columns. They differ in the last one, 0 or 1, which marks the
    // consignee as deleted.
    const QString full =
        QStringLiteral("0\t555\t3021\tx\tООО «Агро»\t12,5\tМинск\t9\tСобственные\t\t\t\t\t\t\t\t\t0");
    const QString deleted =
        QStringLiteral("0\t555\t3022\tx\tОАО «Нива»\t7,25\tБрест\t9\tКредит\t70015\tДоговор\t\t\t\t\t\t\t1");
    server.on(QStringLiteral("GetFirmsCargo"),
              [this](sim::Call &c) { c.setString(QStringLiteral("Response"), m_cargo); });
    m_cargo = full + u'\n' + deleted;
    dm->GetCargoThird(555, 0);
    data::DataSet &cargo = dm->cdsCargo;
    ASSERT_EQ(cargo.recordCount(), 2);
    cargo.last();
    // A deleted consignee counts with a value of 0, while its 7,25 is kept as the old value.
    EXPECT_EQ(cargo.fieldByName(QStringLiteral("CARGO_VALUE")).asFloat(), 0.0);
    EXPECT_EQ(cargo.fieldByName(QStringLiteral("CARGO_VALUE_OLD")).asFloat(), 7.25);
    EXPECT_EQ(cargo.fieldByName(QStringLiteral("ID_DOCUM_INVENTORY")).asInteger(), 70015);
    EXPECT_EQ(cargo.fieldByName(QStringLiteral("Num")).asInteger(), 2);

    // The added row has three columns instead of eighteen.
    m_cargo = full + QStringLiteral("\n0\t556\tнет");
    EXPECT_THROW(dm->GetCargoThird(555, 0), zd::Exception);
    // The two rows of the first call are gone and the complete row read before the bad one stays,
    // so a caller finds a partly filled list after the exception.
    EXPECT_EQ(cargo.recordCount(), 1);
    // The controls are switched on again even when the reading ends with an exception.
    EXPECT_FALSE(cargo.controlsDisabled());
}

} // namespace

namespace {

TEST(ReferenceReaders, ConvertAndSkipAsTheirColumnsSay)
{
    zd::setRegionalFormats(zd::Formats::fromLocale(QLocale(QLocale::Russian, QLocale::Russia)));
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TGetIncotermsDataModuleThread m;
    // The shown name is the code and the name joined by two spaces.
    m.GetOwnClients(QStringLiteral("100\tООО «Поле»"));
    EXPECT_EQ(m.cdsTraderClientsThread.fieldByName(QStringLiteral("NameClient")).asString(),
              QStringLiteral("100  ООО «Поле»"));
    // The second row has neither a numeric ID nor a numeric value. It is kept, with 0 and -1 in
    // their place.
    m.GetAllAct(QStringLiteral("1\t20\t20%\nx\tбез\tБез НДС"));
    m.cdsActThread.last();
    EXPECT_EQ(m.cdsActThread.fieldByName(QStringLiteral("ID")).asInteger(), 0);
    EXPECT_EQ(m.cdsActThread.fieldByName(QStringLiteral("Value")).asFloat(), -1.0);
    m.GetAllPriceStep(QStringLiteral("0,5\nшаг"), settings);
    // The unreadable "шаг" is not dropped: it still makes a record.
    EXPECT_EQ(m.cdsPriceStepThread.recordCount(), 2);
    EXPECT_EQ(m.cdsPriceStepThread.fieldByName(QStringLiteral("Value")).asFloat(), 0.5);
    // As in the currency list, only a neighbouring repeat goes: the second 000 is dropped, the one
    // after 933 stays, which makes three.
    m.GetOwnValutaFiltr(QStringLiteral("000\t\t2\t0\n000\t\t2\t0\n933\tBYN\t2\t1\n000\t\t2\t0"));
    EXPECT_EQ(m.cdsValutaThread.recordCount(), 3);
    // The unnamed 000 row is called "Валюта заявки" here, but "Валюта сделки" in CurrencyList.
    EXPECT_EQ(m.cdsValutaThread.fieldByName(QStringLiteral("NameVal")).asString(),
              QStringLiteral("Валюта заявки"));
    const QString longName(600, u'ж');
    m.GetOwnFunds(QStringLiteral("7\t") + longName);
    EXPECT_EQ(m.cdsFundsThread.fieldByName(QStringLiteral("NameF")).asString(), longName); // never cut
    // A fund without a numeric code is an error, unlike the ID in GetAllAct, which falls back to
    // 0.
    EXPECT_THROW(m.GetOwnFunds(QStringLiteral("семь\tФонд")), zd::Exception);
}

TEST(ReferenceWorker, AFailureEndsTheClient)
{
    ui::AppState::reset();
    sim::TradingServerSim server;
    ASSERT_TRUE(server.start());
    server.script(QStringLiteral("GetFunds"), sim::Outcome::error(4, QStringLiteral("Нет фондов")));
    ui::RecordingMessageBoxes boxes;
    // No access components are needed, because the test starts the worker itself and does not run
    // the chain.
    TGlobalDataModule dm(QCoreApplication::applicationFilePath(), TAccessComponents{});
    dm.FAppSettings->FServerURL = server.url();
    bool failed = false;
    // The worker is wired by hand: nothing is to be done on success, and a failure goes to
    // ReferenceDataError, which shows the text and ends the client.
    const zd::WorkerHandle worker = zd::startWorker<TGetIncotermsThread>(
        *dm.FAppSettings, dm.FSOAPHeader, dm.FSessionData, dm.FSessionState.SessionID,
        TCallBackGetIncotermsProcedure{}, [&](const std::exception &e) {
            failed = true;
            dm.ReferenceDataError(e);
        });
    ASSERT_TRUE(zdtest::waitUntil([&] { return failed; }));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Нет фондов"));
    EXPECT_FALSE(ui::AppState::showMainForm());
    EXPECT_TRUE(ui::AppState::terminated());
    EXPECT_TRUE(server.requests(QStringLiteral("GetNDS")).empty()); // nothing after the failure
    // Lets the worker finish before the server and the data module it was started with go out of
    // scope.
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
    ui::AppState::reset();
    // Whatever is still queued for the application object would otherwise be delivered during a
    // later test.
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
}

// Every request of the pass starts from an empty answer: nothing of an earlier answer is sent
// back, and a server that leaves an answer out leaves its list empty instead of handing the
// previous table to the next reader.
TEST(ReferenceWorker, EveryRequestStartsFromAnEmptyAnswer)
{
    sim::TradingServerSim server;
    ASSERT_TRUE(server.start());
    server.setTable(QStringLiteral("GetBuyerClients"), QStringLiteral("100\tООО «Поле»"));
    server.on(QStringLiteral("GetBranchesList"), [](sim::Call &) {}); // answers what it was sent
    TAppSettings settings(QCoreApplication::applicationFilePath(), {});
    settings.FServerURL = server.url();
    const TTraderHeader header{17, 4, 1, 8812, 3, 1, QStringLiteral("ключ")};
    const TSessionData session;
    // -1 means that the callback has not come yet, which a count of 0 could not tell.
    int clients = -1, branches = -1;
    QString volumes;
    const zd::WorkerHandle worker = zd::startWorker<TGetIncotermsThread>(
        settings, header, session, 0,
        [&](const TReferenceData &d) {
            clients = d.TraderClientsData.recordCount();
            branches = d.ClientBranchesData.recordCount();
            volumes = d.PaymentVolumes;
        },
        [](const std::exception &e) { ADD_FAILURE() << e.what(); });
    ASSERT_TRUE(zdtest::waitUntil([&] { return clients >= 0; }));
    EXPECT_EQ(clients, 1);
    // The handler returns the request's own Response unchanged, so 0 rows means that the client
    // list received before was not sent along.
    EXPECT_EQ(branches, 0);
    EXPECT_FALSE(volumes.isEmpty());
    const auto calls = server.requests();
    // One pass makes fourteen requests; each must go out with an empty Response and with the
    // trader header.
    ASSERT_EQ(calls.size(), 14u);
    for (const sim::LoggedCall &c : calls) {
        EXPECT_TRUE(c.param(QStringLiteral("Response")).s.isEmpty()) << c.operation.toStdString();
        EXPECT_TRUE(c.header.has_value()) << c.operation.toStdString();
    }
    EXPECT_TRUE(zd::Worker::waitForAll(std::chrono::seconds(10)));
}

} // namespace
