// What the client costs until its first window shows, against a minimal Qt Widgets program that
// shows a window with a line of text and an icon: the CPU time (user and system, every thread)
// and the resident memory at the first paint of the login dialog, the client started against the
// exchange's simulators as a trader starts it. The two programs run in turn, each several times
// in fresh processes, and the medians are compared, so a loaded machine shifts both alike.
//
//   bench_startup [runs]        (default 5)
//   bench_startup --providers   the client once: fails when it loaded the crypto providers before
//                               its login dialog (they load at the first signing or check)
//
// Nothing is asserted of the figures: they are for reading.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Sample
{
    double cpuMs = 0;
    long residentKiB = 0;
    bool legacyProvider = false; // OpenSSL's legacy provider was mapped at the first paint
};

// One run of a program that reports at its first paint; nothing when it did not report.
std::optional<Sample> measure(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    bool cpuOk = false;
    bool rssOk = false;
    Sample s;
    if (words.size() == 3) {
        s.cpuMs = double(words[0].toLongLong(&cpuOk)) / 1000.0;
        s.residentKiB = words[1].toLong(&rssOk);
        s.legacyProvider = words[2] == "1";
    }
    if (!cpuOk || !rssOk)
        return std::nullopt;
    return s;
}

template<typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int runParent(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    const bool providers = argc > 1 && QByteArray(argv[1]) == "--providers";
    if (providers)
        runs = 1;
    else if (argc > 1)
        runs = std::max(1, QByteArray(argv[1]).toInt());

    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "bench_startup: no temporary folder\n");
        return 1;
    }
    // The client's ini lies beside it; the simulators write it.
    const QString client = QStringLiteral(ZD_STARTUP_CLIENT);
    const QString ini = QFileInfo(client).absolutePath() + QStringLiteral("/Zernodesk.ini");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(ZD_SIMULATOR), {QStringLiteral("--write-ini"), ini});
    QByteArray simOut;
    QElapsedTimer waited;
    waited.start();
    while (!simOut.contains("\nnotice ") && waited.elapsed() < 30000 && sim.state() != QProcess::NotRunning) {
        sim.waitForReadyRead(100);
        simOut += sim.readAllStandardOutput();
    }
    if (!simOut.contains("\nnotice ")) {
        std::fprintf(stderr, "bench_startup: the simulators did not start\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of the user's own settings or caches: every run starts as on a fresh account.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1,localhost"));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));

    // The three programs in turn, so that a load on the machine falls on each alike.
    struct Program
    {
        const char *what;
        QString path;
        std::vector<double> cpuMs;
        std::vector<long> residentKiB;
    };
    std::vector<Program> programs{
        {"baseline (a window, a text, an icon)", QStringLiteral(ZD_STARTUP_BASELINE), {}, {}},
        {"the same with the client's libraries", QStringLiteral(ZD_STARTUP_BASELINE_LIBS), {}, {}},
        {"client (its login dialog)", client, {}, {}},
    };
    if (providers)
        programs.erase(programs.begin(), programs.end() - 1);
    bool legacyProvider = false;
    for (int k = 0; k < runs; ++k) {
        for (Program &p : programs) {
            const auto s = measure(p.path, {}, env);
            if (!s) {
                std::fprintf(stderr, "bench_startup: %s did not show its first window\n", p.what);
                sim.terminate();
                sim.waitForFinished();
                return 1;
            }
            p.cpuMs.push_back(s->cpuMs);
            p.residentKiB.push_back(s->residentKiB);
            legacyProvider = legacyProvider || s->legacyProvider;
        }
    }
    sim.terminate();
    sim.waitForFinished();
    QFile::remove(ini);

    if (providers) {
        if (legacyProvider) {
            std::fprintf(stderr,
                         "bench_startup: the client loaded the crypto providers before its login dialog\n");
            return 1;
        }
        std::printf("The client shows its login dialog with no crypto provider loaded.\n");
        return 0;
    }
    std::printf("Start-up to the first window, median of %d runs (%s):\n", runs,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default platform"))));
    for (const Program &p : programs)
        std::printf("  %-38s %8.1f ms CPU %8ld KiB resident\n", p.what, median(p.cpuMs),
                    median(p.residentKiB));
    const Program &c = programs[2];
    for (const Program *b : {&programs[0], &programs[1]})
        std::printf("  client / %s: CPU %.2fx, resident memory %.2fx (goal: within 1.20x on both)\n",
                    b == &programs[0] ? "baseline" : "baseline with the libraries",
                    median(c.cpuMs) / median(b->cpuMs),
                    double(median(c.residentKiB)) / double(median(b->residentKiB)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runParent(argc, argv);
}
