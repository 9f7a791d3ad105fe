// The deals screen against the trading server simulator, headless: list, totals and units, the
// filters and their request types, the card, own-row looks, error routing and the report button.

#include "client/account/ZDDealsFrame.h"
#include "client/core/ZDAppSettings.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/misc/ZDMisc.h"
#include "platform/data/DataSetModel.h"
#include "platform/soap/SoapErrors.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Process.h"
#include "platform/thread/Worker.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "platform/ui/WindowMessages.h"
#include "sim/TradingServerSim.h"
#include "tests/account/DealsTestSupport.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/MessageCounter.h"
#include "tests/support/Named.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

using zdtest::MessageCounter;

class DealsScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        TAccessComponents c;
        c.PathLoaderAgri = std::make_unique<FakePathLoader>();
        gdm = std::make_unique<TGlobalDataModule>(QCoreApplication::applicationFilePath(), std::move(c));
        gdm->FAppSettings->FServerURL = server.url();
        gdm->HTTPRIOMAIN.url = server.url();
        gdm->FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")};
        gdm->FSessionData.s_NameSession = QStringLiteral("Зерно");
    }
    void TearDown() override
    {
        owner.reset();
        gdm.reset();
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
        QCoreApplication::removePostedEvents(nullptr);
    }

    // The screen in a window of the main window's usual size, initialised as the main window does.
    void create()
    {
        owner = std::make_unique<QWidget>();
        owner->resize(1280, 760);
        frame = new TDealsFrame(owner.get());
        frame->setGeometry(0, 0, 1280, 760);
        TScreenContext context;
        context.AppSettings = gdm->FAppSettings.get();
        context.SOAPHeader = &gdm->FSOAPHeader;
        context.PeriodData = &gdm->FPeriodData;
        context.Shared = &gdm->FSharedData;
        context.SessionState = &gdm->FSessionState;
        context.HTTPRIO = &gdm->HTTPRIOMAIN;
        context.SendSOAPHeader = [this] { gdm->SendSOAPHeader(); };
        context.Error = [this](const std::exception &e) { connectionErrors << zd::messageOf(e); };
        countsBefore = server.requests(QStringLiteral("GetDealsCount")).size();
        frame->InitialisationFrame(context);
        owner->show();
        settle();
    }
    // Waits until the screen shows the answer to its latest list request (the first list chooses
    // a unit, and choosing it asks again). A worker idle between two runs is not enough: the
    // screen's next request may still wait for it.
    void settle()
    {
        ASSERT_TRUE(zdtest::waitUntil([&] { return answered(); }));
    }
    // The last count request on the wire carries the parameters the screen asks with now, and
    // the worker is done with it: it reports running before it sends and stops only after it has
    // delivered. The wire is read first, so a run seen there has already reported running.
    bool answered() const
    {
        const std::vector<sim::LoggedCall> counts = server.requests(QStringLiteral("GetDealsCount"));
        const TDealsDataModule &dm = *frame->FDealsDataModule;
        if (counts.size() <= countsBefore || dm.FDealsIsRunning != 0)
            return false;
        const sim::LoggedCall &last = counts.back();
        return last.param(QStringLiteral("p_Own_Sign")).i == dm.FDealsType &&
               last.param(QStringLiteral("p_Code_Val_Out")).s == dm.FDealsCurrency &&
               last.param(QStringLiteral("p_Code_Ed_Izm")).s == dm.FDealsUnit;
    }
    data::DataSet &deals() const { return frame->FDealsDataModule->cdsDeals; }
    // Waits for the next list request to be answered and shown.
    void waitForList(size_t before)
    {
        ASSERT_TRUE(zdtest::waitUntil([&] { return listRequests() > before; }));
        settle();
    }
    sim::LoggedCall lastCount() const { return server.requests(QStringLiteral("GetDealsCount")).back(); }
    size_t listRequests() const { return server.requests(QStringLiteral("GetDealsListNew")).size(); }
    // Chooses the item of `combo` with `text` as the trader would.
    static void choose(QComboBox *combo, const QString &text)
    {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
    }

    dealstest::PinnedFormats formats;
    sim::TradingServerSim server;
    ui::RecordingMessageBoxes boxes;
    std::unique_ptr<TGlobalDataModule> gdm;
    std::unique_ptr<QWidget> owner;
    // The screen's controls by the object names the screen gives them.
    template<class T> T *control(const char *name) const { return zdtest::named<T>(frame, name); }

    TDealsFrame *frame = nullptr;
    size_t countsBefore = 0; // count requests of earlier screens
    QStringList connectionErrors;
};

TEST_F(DealsScreen, ListCountTotalsAndUnitsFollowTheCurrencyAndTheUnit)
{
    create();
    EXPECT_EQ(control<QLabel>("pCountDeal")->text(), QStringLiteral("7"));
    EXPECT_EQ(deals().recordCount(), 7);
    EXPECT_EQ(control<ui::DataGridView>("GridDeals")->model()->rowCount(), 7);
    // The first currency item: the sum in BYN.
    EXPECT_EQ(control<QComboBox>("cbCurrencyDeals")->currentText(), QStringLiteral("Валюта сделки"));
    EXPECT_TRUE(control<QLineEdit>("ceSumDeal")->text().endsWith(QStringLiteral(" BYN")))
        << control<QLineEdit>("ceSumDeal")->text().toStdString();
    EXPECT_EQ(control<QLineEdit>("ceSumDeal")->text(),
              DealsSumText(frame->FDealsDataModule->FSumDeal, true, QString()));
    // Both units listed, the first one chosen and used for the volume.
    QStringList units;
    for (int i = 0; i < control<QComboBox>("lcbUnitDeals")->count(); ++i)
        units << control<QComboBox>("lcbUnitDeals")->itemText(i);
    EXPECT_EQ(units, (QStringList{"т", "кг"}));
    EXPECT_EQ(control<QComboBox>("lcbUnitDeals")->currentText(), QStringLiteral("т"));
    EXPECT_EQ(control<QLineEdit>("ceSumLotValue")->text(), QStringLiteral("840,00"));
    EXPECT_EQ(lastCount().param(QStringLiteral("p_Code_Ed_Izm")).s, QStringLiteral("168"));

    // Another currency: asked with its code as listed, the sum named after it.
    size_t before = listRequests();
    choose(control<QComboBox>("cbCurrencyDeals"), QStringLiteral("ATS"));
    waitForList(before);
    EXPECT_EQ(lastCount().param(QStringLiteral("p_Code_Val_Out")).s, QStringLiteral("040"));
    EXPECT_TRUE(control<QLineEdit>("ceSumDeal")->text().endsWith(QStringLiteral(" ATS")))
        << control<QLineEdit>("ceSumDeal")->text().toStdString();

    // Another unit: the volume in kilograms.
    before = listRequests();
    choose(control<QComboBox>("lcbUnitDeals"), QStringLiteral("кг"));
    waitForList(before);
    EXPECT_EQ(lastCount().param(QStringLiteral("p_Code_Ed_Izm")).s, QStringLiteral("166"));
    EXPECT_EQ(control<QLineEdit>("ceSumLotValue")->text(), dealstest::grouped(QStringLiteral("2 500,00")));

    // The deals bought for state funds.
    before = listRequests();
    choose(control<QComboBox>("cbDealFilter"), QStringLiteral("За государственные средства"));
    waitForList(before);
    EXPECT_EQ(server.requests(QStringLiteral("GetDealsListNew")).back().param(QStringLiteral("p_Own_Sign")).i,
              2);
    EXPECT_EQ(control<QLabel>("pCountDeal")->text(), QStringLiteral("2"));

    // Clearing empties the list and shows zeros.
    ui::sendMessage(frame, WM_CLEAR_DATA);
    EXPECT_EQ(control<ui::DataGridView>("GridDeals")->model()->rowCount(), 0);
    EXPECT_EQ(control<QLabel>("pCountDeal")->text(), QStringLiteral("0"));
    EXPECT_EQ(control<QLineEdit>("ceSumDeal")->text(), QStringLiteral("0,00 ATS"));
    EXPECT_EQ(control<QLineEdit>("ceSumLotValue")->text(), QStringLiteral("0,00"));
}

TEST_F(DealsScreen, FiltersGiveTheRequestType)
{
    // A session of type 4 with grouped analogues: the analogue filter shows and counts ten times.
    gdm->FSessionState.SessionType = 4;
    gdm->FSessionState.IsGroupAnalogues = 1;
    create();
    EXPECT_FALSE(control<QComboBox>("cbDealFilterAnalog")->isHidden());
    EXPECT_FALSE(control<QLabel>("lblDealFilterAnalog")->isHidden());
    // The groups after the filter group sit 5 pixels apart.
    EXPECT_EQ(control<QGroupBox>("gbCurrencyDeals")->x(),
              control<QGroupBox>("gbDealsFilter")->geometry().right() + 1 + 5);
    EXPECT_EQ(control<QGroupBox>("gbUnitDeals")->x(),
              control<QGroupBox>("gbCurrencyDeals")->geometry().right() + 1 + 5);
    EXPECT_EQ(control<QGroupBox>("gbDealsFilter")->width(),
              control<QComboBox>("cbDealFilterAnalog")->x() +
                  control<QComboBox>("cbDealFilterAnalog")->width() + 5);

    choose(control<QComboBox>("cbDealFilterAnalog"), QStringLiteral("Изменен товар"));
    choose(control<QComboBox>("cbDealFilter"), QStringLiteral("Свои"));
    ASSERT_TRUE(zdtest::waitUntil([&] {
        return server.requests(QStringLiteral("GetDealsListNew"))
                       .back()
                       .param(QStringLiteral("p_Own_Sign"))
                       .i == 21 &&
               frame->FDealsDataModule->FDealsIsRunning == 0 &&
               control<QLabel>("pCountDeal")->text() == QLatin1String("1");
    }));
    owner.reset();

    // An address-deal session of a buyer whose name holds "моло": his own deals only.
    gdm->FSessionState.SessionType = 0;
    gdm->FSessionData.s_IsAddressDeals = 1;
    gdm->FSessionData.s_NameSession = QStringLiteral("Адресная продажа молока");
    create();
    EXPECT_TRUE(control<QComboBox>("cbDealFilterAnalog")->isHidden());
    QStringList items;
    for (int i = 0; i < control<QComboBox>("cbDealFilter")->count(); ++i)
        items << control<QComboBox>("cbDealFilter")->itemText(i);
    EXPECT_EQ(items, (QStringList{"Свои", "Свои за государственные средства"}));
    EXPECT_EQ(control<QComboBox>("cbDealFilter")->currentText(), QStringLiteral("Свои"));
    EXPECT_EQ(server.requests(QStringLiteral("GetDealsListNew")).back().param(QStringLiteral("p_Own_Sign")).i,
              1);
    const size_t before = listRequests();
    choose(control<QComboBox>("cbDealFilter"), QStringLiteral("Свои за государственные средства"));
    waitForList(before);
    EXPECT_EQ(server.requests(QStringLiteral("GetDealsListNew")).back().param(QStringLiteral("p_Own_Sign")).i,
              4);
}

TEST_F(DealsScreen, RefreshWaitsWhileTheUnitListIsOpen)
{
    create();
    control<QComboBox>("lcbUnitDeals")->showPopup();
    ASSERT_TRUE(control<QComboBox>("lcbUnitDeals")->view()->isVisible());
    const size_t before = listRequests();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    choose(control<QComboBox>("cbCurrencyDeals"), QStringLiteral("RUB"));
    zdtest::pump(100);
    EXPECT_EQ(listRequests(), before);
    // Closing it with another unit asks at once.
    choose(control<QComboBox>("lcbUnitDeals"), QStringLiteral("кг"));
    control<QComboBox>("lcbUnitDeals")->hidePopup();
    waitForList(before);
    EXPECT_EQ(lastCount().param(QStringLiteral("p_Code_Ed_Izm")).s, QStringLiteral("166"));
    EXPECT_EQ(lastCount().param(QStringLiteral("p_Code_Val_Out")).s, QStringLiteral("643"));
    // Closed, a refresh asks again.
    const size_t now = listRequests();
    ui::sendMessage(frame, WM_REFRESH_DATA);
    waitForList(now);
}

TEST_F(DealsScreen, CardOpensClosesAndFollowsTheFocusOnlyWhileOpen)
{
    create();
    EXPECT_FALSE(frame->CardOpen());
    EXPECT_TRUE(control<QWidget>("pMain3ClientInfo")->isHidden());
    // A focus change with the card closed asks for no card.
    control<ui::DataGridView>("GridDeals")->moveFocus(1);
    zdtest::pump(50);
    EXPECT_TRUE(server.requests(QStringLiteral("GetDealInfo")).empty());

    QTest::mouseClick(control<QPushButton>("btnDealInfo"), Qt::LeftButton);
    ASSERT_TRUE(frame->CardOpen());
    EXPECT_FALSE(control<QWidget>("pMain3ClientInfo")->isHidden());
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return control<QLabel>("lblRegNumber")->text() != QStringLiteral("[рег.номер]"); }));
    EXPECT_EQ(control<QLabel>("lblRegNumber")->text(),
              deals().fieldByName(QStringLiteral("RegNumber")).asString());
    EXPECT_EQ(frame->FDealsDataModule->cdsDealInfo.fieldByName(QStringLiteral("NumDeal")).asInteger(), 5002);
    // The card takes 65 % of the list's panel.
    const QList<int> sizes = control<QSplitter>("SplitterMain3ClientInfo")->sizes();
    ASSERT_EQ(sizes.size(), 2);
    const int share = control<QWidget>("pMain3Client")->width() * 65 / 100; // the screen's own integer share
    EXPECT_NEAR(sizes[1], share, 10);

    // The focus moves: the card follows.
    control<ui::DataGridView>("GridDeals")->moveFocus(2);
    ASSERT_TRUE(zdtest::waitUntil([&] {
        return frame->FDealsDataModule->cdsDealInfo.fieldByName(QStringLiteral("NumDeal")).asInteger() ==
               5004;
    }));
    EXPECT_EQ(frame->FDealsDataModule->cdsCombinedDeals.recordCount(), 2);
    EXPECT_EQ(control<ui::DataGridView>("GridCombinedDeals")->model()->rowCount(), 2);

    // ">" closes it; a double click on the list opens it again.
    QTest::mouseClick(control<QPushButton>("btnCloseInfo"), Qt::LeftButton);
    EXPECT_FALSE(frame->CardOpen());
    EXPECT_TRUE(control<QWidget>("pMain3ClientInfo")->isHidden());
    const size_t asked = server.requests(QStringLiteral("GetDealInfo")).size();
    frame->GridDealsDBTableView1CellDblClick();
    EXPECT_TRUE(frame->CardOpen());
    ASSERT_TRUE(zdtest::waitUntil(
        [&] { return server.requests(QStringLiteral("GetDealInfo")).size() == asked + 1; }));
}

TEST_F(DealsScreen, OwnDealsStandOutAndSessionTypeSevenShowsNoSort)
{
    gdm->FSessionState.SessionType = 7;
    create();
    const data::DataSetModel *model = control<ui::DataGridView>("GridDeals")->dataModel();
    const int name = control<ui::DataGridView>("GridDeals")
                         ->column(QStringLiteral("GridDealsDBTableView1NameGood"))
                         ->index();
    for (int row = 0; row < deals().recordCount(); ++row) {
        const std::int32_t buyer =
            deals().valueAt(row, deals().fieldIndex(QStringLiteral("IdTraderBuy"))).toInt();
        const bool focused = row == control<ui::DataGridView>("GridDeals")->currentRow();
        const QModelIndex cell = model->index(row, name);
        SCOPED_TRACE(row);
        const QColor background = cell.data(Qt::BackgroundRole).value<QColor>();
        const QColor text = cell.data(Qt::ForegroundRole).value<QColor>();
        if (focused) {
            EXPECT_EQ(background, QColor(10, 36, 106)); // 6956042
            EXPECT_EQ(text, buyer == 101 ? QColor(255, 255, 128) : QColor(255, 255, 255));
        } else if (buyer == 101) {
            EXPECT_EQ(background, QColor(238, 238, 238));
            EXPECT_EQ(text, QColor(46, 119, 28)); // 1865518
        } else {
            EXPECT_FALSE(cell.data(Qt::BackgroundRole).isValid());
        }
        EXPECT_EQ(cell.data(Qt::FontRole).value<QFont>().bold(), focused || buyer == 101);
    }
    EXPECT_FALSE(control<ui::DataGridView>("GridDeals")
                     ->column(QStringLiteral("GridDealsDBTableView1Sort"))
                     ->isVisible());
    EXPECT_FALSE(control<ui::DataGridView>("GridCombinedDeals")
                     ->column(QStringLiteral("GridCombinedDealsDBTableView1Sort"))
                     ->isVisible());
    EXPECT_FALSE(
        control<ui::RecordGridView>("GridDealsInfo")->row(QStringLiteral("GridDealsInfoSort"))->isVisible());
    EXPECT_FALSE(control<ui::DataGridView>("GridDeals")
                     ->column(QStringLiteral("GridDealsDBTableView1IdDeal"))
                     ->isVisible());
    EXPECT_EQ(control<ui::DataGridView>("GridDeals")
                  ->column(QStringLiteral("GridDealsDBTableView1PriceReal"))
                  ->caption(),
              QStringLiteral("Цена (без НДС)"));
}

TEST_F(DealsScreen, FailuresGoWhereTheirKindSays)
{
    create();
    const auto card = [&] {
        const int before = int(boxes.shown.size() + connectionErrors.size());
        frame->FDealsDataModule->UpdateDealInfo();
        ASSERT_TRUE(
            zdtest::waitUntil([&] { return int(boxes.shown.size() + connectionErrors.size()) > before; }));
    };
    MessageCounter stops(owner.get(), WM_ERROR_STOP);

    // HTTP-level: the main window's connection-error handler, no box.
    server.script(QStringLiteral("GetDealInfo"), sim::Outcome::http(503, "busy"));
    card();
    EXPECT_EQ(connectionErrors.size(), 1);
    EXPECT_TRUE(boxes.shown.empty());

    // A SOAP fault stops the owner and is shown.
    server.script(QStringLiteral("GetDealInfo"), sim::Outcome::soapFault(QStringLiteral("Access violation")));
    card();
    ASSERT_TRUE(zdtest::waitUntil([&] { return stops.count == 1; }));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Access violation"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);

    // A server error is shown alone.
    server.script(QStringLiteral("GetDealInfo"), sim::Outcome::error(5, QStringLiteral("Сделка не найдена")));
    card();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Сделка не найдена"));
    zdtest::pump(20);
    EXPECT_EQ(stops.count, 1);
    EXPECT_EQ(connectionErrors.size(), 1);
}

TEST_F(DealsScreen, ReportButtonAsksTwiceAndWritesTheChosenDeals)
{
    zd::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC));
    zd::RecordingProcesses processes;
    const QString folder = GetMyDocumentsFolder() + QStringLiteral("/2024.05.03_8812_Сельхозпродукция");
    QDir(folder).removeRecursively();
    create();

    // All deals, opened afterwards: the buyer's four.
    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes};
    QTest::mouseClick(control<QPushButton>("btnCreateListDeal"), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Сформировать информацию по всем совершенным биржевым сделкам?"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Загружать Microsoft Excel?"));
    for (const ui::MessageRequest &r : boxes.shown) {
        EXPECT_EQ(r.caption, QStringLiteral("Сделки"));
        EXPECT_EQ(r.icon, ui::Icon::Information);
        EXPECT_EQ(r.buttons, ui::Buttons::YesNo);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"5001.xls", "5002.xls", "5004.xls", "5007.xls"}));
    EXPECT_EQ(processes.started.size(), 4u);

    // The current deal only, not opened.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(deals().locate(QStringLiteral("IdDeal"), {1007}));
    boxes.answers = {ui::Answer::No, ui::Answer::No};
    QTest::mouseClick(control<QPushButton>("btnCreateListDeal"), Qt::LeftButton);
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"5007.xls"});
    EXPECT_EQ(processes.started.size(), 4u);

    // With no deals listed the button asks nothing.
    ui::sendMessage(frame, WM_CLEAR_DATA);
    QTest::mouseClick(control<QPushButton>("btnCreateListDeal"), Qt::LeftButton);
    EXPECT_EQ(boxes.shown.size(), 4u);
}

// Where the desktop opens no .xls file, "Да" to "Загружать Microsoft Excel?" must not end in
// silence: one box per run names the folder the files went to, also when a failure ends the run.
TEST_F(DealsScreen, ReportsTheDesktopCannotOpenAreShownWithTheirFolder)
{
    zd::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC));
    zd::RecordingProcesses processes;
    processes.result = false;
    const QString folder = GetMyDocumentsFolder() + QStringLiteral("/2024.05.03_8812_Сельхозпродукция");
    QDir(folder).removeRecursively();
    create();
    const QString notOpened =
        QStringLiteral("Не удалось открыть сведения о сделке программой для файлов Excel.\n"
                       "Сведения сохранены в папке:\n") +
        folder;

    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes};
    QTest::mouseClick(control<QPushButton>("btnCreateListDeal"), Qt::LeftButton);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(processes.started.size(), 4u);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[2].text, notOpened);
    EXPECT_EQ(boxes.shown[2].caption, QStringLiteral("Сделки"));
    EXPECT_EQ(boxes.shown[2].icon, ui::Icon::Warning);

    // The second of the buyer's deals is refused: the first was written and could not be opened.
    sim::Outcome refused = sim::Outcome::error(7, QStringLiteral("Нет прав на сведения о сделке"));
    refused.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    server.script(QStringLiteral("GetTradersParamsByDeal"), sim::Outcome());
    server.script(QStringLiteral("GetTradersParamsByDeal"), refused);
    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes};
    QTest::mouseClick(control<QPushButton>("btnCreateListDeal"), Qt::LeftButton);
    EXPECT_EQ(processes.started.size(), 5u);
    ASSERT_EQ(boxes.shown.size(), 7u);
    EXPECT_EQ(boxes.shown[5].text, notOpened);
    EXPECT_EQ(boxes.shown[6].text, QStringLiteral("Нет прав на сведения о сделке"));
}

} // namespace
