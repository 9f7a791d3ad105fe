/*
 * Keeps a frameless wait window open while a worker fetches the notices. The first show starts the
 * worker, whose callbacks copy the inputs out of the window's fields and bring back either a
 * response or an error, and these end the dialog with accept or reject. The caller therefore fills
 * the fields before exec and reads FResponse only after Accepted.
 */
#include "components/notices/BackgroundFm.h"

#include "components/AccessWorker.h"
#include "components/notices/MessageBoardThread.h"
#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TfmBackground::TfmBackground(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmBackground"));
    setFixedSize(413, 98);
    lbBackgroundMessage = new QLabel(QStringLiteral("Ожидайте, идет получение данных..."), this);
    lbBackgroundMessage->setObjectName(QStringLiteral("lbBackgroundMessage"));
    lbBackgroundMessage->setAlignment(Qt::AlignCenter);
    QFont f = lbBackgroundMessage->font();
    f.setPointSize(10);
    lbBackgroundMessage->setFont(f);
    // Without a border the window needs an edge of its own to stand out from what is behind it.
    auto *edge = new QFrame(this);
    edge->setFrameStyle(QFrame::Panel | QFrame::Raised);
    edge->setLineWidth(2);
    auto *inner = new QVBoxLayout(edge);
    inner->addWidget(lbBackgroundMessage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edge);
}

// The worker's callbacks capture this, so the worker is terminated before the fields they use are
// destroyed.
TfmBackground::~TfmBackground()
{
    m_worker.terminate();
}

void TfmBackground::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A window can receive more than one show event; the flag keeps a later one from starting a
    // second fetch.
    if (m_started)
        return;
    m_started = true;
    InProcess = true;
    m_worker = zd::startWorker<TMessageBoardThread>(
        [this](QString &software, QString &url, soap::TransportSettings &transport) {
            GetData(software, url, transport);
        },
        [this](const QString &response) { ReceiveData(response); },
        [this](const std::exception &e, int code) { ReceiveError(e, code); });
}

void TfmBackground::GetData(QString &SoftwareID, QString &URL, soap::TransportSettings &Transport)
{
    SoftwareID = FSoftwareID;
    URL = FURL;
    Transport = FTransport;
}

void TfmBackground::ReceiveData(const QString &Response)
{
    InProcess = false;
    FResponse = Response;
    accept();
}

void TfmBackground::ReceiveError(const std::exception &ErrorObject, int ErrorCode)
{
    InProcess = false;
    // zd::Exception carries its text as a QString; for other exceptions what() is read as UTF-8.
    const auto *e = dynamic_cast<const zd::Exception *>(&ErrorObject);
    const QString text = e ? e->message() : QString::fromUtf8(ErrorObject.what());
    ui::showMessage(AccessErrorText(ErrorCode, text), FCaption, ui::Icon::None, ui::Buttons::Ok,
                    ui::Answer::None, this);
    reject();
}

void TfmBackground::keyPressEvent(QKeyEvent *e)
{
    // The window has no control that closes it: only the fetch ends it.
    if (e->key() == Qt::Key_Escape) {
        // Accepting the key here keeps it from QDialog, which would reject the dialog on Escape
        // while the fetch is still running.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfmBackground::closeEvent(QCloseEvent *e)
{
    // Refuses close requests made to the window. accept and reject end the dialog without passing
    // through this handler.
    e->ignore();
}
