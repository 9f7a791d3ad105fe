/*
 * Runs the notice board from settings to display. Execute checks the settings and calls
 * FetchNotices, which holds the wait window open and goes on to ShowNotices only when the fetch
 * was accepted and its text is not blank.
 */
#include "components/notices/MessageBoard.h"

#include "components/AccessWindows.h"
#include "components/notices/BackgroundFm.h"
#include "components/notices/MessageBoardFm.h"
#include "components/notices/MessageBoardIntf.h"

#include <QPlainTextEdit>

QString TMessageBoard::About() const
{
    return QStringLiteral("ZERNO MessageBoard v1.01");
}

// The URL is tested first, so with both values empty only the path is named. A failed fetch leaves
// ErrorMessage empty.
bool TMessageBoard::Execute()
{
    ErrorMessage.clear();
    if (URL.isEmpty())
        ErrorMessage = QStringLiteral("Не задан путь подключения");
    else if (SoftwareID.isEmpty())
        ErrorMessage = QStringLiteral("Не задан идентификатор приложения");
    else
        FetchNotices(Caption, SoftwareID, URL, Transport);
    return false;
}

void FetchNotices(const QString &Caption, const QString &SoftwareID, const QString &URL,
                  const soap::TransportSettings &Transport)
{
    TfmBackground fm(AccessDialogParent());
    fm.FCaption = Caption;
    fm.FSoftwareID = SoftwareID;
    fm.FURL = URL;
    fm.FTransport = Transport;
    fm.InProcess = false;
    CenterOnScreen(&fm);
    // On a failure the wait window has already shown the error, so nothing more is reported here.
    if (fm.exec() != QDialog::Accepted)
        return;
    const QString text = NoticeBoardText(fm.FResponse);
    if (!text.isEmpty())
        ShowNotices(fm.FCaption, text);
}

void ShowNotices(const QString &Caption, const QString &Notices)
{
    TfmMessageBoard fm(AccessDialogParent());
    fm.setWindowTitle(Caption);
    fm.memNotices->setPlainText(Notices);
    CenterOnScreen(&fm);
    fm.exec();
}
