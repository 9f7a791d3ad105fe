// The per-deal report: the workbook read back by xlrd cell by cell, its folder and file of the day,
// the box of a failed save and the opener; the run over the listed deals against the simulator.

#include "client/account/ZDDealsDataModule.h"
#include "client/account/ZDDealsList.h"
#include "client/core/ZDAppSettings.h"
#include "client/misc/ZDMisc.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Process.h"
#include "platform/thread/Worker.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"
#include "tests/account/DealReportSample.h"
#include "tests/account/DealsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/XlsReadBack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using zdtest::XlsBook;
using zdtest::XlsSheet;

const QString kSaveFailed = QStringLiteral("Ошибка при сохранении информации о сделке в файл!\n\rВозможно "
                                           "информация о данной сделке уже открыта в Excel!");

// The documents folder starts empty for every test; the day and the formats are pinned.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents = GetMyDocumentsFolder();
        QDir(documents).removeRecursively();
    }

    QString folder(const QDate &day = dealreport::kDay) const
    {
        return DealReportFolder(documents, day, dealreport::kSession);
    }
    QString file(std::int32_t numDeal, const QDate &day = dealreport::kDay) const
    {
        return folder(day) + u'/' + QString::number(numDeal) + QStringLiteral(".xls");
    }
    QStringList files(const QDate &day = dealreport::kDay) const
    {
        return QDir(folder(day)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    static XlsSheet readBack(const QString &path)
    {
        const XlsBook book = zdtest::readXlsWithXlrd(path);
        EXPECT_EQ(book.error, QString());
        EXPECT_EQ(book.problems, QStringList());
        if (book.sheets.size() != 1) {
            ADD_FAILURE() << "expected one sheet, got " << book.sheets.size();
            return {};
        }
        return book.sheets.front();
    }

    dealstest::PinnedFormats formats;
    zd::FakeClock clock{QDateTime(dealreport::kDay, QTime(10, 0), Qt::UTC)};
    ui::RecordingMessageBoxes boxes;
    zd::RecordingProcesses processes;
    QString documents;
};

using DealReport = ReportTest;

TEST_F(DealReport, WorkbookHoldsEveryCellFormatMergeWidthAndThePageSetup)
{
    BuildDealReport(dealreport::firms(), dealreport::traders(), dealreport::deal(), false,
                    dealreport::kSession);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(processes.started.empty());
    ASSERT_TRUE(QFile::exists(file(5001)));

    const XlsSheet sh = readBack(file(5001));
    EXPECT_EQ(sh.name, QStringLiteral("5001"));
    const auto expected = dealreport::expectedCells();
    EXPECT_EQ(sh.cells.size(), expected.size());
    for (const auto &[ref, want] : expected) {
        SCOPED_TRACE(ref.toStdString());
        const auto it = sh.cells.find(ref);
        ASSERT_NE(it, sh.cells.end());
        EXPECT_EQ(it->second.type, want.text.isEmpty() ? "blank" : "text");
        EXPECT_EQ(it->second.text, want.text);
        EXPECT_EQ(it->second.format, dealreport::format(want.kind));
    }
    EXPECT_EQ(sh.merged, dealreport::merges());

    std::map<int, double> widths;
    for (int col = 0; col < int(dealreport::kWidths.size()); ++col)
        widths[col] = dealreport::kWidths[std::size_t(col)];
    EXPECT_EQ(sh.columnWidths, widths);

    // Rows 4 to 22 that hold cells got heights of their own, fitted to their texts: one line of
    // the small fonts is below the default height, the wrapped heading of the table several.
    for (int row : {3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21}) {
        SCOPED_TRACE(row + 1);
        ASSERT_TRUE(sh.rows.contains(row));
        EXPECT_TRUE(sh.rows.at(row).custom);
        EXPECT_GT(sh.rows.at(row).height, 8);
    }
    EXPECT_LT(sh.rows.at(9).height, 12.75);
    EXPECT_GT(sh.rows.at(16).height, 2.5 * sh.rows.at(9).height);
    for (int row : {1, 22, 24}) {
        SCOPED_TRACE(row + 1);
        ASSERT_TRUE(sh.rows.contains(row));
        EXPECT_FALSE(sh.rows.at(row).custom);
    }

    const zdtest::XlsPage &p = sh.page;
    EXPECT_TRUE(p.printerSettings);
    EXPECT_TRUE(p.landscape);
    EXPECT_EQ(p.scale, 83);
    EXPECT_EQ(p.copies, 3);
    EXPECT_EQ(p.left, 0.4);
    EXPECT_EQ(p.top, 0.4);
    EXPECT_EQ(p.right, 0.4);
    EXPECT_EQ(p.bottom, 0.04);
    EXPECT_EQ(p.header, 0.0);
    EXPECT_EQ(p.footer, 0.0);
}

// The cells that follow the deal: price, VAT and the clients, case by case.
TEST_F(DealReport, CellsThatFollowTheDeal)
{
    struct Case
    {
        const char *name;
        std::function<void(TDealInfo &, QString &firms)> change;
        std::map<QString, QString> cells;
    };
    const std::vector<Case> cases{
        {"a combined lot has no single price",
         [](TDealInfo &d, QString &) { d.p_COMBINED_LOT = 1; },
         {{"F18", "-"}, {"G18", "10%"}}},
        {"a VAT text that is no number stands alone",
         [](TDealInfo &d, QString &) { d.p_ACT_Value = QStringLiteral("Без НДС"); },
         {{"G18", "Без НДС"}, {"H18", "-"}, {"I18", "    418 973,78 BYN"}}},
        {"a fractional VAT rate reads with the regional separator",
         [](TDealInfo &d, QString &) { d.p_ACT_Value = QStringLiteral("0,5"); },
         {{"G18", "0,5%"}}},
        {"a currency without decimals and a whole quantity",
         [](TDealInfo &d, QString &) {
             d.p_VALUTA = QStringLiteral("ATS");
             d.p_PRICE = 1234567;
             d.p_LOT_VALUE = 40;
         },
         {{"F18", "   1 234 567 ATS"}, {"E18", "40 т"}}},
        {"no client rows and no subdivision rows",
         [](TDealInfo &, QString &firms) {
             firms = QStringLiteral("1\t190000111\tПокупатель\n2\t190000567\tПродавец");
         },
         {{"B12", "         "},
          {"F12", "         "},
          {"B13", "           "},
          {"F13", "           "},
          {"B14", ""},
          {"F14", ""}}},
        {"no traders text", nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDealInfo d = dealreport::deal();
        QString firms = dealreport::firms();
        QString traders = dealreport::traders();
        std::map<QString, QString> cells = c.cells;
        if (c.change) {
            c.change(d, firms);
        } else {
            traders.clear();
            cells = {{"B15", ""}, {"F15", ""}};
        }
        QFile::remove(file(5001));
        BuildDealReport(firms, traders, d, false, dealreport::kSession);
        const XlsSheet sh = readBack(file(5001));
        for (const auto &[ref, text] : cells)
            EXPECT_EQ(sh.text(ref), text) << ref.toStdString();
    }
}

TEST_F(DealReport, FolderOfTheDayAndSessionReplacedOnTheSameDayOpenedWhenAsked)
{
    // Year, day, month.
    EXPECT_EQ(DealReportFolder(QStringLiteral("/home/u/Документы"), QDate(2024, 3, 5), 8812),
              QStringLiteral("/home/u/Документы/2024.05.03_8812_Сельхозпродукция"));
    EXPECT_EQ(DealReportFolder(QStringLiteral("/d"), QDate(2023, 12, 31), 7),
              QStringLiteral("/d/2023.31.12_7_Сельхозпродукция"));

    TDealInfo d = dealreport::deal();
    BuildDealReport(dealreport::firms(), dealreport::traders(), d, true, dealreport::kSession);
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(processes.started[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(processes.started[0].arguments, QStringList{file(5001)});

    // The same deal again on the same day replaces the file; not asked to open, nothing opens.
    d.p_USL_OPL = QStringLiteral("оплата по факту поставки");
    BuildDealReport(dealreport::firms(), dealreport::traders(), d, false, dealreport::kSession);
    EXPECT_EQ(files(), QStringList{"5001.xls"});
    EXPECT_EQ(readBack(file(5001)).text("A19"), QStringLiteral("Условия оплаты: оплата по факту поставки"));
    EXPECT_EQ(processes.started.size(), 1u);

    // The next day has a folder of its own.
    clock.setUtc(QDateTime(dealreport::kDay.addDays(1), QTime(0, 30), Qt::UTC));
    BuildDealReport(dealreport::firms(), dealreport::traders(), d, false, dealreport::kSession);
    EXPECT_EQ(files(dealreport::kDay.addDays(1)), QStringList{"5001.xls"});
    EXPECT_EQ(readBack(file(5001, dealreport::kDay.addDays(1))).text("E6"), QStringLiteral("06.03.2024"));
    EXPECT_EQ(files(), QStringList{"5001.xls"});
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DealReport, FailedSaveShowsTheBoxAndOpensNothingThatIsNotThere)
{
    // Something that is no file stands where the report goes.
    ASSERT_TRUE(QDir().mkpath(file(5001)));
    BuildDealReport(dealreport::firms(), dealreport::traders(), dealreport::deal(), true,
                    dealreport::kSession);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kSaveFailed);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Zernodesk"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(QFileInfo(file(5001)).isDir());
}

// A link where the report goes (to a file outside the documents folder, or to nothing) is
// replaced by the report; what it pointed at stays as it was.
TEST_F(DealReport, ALinkInTheFilesPlaceIsReplacedNeverWrittenThrough)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::link(victim, file(5001)));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("not-there.xls")), file(5002)));
    TDealInfo d = dealreport::deal();
    for (const std::int32_t num : {5001, 5002}) {
        d.p_NUM_DEAL = num;
        BuildDealReport(dealreport::firms(), dealreport::traders(), d, true, dealreport::kSession);
        EXPECT_FALSE(QFileInfo(file(num)).isSymLink()) << num;
        EXPECT_EQ(readBack(file(num)).text("A4"), QStringLiteral("ИНФОРМАЦИЯ О СОВЕРШЕННОЙ БИРЖЕВОЙ СДЕЛКЕ"));
    }
    EXPECT_TRUE(boxes.shown.empty());
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"victim.txt"});
    ASSERT_EQ(processes.started.size(), 2u);
    EXPECT_EQ(processes.started[0].arguments, QStringList{file(5001)});
    EXPECT_EQ(processes.started[1].arguments, QStringList{file(5002)});
}

// The dated folder itself a link (to a folder outside the documents folder): nothing is written
// through it, the box says why and where, and nothing is opened.
TEST_F(DealReport, AReportFolderThatIsALinkIsRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QFile::link(outside.path(), folder()));
    BuildDealReport(dealreport::firms(), dealreport::traders(), dealreport::deal(), true,
                    dealreport::kSession);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Сведения о сделке не сохранены: папка для них является ссылкой "
                             "на другое место.\nУдалите ссылку или переименуйте её:\n") +
                  folder());
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Сделки"));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo(folder()).isSymLink());
}

// A read-only report of the deal is not replaced: the box says so, and the old file, which is
// not this report, is not opened.
TEST_F(DealReport, AReadOnlyFileIsKeptSaidAndNotOpened)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile f(file(5001));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old report");
    }
    ASSERT_TRUE(QFile::setPermissions(file(5001), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    BuildDealReport(dealreport::firms(), dealreport::traders(), dealreport::deal(), true,
                    dealreport::kSession);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              kSaveFailed + QStringLiteral("\n\rФайл доступен только для чтения: ") + file(5001));
    EXPECT_EQ(boxes.shown[0].icon, ui::Icon::Error);
    EXPECT_TRUE(processes.started.empty());
    QFile f(file(5001));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old report"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"5001.xls"}); // no new file left
}

// The desktop's opener may start and still fail (no program opens the type): that is said too,
// once for the reports of a moment, naming their folder; an opener that succeeds says nothing.
TEST_F(DealReport, AnOpenerThatFailsAfterStartingIsToldWithTheFolder)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const auto opener = [&](int exitCode) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toLatin1());
        script.close();
        ASSERT_TRUE(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    };
    zdtest::ScopedEnv env;
    env.set("PATH", bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    zd::ProcessLauncher::setInstance(nullptr); // the system's opener: the one on PATH
    const auto restore = qScopeGuard([&] { zd::ProcessLauncher::setInstance(&processes); });

    ASSERT_NO_FATAL_FAILURE(opener(0));
    EXPECT_FALSE(BuildDealReport(dealreport::firms(), dealreport::traders(), dealreport::deal(), true,
                                 dealreport::kSession)
                     .OpenFailed);
    zdtest::pump(500);
    EXPECT_TRUE(boxes.shown.empty());

    ASSERT_NO_FATAL_FAILURE(opener(3));
    TDealInfo other = dealreport::deal();
    other.p_NUM_DEAL = 5002;
    for (const TDealInfo &deal : {dealreport::deal(), other})
        EXPECT_FALSE(
            BuildDealReport(dealreport::firms(), dealreport::traders(), deal, true, dealreport::kSession)
                .OpenFailed);
    ASSERT_TRUE(zdtest::waitUntil([&] { return !boxes.shown.empty(); }));
    zdtest::pump(500);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Не удалось открыть сведения о сделке программой для файлов Excel.\n"
                             "Сведения сохранены в папке:\n") +
                  folder());
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Сделки"));
}

// ---- The run over the listed deals, against the simulator ----

class ReportRun : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        ASSERT_TRUE(server.start());
        settings.FServerURL = server.url();
        mainClient.url = server.url();
    }
    void TearDown() override
    {
        dm.reset();
        EXPECT_TRUE(zd::Worker::waitForAll(10s));
    }

    void create()
    {
        TScreenContext context;
        context.AppSettings = &settings;
        context.SOAPHeader = &header;
        context.HTTPRIO = &mainClient;
        context.SendSOAPHeader = [this] {
            ++headersSent;
            SendTraderHeader(mainClient, header);
        };
        dm = std::make_unique<TDealsDataModule>(
            context, [this] { ++refreshes; }, [] {}, [](const std::exception &) {});
    }
    void load(std::int32_t type)
    {
        const int before = refreshes;
        dm->UpdateDeals(type, QStringLiteral("000"), QString());
        ASSERT_TRUE(zdtest::waitUntil([&] { return refreshes > before; }));
    }
    // The deals asked for by an operation, in order.
    std::vector<std::int32_t> asked(const char *op) const
    {
        std::vector<std::int32_t> ids;
        for (const sim::LoggedCall &c : server.requests(QString::fromLatin1(op)))
            ids.push_back(c.param(QStringLiteral("p_ID_Deal")).i);
        return ids;
    }
    // The report's operations in the order they came, as "operation deal".
    QStringList reportCalls() const
    {
        QStringList out;
        for (const sim::LoggedCall &c : server.requests()) {
            if (c.operation == QLatin1String("GetFirmsParamsByDeal") ||
                c.operation == QLatin1String("GetTradersParamsByDeal") ||
                c.operation == QLatin1String("GetDealParamsByID"))
                out << c.operation + u' ' + QString::number(c.param(QStringLiteral("p_ID_Deal")).i);
        }
        return out;
    }

    sim::TradingServerSim server;
    TAppSettings settings{QCoreApplication::applicationFilePath(), {}};
    TTraderHeader header{101, 11, 1, dealreport::kSession, 3, 1, QStringLiteral("ключ")};
    soap::SoapClient mainClient;
    std::unique_ptr<TDealsDataModule> dm;
    int refreshes = 0;
    int headersSent = 0;
};

// A buyer gets the deals he bought, a seller those he sold, any other direction every deal; each
// deal is three calls, each after the header, and one file.
TEST_F(ReportRun, EachDirectionGetsItsDealsThreeCallsAndOneFileEach)
{
    struct Case
    {
        std::int32_t trader, naprav;
        QStringList files;
    };
    const std::vector<Case> cases{
        {101, 1, {"5001.xls", "5002.xls", "5004.xls", "5007.xls"}},
        {310, 2, {"5001.xls", "5003.xls", "5006.xls", "5007.xls"}},
        {999, 0, {"5001.xls", "5002.xls", "5003.xls", "5004.xls", "5005.xls", "5006.xls", "5007.xls"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.naprav);
        QDir(documents).removeRecursively();
        server.clearLog();
        headersSent = 0;
        header.ID_Trader = c.trader;
        header.ID_Naprav = c.naprav;
        create();
        load(0);
        dm->PrepareDealAccountList(1, dm->cdsDeals.recordCount(), true, false);
        EXPECT_EQ(files(), c.files);
        EXPECT_EQ(headersSent, 3 * c.files.size());
        const QStringList calls = reportCalls();
        ASSERT_EQ(calls.size(), 3 * c.files.size());
        const std::int32_t first = 1000 + c.files[0].left(4).toInt() % 1000;
        EXPECT_EQ(calls.mid(0, 3), (QStringList{"GetFirmsParamsByDeal " + QString::number(first),
                                                "GetTradersParamsByDeal " + QString::number(first),
                                                "GetDealParamsByID " + QString::number(first)}));
        for (const sim::LoggedCall &call : server.requests(QStringLiteral("GetDealParamsByID"))) {
            ASSERT_TRUE(call.header);
            // Each deal's record is asked for from a fresh one: nothing of the last deal in it.
            TDealInfo sent;
            TDealInfo::soapBinding().fromValue(call.param(QStringLiteral("p_Deal")), sent);
            TDealInfo fresh;
            fresh.p_ID_Deal = call.param(QStringLiteral("p_ID_Deal")).i;
            EXPECT_EQ(sent, fresh);
        }
        // The focus followed the report to the last listed deal.
        EXPECT_EQ(dm->cdsDeals.recNo(), dm->cdsDeals.recordCount());
        EXPECT_TRUE(boxes.shown.empty());
        dm.reset();
    }
    // A report of a listed deal holds what the server said of it.
    const XlsSheet sh = readBack(file(5004));
    EXPECT_EQ(sh.text("F18"), QStringLiteral("-")); // a combined lot
    EXPECT_EQ(sh.text("A22"), QStringLiteral("Источник финансирования : Бюджетные средства"));
}

TEST_F(ReportRun, CurrentDealOnlyAndNothingForAnotherPartysDeal)
{
    create();
    load(0);
    // "No" to the first question: the current deal only. A buyer's look at somebody else's deal
    // asks nothing, writes nothing and leaves the focus where it was.
    ASSERT_TRUE(dm->cdsDeals.locate(QStringLiteral("IdDeal"), {1003}));
    dm->PrepareDealAccountList(1, 1, false, true);
    EXPECT_TRUE(reportCalls().isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(dm->cdsDeals.fieldByName(QStringLiteral("IdDeal")).asInteger(), 1003);
    EXPECT_TRUE(processes.started.empty());

    ASSERT_TRUE(dm->cdsDeals.locate(QStringLiteral("IdDeal"), {1002}));
    dm->PrepareDealAccountList(1, 1, false, true);
    EXPECT_EQ(files(), QStringList{"5002.xls"});
    EXPECT_EQ(readBack(file(5002)).text("I18").endsWith(QStringLiteral(" RUB")), true);
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(processes.started[0].arguments, QStringList{file(5002)});
}

// A call that answers true counts whatever its code says; a record that does not come back (false,
// code 0) writes no file and the run goes on; false with a code ends the run with its message and
// the files written stay.
TEST_F(ReportRun, ServerAnswersDecideDealByDeal)
{
    create();
    load(0);
    server.script(QStringLiteral("GetFirmsParamsByDeal"),
                  sim::Outcome::error(3, QStringLiteral("Предупреждение")));
    sim::Outcome noRecord;
    noRecord.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    server.script(QStringLiteral("GetDealParamsByID"), sim::Outcome());
    server.script(QStringLiteral("GetDealParamsByID"), noRecord);
    sim::Outcome refused = sim::Outcome::error(7, QStringLiteral("Нет прав на сведения о сделке"));
    refused.values[QStringLiteral("return")] = soap::Value::ofBool(false);
    server.script(QStringLiteral("GetTradersParamsByDeal"), sim::Outcome(), 3);
    server.script(QStringLiteral("GetTradersParamsByDeal"), refused);

    QString message;
    try {
        dm->PrepareDealAccountList(1, dm->cdsDeals.recordCount(), true, false);
    } catch (const std::exception &e) {
        message = zd::messageOf(e);
    }
    EXPECT_EQ(message, QStringLiteral("Нет прав на сведения о сделке"));
    // 1001 written despite the code, 1002 without its record, 1004 written, 1007 refused.
    EXPECT_EQ(files(), (QStringList{"5001.xls", "5004.xls"}));
    EXPECT_EQ(asked("GetTradersParamsByDeal"), (std::vector<std::int32_t>{1001, 1002, 1004, 1007}));
    EXPECT_EQ(asked("GetDealParamsByID"), (std::vector<std::int32_t>{1001, 1002, 1004}));
    EXPECT_TRUE(boxes.shown.empty());
}

// A list that arrives while the run waits in the box of a failed save changes nothing of the run:
// every deal of the list it started with is reported once.
TEST_F(ReportRun, ListArrivingDuringTheRunNeitherSkipsNorRepeats)
{
    create();
    load(0);
    ASSERT_TRUE(QDir().mkpath(file(5004)));
    boxes.onShow = [this](const ui::MessageRequest &) { load(1); }; // the trader's own deals only
    dm->PrepareDealAccountList(1, dm->cdsDeals.recordCount(), true, true);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kSaveFailed);
    EXPECT_EQ(dm->cdsDeals.recordCount(), 4);
    EXPECT_EQ(asked("GetDealParamsByID"), (std::vector<std::int32_t>{1001, 1002, 1004, 1007}));
    EXPECT_EQ(files(), (QStringList{"5001.xls", "5002.xls", "5004.xls", "5007.xls"}));
    // Opened: each file written; not the one that could not be.
    QStringList opened;
    for (const zd::RecordingProcesses::Start &s : processes.started)
        opened << s.arguments;
    EXPECT_EQ(opened, (QStringList{file(5001), file(5002), file(5007)}));
}

} // namespace
