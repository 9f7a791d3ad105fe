#include "platform/ui/PanelButton.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace ui {

PanelButton::PanelButton(const QString &text, QWidget *parent) : QFrame(parent), m_label(new QLabel(text, this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setObjectName(QStringLiteral("caption"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_label);
}

void PanelButton::setText(const QString &text)
{
    m_label->setText(text);
}

QString PanelButton::text() const
{
    return m_label->text();
}

void PanelButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QFrame::mousePressEvent(event);
}

void PanelButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click && isEnabled())
        Q_EMIT clicked();
}

void PanelButton::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    Q_EMIT mouseEntered();
}

} // namespace ui
