/*
 * Runs other programs in two ways: blocking until the child ends, with its outcome sorted into not
 * started, crashed or exited, or starting it and returning at once. Detached starts go through one
 * process-wide launcher pointer when it is set, so a substitute can take the call instead of a
 * real process. Opening a document uses that same path unless the caller wants to hear of a later
 * failure, which needs a child that stays attached.
 */
#include "platform/sys/Process.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>

namespace zd {

ProcessResult runAndWait(const QString &program, const QStringList &arguments)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A child that reads its input gets end of file at once instead of holding up this wait, which
    // has no time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.status = ProcessResult::Status::FailedToStart;
        result.errorText = process.errorString();
        return result;
    }
    // waitForFinished(-1) only returns false once the process is gone (or never ran).
    process.waitForFinished(-1);
    // Checked before the exit code, which means nothing after a crash.
    if (process.exitStatus() == QProcess::CrashExit) {
        result.status = ProcessResult::Status::Crashed;
        result.errorText = process.errorString();
        return result;
    }
    result.status = ProcessResult::Status::Exited;
    result.exitCode = process.exitCode();
    return result;
}

namespace {

// Null means real processes are started. The pointer is not owned: the launcher must outlive its
// use here.
std::atomic<ProcessLauncher *> g_launcher{nullptr};

} // namespace

void ProcessLauncher::setInstance(ProcessLauncher *launcher)
{
    g_launcher = launcher;
}

bool RecordingProcesses::startDetached(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory, QString *errorText)
{
    // Recorded before the result is looked at, so refused starts are listed too.
    started.push_back({program, arguments, workingDirectory});
    if (!result && errorText)
        *errorText = QStringLiteral("not started");
    return result;
}

bool openDocument(const QString &path, QString *errorText, std::function<void(const QString &)> onFailure)
{
    const QString opener = QStringLiteral("xdg-open");
    // Without a callback or an application object to own the child, only a failure to start is
    // reported.
    if (g_launcher.load() || !onFailure || !QCoreApplication::instance())
        return startDetached(opener, {path}, {}, errorText);
    // A child watched for its exit code: the opener says so when nothing can open the type.
    // It belongs to the application, so its end is heard after the caller has gone.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, process,
        [process, onFailure = std::move(onFailure)](int exitCode, QProcess::ExitStatus status) {
            // Deferred because this runs inside the process's own signal; its error text and
            // program name are still read below.
            process->deleteLater();
            if (status == QProcess::CrashExit)
                onFailure(process->errorString());
            else if (exitCode != 0)
                onFailure(QStringLiteral("%1 exited with code %2").arg(process->program()).arg(exitCode));
        });
    process->start(QIODevice::ReadOnly);
    if (process->waitForStarted(-1))
        return true;
    if (errorText)
        *errorText = process->errorString();
    // A child that never started emits no finished(), so the handler above neither frees it nor
    // calls onFailure.
    delete process;
    return false;
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                   QString *errorText)
{
    if (ProcessLauncher *launcher = g_launcher.load())
        return launcher->startDetached(program, arguments, workingDirectory, errorText);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (errorText)
        *errorText = process.errorString();
    return false;
}

} // namespace zd
