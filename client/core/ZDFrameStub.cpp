/*
 * Stands in for a screen by recording window messages: event() appends each one to Received and
 * reports it handled, count() scans that list, and other events go on to QWidget.
 */
#include "client/core/ZDFrameStub.h"

#include "platform/ui/WindowMessages.h"

#include <QComboBox>

TFrameStub::TFrameStub(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
}

int TFrameStub::count(int msg) const
{
    int n = 0;
    for (const Message &m : Received)
        n += m.msg == msg ? 1 : 0;
    return n;
}

bool TFrameStub::event(QEvent *e)
{
    if (const auto *m = ui::asWindowMessage(e)) {
        Received.push_back({m->message, m->wParam});
        return true;
    }
    return QWidget::event(e);
}

void TFrameStub::Initialise(const TScreenContext &AContext)
{
    ++InitialisationCount;
    FContext = AContext;
}

QComboBox *TFrameStub::hiddenCombo(const char *name, int items)
{
    // The frame is the parent and deletes the combo, so callers must not delete it.
    auto *c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    for (int k = 0; k < items; ++k)
        c->addItem(QString());
    c->hide();
    return c;
}
