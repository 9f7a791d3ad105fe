// The exchange's services on the loopback address, for the demo and for trying the client by
// hand. Prints where each service listens and runs until SIGINT or SIGTERM.
#include "sim/TradingServerSim.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    for (qsizetype k = 1; k < args.size(); ++k) {
        if (args[k] == QLatin1String("--port") && k + 1 < args.size()) {
            bool ok = false;
            port = args[++k].toUShort(&ok);
            if (!ok) {
                std::fprintf(stderr, "zernosim: bad port %s\n", qPrintable(args[k]));
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: zernosim [--port N]\n");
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
    if (!trading.start(port)) {
        std::fprintf(stderr, "zernosim: cannot listen on port %u\n", unsigned(port));
        return 1;
    }
    QTextStream out(stdout);
    out << "trading " << trading.url() << Qt::endl;
    out << "base " << trading.baseUrl() << Qt::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    trading.stop();
    return 0;
}
