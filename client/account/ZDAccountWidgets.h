#pragma once

#include <QString>
#include <functional>

class QPushButton;
class QWidget;

// A panel that acts as a button, as the deposits and messages screens have them: background
// 9474192 with white text, and 7592185 with text 3552822 under the mouse (with `litWithFocus`,
// also while it has the keyboard focus).
QPushButton *NewPanelButton(QWidget *AParent, const char *AName, const QString &ACaption, bool ALitWithFocus);

// Runs one handling of a screen (a refresh, a click): a failure goes to the application's
// default error box and ends only this handling. While one runs (also while it shows a box),
// another that arrives meanwhile is dropped, so a refresh never runs inside a click or another
// refresh.
void RunScreenHandler(bool &ABusy, const std::function<void()> &AHandler);
