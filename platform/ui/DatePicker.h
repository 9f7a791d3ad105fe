#pragma once

#include <QDateEdit>

namespace ui {

// A date-only picker ("dd.MM.yyyy") with a drop-down calendar, read and set as a day count
// (platform/sys/DayCount.h). With keyboard input off every key and the mouse wheel are
// swallowed, so only the calendar sets a date. Dates set by code emit dateChanged as well:
// callers that react to the trader only block signals while they set one.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

    double dayCount() const; // the date at midnight
    void setDayCount(double dayCount);

    void setKeyboardInput(bool on) { m_keys = on; }
    bool keyboardInput() const { return m_keys; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_keys = true;
};

} // namespace ui
