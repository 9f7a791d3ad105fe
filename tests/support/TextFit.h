/*
 * Compares the current size of widgets with what their font metrics ask for. One walk over the
 * descendants of a root handles push buttons, grid headers and labels; the checks are non-fatal,
 * so a single call can report several misfits.
 */
#pragma once

#include "platform/ui/DataGridView.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

namespace zdtest {

// Every button, label and grid caption shown under `root` gets the room its text needs: nothing
// is cut off, no caption word is split. `where` names the state in the failure messages.
inline void ExpectTextsFit(QWidget *root, const QString &where)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo ignores whether `root` itself is on screen, so a window that was never shown
        // can be checked.
        if (!w->isVisibleTo(root) || w->width() == 0)
            continue;
        const QString what = where + u' ' + w->objectName() + u' ';
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            const int need = b->fontMetrics().horizontalAdvance(b->text()) + 4;
            EXPECT_GE(b->width(), need) << (what + b->text()).toStdString();
        } else if (auto *g = qobject_cast<ui::DataGridView *>(w)) {
            QHeaderView *header = g->horizontalHeader();
            const QFontMetrics fm(header->font());
            // A section's size includes the margin on both sides: a section of 80 with a margin of
            // 4 leaves 72 for words.
            const int margins = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < g->columnCount(); ++c) {
                if (g->isColumnHidden(c))
                    continue;
                const QString caption = g->dataModel()->headerData(c, Qt::Horizontal).toString();
                const int width = header->sectionSize(c) - margins;
                for (const QString &word : caption.split(u' ', Qt::SkipEmptyParts))
                    EXPECT_GE(width, fm.horizontalAdvance(word)) << (what + caption).toStdString();
                // The huge height leaves the wrapping bound by width alone; the minimum of 1 keeps
                // the rectangle valid when margins use up the section.
                EXPECT_GE(header->height(),
                          fm.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, caption)
                              .height())
                    << (what + caption).toStdString();
            }
        } else if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty()) {
            // A wrapped label takes its width as given and needs height; an unwrapped one is
            // checked both ways.
            const int need = l->wordWrap() ? l->heightForWidth(l->width()) : l->fontMetrics().height();
            EXPECT_GE(l->height(), need) << (what + l->text()).toStdString();
            if (!l->wordWrap()) {
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                    << (what + l->text()).toStdString();
            }
        }
    }
}

} // namespace zdtest
