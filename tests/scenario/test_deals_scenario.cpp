// The deals screen as a trader uses it: the real main window in the grain session, the deals tab
// chosen with the mouse; the display currency and the unit picked in their lists, a deal clicked
// and its card opened, the report written. The polling runs between the steps.
#include "client/account/ZDDealsFrame.h"
#include "client/app/ZDMainForm.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Process.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RecordGridView.h"
#include "sim/TradingServerSim.h"
#include "tests/support/ScreenScenario.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace zdtest;

const QString kRegNumber = QStringLiteral("Код сделки");
const QString kCost = QStringLiteral("Стоимость (с учётом НДС)");

class DealsScenario : public ScreenScenario
{
protected:
    TDealsFrame &screen() const { return *inWindow<TDealsFrame>("DealsFrame"); }
    template<class T> T *control(const char *name) const { return named<T>(&screen(), name); }
    ui::DataGridView *list() const { return control<ui::DataGridView>("GridDeals"); }
    ui::RecordGridView *card() const { return control<ui::RecordGridView>("GridDealsInfo"); }

    std::vector<sim::DealsWorld::Deal> deals()
    {
        return server.locked([&] { return server.deals().deals(); });
    }
    // The deal listed under its registration number.
    sim::DealsWorld::Deal dealOfRow(int row)
    {
        const QString reg = cellText(list(), row, kRegNumber);
        for (const sim::DealsWorld::Deal &d : deals())
            if (d.regNumber == reg)
                return d;
        ADD_FAILURE() << "no deal " << reg.toStdString();
        return {};
    }
    int rowOfDeal(std::int32_t id)
    {
        for (const sim::DealsWorld::Deal &d : deals())
            if (d.id == id)
                return rowWith(list(), kRegNumber, d.regNumber);
        return -1;
    }

    // The deals tab, chosen with the mouse, lists every deal of the session.
    void openDeals()
    {
        ASSERT_TRUE(clickTab(tabs(), page("tsMain3")));
        const int all = int(deals().size());
        ASSERT_TRUE(waitFor(
            [&] {
                return rowCount(list()) == all &&
                       control<QLabel>("pCountDeal")->text() == QString::number(all);
            },
            QStringLiteral("the deals list")));
        waitTicks(2);
    }

    // The sum of a list column over the rows that `take` keeps.
    double columnSum(const QString &caption, const std::function<bool(int)> &take = {}) const
    {
        double sum = 0;
        for (int r = 0; r < rowCount(list()); ++r)
            if (!take || take(r))
                sum += amountOf(cellText(list(), r, caption)).value_or(0);
        return sum;
    }
    static double cents(double v) { return std::round(v * 100) / 100; }

    // The deal the last card request since the mark asked for.
    std::int32_t cardAskedFor() const
    {
        const std::optional<sim::LoggedCall> c = wire.last(QStringLiteral("GetDealInfo"));
        if (!c)
            return 0;
        TDealInfo asked;
        TDealInfo::soapBinding().fromValue(c->param(QStringLiteral("p_Deal")), asked);
        return asked.p_ID_Deal;
    }
    ::testing::AssertionResult cardShows(const sim::DealsWorld::Deal &d)
    {
        return waitFor(
            [&] {
                return control<QWidget>("pMain3ClientInfo")->isVisible() && card()->isVisible() &&
                       cardText(card(), QStringLiteral("Лот №")) == QString::number(d.numDeal) &&
                       control<QLabel>("lblRegNumber")->text() == d.regNumber &&
                       rowCount(control<ui::DataGridView>("GridCombinedDeals")) == int(d.goods.size());
            },
            QStringLiteral("the card of deal %1").arg(d.id));
    }
};

// In each period that shows deals, the tab chosen with the mouse lists them all, with their
// count and their sum in each deal's own currency totalled in BYN.
class DealsScenarioInPeriods : public DealsScenario, public ::testing::WithParamInterface<std::int32_t>
{
};

TEST_P(DealsScenarioInPeriods, TheTabListsTheDeals)
{
    Setup setup;
    setup.periodType = GetParam();
    setup.direction = GetParam() == 3 ? 2 : 1; // the seller has own lots to correct in period 3
    open(setup);
    wire.mark();
    ASSERT_NO_FATAL_FAILURE(openDeals());
    EXPECT_EQ(control<QComboBox>("cbCurrencyDeals")->currentIndex(), 0);
    EXPECT_TRUE(control<QLineEdit>("ceSumDeal")->text().endsWith(QStringLiteral(" BYN")))
        << control<QLineEdit>("ceSumDeal")->text().toStdString();
    EXPECT_GT(amountOf(control<QLineEdit>("ceSumDeal")->text().chopped(4)).value_or(0), 0);
    ASSERT_GE(wire.count(QStringLiteral("GetDealsListNew")), 1);
    EXPECT_EQ(wire.last(QStringLiteral("GetDealsListNew"))->param(QStringLiteral("v_Code_Val_Out")).s,
              QStringLiteral("000"));
    int lot = 0;
    for (int r = 0; r < rowCount(list()); ++r) {
        EXPECT_GE(cellText(list(), r, QStringLiteral("Лот")).toInt(), lot) << "row " << r;
        lot = cellText(list(), r, QStringLiteral("Лот")).toInt();
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, DealsScenarioInPeriods, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<std::int32_t> &p) {
                             return "Period" + std::to_string(p.param);
                         });

// A display currency and a unit picked by mouse: the totals are those of the rows shown, and the
// codes of the choices go on the wire.
TEST_F(DealsScenario, TheTotalsFollowTheCurrencyAndTheUnitPicked)
{
    open({.periodType = 4});
    ASSERT_NO_FATAL_FAILURE(openDeals());

    struct Choice
    {
        QString currency, code;
    };
    for (const Choice &c : {Choice{QStringLiteral("RUB"), QStringLiteral("643")},
                            Choice{QStringLiteral("USD"), QStringLiteral("840")}}) {
        SCOPED_TRACE(c.currency.toStdString());
        wire.mark();
        ASSERT_TRUE(pickInCombo(control<QComboBox>("cbCurrencyDeals"), c.currency));
        ASSERT_TRUE(waitFor(
            [&] {
                return rowWith(list(), QStringLiteral("Валюта"), c.currency) == 0 &&
                       control<QLineEdit>("ceSumDeal")
                           ->text()
                           .endsWith(u' ' + control<QComboBox>("cbCurrencyDeals")->currentText());
            },
            QStringLiteral("the deals in %1").arg(c.currency)));
        waitTicks(2);
        for (int r = 0; r < rowCount(list()); ++r)
            EXPECT_EQ(cellText(list(), r, QStringLiteral("Валюта")), c.currency) << "row " << r;
        EXPECT_NEAR(amountOf(control<QLineEdit>("ceSumDeal")
                                 ->text()
                                 .chopped(control<QComboBox>("cbCurrencyDeals")->currentText().size() + 1))
                        .value_or(-1),
                    cents(columnSum(kCost)), 0.005);
        ASSERT_GE(wire.count(QStringLiteral("GetDealsCount")), 1) << wire.names().toStdString();
        EXPECT_EQ(wire.last(QStringLiteral("GetDealsCount"))->param(QStringLiteral("p_Code_Val_Out")).s,
                  c.code);
        EXPECT_EQ(wire.last(QStringLiteral("GetDealsListNew"))->param(QStringLiteral("v_Code_Val_Out")).s,
                  c.code);
    }

    // The volume total is the volume of the deals in the unit picked.
    std::map<QString, QString> units; // name -> code
    for (const sim::DealsWorld::Deal &d : deals())
        units[d.unitName] = d.unitCode;
    ASSERT_GE(units.size(), 2u);
    for (const auto &[unitName, code] : units) {
        const QString name = unitName; // a lambda may not capture a structured binding here
        SCOPED_TRACE(name.toStdString());
        const double volume = columnSum(QStringLiteral("Объём"), [&](int r) {
            return cellText(list(), r, QStringLiteral("Ед. Изм.")) == name;
        });
        ASSERT_GT(volume, 0);
        wire.mark();
        ASSERT_TRUE(pickInCombo(control<QComboBox>("lcbUnitDeals"), name));
        ASSERT_TRUE(waitFor([&] { return amountOf(control<QLineEdit>("ceSumLotValue")->text()) == volume; },
                            QStringLiteral("the volume in %1").arg(name)));
        waitTicks(2);
        EXPECT_EQ(control<QComboBox>("lcbUnitDeals")->currentText(), name);
        EXPECT_EQ(amountOf(control<QLineEdit>("ceSumLotValue")->text()), volume);
        ASSERT_GE(wire.count(QStringLiteral("GetDealsCount")), 1) << wire.names().toStdString();
        EXPECT_EQ(wire.last(QStringLiteral("GetDealsCount"))->param(QStringLiteral("p_Code_Ed_Izm")).s, code);
    }
    EXPECT_EQ(control<QLabel>("pCountDeal")->text(), QString::number(rowCount(list())));
}

// "О сделке" opens the card of the clicked deal; with the card open it follows the clicked row;
// closed by a double click, a further click asks for no card.
TEST_F(DealsScenario, TheCardIsOfTheClickedDeal)
{
    open({.periodType = 4});
    ASSERT_NO_FATAL_FAILURE(openDeals());
    const int first = 2;
    ASSERT_TRUE(clickCell(list(), first));
    waitTicks(2);
    ASSERT_EQ(currentRow(list()), first);
    const sim::DealsWorld::Deal one = dealOfRow(first);

    wire.mark();
    ASSERT_TRUE(clickButton(control<QPushButton>("btnDealInfo")));
    ASSERT_TRUE(cardShows(one));
    waitTicks(2);
    EXPECT_EQ(cardAskedFor(), one.id);
    EXPECT_EQ(amountOf(cardText(card(), QStringLiteral("Стоимость (с уч. НДС)"))),
              amountOf(cellText(list(), first, kCost)));

    // A combined deal further down: its card with both goods.
    const sim::DealsWorld::Deal *combined = nullptr;
    const std::vector<sim::DealsWorld::Deal> all = deals();
    for (const sim::DealsWorld::Deal &d : all)
        if (d.goods.size() > 1)
            combined = &d;
    ASSERT_NE(combined, nullptr);
    const int second = rowOfDeal(combined->id);
    ASSERT_NE(second, first);
    wire.mark();
    ASSERT_TRUE(clickCell(list(), second));
    ASSERT_TRUE(cardShows(*combined));
    waitTicks(2);
    EXPECT_EQ(currentRow(list()), second);
    EXPECT_EQ(cardAskedFor(), combined->id);
    EXPECT_EQ(amountOf(cardText(card(), QStringLiteral("Стоимость (с уч. НДС)"))),
              amountOf(cellText(list(), second, kCost)));

    // A double click closes the card; a row clicked then asks for none.
    ASSERT_TRUE(doubleClickCell(list(), second));
    ASSERT_TRUE(waitFor([&] { return !control<QWidget>("pMain3ClientInfo")->isVisible(); },
                        QStringLiteral("the card to close")));
    wire.mark();
    ASSERT_TRUE(clickCell(list(), first));
    waitTicks(2);
    EXPECT_EQ(currentRow(list()), first);
    EXPECT_EQ(wire.count(QStringLiteral("GetDealInfo")), 0);
    EXPECT_FALSE(control<QWidget>("pMain3ClientInfo")->isVisible());
}

// A card on its way while the trader moves the list on shows under no other deal's number: at
// every moment the number over the card is the deal the card shows, and the deal last clicked
// gets its own card under its own number.
TEST_F(DealsScenario, ACardThatComesLateShowsUnderItsOwnDealsNumberOnly)
{
    open({.periodType = 4});
    ASSERT_NO_FATAL_FAILURE(openDeals());
    ASSERT_TRUE(clickCell(list(), 0));
    waitTicks(1);
    ASSERT_TRUE(clickButton(control<QPushButton>("btnDealInfo")));
    ASSERT_TRUE(cardShows(dealOfRow(0)));
    const sim::DealsWorld::Deal late = dealOfRow(1);
    const sim::DealsWorld::Deal last = dealOfRow(2);
    const std::vector<sim::DealsWorld::Deal> all = deals();
    const auto numbered = [&]() -> ::testing::AssertionResult {
        const QString shown = cardText(card(), QStringLiteral("Лот №"));
        const QString number = control<QLabel>("lblRegNumber")->text();
        for (const sim::DealsWorld::Deal &d : all)
            if (QString::number(d.numDeal) == shown && d.regNumber != number)
                return ::testing::AssertionFailure() << "the card of deal " << d.regNumber.toStdString()
                                                     << " under " << number.toStdString();
        return ::testing::AssertionSuccess();
    };

    wire.mark();
    const auto held = server.hold(QStringLiteral("GetCombDemandInfo"));
    ASSERT_TRUE(clickCell(list(), 1));
    ASSERT_TRUE(waitWatching([&] { return wire.count(QStringLiteral("GetCombDemandInfo")) == 1; }, numbered,
                             QStringLiteral("the goods of deal %1 asked for").arg(late.regNumber)));
    ASSERT_TRUE(clickCell(list(), 2));
    held->release();
    const auto showsLast = [&] {
        return cardText(card(), QStringLiteral("Лот №")) == QString::number(last.numDeal) &&
               control<QLabel>("lblRegNumber")->text() == last.regNumber;
    };
    ASSERT_TRUE(waitWatching(showsLast, numbered, QStringLiteral("the card of deal %1").arg(last.regNumber)));
    EXPECT_TRUE(watchFor(2150, numbered));
    EXPECT_EQ(control<QLabel>("lblRegNumber")->text(), last.regNumber);
    EXPECT_EQ(amountOf(cardText(card(), QStringLiteral("Стоимость (с уч. НДС)"))),
              amountOf(cellText(list(), 2, kCost)));
}

// The report of the focused deal, then of all the trader's deals, opened afterwards: the files
// are written under the documents folder, and when nothing can open them a box names the folder.
TEST_F(DealsScenario, TheReportIsWrittenAndItsFolderNamedWhenNothingOpensIt)
{
    zd::RecordingProcesses processes;
    processes.result = false;
    open({.periodType = 4});
    ASSERT_NO_FATAL_FAILURE(openDeals());

    std::vector<std::int32_t> bought; // the buyer's deals, in the list's order
    for (int r = 0; r < rowCount(list()); ++r)
        if (dealOfRow(r).buyer.trader == sim::DealsWorld::kDemoTrader)
            bought.push_back(dealOfRow(r).id);
    ASSERT_GE(bought.size(), 3u);
    const auto folders = [] {
        QStringList f;
        for (const QDate &day : {QDate::currentDate(), QDate::currentDate().addDays(-1)})
            f << GetMyDocumentsFolder() + u'/' + day.toString(QStringLiteral("yyyy.dd.MM")) + u'_' +
                     QString::number(sim::DealsWorld::kSession) + QStringLiteral("_Сельхозпродукция");
        return f;
    };
    const auto written = [&] {
        QStringList files;
        for (const QString &f : folders())
            files << QDir(f).entryList(QDir::Files, QDir::Name);
        return files;
    };
    const auto fileOf = [&](std::int32_t id) {
        for (const sim::DealsWorld::Deal &d : deals())
            if (d.id == id)
                return QString::number(d.numDeal) + QStringLiteral(".xls");
        return QString();
    };
    const auto askedFor = [&](const QString &operation) {
        std::vector<std::int32_t> ids;
        for (const sim::LoggedCall &c : wire.since({operation}))
            ids.push_back(c.param(QStringLiteral("p_ID_Deal")).i);
        return ids;
    };
    // The box after the two questions names the folder the files are in.
    const auto namesTheFolder = [&](std::size_t boxesBefore) -> ::testing::AssertionResult {
        if (boxes.shown.size() != boxesBefore + 3)
            return ::testing::AssertionFailure()
                   << boxes.shown.size() - boxesBefore << " boxes: " << boxes.lastText().toStdString();
        const QString text = boxes.shown.back().text;
        for (const QString &f : folders())
            if (text.contains(QDir::toNativeSeparators(f)) || text.contains(f))
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no folder in \"" << text.toStdString() << "\"";
    };

    // The focused deal only ("Нет"), opened afterwards ("Да").
    const int row = rowOfDeal(bought[1]);
    ASSERT_TRUE(clickCell(list(), row));
    waitTicks(2);
    wire.mark();
    boxes.answers = {ui::Answer::No, ui::Answer::Yes};
    ASSERT_TRUE(clickButton(control<QPushButton>("btnCreateListDeal")));
    ASSERT_TRUE(waitFor([&] { return boxes.shown.size() >= 2 && !written().isEmpty(); },
                        QStringLiteral("the report")));
    ASSERT_GE(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Сформировать информацию по всем совершенным биржевым сделкам?"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Загружать Microsoft Excel?"));
    EXPECT_TRUE(namesTheFolder(0));
    EXPECT_EQ(written(), QStringList{fileOf(bought[1])});
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_TRUE(processes.started[0].arguments.join(u' ').endsWith(fileOf(bought[1])));
    for (const QString &op : {QStringLiteral("GetFirmsParamsByDeal"),
                              QStringLiteral("GetTradersParamsByDeal"), QStringLiteral("GetDealParamsByID")})
        EXPECT_EQ(askedFor(op), std::vector<std::int32_t>{bought[1]}) << op.toStdString();
    waitTicks(2);
    EXPECT_EQ(currentRow(list()), row);

    // Every deal ("Да"): the buyer's own are written, each once, and one box names the folder.
    wire.mark();
    const std::size_t boxesBefore = boxes.shown.size();
    boxes.answers = {ui::Answer::Yes, ui::Answer::Yes};
    ASSERT_TRUE(clickButton(control<QPushButton>("btnCreateListDeal")));
    ASSERT_TRUE(
        waitFor([&] { return written().size() == qsizetype(bought.size()); }, QStringLiteral("the reports")));
    EXPECT_TRUE(namesTheFolder(boxesBefore));
    QStringList expected;
    for (std::int32_t id : bought)
        expected << fileOf(id);
    expected.sort();
    QStringList files = written();
    files.sort();
    EXPECT_EQ(files, expected);
    EXPECT_EQ(processes.started.size(), 1 + bought.size());
    EXPECT_EQ(askedFor(QStringLiteral("GetDealParamsByID")), bought);
    waitTicks(2);
    EXPECT_EQ(boxes.shown.size(), boxesBefore + 3) << boxes.lastText().toStdString();
}

} // namespace
