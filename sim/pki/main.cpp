// Creates a crypto home: zernopki [--demo] <folder>. The folder must not exist or be empty.
// Without --demo it holds every container of the test authority; with --demo only the containers
// "trader" (no PIN) and "trader-pin" (a PIN), for trying the signature login by hand.

#include "platform/crypto/CryptoHome.h"
#include "platform/sys/Exception.h"
#include "sim/pki/TestPki.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = app.arguments();
    const bool demo = arguments.size() == 3 && arguments[1] == QLatin1String("--demo");
    if (demo)
        arguments.removeAt(1);
    if (arguments.size() != 2) {
        err << "usage: zernopki [--demo] <crypto home folder>\n";
        return 2;
    }
    const QDir folder(arguments[1]);
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        err << "zernopki: " << folder.absolutePath() << " is not empty\n";
        return 2;
    }
    zd::crypto::setCryptoHome(folder.absolutePath());
    try {
        const zd::testpki::DemoPki pki = zd::testpki::makeDemoPki();
        if (demo)
            zd::testpki::installDemoHome(pki);
        else
            zd::testpki::installDemoPki(pki);
    } catch (const zd::Exception &e) {
        err << "zernopki: " << e.message() << "\n";
        return 1;
    }
    out << "crypto home " << folder.absolutePath() << ": provider \"" << zd::testpki::DemoPki::kProvider
        << "\" (type " << zd::testpki::DemoPki::kProviderType << "), ";
    if (demo)
        out << "containers trader (no PIN), trader-pin (PIN " << zd::testpki::DemoPki::kPin << ")\n";
    else
        out << "containers trader, trader-pin (PIN " << zd::testpki::DemoPki::kPin
            << "), trader-store, trader-exchange, trader-expired, trader-revoked, empty\n";
    return 0;
}
