/*
 * Keeps the start-up flags and the main window in file-level variables behind static accessors, so
 * the whole process shares one set of values.
 */
#include "platform/ui/AppState.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {
bool g_showMainForm = true;
bool g_terminated = false;
// A QPointer turns null when the window is destroyed, so mainWindow() then gives nullptr rather
// than a stale address.
QPointer<QWidget> g_mainWindow;
} // namespace

bool AppState::showMainForm()
{
    return g_showMainForm;
}
void AppState::setShowMainForm(bool show)
{
    g_showMainForm = show;
}
bool AppState::terminated()
{
    return g_terminated;
}

void AppState::terminate()
{
    g_terminated = true;
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

QWidget *AppState::mainWindow()
{
    return g_mainWindow.data();
}
void AppState::setMainWindow(QWidget *w)
{
    g_mainWindow = w;
}

void AppState::reset()
{
    g_mainWindow = nullptr;
    g_showMainForm = true;
    g_terminated = false;
}

} // namespace ui
