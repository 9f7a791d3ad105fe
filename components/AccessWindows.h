#pragma once

#include <QRect>

class QWidget;

// Where the access components' modal windows go. While the application's main window is not
// visible (the start-up chain runs before it exists) a window has no parent, so it gets a
// taskbar entry of its own; otherwise it belongs to the main window.
QWidget *AccessDialogParent();

// The desktop's work area: the available geometry of the screen of `w` (the primary screen
// when `w` is null).
QRect GetWorkArea(const QWidget *w = nullptr);

// Places `w` in the middle of its screen's work area.
void CenterOnScreen(QWidget *w);
