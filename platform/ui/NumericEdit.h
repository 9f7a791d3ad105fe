#pragma once

#include <QLineEdit>

namespace ui {

// An edit for a whole number in [minimum, maximum] that takes digits only; a value above the
// maximum cannot be typed. With blanks allowed the edit may stay empty (isBlank), else an empty
// edit reads as 0 and shows 0 once it is left. The trader's typing emits textEdited; values set
// by code emit nothing of it.
class NumericEdit : public QLineEdit
{
    Q_OBJECT

public:
    NumericEdit(int minimum, int maximum, bool allowBlank, QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    bool allowBlank() const { return m_allowBlank; }

    bool isBlank() const { return text().trimmed().isEmpty(); }
    int value() const; // 0 when blank
    // Clamped into [minimum, maximum].
    void setValue(int value);

private:
    int m_minimum;
    int m_maximum;
    bool m_allowBlank;
};

} // namespace ui
