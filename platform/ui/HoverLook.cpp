/*
 * Recolours a widget through its palette as the mouse and the keyboard focus come and go.
 * setHoverLook keeps one HoverFilter per widget: the filter is a child of the widget, watches its
 * events and notes in m_under whether the mouse is over it. Its apply() then writes the palette
 * afresh from the stored colours, with the Disabled group included, so Qt itself switches to the
 * grey look when the widget is disabled.
 */
#include "platform/ui/HoverLook.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace ui {

void setDisabledButtonLook(QPalette &palette)
{
    const QColor face = data::colorFromTColor(kDisabledButtonFace);
    const QColor text = data::colorFromTColor(kDisabledButtonText);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(QPalette::Disabled, role, face);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, text);
}

namespace {

class HoverFilter : public QObject
{
public:
    HoverFilter(QWidget *widget, const HoverColors &colors, bool withFocus)
        : QObject(widget), m_widget(widget), m_colors(colors), m_withFocus(withFocus)
    {
        // setHoverLook looks the filter up by this name; under another name, a second call would
        // stack a second filter on the widget.
        setObjectName(QStringLiteral("hoverLook"));
        widget->installEventFilter(this);
        widget->setAttribute(Qt::WA_Hover);
        widget->setAutoFillBackground(true);
        apply();
    }

    void setColors(const HoverColors &colors, bool withFocus)
    {
        m_colors = colors;
        m_withFocus = withFocus;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            m_under = true;
            apply();
            break;
        case QEvent::Leave:
            m_under = false;
            apply();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            apply();
            break;
        default:
            break;
        }
        // The events are only observed; the base returns false, so the widget still gets them.
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // The two causes are independent: a focused widget stays lit after the mouse leaves only
        // with m_withFocus, and losing the focus under the mouse changes nothing.
        const bool lit = m_under || (m_withFocus && m_widget->hasFocus());
        const QColor background = data::colorFromTColor(lit ? m_colors.hoverBackground : m_colors.background);
        const QColor text = data::colorFromTColor(lit ? m_colors.hoverText : m_colors.text);
        // Starts from the widget's current palette, so the roles not written below keep their
        // colours.
        QPalette palette = m_widget->palette();
        // The enabled groups only: a disabled control keeps the one disabled look.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
                palette.setColor(group, role, background);
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                palette.setColor(group, role, text);
        }
        setDisabledButtonLook(palette);
        m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    HoverColors m_colors;
    bool m_withFocus;
    bool m_under = false;
};

} // namespace

void setHoverLook(QWidget *widget, const HoverColors &colors, bool withFocus)
{
    // Only direct children count, so the filter of a nested widget is not taken for this one's.
    // The cast gives null when nothing is found or when a child of another class has the name.
    auto *existing = dynamic_cast<HoverFilter *>(
        widget->findChild<QObject *>(QStringLiteral("hoverLook"), Qt::FindDirectChildrenOnly));
    if (existing)
        existing->setColors(colors, withFocus);
    else
        new HoverFilter(widget, colors, withFocus);
}

} // namespace ui
