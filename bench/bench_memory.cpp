// Peak memory of decoding a large answer, each figure taken in a fresh process (getrusage's
// maximum resident size), so nothing one step left behind counts against another:
//
//   bench_memory [megabytes]        (default 200)
//
// For a record-heavy answer (a demand card with many goods) and a list answer (one Response text
// of that size) it prints the peak of: only loading the answer's bytes, a bare QXmlStreamReader
// pass over them, and our decoding into the caller's values; then the decoding peak as a
// multiple of the answer's size. Nothing is asserted: the figures are for reading.
//
// The answers are written by a child process too: Linux carries a process's peak over into the
// programs it starts, so the parent has to stay small.

#include "bench/SampleAnswers.h"
#include "client/polevod/PolevodIntf.h"
#include "platform/soap/SoapReader.h"
#include "platform/sys/Allocator.h"
#include "platform/sys/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QByteArray load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw zd::Exception(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

// One measurement in this process; prints the peak in KiB.
int probe(const QString &what, const QString &path)
{
    QByteArray xml = load(path);
    if (what == u"bare") {
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            r.readNext();
        if (r.hasError())
            return 2;
    } else if (what == u"demand") {
        const auto &b = TDemandInfo::soapBinding();
        TDemandInfo out;
        {
            // As the SOAP client does: the parsed envelope goes once the answer is read from it.
            const soap::Envelope env = soap::Envelope::parse(xml);
            soap::Value v = soap::Value::defaultOf(b.type());
            if (!env.readPart(QStringLiteral("v_DemandInfo"), b.type(), v))
                return 2;
            b.fromValue(v, out);
        }
        if (out.p_Arr_TGoodInfo.empty())
            return 2;
    } else if (what == u"list") {
        QString text;
        {
            const soap::Envelope env = soap::Envelope::parse(xml);
            soap::Value v = soap::Value::ofString({});
            if (!env.readPart(QStringLiteral("Response"), soap::Type::String(), v))
                return 2;
            text = std::move(v.s);
        }
        if (text.isEmpty())
            return 2;
    } else if (what != u"load") {
        return 2;
    }
    std::printf("%ld\n", peakKiB());
    return 0;
}

// Runs this program with `args`; returns its standard output, nothing on failure.
std::optional<QByteArray> runSelf(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(args.join(u' ')),
                     p.readAllStandardError().constData());
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

long runProbe(const QString &what, const QString &path)
{
    const auto out = runSelf({QStringLiteral("--probe"), what, path});
    return out ? out->trimmed().toLong() : -1;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw zd::Exception(QStringLiteral("cannot write %1").arg(path));
}

void report(const char *title, const QString &path, const QString &decodeProbe)
{
    const double mib = 1024.0 * 1024.0;
    const double size = double(QFile(path).size());
    const long loadKiB = runProbe(QStringLiteral("load"), path);
    const long bareKiB = runProbe(QStringLiteral("bare"), path);
    const long decodeKiB = runProbe(decodeProbe, path);
    std::printf("%s: %.1f MiB\n", title, size / mib);
    std::printf("  peak, bytes loaded only        %8.1f MiB  %5.2fx the answer\n", loadKiB / 1024.0,
                loadKiB * 1024.0 / size);
    std::printf("  peak, bare QXmlStreamReader    %8.1f MiB  %5.2fx the answer\n", bareKiB / 1024.0,
                bareKiB * 1024.0 / size);
    std::printf("  peak, decoded into the values  %8.1f MiB  %5.2fx the answer (goal <= 3x)\n",
                decodeKiB / 1024.0, decodeKiB * 1024.0 / size);
    std::fflush(stdout);
}

// Writes both answers of about `megabytes` each into `dir`.
int generate(const QString &dir, double megabytes)
{
    const double target = megabytes * 1024 * 1024;
    {
        const double perGood = double(bench::demandAnswer(bench::sampleDemand(1000)).size()) / 1000;
        write(dir + QStringLiteral("/demand.xml"),
              bench::demandAnswer(bench::sampleDemand(int(target / perGood))));
    }
    const double perRow = double(bench::listAnswer(bench::sampleTextTable(1000)).size()) / 1000;
    write(dir + QStringLiteral("/list.xml"), bench::listAnswer(bench::sampleTextTable(int(target / perRow))));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    zd::applyAllocatorSettings(); // as the programs run
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == u"--probe")
            return probe(args[2], args[3]);
        if (args.size() == 4 && args[1] == u"--generate")
            return generate(args[2], args[3].toDouble());

        const QString megabytes = args.size() > 1 ? args[1] : QStringLiteral("200");
        if (megabytes.toDouble() <= 0) {
            std::fprintf(stderr, "usage: bench_memory [megabytes]\n");
            return 1;
        }
        QTemporaryDir dir;
        if (!dir.isValid() || !runSelf({QStringLiteral("--generate"), dir.path(), megabytes}))
            return 1;
        report("Record-heavy answer (demand card)", dir.filePath(QStringLiteral("demand.xml")),
               QStringLiteral("demand"));
        report("List answer (one Response text)", dir.filePath(QStringLiteral("list.xml")),
               QStringLiteral("list"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
