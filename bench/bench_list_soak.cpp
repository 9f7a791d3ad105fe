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

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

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
    global.FAppSettings->FServerURL = server.url();
    global.HTTPRIOMAIN.url = server.url();
    global.FSOAPHeader = TTraderHeader{101, 11, 1, 8812, 3, 1, QStringLiteral("k")};
    global.FPeriodData.per_ID_Type_Period = 2;
    global.FPeriodData.per_ID_State = 3;
    global.FPeriodData.per_Sound_Time_Begin = 1.0 / 24.0;
    global.FSessionState.DemandsPageSize = kPageRows;

    TGetDemandsDataModuleThread page;
    std::int32_t count = 0;
    page.GetAllDemands(bench::sampleDemandList(kPageRows), 101, count, serverFormats(), 1.0 / 24.0, 3);

    long firstRss = 0;
    long lastRss = 0;
    int firstCache = 0;
    int lastCache = 0;
    {
        TDemandsFrame frame;
        frame.resize(1196, 690);
        frame.show();
        TScreenContext c;
        c.AppSettings = global.FAppSettings.get();
        c.SOAPHeader = &global.FSOAPHeader;
        c.PeriodData = &global.FPeriodData;
        c.Shared = &global.FSharedData;
        c.SessionState = &global.FSessionState;
        c.HTTPRIO = &global.HTTPRIOMAIN;
        c.SendSOAPHeader = [&global] { global.SendSOAPHeader(); };
        frame.InitialisationFrame(c);
        TDemandsDataModule &dm = *frame.FDemandsDataModule;
        // The screen's own first page first, so that no answer arrives meanwhile.
        for (int k = 0; k < 500 && (dm.FDemandsCount == 0 || dm.FDemandsIsRunning != 0); ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        std::printf("%8s %22s %14s\n", "ticks", "pixmap cache (MiB)", "resident KiB");
        for (int tick = 1; tick <= ticks; ++tick) {
            if (tick % 5 == 1) {
                dm.FList.copyFrom(page.cdsDemandsThread);
                dm.cdsDatePost.copyFrom(page.cdsDatePostThread);
                dm.FDemandsCount = count;
                dm.FGetDemandsCount = kPageRows;
                frame.RefreshIntarface();
            }
            dm.UpdateTimeInDemands();
            frame.GridDemands->viewport()->repaint();
            QCoreApplication::processEvents();
            if (tick % 600 == 0)
                clock.setUtc(start); // within the lots' hour
            else
                clock.advanceMs(1000);
            if (tick == 10 || tick % 1000 == 0 || tick == ticks) {
                lastRss = residentKiB();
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
