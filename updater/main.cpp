#include "platform/thread/MainThread.h"
#include "platform/thread/Worker.h"
#include "platform/ui/MessageBox.h"
#include "updater/unMain.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <memory>

// Test seams, read from the environment (unset in normal use):
//   MORVANE_TEST_BOX_LOG=<file>     every message box is appended to <file> as one UTF-8 line
//                                   "<icon>\t<caption>\t<text>" and answered like a click on its
//                                   default button, without showing anything;
//   MORVANE_TEST_PRESS_UPDATE=1     the update button is pressed once the window is shown;
//   MORVANE_TEST_TIMEOUTS_MS=<c>,<r> connect and read time-outs of the download in milliseconds.
namespace {

class BoxLog : public ui::MessageBoxService
{
public:
    explicit BoxLog(QString path) : m_path(std::move(path)) {}

    ui::Answer show(const ui::MessageRequest &r) override
    {
        static const char *const icons[] = {"none", "information", "warning", "error", "question"};
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QString text = r.text;
            text.replace(u'\n', QLatin1String("\\n"));
            f.write(QByteArray(icons[int(r.icon)]) + '\t' + r.caption.toUtf8() + '\t' + text.toUtf8() + '\n');
        }
        if (r.defaultAnswer != ui::Answer::None)
            return r.defaultAnswer;
        switch (r.buttons) {
        case ui::Buttons::YesNo:
        case ui::Buttons::YesNoCancel:
            return ui::Answer::Yes;
        case ui::Buttons::RetryCancel:
            return ui::Answer::Retry;
        default:
            return ui::Answer::Ok;
        }
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char **argv)
{
    // Started by the client with exactly ten values; anything else ends at once.
    if (argc != TfmMain::ParamCount + 1)
        return 0;

    QStringList params;
    for (int i = 1; i < argc; ++i)
        params << QString::fromLocal8Bit(argv[i]);
    // The module name becomes a file name: one that would reach outside its folder ends the
    // program the same way, before anything is shown or downloaded.
    if (!TfmMain::ModuleNameIsUsable(params[0]))
        return 0;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // Qt sees none of the values, so a value such as "-reverse" stays a value.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    app.setQuitOnLastWindowClosed(false);
    zd::initMainThread();

    std::unique_ptr<BoxLog> boxLog;
    if (const QString path = qEnvironmentVariable("MORVANE_TEST_BOX_LOG"); !path.isEmpty()) {
        boxLog = std::make_unique<BoxLog>(path);
        ui::setMessageBoxService(boxLog.get());
    }

    {
        TfmMain window(params);
        const QStringList timeouts = qEnvironmentVariable("MORVANE_TEST_TIMEOUTS_MS").split(u',');
        if (timeouts.size() == 2)
            window.setDownloadTimeouts(timeouts[0].toInt(), timeouts[1].toInt());
        QObject::connect(&window, &TfmMain::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        if (qEnvironmentVariable("MORVANE_TEST_PRESS_UPDATE") == QLatin1String("1"))
            QTimer::singleShot(0, window.btUpdate, &QPushButton::click);
        app.exec();
    } // the window aborts any download still running and lets it end
    zd::Worker::waitForAll(std::chrono::seconds(30)); // the last worker is just freeing itself
    ui::setMessageBoxService(nullptr);
    return 0;
}
