// Creates the demo crypto home: zernopki <folder>. The folder must not exist or be empty.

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
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        err << "usage: zernopki <crypto home folder>\n";
        return 2;
    }
    const QDir folder(arguments[1]);
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        err << "zernopki: " << folder.absolutePath() << " is not empty\n";
        return 2;
    }
    zd::crypto::setCryptoHome(folder.absolutePath());
    try {
        zd::testpki::installDemoPki(zd::testpki::makeDemoPki());
    } catch (const zd::Exception &e) {
        err << "zernopki: " << e.message() << "\n";
        return 1;
    }
    out << "crypto home " << folder.absolutePath() << ": provider \"" << zd::testpki::DemoPki::kProvider
        << "\" (type " << zd::testpki::DemoPki::kProviderType
        << "), containers trader, trader-pin (PIN " << zd::testpki::DemoPki::kPin
        << "), trader-store, trader-exchange, trader-expired, trader-revoked, empty\n";
    return 0;
}
