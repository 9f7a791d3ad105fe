/*
 * Runs small shell scripts through zd::runAndWait and zd::startDetached and checks what the caller
 * learns about them: the arguments that arrive, the exit code, a crash or a failed start. The
 * fixture writes the scripts into a temporary folder. The recorder script leaves its arguments in
 * the file "args" there, and recordedArgs() reads them back for comparison.
 */
#include "platform/sys/Process.h"
#include "tests/updater/UpdateFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace updtest;
using zd::ProcessResult;

class ProcessTest : public ::testing::Test
{
protected:
    QString dir = makeTempDir(QStringLiteral("process "));

    // The execute bits are added to the permissions the file already has. With executable false
    // the file stays as written, which the "not executable" case relies on.
    QString script(const QString &name, const QByteArray &body, bool executable = true)
    {
        const QString path = dir + u'/' + name;
        writeFile(path, body);
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
        return path;
    }
    // Each argument is written with a NUL after it, so blanks, quotes and empty arguments stay
    // separate entries. The output path is quoted because the shell would otherwise split it at a
    // blank.
    QString recorder()
    {
        return script(QStringLiteral("record args.sh"),
                      "#!/bin/sh\nprintf '%s\\0' \"$@\" > " +
                          shellQuote(dir + QStringLiteral("/args")).toUtf8() + "\n");
    }
};

TEST_F(ProcessTest, ArgumentsArriveAsTheyAreOneEntryEach)
{
    // Blanks, quotes, the backslash, $HOME and the backticks would all change if a shell read this
    // list. The null QString must still arrive as an entry of its own; it compares equal to an
    // empty one.
    const QStringList args = {QStringLiteral("/verysilent"), QStringLiteral("/dir=/opt/a b/"),
                              QStringLiteral("it's \"quoted\" \\ $HOME `x`"), QString(),
                              QStringLiteral("Кириллица")};
    const ProcessResult r = zd::runAndWait(recorder(), args);
    EXPECT_EQ(r.status, ProcessResult::Status::Exited);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(recordedArgs(dir + QStringLiteral("/args")), args);
}

TEST_F(ProcessTest, OutcomesAreToldApart)
{
    struct Case
    {
        const char *name;
        QString program;
        ProcessResult::Status status;
        int exitCode;
    };
    // $$ is the shell's own process id, so that script dies by a signal instead of exiting. The -1
    // codes are fillers, as exitCode is compared for Exited rows alone. The garbage bytes need
    // their length, 11, because they contain a NUL.
    const Case cases[] = {
        {"exit 0", script(QStringLiteral("ok.sh"), "#!/bin/sh\nexit 0\n"), ProcessResult::Status::Exited, 0},
        {"exit 3", script(QStringLiteral("three.sh"), "#!/bin/sh\nexit 3\n"), ProcessResult::Status::Exited,
         3},
        {"killed", script(QStringLiteral("crash.sh"), "#!/bin/sh\nkill -KILL $$\n"),
         ProcessResult::Status::Crashed, -1},
        {"missing", dir + QStringLiteral("/missing"), ProcessResult::Status::FailedToStart, -1},
        {"not executable", script(QStringLiteral("plain.sh"), "#!/bin/sh\nexit 0\n", false),
         ProcessResult::Status::FailedToStart, -1},
        {"not a program", script(QStringLiteral("garbage"), QByteArray("MZ\x90\x00garbage", 11)),
         ProcessResult::Status::FailedToStart, -1},
        {"a folder", dir, ProcessResult::Status::FailedToStart, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = zd::runAndWait(c.program, {});
        EXPECT_EQ(r.status, c.status);
        if (c.status == ProcessResult::Status::Exited)
            EXPECT_EQ(r.exitCode, c.exitCode);
        else
            EXPECT_FALSE(r.errorText.isEmpty());
        EXPECT_EQ(r.started(), c.status != ProcessResult::Status::FailedToStart);
        EXPECT_EQ(r.succeeded(), c.status == ProcessResult::Status::Exited && c.exitCode == 0);
    }
}

TEST_F(ProcessTest, WaitingProcessesNoEvents)
{
    bool fired = false;
    // A zero timer fires as soon as events are handled. If runAndWait ran an event loop during the
    // 0.2 s nap, fired would already be true on return.
    QTimer::singleShot(0, qApp, [&] { fired = true; });
    EXPECT_TRUE(zd::runAndWait(script(QStringLiteral("nap.sh"), "#!/bin/sh\nsleep 0.2\n"), {}).succeeded());
    EXPECT_FALSE(fired);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

TEST_F(ProcessTest, DetachedStartRunsTheProgramAndReportsWhatCannotStart)
{
    QString error;
    EXPECT_TRUE(zd::startDetached(recorder(), {QStringLiteral("a b"), QStringLiteral("c")}, {}, &error));
    ASSERT_TRUE(waitForFile(dir + QStringLiteral("/args")));
    // The file exists once the shell opened it; wait for its content.
    for (int i = 0; i < 500 && recordedArgs(dir + QStringLiteral("/args")).size() < 2; ++i)
        QThread::msleep(10);
    // The loop above gives up after 500 rounds of 10 ms, about 5 s; a program that never wrote
    // both arguments then fails here.
    EXPECT_EQ(recordedArgs(dir + QStringLiteral("/args")),
              (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));

    EXPECT_FALSE(zd::startDetached(dir + QStringLiteral("/missing"), {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
