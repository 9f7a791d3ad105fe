// The demands screen left running for a long while, as a trader leaves it: every tick the lot
// countdown rewrites the page and the list repaints, every fifth tick a fresh page of 40 lots (with
// their state icons) is taken over. Prints, after ten ticks (the warmed-up screen, the baseline of
// this run) and every 1,000, what Qt's pixmap cache holds and the process's resident memory, then
// how both moved from the first checkpoint to the last: a screen that makes nothing anew per paint
// keeps both flat.
//
//   bench_list_soak [ticks]        (default 10000)
//
// Nothing is asserted: the figures are for reading.

// Qt declares the cache's size only for its own tests; it counts in MiB, rounded up, about a
// thousand small icons each.
#define Q_TEST_QPIXMAPCACHE
#include "bench/BenchRatio.h"
#include "bench/DemandsScreenOnSim.h"
#include "bench/SampleAnswers.h"
#include "client/core/ZDDataModule.h"
#include "client/demands/ZDDemandsDataModule.h"
#include "client/demands/ZDDemandsFrame.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "platform/sys/Allocator.h"
#include "platform/sys/Clock.h"
#include "platform/thread/MainThread.h"
#include "platform/thread/Worker.h"
#include "platform/ui/DataGridView.h"
#include "platform/ui/MessageBox.h"
#include "sim/TradingServerSim.h"

#include <QApplication>
#include <QPixmapCache>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kPageRows = 40;

int run(int ticks)
{
    ui::RecordingMessageBoxes boxes;
    sim::TradingServerSim server;
    if (!server.start()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    // The lots were posted in the hour before 11:00 at the exchange and live an hour; the clock
    // moves a second per tick.
    const QDateTime start(QDate(2024, 3, 12), QTime(9, 0), Qt::UTC); // the exchange is 2 hours on
    zd::FakeClock clock(start);

    TGlobalDataModule global(QCoreApplication::applicationFilePath(), TAccessComponents{});
    bench::pointAtSimulator(global, server);
    global.FPeriodData.per_Sound_Time_Begin = 1.0 / 24.0;
    global.FSessionState.DemandsPageSize = kPageRows;

    TGetDemandsDataModuleThread page;
    std::int32_t count = 0;
    page.GetAllDemands(bench::sampleDemandList(kPageRows), 101, count, bench::serverFormats(), 1.0 / 24.0, 3);

    long firstRss = 0;
    long lastRss = 0;
    int firstCache = 0;
    int lastCache = 0;
    {
        TDemandsFrame frame;
        frame.resize(1196, 690);
        frame.show();
        TDemandsDataModule &dm = bench::openScreen(frame, global);

        std::printf("%8s %22s %14s\n", "ticks", "pixmap cache (MiB)", "resident KiB");
        for (int tick = 1; tick <= ticks; ++tick) {
            if (tick % 5 == 1) {
                bench::takeOverPage(frame, page, kPageRows, count);
            }
            dm.UpdateTimeInDemands();
            frame.ListPanel()->Grid()->viewport()->repaint();
            QCoreApplication::processEvents();
            if (tick % 600 == 0)
                clock.setUtc(start); // within the lots' hour
            else
                clock.advanceMs(1000);
            if (tick == 10 || tick % 1000 == 0 || tick == ticks) {
                lastRss = bench::residentKiB();
                lastCache = QPixmapCache::totalUsed();
                if (firstRss == 0) {
                    firstRss = lastRss;
                    firstCache = lastCache;
                }
                std::printf("%8d %22d %14ld\n", tick, lastCache, lastRss);
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nFrom the first checkpoint to the last: pixmap cache %+d MiB, resident memory %+ld KiB "
                "(%.3fx of the first checkpoint)\n",
                lastCache - firstCache, lastRss - firstRss,
                firstRss > 0 ? double(lastRss) / double(firstRss) : 0.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    zd::applyAllocatorSettings(); // as the programs run
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zd::initMainThread();
    CurrencyList = {"933", "BYN", "2", "1"};
    const int ticks = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10'000;
    if (ticks <= 0) {
        std::fprintf(stderr, "usage: bench_list_soak [ticks]\n");
        return 1;
    }
    const int rc = run(ticks);
    zd::Worker::waitForAll(std::chrono::seconds(5));
    return rc;
}
