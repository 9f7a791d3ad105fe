/*
 * Runs the linked GoogleTest cases under a QCoreApplication, with the environment isolated before
 * Qt starts.
 */
#include "platform/thread/MainThread.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    zdtest::isolateEnvironment();
    QCoreApplication app(argc, argv);
    zd::initMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
