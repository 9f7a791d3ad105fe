// The exchange's five services on the loopback address, for the demo and for trying the client
// by hand. Prints where each service listens and runs until SIGINT or SIGTERM.
//
//   zernosim [--port N] [--write-ini FILE] [--cryptoservice DIR [--cryptoservice-port N]]
//            [--idcard [--idcard-port N]] [--seller] [--period TYPE]
//
// --port N               the discovery service's port (ephemeral by default)
// --write-ini FILE       writes a client main ini that points discovery at this simulator
// --cryptoservice DIR    also runs the local signing service on 127.0.0.1:49018 with the
//                        certificates of DIR; an empty DIR gets the demo trader's certificate,
//                        whose key password is "demo"
// --cryptoservice-port N its port instead of 49018
// --idcard               also runs the ID-card signing service on 127.0.0.1:8084
// --idcard-port N        its port instead of 8084
// --seller               the demo trader sells (and owns lot 106) instead of buying
// --period TYPE          the period cycle starts at its period of TYPE (1 to 5), which then
//                        lasts 15 minutes (3: the correction period)
#include "sim/CryptoServiceSim.h"
#include "sim/DiscoverySim.h"
#include "sim/IdCardSim.h"
#include "sim/LoginSim.h"
#include "sim/NoticeSim.h"
#include "sim/TradingServerSim.h"
#include "sim/UpdateSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    QString iniPath;
    QString cryptoFolder;
    quint16 cryptoPort = sim::CryptoServiceSim::kDemoPort;
    bool idCard = false;
    bool seller = false;
    int periodType = 0;
    quint16 idCardPort = sim::IdCardSim::kDemoPort;
    const QStringList args = app.arguments();
    const auto portArgument = [&](qsizetype &k, quint16 &value) {
        bool ok = false;
        value = args[++k].toUShort(&ok);
        if (!ok)
            std::fprintf(stderr, "zernosim: bad port %s\n", qPrintable(args[k]));
        return ok;
    };
    for (qsizetype k = 1; k < args.size(); ++k) {
        const bool hasValue = k + 1 < args.size();
        if (args[k] == QLatin1String("--port") && hasValue) {
            if (!portArgument(k, port))
                return 2;
        } else if (args[k] == QLatin1String("--write-ini") && hasValue) {
            iniPath = args[++k];
        } else if (args[k] == QLatin1String("--cryptoservice") && hasValue) {
            cryptoFolder = args[++k];
        } else if (args[k] == QLatin1String("--cryptoservice-port") && hasValue) {
            if (!portArgument(k, cryptoPort))
                return 2;
        } else if (args[k] == QLatin1String("--idcard")) {
            idCard = true;
        } else if (args[k] == QLatin1String("--seller")) {
            seller = true;
        } else if (args[k] == QLatin1String("--period") && hasValue) {
            bool ok = false;
            periodType = args[++k].toInt(&ok);
            if (!ok || periodType < 1 || periodType > 5) {
                std::fprintf(stderr, "zernosim: bad period type %s\n", qPrintable(args[k]));
                return 2;
            }
        } else if (args[k] == QLatin1String("--idcard-port") && hasValue) {
            if (!portArgument(k, idCardPort))
                return 2;
        } else {
            std::fprintf(stderr, "usage: zernosim [--port N] [--write-ini FILE] [--cryptoservice DIR "
                                 "[--cryptoservice-port N]] [--idcard [--idcard-port N]] [--seller] "
                                 "[--period TYPE]\n");
            return 2;
        }
    }

    // Block the stop signals before the server threads exist, so only sigwait() sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::TradingServerSim trading;
    if (seller) {
        // The demo trader sells: lot 106 is his own demand, which he may correct.
        trading.setTraderDirection(2);
        trading.locked([&] {
            if (sim::DemandsWorld::Demand *lot = trading.demands().find(5006))
                lot->trader = sim::DemandsWorld::kDemoTrader;
        });
    }
    if (periodType != 0)
        trading.startAtPeriod(periodType, 15 * 60);
    sim::UpdateSim update;
    sim::LoginSim login;
    sim::NoticeSim notice;
    sim::DiscoverySim discovery;
    for (sim::SoapService *s :
         std::initializer_list<sim::SoapService *>{&trading, &update, &login, &notice}) {
        if (!s->start()) {
            std::fprintf(stderr, "zernosim: cannot listen\n");
            return 1;
        }
    }
    discovery.setBasePaths({trading.baseUrl(), update.baseUrl(), login.baseUrl(), notice.baseUrl()});
    if (!discovery.start(port)) {
        std::fprintf(stderr, "zernosim: cannot listen on port %u\n", unsigned(port));
        return 1;
    }

    std::unique_ptr<sim::CryptoServiceSim> cryptoService;
    if (!cryptoFolder.isEmpty()) {
        const QDir folder(cryptoFolder);
        if (folder.entryList({QStringLiteral("*.pem")}, QDir::Files).isEmpty() &&
            !sim::CryptoServiceSim::addCertificate(cryptoFolder, QStringLiteral("demo"),
                                                   sim::CryptoServiceSim::demoCertificate(),
                                                   sim::CryptoServiceSim::kDemoPassword)) {
            std::fprintf(stderr, "zernosim: cannot write a certificate into %s\n", qPrintable(cryptoFolder));
            return 1;
        }
        cryptoService = std::make_unique<sim::CryptoServiceSim>(cryptoFolder);
        if (!cryptoService->start(cryptoPort)) {
            std::fprintf(stderr, "zernosim: cannot listen on port %u\n", unsigned(cryptoPort));
            return 1;
        }
    }
    sim::IdCardSim idCardService;
    if (idCard && !idCardService.start(idCardPort)) {
        std::fprintf(stderr, "zernosim: cannot listen on port %u\n", unsigned(idCardPort));
        return 1;
    }

    if (!iniPath.isEmpty()) {
        QFile ini(iniPath);
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "zernosim: cannot write %s\n", qPrintable(iniPath));
            return 1;
        }
        QTextStream out(&ini);
        out << "[PathLoader]\nMenuID=" << sim::DiscoverySim::kDemoMenuID
            << "\nAllowSetProxy=0\nPathLoaderURLType=2\nPathLoaderURL=\"" << discovery.address()
            << "\"\n\n[Proxy]\nProxyServer=\nProxyUser=\nProxyPassword=\n\n[Global]\nLocation=Демо\n";
    }

    QTextStream out(stdout);
    out << "discovery " << discovery.address() << Qt::endl;
    out << "trading " << trading.url() << Qt::endl;
    out << "update " << update.url() << Qt::endl;
    out << "login " << login.url() << Qt::endl;
    out << "notice " << notice.url() << Qt::endl;
    if (cryptoService)
        out << "cryptoservice " << sim::CryptoServiceSim::host() << ':' << cryptoService->port() << ' '
            << QDir(cryptoFolder).absolutePath() << Qt::endl;
    if (idCard)
        out << "idcard " << idCardService.url() << Qt::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
