// The trader's workplace: the start-up chain, then the main window until it closes.
#include "client/app/ZDRun.h"
#include "platform/sys/Allocator.h"

#include <QApplication>

int main(int argc, char **argv)
{
    zd::applyAllocatorSettings();
    QApplication app(argc, argv);
    return RunZernodesk(app);
}
