// The client as it starts, measured at the first paint of its login dialog: bench_startup runs it.
#include "bench/StartupProbe.h"
#include "client/app/ZDRun.h"
#include "platform/sys/Allocator.h"

#include <QApplication>

int main(int argc, char **argv)
{
    zd::applyAllocatorSettings();
    QApplication app(argc, argv);
    bench::reportAtFirstPaint(QStringLiteral("fmClientLogin"));
    return RunZernodesk(app);
}
