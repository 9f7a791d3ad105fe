#pragma once

class QWidget;

namespace ui {

// The application-wide flags of the start-up: whether the main window is to be shown and
// whether the application was told to end. A termination asked for before the message loop
// runs becomes a queued quit, so the loop ends as soon as it starts.
class AppState
{
public:
    static bool showMainForm();
    static void setShowMainForm(bool show);

    static bool terminated();
    static void terminate();

    // The application's main window (the first form created); dialogs centre on it and take its
    // caption.
    static QWidget *mainWindow();
    static void setMainWindow(QWidget *w);

    // For tests: back to the state of a fresh start.
    static void reset();
};

} // namespace ui
