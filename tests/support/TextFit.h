#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace zdtest {

// Every button and label shown under `root` gets the room its text needs: nothing is cut off.
// `where` names the state in the failure messages.
inline void ExpectTextsFit(QWidget *root, const QString &where)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() == 0)
            continue;
        const QString what = where + u' ' + w->objectName() + u' ';
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            const int need = b->fontMetrics().horizontalAdvance(b->text()) + 4;
            EXPECT_GE(b->width(), need) << (what + b->text()).toStdString();
        } else if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty()) {
            const int need = l->wordWrap() ? l->heightForWidth(l->width()) : l->fontMetrics().height();
            EXPECT_GE(l->height(), need) << (what + l->text()).toStdString();
            if (!l->wordWrap()) {
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << (what + l->text()).toStdString();
            }
        }
    }
}

} // namespace zdtest
