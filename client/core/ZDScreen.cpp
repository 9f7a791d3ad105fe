/*
 * Turns the main window's two messages into virtual calls, consuming them with true, and leaves
 * other events to QWidget.
 */
#include "client/core/ZDScreen.h"

#include "client/core/ZDConst.h"
#include "platform/ui/WindowMessages.h"

bool TScreen::event(QEvent *e)
{
    if (const auto *m = ui::asWindowMessage(e)) {
        if (m->message == WM_REFRESH_DATA) {
            WMRefreshData(m->wParam);
            return true;
        }
        if (m->message == WM_CLEAR_DATA) {
            WMClearData();
            return true;
        }
    }
    return QWidget::event(e);
}
