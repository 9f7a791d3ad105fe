/*
 * Runs one version check behind a modal window. CheckVersionDialog fills the form's input fields
 * and blocks in exec(); showEvent then starts the worker, whose callbacks read those inputs, store
 * the outcome in FErrCode and FErrMsg and end the dialog. Once exec() returns, the two outcome
 * fields are copied to the caller.
 */
#include "components/update/MorvaneSplashForm.h"

#include "components/AccessWindows.h"
#include "components/update/MorvaneThread.h"
#include "platform/sys/Exception.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TFormSplashMorvane::TFormSplashMorvane(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSplashMorvane"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(413, 98);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    lbBackgroundMessage = new QLabel(QStringLiteral("Ожидайте, идет проверка обновлений..."), frame);
    lbBackgroundMessage->setObjectName(QStringLiteral("lbBackgroundMessage"));
    lbBackgroundMessage->setAlignment(Qt::AlignCenter);
    lbBackgroundMessage->setFont(QFont(QStringLiteral("Tahoma"), 10));

    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(lbBackgroundMessage);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

TFormSplashMorvane::~TFormSplashMorvane()
{
    // Normally the worker has answered by now; otherwise none of its callbacks may reach us.
    FUpdateThread.terminate();
}

void TFormSplashMorvane::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Qt can send a window more than one show event; a repeated one must not start a second check.
    if (InProcess || FUpdateThread.valid())
        return;
    InProcess = true;
    FUpdateThread = zd::startWorker<TUpdateThread>(
        [this](QString &a, QString &b, QString &c, soap::TransportSettings &t) {
            GetDataFromThread(a, b, c, t);
        },
        [this](const QString &msg, std::int32_t code) { SendDataFromThread(msg, code); },
        [this](const std::exception &ex) { SendErrorFromThread(ex); });
}

void TFormSplashMorvane::closeEvent(QCloseEvent *e)
{
    if (!FClosing) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFormSplashMorvane::keyPressEvent(QKeyEvent *e)
{
    // Esc would reject the dialog: the window has no way out but the worker's answer.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Runs inside the worker's synchronize, so the worker gets its own copies of the inputs and needs
// no lock on the form.
void TFormSplashMorvane::GetDataFromThread(QString &SoftwareID, QString &Version, QString &URL,
                                           soap::TransportSettings &Transport)
{
    SoftwareID = FSoftwareID;
    Version = FVersion;
    URL = FURL;
    Transport = FTransport;
}

// Accepted means that the service answered, not that the version is current: code 2 with the text
// "1.2" also ends here, and the caller tells the cases apart by FErrCode.
void TFormSplashMorvane::SendDataFromThread(const QString &ErrMsg, std::int32_t ErrCode)
{
    InProcess = false;
    FErrCode = ErrCode;
    FErrMsg = ErrMsg;
    // Set before done(), so that closeEvent lets through a close event raised while the dialog
    // ends.
    FClosing = true;
    done(QDialog::Accepted);
}

void TFormSplashMorvane::SendErrorFromThread(const std::exception &ErrorObject)
{
    InProcess = false;
    // The same code 1 that the service uses for its own errors, so the caller handles both kinds
    // alike and shows FErrMsg.
    FErrCode = cvError;
    FErrMsg = zd::messageOf(ErrorObject);
    FClosing = true;
    done(QDialog::Rejected);
}

void CheckVersionDialog(const QString &SoftwareID, const QString &Version, const QString &URL,
                        const soap::TransportSettings &Transport, std::int32_t &ErrCode, QString &ErrMsg)
{
    TFormSplashMorvane form(AccessDialogParent());
    form.FSoftwareID = SoftwareID;
    form.FVersion = Version;
    form.FURL = URL;
    form.FTransport = Transport;
    // Must be false before exec(): otherwise showEvent would return without starting a worker, and
    // nothing would end the dialog.
    form.InProcess = false;
    form.exec();
    ErrCode = form.FErrCode;
    ErrMsg = form.FErrMsg;
}
