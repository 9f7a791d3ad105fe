#pragma once

#include "platform/ui/PanelButton.h"

#include <QString>
#include <functional>

// A flat panel that acts as a button, as the deposits and messages screens have them: background
// 9474192 with white text, and 7592185 with text 3552822 under the mouse. With `ALitWithFocus` it
// is a tab stop and lit also while it has the keyboard focus; otherwise it takes no focus.
ui::PanelButton *NewPanelButton(QWidget *AParent, const char *AName, const QString &ACaption,
                                bool ALitWithFocus);

// Runs one handling of a screen (a refresh, a click): a failure goes to the application's
// default error box and ends only this handling. While one runs (also while it shows a box),
// another that arrives meanwhile is dropped, so a refresh never runs inside a click or another
// refresh.
void RunScreenHandler(bool &ABusy, const std::function<void()> &AHandler);
