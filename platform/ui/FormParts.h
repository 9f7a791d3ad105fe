#pragma once

#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>

namespace ui {

// A label for a hand-built form, with an object name when tests or rules look it up.
inline QLabel *label(const QString &text, QWidget *parent, const QString &name = QString())
{
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// A button's click runs `f` inside guarded(), so a failure reaches the error box, never Qt.
template<typename F> void onClick(QAbstractButton *b, QObject *ctx, F f)
{
    QObject::connect(b, &QAbstractButton::clicked, ctx, [f] { guarded(f); });
}

} // namespace ui
