#include "components/AccessWindows.h"

#include "platform/ui/AppState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QWidget *AccessDialogParent()
{
    QWidget *main = ui::AppState::mainWindow();
    return main && main->isVisible() ? main : nullptr;
}

QRect GetWorkArea(const QWidget *w)
{
    QScreen *screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CenterOnScreen(QWidget *w)
{
    const QRect work = GetWorkArea(w);
    w->move(work.left() + (work.width() - w->width()) / 2, work.top() + (work.height() - w->height()) / 2);
}
