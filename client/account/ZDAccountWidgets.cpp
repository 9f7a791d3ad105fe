#include "client/account/ZDAccountWidgets.h"

#include "platform/ui/HoverLook.h"
#include "platform/ui/MessageBox.h"

#include <QPushButton>

QPushButton *NewPanelButton(QWidget *AParent, const char *AName, const QString &ACaption, bool ALitWithFocus)
{
    auto *b = new QPushButton(ACaption, AParent);
    b->setObjectName(QString::fromLatin1(AName));
    b->setFlat(true);
    b->setFocusPolicy(ALitWithFocus ? Qt::StrongFocus : Qt::NoFocus);
    ui::setHoverLook(b, {9474192, 0xFFFFFF, 7592185, 3552822}, ALitWithFocus);
    return b;
}

void RunScreenHandler(bool &ABusy, const std::function<void()> &AHandler)
{
    if (ABusy)
        return;
    ABusy = true;
    ui::guarded(AHandler);
    ABusy = false;
}
