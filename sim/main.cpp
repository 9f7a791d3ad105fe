// The exchange's five services on the loopback address, for the demo and for trying the client
// by hand. Prints where each service listens and runs until SIGINT or SIGTERM.
//
//   zernosim [--port N] [--write-ini FILE]
//
// --port N          the discovery service's port (ephemeral by default)
// --write-ini FILE  writes a client main ini that points discovery at this simulator
#include "sim/DiscoverySim.h"
#include "sim/LoginSim.h"
#include "sim/NoticeSim.h"
#include "sim/TradingServerSim.h"
#include "sim/UpdateSim.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    QString iniPath;
    const QStringList args = app.arguments();
    for (qsizetype k = 1; k < args.size(); ++k) {
        if (args[k] == QLatin1String("--port") && k + 1 < args.size()) {
            bool ok = false;
            port = args[++k].toUShort(&ok);
            if (!ok) {
                std::fprintf(stderr, "zernosim: bad port %s\n", qPrintable(args[k]));
                return 2;
            }
        } else if (args[k] == QLatin1String("--write-ini") && k + 1 < args.size()) {
            iniPath = args[++k];
        } else {
            std::fprintf(stderr, "usage: zernosim [--port N] [--write-ini FILE]\n");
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
    sim::UpdateSim update;
    sim::LoginSim login;
    sim::NoticeSim notice;
    sim::DiscoverySim discovery;
    for (sim::SoapService *s : std::initializer_list<sim::SoapService *>{&trading, &update, &login, &notice}) {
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

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
