// The main thread's part of a demand list refresh: a page of 40, 1,000 or 10,000 demands that the
// list worker has read arrives, the demands data module takes it over (list and countdown rows
// copied, the current lot found again, the counts set) and the list's table model resets, and a
// view fetches the visible rows. Measured against a bare copy of the same cells into a plain table
// model with the same reset and fetch, in the same run. Also the one-second lot countdown over
// those pages, with how its cost grows with the page, and a page of 1,000 on the demands screen:
// taken into its list, the counters and paging texts set and the grid painted.

#include "bench/BenchRatio.h"
#include "bench/DemandsScreenOnSim.h"
#include "bench/SampleAnswers.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "platform/data/DataSetModel.h"
#include "platform/sys/Clock.h"
#include "platform/thread/MainThread.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 1'000; // the page on the screen
constexpr int kVisibleRows = 40;

// A page of `rows` demands as the list worker has it after reading the server's answer.
TGetDemandsDataModuleThread &workerPage(int rows)
{
    static std::map<int, std::unique_ptr<TGetDemandsDataModuleThread>> pages;
    std::unique_ptr<TGetDemandsDataModuleThread> &page = pages[rows];
    if (!page) {
        page = std::make_unique<TGetDemandsDataModuleThread>();
        std::int32_t count = 0;
        page->GetAllDemands(bench::sampleDemandList(rows), 101, count, bench::serverFormats(), 5.0 / 1440.0,
                            3);
    }
    return *page;
}

TScreenContext Context(TGlobalDataModule &g)
{
    // The benchmarks' page of 40 rows.
    g.FSessionState.DemandsPageSize = 40;
    return bench::screenContext(g);
}

// The demands data module as the screen has it, with its list bound to a table model.
class Screen : public TDemandsDataModule
{
public:
    explicit Screen(TGlobalDataModule &g)
        : TDemandsDataModule(Context(g), {g.cdsCargo, g.cdsGoodAnalog, g.cdsTraderClients}, TDemandEvents{})
    {
        for (int f = 0; f < FList.fieldCount(); ++f)
            columns.append(data::DataSetModel::Column(FList.field(f).name()));
        model = std::make_unique<data::DataSetModel>(&FList, columns);
    }

    QList<data::DataSetModel::Column> columns;
    std::unique_ptr<data::DataSetModel> model;
};

// What a view asks after a reset: the visible rows' texts.
template<class Model> void fetchVisible(const Model &m)
{
    const int rows = std::min(kVisibleRows, m.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c), Qt::DisplayRole));
}

void BM_DemandPageTakenOver(benchmark::State &state)
{
    TGlobalDataModule global(QCoreApplication::applicationFilePath(), TAccessComponents{});
    Screen screen(global);
    const int rows = int(state.range(0));
    TGetDemandsDataModuleThread &page = workerPage(rows);
    for (auto _ : state) {
        screen.FList.setRecNo(rows / 2); // the trader's lot, found again in the new page
        screen.FDemandList.TakeListPage({page.cdsDemandsThread, page.cdsDatePostThread, rows * 3});
        fetchVisible(*screen.model);
        benchmark::DoNotOptimize(screen.FList.recNo());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_DemandPageTakenOver)->Arg(40)->Arg(kRows)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_DemandCountdown(benchmark::State &state)
{
    // The lots were posted in the hour before 11:00 at the exchange and live an hour, so every
    // row shows its own remaining time; the clock moves a second per tick, as the screen's does.
    const QDateTime start(QDate(2024, 3, 12), QTime(9, 0), Qt::UTC); // the exchange is 2 hours on
    zd::FakeClock clock(start);
    TGlobalDataModule global(QCoreApplication::applicationFilePath(), TAccessComponents{});
    global.FPeriodData.per_Sound_Time_Begin = 1.0 / 24.0;
    Screen screen(global);
    const int rows = int(state.range(0));
    TGetDemandsDataModuleThread &page = workerPage(rows);
    screen.FDemandList.TakeListPage({page.cdsDemandsThread, page.cdsDatePostThread, rows * 3});
    int tick = 0;
    for (auto _ : state) {
        screen.UpdateTimeInDemands();
        fetchVisible(*screen.model);
        if (++tick % 600 == 0)
            clock.setUtc(start); // within the lots' hour
        else
            clock.advanceMs(1000);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_DemandCountdown)->Arg(40)->Arg(kRows)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The page on the screen: the list takes it over (the grid's model resets), the counters and the
// paging texts follow, and the grid paints its visible rows at the main window's usual size.
void BM_DemandPageOnTheScreen(benchmark::State &state)
{
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    if (!server.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    TGlobalDataModule global(QCoreApplication::applicationFilePath(), TAccessComponents{});
    bench::pointAtSimulator(global, server);
    {
        TDemandsFrame frame;
        frame.resize(1196, 690);
        frame.show();
        global.FSessionState.DemandsPageSize = 40;
        bench::openScreen(frame, global);
        TGetDemandsDataModuleThread &page = workerPage(kRows);
        for (auto _ : state) {
            bench::takeOverPage(frame, page, kRows, kRows * 3);
            frame.ListPanel()->Grid()->viewport()->repaint();
        }
        state.SetItemsProcessed(state.iterations() * kRows);
    }
}
BENCHMARK(BM_DemandPageOnTheScreen)->Unit(benchmark::kMillisecond);

// The baseline: the same cells copied into plain rows behind a minimal model, reset and fetched.
class PlainModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex & = {}) const override
    {
        return rows.empty() ? 0 : int(rows.front().size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? rows[std::size_t(i.row())][i.column()].toString() : QVariant();
    }
    void take(const data::DataSet &ds)
    {
        beginResetModel();
        rows.clear();
        rows.reserve(std::size_t(ds.recordCount()));
        for (int r = 0; r < ds.recordCount(); ++r) {
            QVariantList row;
            row.reserve(ds.fieldCount());
            for (int f = 0; f < ds.fieldCount(); ++f)
                row.append(ds.valueAt(r, f));
            rows.push_back(std::move(row));
        }
        endResetModel();
    }
    std::vector<QVariantList> rows;
};

void BM_PlainPageCopy(benchmark::State &state)
{
    PlainModel model;
    const int rows = int(state.range(0));
    const data::DataSet &page = workerPage(rows).cdsDemandsThread;
    for (auto _ : state) {
        model.take(page);
        fetchVisible(model);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PlainPageCopy)->Arg(40)->Arg(kRows)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The worst list answer that passes the reader's bounds, taken over on the screen: as many rows as
// a list grid on a 2160-pixel screen asks for, every text at the longest its field takes (texts
// only shown held to their field's size by the reader), then the counters, the paging texts and
// the grid painted with every row visible. The baseline is the same screen taking over an
// ordinary page of as many rows, in the same run.
constexpr int kTallPageRows = 110;

// A page as the list worker reads it: ordinary texts, or each text at its field's limit.
TGetDemandsDataModuleThread &tallPage(bool worst)
{
    static const auto read = [](bool longest) {
        const auto text = [longest](int limit, const char *ordinary) {
            return longest ? QString(limit, QChar(0x0416)) : QString::fromUtf8(ordinary);
        };
        QStringList rows;
        for (int r = 0; r < kTallPageRows; ++r) {
            QStringList f(40);
            f[0] = QString::number(7000 + r);
            f[1] = QString::number(5000 + r);
            f[3] = QStringLiteral("12.03.2024 10:%1:00").arg(r % 60, 2, 10, QLatin1Char('0'));
            f[5] = QString::number(100 + r);
            // The name joins four texts; together they stay within its limit of 1,600.
            f[6] = text(1000, "Пшеница продовольственная");
            f[7] = text(200, "насыпью");
            f[8] = text(200, "урожай 2024");
            f[9] = text(197, "ГОСТ");
            f[10] = text(400, "1 класс");
            f[13] = text(1196, "склад продавца");
            f[14] = QStringLiteral("120,5");
            f[16] = text(256, "BYN");
            f[17] = text(256, "т");
            f[19] = QString::number(r % 3);
            f[22] = QStringLiteral("12.03.2024 10:59:00");
            f[23] = longest ? QString(256, QLatin1Char('1')) : QStringLiteral("1");
            f[24] = QStringLiteral("10000,25");
            f[25] = text(256, "20");
            f[26] = text(256, "450,00");
            f[27] = QString::number(kTallPageRows * 3);
            f[32] = text(256, "0");
            f[33] = QStringLiteral("0");
            f[38] = text(256, "Не рассмотрена");
            rows << f.join(u'\t');
        }
        auto *page = new TGetDemandsDataModuleThread;
        std::int32_t count = 0;
        page->GetAllDemands(rows.join(u'\n'), 101, count, bench::serverFormats(), 5.0 / 1440.0, 3,
                            kTallPageRows);
        return page;
    };
    static TGetDemandsDataModuleThread *ordinary = read(false);
    static TGetDemandsDataModuleThread *longest = read(true);
    return worst ? *longest : *ordinary;
}

void takeTallPageOnTheScreen(benchmark::State &state, bool worst)
{
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    if (!server.start()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    TGlobalDataModule global(QCoreApplication::applicationFilePath(), TAccessComponents{});
    bench::pointAtSimulator(global, server);
    TGetDemandsDataModuleThread &page = tallPage(worst);
    {
        TDemandsFrame frame;
        frame.resize(1196, 2160 - 170);
        frame.show();
        global.FSessionState.DemandsPageSize = 40;
        bench::openScreen(frame, global);
        for (auto _ : state) {
            bench::takeOverPage(frame, page, kTallPageRows, kTallPageRows * 3);
            frame.ListPanel()->Grid()->viewport()->repaint();
        }
        state.SetItemsProcessed(state.iterations() * kTallPageRows);
    }
}

void BM_WorstPageOnTheScreen(benchmark::State &state)
{
    takeTallPageOnTheScreen(state, true);
}
BENCHMARK(BM_WorstPageOnTheScreen)->Unit(benchmark::kMillisecond);

void BM_OrdinaryTallPageOnTheScreen(benchmark::State &state)
{
    takeTallPageOnTheScreen(state, false);
}
BENCHMARK(BM_OrdinaryTallPageOnTheScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zd::initMainThread();
    CurrencyList = {"933", "BYN", "2", "1"};
    std::vector<bench::Ratio> ratios;
    using namespace std::string_literals;
    for (const std::string &rows : {"40"s, "1000"s, "10000"s}) {
        const std::string plain = "BM_PlainPageCopy/" + rows;
        ratios.push_back({"BM_DemandPageTakenOver/" + rows, plain, 0.5, 16.0});
        ratios.push_back({"BM_DemandCountdown/" + rows, plain, 0.25, rows == "10000" ? 8.0 : 16.0});
    }
    ratios.push_back({"BM_DemandPageOnTheScreen", "BM_PlainPageCopy/1000", 0.25, 16.0});
    ratios.push_back({"BM_WorstPageOnTheScreen", "BM_OrdinaryTallPageOnTheScreen", 0.25, 100.0});
    // Growth of the countdown: its throughput per row on a page ten times larger against the
    // smaller page's, 1.00x when the cost grows linearly with the rows.
    ratios.push_back({"BM_DemandCountdown/10000", "BM_DemandCountdown/1000", 0.8, 0, 10'000, 1'000});
    const int rc = bench::runWithRatios(argc, argv, ratios);
    zd::Worker::waitForAll(std::chrono::seconds(5));
    return rc;
}
