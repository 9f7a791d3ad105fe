#include "platform/thread/MainThread.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    zdtest::isolateEnvironment(); // also selects the offscreen platform unless one is set
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    zd::initMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
