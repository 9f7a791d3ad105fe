#pragma once

#include <QWidget>

struct TScreenContext;

// A trading screen as the main window sees it: it takes the screen context once, then the window
// messages WM_REFRESH_DATA and WM_CLEAR_DATA, which the main window sends (never posts) to it.
class TScreen : public QWidget
{
public:
    using QWidget::QWidget;

    // Keeps the context (its objects held, not owned) and builds what depends on it.
    virtual void InitialisationFrame(const TScreenContext &AContext) = 0;

protected:
    // WM_REFRESH_DATA: the period's data arrived or the trader came to the screen; `wParam` is
    // the period's deposit-control sign for the deposits screen and 0 for the others.
    virtual void WMRefreshData(qintptr wParam) = 0;
    // WM_CLEAR_DATA: a connection failure stopped the work; a screen that shows nothing of the
    // period's trading keeps what it shows.
    virtual void WMClearData() {}

    bool event(QEvent *e) override;
};
