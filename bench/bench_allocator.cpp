// The allocator settings the programs run with (platform/sys/Allocator.h) against the C library's
// defaults, on the work a list worker repeats all day: decode a list answer and read it into the
// worker's datasets, decode a demand card. Each setting runs in a fresh process (the settings are
// process-wide and cannot be undone), the work on a thread of its own as a worker does it:
//
//   bench_allocator [cycles]        (default 2000)
//
// For a usual cycle (a 40-row page, a card of 50 goods) and a large one (1,000 rows, 5,000 goods)
// it prints the thread's CPU time per cycle under each setting (the best of three runs each, taken
// in turn), the defaults' time as a multiple of the programs' (the baseline of the same run), and
// the resident memory after the cycles.
// Nothing is asserted: the figures are for reading.

#include "bench/BenchRatio.h"
#include "bench/SampleAnswers.h"
#include "client/demands/ZDGetDemandsDataModuleThread.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapReader.h"
#include "platform/sys/Allocator.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One process's measurement: prints "<CPU microseconds per cycle> <resident KiB>".
int probe(bool programSettings, bool large, int cycles)
{
    if (programSettings)
        zd::applyAllocatorSettings();
    const QByteArray list = bench::listAnswer(bench::sampleDemandList(large ? 1000 : 40));
    const QByteArray card = bench::demandAnswer(bench::sampleDemand(large ? 5000 : 50));
    double seconds = 0;
    bool ok = true;
    std::thread worker([&] {
        TGetDemandsDataModuleThread reader;
        const auto &b = TDemandInfo::soapBinding();
        const double begin = threadCpuSeconds();
        for (int k = 0; k < cycles && ok; ++k) {
            {
                const soap::Envelope env = soap::Envelope::parse(list);
                soap::Value v = soap::Value::ofString({});
                ok = env.readPart(QStringLiteral("Response"), soap::Type::String(), v);
                std::int32_t count = 0;
                reader.GetAllDemands(v.s, 101, count, bench::serverFormats(), 1.0 / 24.0, 3);
            }
            {
                const soap::Envelope env = soap::Envelope::parse(card);
                soap::Value v = soap::Value::defaultOf(b.type());
                ok = ok && env.readPart(QStringLiteral("v_DemandInfo"), b.type(), v);
                TDemandInfo out;
                b.fromValue(v, out);
            }
        }
        seconds = threadCpuSeconds() - begin;
    });
    worker.join();
    if (!ok)
        return 2;
    std::printf("%.1f %ld\n", seconds * 1e6 / cycles, bench::residentKiB());
    return 0;
}

struct Figures
{
    double microseconds = 0;
    long residentKiB = 0;
};

std::optional<Figures> runProbe(bool programSettings, bool large, int cycles)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--probe"),
             programSettings ? QStringLiteral("program") : QStringLiteral("defaults"),
             large ? QStringLiteral("large") : QStringLiteral("usual"), QString::number(cycles)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "probe failed: %s\n", p.readAllStandardError().constData());
        return std::nullopt;
    }
    const QList<QByteArray> words = p.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2)
        return std::nullopt;
    return Figures{words[0].toDouble(), words[1].toLong()};
}

// The best of a few runs of each setting, taken in turn, so that a busy moment of the machine
// weighs on both alike.
int report(const char *title, bool large, int cycles)
{
    std::optional<Figures> defaults;
    std::optional<Figures> program;
    for (int round = 0; round < 3; ++round) {
        for (const bool programSettings : {false, true}) {
            const auto f = runProbe(programSettings, large, cycles);
            if (!f)
                return 1;
            std::optional<Figures> &best = programSettings ? program : defaults;
            if (!best || f->microseconds < best->microseconds)
                best = f;
        }
    }
    std::printf("%s, %d cycles on a worker thread:\n", title, cycles);
    std::printf("  C library defaults   %10.1f us CPU per cycle  %8ld KiB resident\n", defaults->microseconds,
                defaults->residentKiB);
    std::printf("  the programs' setting %9.1f us CPU per cycle  %8ld KiB resident\n", program->microseconds,
                program->residentKiB);
    std::printf("  defaults' time: %.2fx of the programs'; resident memory %+ld KiB with the programs'\n",
                defaults->microseconds / program->microseconds, program->residentKiB - defaults->residentKiB);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == u"--probe")
        return probe(args[2] == u"program", args[3] == u"large", args[4].toInt());
    const int cycles = args.size() > 1 ? args[1].toInt() : 2000;
    if (cycles <= 0) {
        std::fprintf(stderr, "usage: bench_allocator [cycles]\n");
        return 1;
    }
    if (report("Usual cycle: a 40-row page and a card of 50 goods", false, cycles) != 0)
        return 1;
    return report("Large cycle: a 1,000-row page and a card of 5,000 goods", true, std::max(1, cycles / 50));
}
