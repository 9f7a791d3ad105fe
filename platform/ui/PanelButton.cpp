/*
 * Draws a push button as a plain coloured panel and takes key presses away from it. Painting
 * bypasses the widget style and reads the enabled colours from the palette, which is how a hover
 * look set from outside reaches the screen. The size hints and the painting share the same
 * padding.
 */
#include "platform/ui/PanelButton.h"

#include "platform/ui/HoverLook.h"

#include <QEnterEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace ui {

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 3;

} // namespace

PanelButton::PanelButton(const QString &text, QWidget *parent, Face face)
    : QPushButton(text, parent), m_face(face)
{
    setFlat(true);
    // Without this, Enter in a dialog could press the panel.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
}

// Room for the caption on one line: a text of 50 by 16 gives 62 by 26.
QSize PanelButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return {text.width() + 2 * kPadX, text.height() + 2 * kPadY + 4};
}

// Leaves the caption's width out, so a layout may squeeze the panel and the text wraps.
QSize PanelButton::minimumSizeHint() const
{
    return {2 * kPadX + 8, fontMetrics().height() + 2 * kPadY};
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!isEnabled()) {
        // The one disabled look, whatever the enabled colours: flat, light, grey text.
        p.fillRect(rect(), data::colorFromTColor(kDisabledButtonFace));
        p.setPen(data::colorFromTColor(kDisabledButtonText));
        p.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter | Qt::TextWordWrap, text());
        return;
    }
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (m_face == Face::Raised)
        qDrawShadePanel(&p, rect(), palette(), isDown(), 1);
    p.setPen(palette().color(QPalette::ButtonText));
    // While the panel is held down the caption moves one pixel right and down, on a flat face as
    // well.
    const QRect area =
        rect().adjusted(kPadX, kPadY, -kPadX, -kPadY).translated(isDown() ? QPoint(1, 1) : QPoint());
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void PanelButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    Q_EMIT mouseEntered();
}

// Past the button's own key handling: no key presses a panel.
void PanelButton::keyPressEvent(QKeyEvent *event)
{
    // QWidget leaves the key unaccepted, so it travels on to the parent and a dialog still gets
    // its Enter and Esc.
    QWidget::keyPressEvent(event); // NOLINT(bugprone-parent-virtual-call): past the button's on purpose
}

void PanelButton::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event); // NOLINT(bugprone-parent-virtual-call): past the button's on purpose
}

} // namespace ui
