/*
 * Turns Qt's date edit into a day-count picker whose m_keys flag shuts off typing and the wheel on
 * two paths, the filter on the inner line edit and the picker's own event handlers.
 */
#include "platform/ui/DatePicker.h"

#include "platform/sys/DayCount.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <cmath>

namespace ui {

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    // Qt's own lower limit is 14 September 1752, and a date edit holds no date below its minimum.
    setMinimumDate(QDate(100, 1, 1));
    // Keys may also reach the inner line edit directly (input methods, shortcuts).
    lineEdit()->installEventFilter(this);
}

double DatePicker::dayCount() const
{
    return zd::dayCountFromDate(date());
}

void DatePicker::setDayCount(double dayCount)
{
    // floor drops the time of day, so 45000.75 is set as day 45000.
    setDate(zd::dateOfDayCount(std::floor(dayCount)));
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_keys && watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::Wheel:
            event->accept();
            // Returning true ends delivery here, so the line edit never sees the event.
            return true;
        default:
            break;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (m_keys)
        QDateEdit::keyPressEvent(event);
    else
        event->accept(); // discarded, and not handed on to the dialog either
}

void DatePicker::keyReleaseEvent(QKeyEvent *event)
{
    if (m_keys)
        QDateEdit::keyReleaseEvent(event);
    else
        event->accept();
}

void DatePicker::wheelEvent(QWheelEvent *event)
{
    if (m_keys)
        QDateEdit::wheelEvent(event);
    else
        event->accept();
}

} // namespace ui
