/*
 * Builds the flat panel buttons of the account screens and runs their handlers one at a time, with
 * failures caught around each run.
 */
#include "client/account/ZDAccountWidgets.h"

#include "platform/ui/HandlerGuard.h"
#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PanelButton.h"

ui::PanelButton *NewPanelButton(QWidget *AParent, const char *AName, const QString &ACaption,
                                bool ALitWithFocus)
{
    auto *b = new ui::PanelButton(ACaption, AParent, ui::PanelButton::Face::Flat);
    b->setObjectName(QString::fromLatin1(AName));
    b->setFocusPolicy(ALitWithFocus ? Qt::StrongFocus : Qt::NoFocus);
    // The last argument carries the same choice as the focus policy, so a button that takes no
    // focus never lights for it.
    ui::setHoverLook(b, {9474192, 0xFFFFFF, 7592185, 3552822}, ALitWithFocus);
    return b;
}

void RunScreenHandler(bool &ABusy, const std::function<void()> &AHandler)
{
    const ui::HandlerGuard once(ABusy);
    if (once)
        ui::guarded(AHandler);
}
