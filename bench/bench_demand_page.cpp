// The main thread's part of a demand list refresh: a page of 1,000 demands that the list worker
// has read arrives, the demands data module takes it over (list and countdown rows copied, the
// current lot found again, the counts set) and the list's table model resets, and a view fetches
// the visible rows. Measured against a bare copy of the same cells into a plain table model with
// the same reset and fetch, in the same run. Also the one-second lot countdown over that page, and
// the same page on the demands screen: taken into its list, the counters and paging texts set and
// the grid painted.

#include "bench/BenchRatio.h"
#include "client/core/ZDConst.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "platform/data/DataSetModel.h"
#include "platform/thread/MainThread.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRows = 1'000;
constexpr int kVisibleRows = 40;

zd::Formats serverFormats()
{
    zd::Formats f;
    f.decimalSeparator = QLatin1Char(',');
    f.thousandSeparator = QChar();
    f.dateSeparator = QLatin1Char('.');
    f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    f.longTimeFormat = QStringLiteral("h:mm:ss");
    return f;
}

// A page of 1,000 demands as the list worker has it after reading the server's answer.
TGetDemandsDataModuleThread &workerPage()
{
    static TGetDemandsDataModuleThread *reader = [] {
        static const char *const kNames[] = {"Пшеница продовольственная", "Ячмень фуражный", "Овёс", "Кукуруза на зерно",
                                             "Рожь", "Тритикале"};
        QStringList rows;
        for (int r = 0; r < kRows; ++r) {
            QStringList f(40);
            f[0] = QString::number(7000 + r);
            f[1] = QString::number(5000 + r);
            f[2] = QStringLiteral("1");
            f[3] = QStringLiteral("12.03.2024 10:%1:00").arg(r % 60, 2, 10, QLatin1Char('0'));
            f[4] = QStringLiteral("12.03.2024 10:59:00");
            f[5] = QString::number(100 + r);
            f[6] = QString::fromUtf8(kNames[r % 6]);
            f[7] = QStringLiteral("насыпью");
            f[8] = QStringLiteral("урожай 2024");
            f[9] = QStringLiteral("ГОСТ");
            f[10] = QStringLiteral("%1 класс").arg(r % 5 + 1);
            f[12] = QStringLiteral("0");
            f[13] = QStringLiteral("склад продавца");
            f[14] = QStringLiteral("%1,5").arg(r % 400 + 10);
            f[15] = QString::number(200 + r % 7);
            f[16] = QStringLiteral("BYN");
            f[17] = QStringLiteral("т");
            f[19] = QString::number(r % 3);
            f[20] = QString::number(r % 3 ? 101 : 0);
            f[21] = QString::number(r % 4 == 0 ? 2 : 0);
            f[22] = QStringLiteral("12.03.2024 11:00:00");
            f[23] = QString::number(r % 3 + 1);
            f[24] = QStringLiteral("%1,25").arg(10000 + r * 37);
            f[25] = QStringLiteral("20");
            f[26] = QStringLiteral("%1,00").arg(450 + r % 90);
            f[27] = QString::number(kRows * 3);
            f[33] = QStringLiteral("0");
            f[37] = QStringLiteral("0");
            rows << f.join(u'\t');
        }
        auto *page = new TGetDemandsDataModuleThread;
        std::int32_t count = 0;
        page->GetAllDemands(rows.join(u'\n'), 101, count, serverFormats(), 5.0 / 1440.0, 3);
        return page;
    }();
    return *reader;
}

TScreenContext Context(TGlobalDataModule &g)
{
    TScreenContext c;
    c.AppSettings = g.FAppSettings.get();
    c.SOAPHeader = &g.FSOAPHeader;
    c.PeriodData = &g.FPeriodData;
    c.HTTPRIO = &g.HTTPRIOMAIN;
    c.SendSOAPHeader = [&g] { g.SendSOAPHeader(); };
    return c;
}

// The demands data module as the screen has it, with its list bound to a table model.
class Screen : public TDemandsDataModule
{
public:
    explicit Screen(TGlobalDataModule &g)
        : TDemandsDataModule(Context(g), {g.cdsCargo, g.cdsGoodAnalog, g.cdsTraderClients}, TDemandsCallbacks{})
    {
        for (int f = 0; f < cdsDemands.fieldCount(); ++f)
            columns.append(data::DataSetModel::Column(cdsDemands.field(f).name()));
        model = std::make_unique<data::DataSetModel>(&cdsDemands, columns);
    }
    using TDemandsDataModule::GetDemandsProcedure;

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
    TGetDemandsDataModuleThread &page = workerPage();
    for (auto _ : state) {
        screen.cdsDemands.setRecNo(500); // the trader's lot, found again in the new page
        screen.GetDemandsProcedure(page.cdsDemandsThread, page.cdsDatePostThread, kRows * 3);
        fetchVisible(*screen.model);
        benchmark::DoNotOptimize(screen.cdsDemands.recNo());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DemandPageTakenOver)->Unit(benchmark::kMillisecond);

void BM_DemandCountdown(benchmark::State &state)
{
    TGlobalDataModule global(QCoreApplication::applicationFilePath(), TAccessComponents{});
    global.FPeriodData.per_Sound_Time_Begin = 300.0 / 86400.0;
    Screen screen(global);
    TGetDemandsDataModuleThread &page = workerPage();
    screen.GetDemandsProcedure(page.cdsDemandsThread, page.cdsDatePostThread, kRows * 3);
    for (auto _ : state) {
        screen.UpdateTimeInDemands();
        fetchVisible(*screen.model);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DemandCountdown)->Unit(benchmark::kMillisecond);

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
    GlobalDataModule = &global;
    global.FAppSettings->FServerURL = server.url();
    global.HTTPRIOMAIN.url = server.url();
    global.FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")};
    global.FPeriodData.per_ID_Type_Period = 2;
    global.FPeriodData.per_ID_State = 3;
    {
        TDemandsFrame frame;
        frame.resize(1196, 690);
        frame.show();
        frame.InitialisationFrame(Context(global));
        TDemandsDataModule &dm = *frame.FDemandsDataModule;
        // The screen's own first page first, so no answer arrives while measuring.
        for (int k = 0; k < 500 && (dm.FDemandsCount == 0 || dm.FDemandsIsRunning != 0); ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        TGetDemandsDataModuleThread &page = workerPage();
        for (auto _ : state) {
            dm.cdsDemands.copyFrom(page.cdsDemandsThread);
            dm.cdsDatePost.copyFrom(page.cdsDatePostThread);
            dm.FDemandsCount = kRows * 3;
            dm.FGetDemandsCount = kRows;
            frame.RefreshIntarface();
            frame.GridDemands->viewport()->repaint();
        }
        state.SetItemsProcessed(state.iterations() * kRows);
    }
    GlobalDataModule = nullptr;
}
BENCHMARK(BM_DemandPageOnTheScreen)->Unit(benchmark::kMillisecond);

// The baseline: the same cells copied into plain rows behind a minimal model, reset and fetched.
class PlainModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex & = {}) const override { return rows.empty() ? 0 : int(rows.front().size()); }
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
    const data::DataSet &page = workerPage().cdsDemandsThread;
    for (auto _ : state) {
        model.take(page);
        fetchVisible(model);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainPageCopy)->Unit(benchmark::kMillisecond);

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
        page->GetAllDemands(rows.join(u'\n'), 101, count, serverFormats(), 5.0 / 1440.0, 3, kTallPageRows);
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
    GlobalDataModule = &global;
    global.FAppSettings->FServerURL = server.url();
    global.HTTPRIOMAIN.url = server.url();
    global.FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")};
    global.FPeriodData.per_ID_Type_Period = 2;
    global.FPeriodData.per_ID_State = 3;
    TGetDemandsDataModuleThread &page = tallPage(worst);
    {
        TDemandsFrame frame;
        frame.resize(1196, 2160 - 170);
        frame.show();
        frame.InitialisationFrame(Context(global));
        TDemandsDataModule &dm = *frame.FDemandsDataModule;
        for (int k = 0; k < 500 && (dm.FDemandsCount == 0 || dm.FDemandsIsRunning != 0); ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (auto _ : state) {
            dm.cdsDemands.copyFrom(page.cdsDemandsThread);
            dm.cdsDatePost.copyFrom(page.cdsDatePostThread);
            dm.FDemandsCount = kTallPageRows * 3;
            dm.FGetDemandsCount = kTallPageRows;
            frame.RefreshIntarface();
            frame.GridDemands->viewport()->repaint();
        }
        state.SetItemsProcessed(state.iterations() * kTallPageRows);
    }
    GlobalDataModule = nullptr;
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
    DemandsPageSize = 40;
    CurrencyList = {"933", "BYN", "2", "1"};
    const int rc = bench::runWithRatios(argc, argv,
                                        {{"BM_DemandPageTakenOver", "BM_PlainPageCopy", 0.5, 16.0},
                                         {"BM_DemandCountdown", "BM_PlainPageCopy", 0.25, 16.0},
                                         {"BM_DemandPageOnTheScreen", "BM_PlainPageCopy", 0.25, 16.0},
                                         {"BM_WorstPageOnTheScreen", "BM_OrdinaryTallPageOnTheScreen", 0.25, 100.0}});
    zd::Worker::waitForAll(std::chrono::seconds(5));
    return rc;
}
