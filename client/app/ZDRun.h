#pragma once

class QApplication;

// The client's whole run in an application made by the caller: the start-up chain (discovery,
// version check, login, session), then the main window until it closes. Returns the exit code.
int RunZernodesk(QApplication &app);
