#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zd {

// Starting other programs. Arguments go to the program as they are, one argv entry each; no shell
// is involved, so blanks and quotes in an argument need no escaping.

struct ProcessResult
{
    enum class Status
    {
        Exited,        // ended normally; exitCode holds its code
        Crashed,       // ended by a signal
        FailedToStart, // never ran (missing, not executable, not a program...)
    };
    Status status = Status::FailedToStart;
    int exitCode = -1; // meaningful for Exited only
    QString errorText; // why it failed to start or crashed; empty otherwise

    bool started() const { return status != Status::FailedToStart; }
    bool succeeded() const { return status == Status::Exited && exitCode == 0; }
};

// Runs `program` and blocks the calling thread, without processing events, until it ends.
// The child inherits the standard streams and the environment; stdin is closed.
ProcessResult runAndWait(const QString &program, const QStringList &arguments);

// Starts `program` without waiting for it and without keeping it as a child (it outlives the
// caller). An empty `workingDirectory` keeps the caller's. False, with `errorText`, when it could
// not be started.
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory = {},
                   QString *errorText = nullptr);

// Opens `path` with the program the desktop associates with its type (xdg-open), without waiting.
// False, with `errorText`, when the opener could not be started. An opener that starts but then
// fails (no program for the type, say) calls `onFailure` later, on the calling thread's event
// loop, with a text; the opener is watched, not waited for.
bool openDocument(const QString &path, QString *errorText = nullptr,
                  std::function<void(const QString &errorText)> onFailure = {});

// Where startDetached() starts programs: the system unless a test installs a fake.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory, QString *errorText) = 0;

    // Installs `launcher` (not owned); nullptr restores the system's.
    static void setInstance(ProcessLauncher *launcher);
};

// A recording fake for tests: keeps every start and starts nothing. It installs itself for its
// lifetime. Main thread only.
class RecordingProcesses : public ProcessLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };

    RecordingProcesses() { setInstance(this); }
    ~RecordingProcesses() override { setInstance(nullptr); }
    RecordingProcesses(const RecordingProcesses &) = delete;
    RecordingProcesses &operator=(const RecordingProcesses &) = delete;

    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       QString *errorText) override;

    std::vector<Start> started;
    bool result = true; // what every start answers
};

} // namespace zd
